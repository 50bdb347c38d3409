/*
 * Hangs eight dark, flattened copies of an entity sprite's shown frame under that sprite.
 * allocSprites makes them once and hidden; setVisible and enableShader then work on the list and
 * change nothing while it is empty. deallocSprites empties it, after which allocSprites can build
 * it anew.
 */
#include "components/ShadowComponent.h"

#include <cmath>

#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "components/RenderComponent.h"
#include "renderer/GXTexture2D.h"
#include "systems/RenderSystem.h"

ShadowComponent::ShadowComponent() = default;

ShadowComponent::ShadowComponent(bool enabled, int offsetY) : enabled(enabled), offsetY(offsetY) {}

ShadowComponent::ShadowComponent(const ValTree& tree)
    : enabled(true), offsetY(static_cast<int>(tree.getChild("offsetY").getInt()))
{
}

ShadowComponent::~ShadowComponent()
{
    deallocSprites();
}

bool ShadowComponent::empty() const
{
    return !enabled;
}

bool ShadowComponent::operator==(const ShadowComponent& o) const
{
    return enabled == o.enabled && sprites == o.sprites && spriteCount == o.spriteCount &&
           offsetY == o.offsetY;
}

void ShadowComponent::allocSprites(int /*count*/, Sprite& entitySprite)
{
    if (!enabled || !sprites.empty()) {
        return;
    }
    // At the origin this is 9 - 1000 = -991; truncating gives the int child order and the float
    // global order the same value.
    const float z = std::trunc(RenderComponent::getZOrder(kZOrderLow, 9.0f));
    gx::SpriteFrame* frame = entitySprite.getShownFrame();
    const bool plain = RenderSystem::getPerformance() != 0;
    for (int j = 0; j < kSprites; ++j) {
        auto* shadow = new Sprite();
        Kit::init(shadow, frame);
        if (shadow->getTexture() != nullptr) {
            shadow->getTexture()->setAliasTexParameters();
        }
        shadow->setVisible(false);
        shadow->setShader(plain ? "BlurOff" : j == 1 ? "BlurWater" : "Blur");
        shadow->setPosition(0.5f * entitySprite.getContentSize().width, 0);
        shadow->setColor(gx::Color3B::BLACK);
        shadow->setOpacity(128);
        shadow->setScale(1.0f, 0.1545f);
        shadow->setAnchorPoint(gx::Vec2(0.5f, 1.0f));
        shadow->setFlippedY(true);
        shadow->setFlippedX(entitySprite.isFlippedX());
        shadow->setCameraMask(Kit::getCameraFlag(), true);
        entitySprite.addChild(shadow, static_cast<int>(z));
        shadow->setGlobalZOrder(z);
        sprites.push_back(shadow);
    }
    spriteCount = kSprites;
}

void ShadowComponent::deallocSprites()
{
    for (Sprite* shadow : sprites) {
        // The reference from new keeps each shadow valid even if the entity sprite lets go first:
        // Entity::destroyNow removes the render component (cid 1) before this one (cid 2).
        // Detaching comes before release, while that reference still holds.
        shadow->removeFromParentAndCleanup(true);
        shadow->release();
    }
    sprites.clear();
    spriteCount = 0;
}

void ShadowComponent::setVisible(bool visible)
{
    if (!enabled) {
        return;
    }
    for (Sprite* shadow : sprites) {
        shadow->setVisible(visible);
    }
}

void ShadowComponent::enableShader(bool enable)
{
    // Index 1 takes the water program as in allocSprites, so both choices must stay alike.
    for (size_t j = 0; j < sprites.size(); ++j) {
        sprites[j]->setShader(!enable ? "BlurOff" : j == 1 ? "BlurWater" : "Blur");
    }
}
