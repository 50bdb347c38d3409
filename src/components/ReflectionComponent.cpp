/*
 * Builds and updates the faint upside-down copy of an entity's frames. The sprite comes from
 * makeSprite, which setFrame calls before it shows a frame, so the first frame also creates the
 * sprite. One file-wide switch picks the shader: a new sprite reads it on creation, and setRipple
 * walks the existing ones to change theirs. Each component owns its sprite and gives it up in the
 * destructor.
 */
#include "components/ReflectionComponent.h"

#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXSpriteFrame.h"

namespace {

bool _doRipple = false;

}  // namespace

ReflectionComponent::ReflectionComponent() = default;

ReflectionComponent::ReflectionComponent(bool enabled) : enabled(enabled) {}

Sprite* ReflectionComponent::makeSprite()
{
    if (!enabled || sprite != nullptr) {
        return sprite;
    }
    sprite = new Sprite();
    Kit::init(sprite, std::string("Pixel.png"));
    if (sprite->getTexture() != nullptr) {
        sprite->getTexture()->setAliasTexParameters();
    }
    setReflectionShader(*sprite);
    // Anchored at the top middle, so the picture hangs down from its position.
    sprite->setAnchorPoint(gx::Vec2(0.5f, 1.0f));
    sprite->setScale(static_cast<float>(Kit::pixel()));
    sprite->setFlippedY(true);
    sprite->setColor(gx::Color3B::WHITE);
    sprite->setOpacity(48);
    sprite->setCameraMask(Kit::getCameraFlag(), true);
    return sprite;
}

ReflectionComponent::ReflectionComponent(const ValTree& tree) : ReflectionComponent(true)
{
    offsetY = static_cast<int>(tree.getChild("offsetY").getInt());
    clip = tree.getChild("clip").getInt() > 0;
}

ReflectionComponent::~ReflectionComponent()
{
    // Detaching drops the parent's reference; release then drops the one held since new.
    if (sprite != nullptr) {
        sprite->removeFromParentAndCleanup(true);
        sprite->release();
    }
}

bool ReflectionComponent::empty() const
{
    return !enabled;
}

bool ReflectionComponent::operator==(const ReflectionComponent& o) const
{
    return enabled == o.enabled && sprite == o.sprite && offsetY == o.offsetY && clip == o.clip;
}

void ReflectionComponent::setFrame(gx::SpriteFrame* frame)
{
    if (frame == nullptr || makeSprite() == nullptr) {
        return;
    }
    sprite->setSpriteFrame(frame);
    if (clip && offsetY != 0) {
        gx::Rect rect = frame->getRect();
        // With a frame 32 high and offsetY 4, the rectangle keeps its origin and becomes 28 high.
        rect.size.height -= static_cast<float>(offsetY);
        sprite->setTextureRect(rect, frame->isRotated(), rect.size);
    }
}

void ReflectionComponent::setReflectionShader(Sprite& sprite)
{
    sprite.setShader(_doRipple ? "Reflection" : "ReflectionNoRipple");
}

void ReflectionComponent::setRipple(bool ripple)
{
    if (ripple == _doRipple) {
        return;
    }
    // Stored before the shader is looked up, so sprites made later follow the choice even when the
    // walk below is skipped.
    _doRipple = ripple;
    if (Kit::getShader(ripple ? "Reflection" : "ReflectionNoRipple") == nullptr) {
        return;
    }
    for (uint32_t eid : Entity::getAll(cid)) {
        auto* reflection = static_cast<ReflectionComponent*>(Entity::getComponent(cid, eid));
        if (reflection != nullptr && reflection->full() && reflection->sprite != nullptr) {
            setReflectionShader(*reflection->sprite);
        }
    }
}
