#pragma once
// An entity's reflection in water. The record and its blank form; the
// reflection sprite comes with the sprite pool and the render system.

#include <cstdint>

#include "Entity.h"

class ReflectionComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 17;

    ReflectionComponent();  // blank: disabled

    bool empty() const override;
    bool operator==(const ReflectionComponent& other) const;

    bool enabled = false;
    int offsetY = 0;
    bool clip = false;  // shows each frame offsetY shorter
};
