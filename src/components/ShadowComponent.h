#pragma once
// The shadow sprites an entity casts from the lights of its area. The record
// and its blank form; the sprites are made by the render system.

#include <cstdint>

#include "Entity.h"

class Sprite;

class ShadowComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 2;

    ShadowComponent();  // blank: disabled

    bool empty() const override;
    bool operator==(const ShadowComponent& other) const;

    bool enabled = false;
    Sprite* sprites = nullptr;  // eight, made on demand
    int spriteCount = 0;        // 0 before they are made, 8 after
    int offsetY = 0;            // world units
};
