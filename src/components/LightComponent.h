#pragma once
// The light an entity gives off: size, offset from the entity, colour and
// flags. Built by code or from a template's "light" subtree; the render
// system's lighting reads it every frame. Main thread only.

#include <cstdint>

#include "entity/Entity.h"
#include "base/KitTypes.h"
#include "runtime/gxTypes.h"

class ValTree;

class LightComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 11;

    // Words::kLightFlags bits.
    enum : uint32_t {
        kCastShadows = 1,
        kFlicker = 2,
        kBeingAdded = 4,   // fades in with the transition alpha
        kBeingRemoved = 8,
        kTransient = 16,   // ignores the transition alpha
        kNoRemove = 32,
    };

    LightComponent();  // blank: no size, no flags
    // size is also kept as baseSize.
    LightComponent(const V3f& size, const V3f& offset, const gx::Color4F& color, uint32_t flags);
    // From a template: "size" (x, y, z; "b" counts tiles) as fractions of
    // the 420 by 240 view (z dropped), "offset", "color" (six hex digits),
    // "opacity" (1 when absent) and "flags" words; it always fades in.
    explicit LightComponent(const ValTree& tree);

    bool empty() const override;
    bool operator==(const LightComponent& other) const;

    V3f size;      // x and y as fractions of the 420 by 240 view
    V3f baseSize;  // the size it was built with; effects scale from it
    V3f offset;    // from the entity's position, world units
    gx::Color4F color{0.0f, 0.0f, 0.0f, 0.0f};  // alpha is the light's opacity
    uint32_t flags = 0;                         // Words::kLightFlags
};
