#include "components/RenderComponent.h"

#include <cmath>

#include "Anims.h"
#include "Constants.h"
#include "GameScene.h"
#include "Kit_labels.h"
#include "Kit_display.h"
#include "Kit_files.h"
#include "Kit_log.h"
#include "Kit_sprites.h"
#include "KitTypes.h"
#include "Kit_directions.h"
#include "Sprites.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "components/PositionComponent.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

RenderComponent::RenderComponent() = default;

RenderComponent::RenderComponent(const std::string& name, float z, const gx::Color3B& color,
                                 const gx::Vec2& position, bool flip)
{
    sprite = Sprites::get(false);
    sprite->retain();  // the pool may go before the entity does
    _handout = sprite->getHandout();
    // A name with "#" is a frame family, animated for ever; any other name a
    // frame of the cache or an image file.
    gx::SpriteFrame* frame = nullptr;
    gx::Animation* animation = nullptr;
    if (name.find('#') != std::string::npos) {
        animation = Kit::anim(name, 0.1f);
        frame = Kit::getSpriteFrame(animation, 0);
    } else {
        frame = Kit::getSpriteFrame(name);
    }
    bool shown = false;
    if (frame != nullptr) {
        shown = sprite->initWithSpriteFrame(frame);
    } else if (!name.empty() && Kit::hasFile(name)) {
        shown = sprite->initWithFile(name);
    }
    if (!shown) {
        if (!name.empty()) {
            Kit::log("Invisible RenderComponent due to missing sprite '%s', spriteframe '%lx' or texture '%lx'",
                     name.c_str(), 0ul, 0ul);
        }
        sprite->setVisible(false);
        return;
    }
    flags |= kAnimOverridable;
    if (animation != nullptr) {
        Anims::animate(sprite, animation, -1);
    }
    setSprite(color, position, flip);
    sprite->setGlobalZOrder(z);
}

RenderComponent::~RenderComponent()
{
    if (sprite != nullptr) {
        Sprites::unget(sprite, _handout);
        sprite->release();
    }
}

bool RenderComponent::empty() const
{
    return sprite == nullptr || sprite->getParent() == nullptr;
}

bool RenderComponent::operator==(const RenderComponent& o) const
{
    return sprite == o.sprite && currentFrame == o.currentFrame && splitSprite == o.splitSprite &&
           label == o.label && extraSprites == o.extraSprites && animTime == o.animTime &&
           animName == o.animName && nextAnimName == o.nextAnimName && skin == o.skin &&
           animLoops == o.animLoops && nextAnimLoops == o.nextAnimLoops && zLayer == o.zLayer &&
           baseZLayer == o.baseZLayer && zOffset == o.zOffset && baseZOffset == o.baseZOffset &&
           width == o.width && height == o.height && format == o.format && flipX == o.flipX &&
           flipCooldown == o.flipCooldown && baseColor == o.baseColor && flags == o.flags;
}

void RenderComponent::setSprite(const gx::Color3B& color, const gx::Vec2& position, bool flip)
{
    sprite->setShader("Blend");
    sprite->setAnchorPoint(gx::Vec2(0.5f, 0.0f));
    if (sprite->getTexture() != nullptr) {
        sprite->getTexture()->setAliasTexParameters();
    }
    sprite->setScale(static_cast<float>(Kit::pixel()));
    sprite->setColor(color);
    baseColor = color;
    sprite->setPosition(position);
    flipX = flip;
    sprite->setFlippedX(flip);
    sprite->setCameraMask(Kit::getCameraFlag(), true);
    const gx::Rect& rect = sprite->getTextureRect();
    width = static_cast<int>(lroundf(rect.size.width));
    height = static_cast<int>(lroundf(rect.size.height));
}

void RenderComponent::setFlipX(CompassDir dir)
{
    if (dir == kCompassNone) {
        return;
    }
    const float x = vectorFromCompassDirection(dir).x;
    if (x != 0.0f) {
        setFlipX(x < 0.0f);
    }
}

void RenderComponent::setAnimation(const std::string& name, int loops, const std::string& next, int nextLoops)
{
    if (empty()) {
        return;
    }
    animTime = 0;
    animName = name;
    animLoops = loops;
    nextAnimName = next;
    nextAnimLoops = nextLoops;
    if (!name.empty() || !next.empty()) {
        flags &= ~kAnimInputLocked;
        flags |= kAnimOverridable;
    }
}

void RenderComponent::setLabel(uint32_t eid, const std::string& text)
{
    auto* render = static_cast<RenderComponent*>(Entity::getComponent(cid, eid));
    if (render == nullptr || render->empty()) {
        return;
    }
    if (render->label != nullptr && render->label->getString() == text) {
        return;
    }
    if (render->label == nullptr) {
        if (text.empty() || GameScene::getMainLayer() == nullptr) {
            return;
        }
        render->label = Kit::label(GameScene::getMainLayer(), kFontSmall, "", gx::Vec2(0, 0), gx::Vec2(0, 0.5f), 0);
        render->label->setGlobalZOrder(10000);
        render->label->setCameraMask(GameScene::getLastCameraFlag(), true);
    }
    gx::Label* label = render->label;
    label->setString(text);
    label->setVisible(!text.empty());
    if (text.empty()) {
        return;
    }
    Kit::changeSpacing(label, -1);
    label->setOpacity(255);
    label->unscheduleAllCallbacks();
    label->scheduleOnce(
        [eid](float) {
            const auto* shown = static_cast<RenderComponent*>(Entity::getComponent(cid, eid));
            if (shown != nullptr && !shown->empty() && shown->label != nullptr) {
                shown->label->runAction(gx::FadeTo::create(0.111f, 0));
            }
        },
        3.0f, "hideLabel");
}

void RenderComponent::setFlipX(bool flip)
{
    if ((flags & kNoFlipX) != 0 || empty()) {
        return;
    }
    if (flipCooldown <= 0) {
        if (flip != sprite->isFlippedX()) {
            sprite->setFlippedX(flip);
        }
        flipCooldown = kFlipCooldown;
    }
    flipX = flip;
}

float RenderComponent::getZOrder(ZOrderLayer layer, float offset, const V3f& p)
{
    constexpr float k420 = 1.0f / 420.0f;
    constexpr float k240 = 1.0f / 240.0f;
    float t = offset + p.x * k420;
    t = t - (p.y * k240) * 0.1f;
    const float base = (p.z * k240) * 0.01f + t;
    switch (layer) {
    case kZOrderHigh:
        return base + 2000.0f;
    case kZOrderLow:
        return base - 1000.0f;
    default:
        return base + (1000.0f - p.y);
    }
}

void RenderComponent::setZOrder(uint32_t eid, ZOrderLayer layer, float offset)
{
    auto* render = static_cast<RenderComponent*>(Entity::getComponent(cid, eid));
    if (render == nullptr || render->empty()) {
        return;
    }
    render->zOffset = offset;
    render->zLayer = layer;
    const PositionComponent& position = Entity::get<PositionComponent>(eid);
    render->sprite->setGlobalZOrder(getZOrder(layer, offset, position.full() ? position.pos : V3f(0, 0, 0)));
}
