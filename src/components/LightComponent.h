#pragma once
// The light an entity gives off. The record and its blank form; lighting is
// the render system's.

#include <cstdint>

#include "Entity.h"
#include "KitTypes.h"
#include "runtime/gxTypes.h"

class LightComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 11;

    LightComponent();  // blank: no size, no flags

    bool empty() const override;
    bool operator==(const LightComponent& other) const;

    V3f size;      // x and y as fractions of the 420 by 240 view
    V3f baseSize;  // the size it was built with; effects scale from it
    V3f offset;    // from the entity's position, world units
    gx::Color4F color{0.0f, 0.0f, 0.0f, 0.0f};  // alpha is the light's opacity
    uint32_t flags = 0;                         // Words::kLightFlags
};
