#pragma once
// An entity's reflection in water: one sprite of its own, a child of the
// entity sprite from the first frame the frame pass sees it, showing the
// entity's frames upside down and faint. Main thread only.

#include <cstdint>

#include "entity/Entity.h"

class Sprite;
class ValTree;
namespace gx {
class SpriteFrame;
}

class ReflectionComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 17;

    ReflectionComponent();  // blank: disabled, no sprite
    // Enabled or not; an enabled one gets its sprite when it is first
    // shown (makeSprite), so entities that are never drawn cost no GL work.
    explicit ReflectionComponent(bool enabled);
    // From a template: enabled, "offsetY", "clip" above 0.
    explicit ReflectionComponent(const ValTree& tree);
    // The sprite leaves the entity sprite.
    ~ReflectionComponent() override;
    ReflectionComponent(const ReflectionComponent&) = delete;
    ReflectionComponent& operator=(const ReflectionComponent&) = delete;

    bool empty() const override;
    bool operator==(const ReflectionComponent& other) const;

    // The reflection sprite, made on first need: faint, flipped, with the
    // reflection program. Null while disabled.
    Sprite* makeSprite();
    // Shows the frame; with clip, offsetY rows shorter. Nothing for null or
    // a disabled component.
    void setFrame(gx::SpriteFrame* frame);
    // The rippling program or the still one, as setRipple last chose.
    static void setReflectionShader(Sprite& sprite);
    // Chooses ripples for every reflection, the ones shown included.
    static void setRipple(bool ripple);

    bool enabled = false;
    Sprite* sprite = nullptr;  // owned; null until makeSprite
    int offsetY = 0;
    bool clip = false;  // shows each frame offsetY shorter
};
