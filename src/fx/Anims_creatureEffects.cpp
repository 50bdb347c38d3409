// The effects creatures set off from their behaviour: scaling what they own,
// fading their sprite, flashes, explosions, trails, scans and the moments of
// particular creatures. Fades and scaling run as engine actions on the
// sprites; the others wait on the effect list for the play scene to draw.
#include "fx/Anims.h"

#include <vector>

#include "base/Kit_shapes.h"
#include "look/Sprites.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Profile.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXActionEase.h"
#include "actions/GXPropertyActions.h"
#include "components/NameComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "renderer/GXVec2.h"

namespace {

Anims::Effect effect(const char* kind, unsigned eid, float duration)
{
    Anims::Effect e{kind, eid, V3f(), 0, duration};
    return e;
}

}  // namespace

void Anims::enableShield(uint32_t eid, bool on)
{
    auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
    if (render == nullptr || render->empty() || render->extraSprites.empty()) {
        return;
    }
    if (on) {
        const ProfileComponent& profile = System::Ent::getProfile(eid);
        if (profile.profile != nullptr) {
            profile.profile->playSound("shieldEnable", false, 0, false);
        }
    }
    gx::SpriteFrame* frame = render->sprite != nullptr ? render->sprite->getSpriteFrame() : nullptr;
    const bool flipped = render->sprite != nullptr && render->sprite->isFlippedX();
    for (Sprite* shield : render->extraSprites) {
        if (shield == nullptr || shield->getTag() != kShieldTag) {
            continue;
        }
        if (frame != nullptr) {
            shield->setSpriteFrame(frame);
        }
        shield->setFlippedX(flipped);
        shield->stopAllActions();
        if (on) {
            shield->setVisible(true);
            fade(shield, 0.0f, 0.618f, 170, 90, true);
        } else {
            shield->runAction(gx::Sequence::create(gx::FadeTo::create(0.1f, 0), gx::Hide::create(), nullptr));
        }
    }
}

void Anims::scaleChildren(unsigned eid, float duration, float factor)
{
    std::vector<uint32_t> owned;
    NameComponent::findAll(owned, "", eid, 0);
    for (uint32_t child : owned) {
        const RenderComponent& render = System::Ent::getRender(child);
        if (render.empty()) {
            continue;
        }
        render.sprite->runAction(gx::EaseSineIn::create(gx::ScaleBy::create(duration, factor)));
    }
}

void Anims::smallExplosion(gx::Node& /*parent*/, const gx::Vec2& pos, unsigned eid, float scale,
                           const gx::Color3B& color)
{
    Effect e = effect("smallExplosion", eid, 0);
    e.pos = V3f(pos.x, pos.y, 0);
    e.value = scale;
    e.color = hex(color);
    request(e);
}

void Anims::elementExplosion(unsigned eid, float duration, float flightTime, float jumpHeight, uint64_t filterBits)
{
    if ((filterBits & 0x800000) != 0) {
        fireExplosion(eid, duration, flightTime, jumpHeight);
    } else if ((filterBits & 0x1000000) != 0) {
        iceExplosion(eid, duration, jumpHeight);
    } else if ((filterBits & 0x2000000) != 0) {
        lightningExplosion(eid, duration, jumpHeight);
    } else if ((filterBits & 0x4000000) != 0) {
        poisonExplosion(eid, duration, jumpHeight);
    } else if ((filterBits & 0x8000000) != 0) {
        fearExplosion(eid, duration, jumpHeight);
    }
}

void Anims::fireExplosion(unsigned eid, float duration, float flightTime, float jumpHeight)
{
    Effect e = effect("fireExplosion", eid, duration);
    e.value = jumpHeight;
    e.value2 = flightTime;
    request(e);
}

namespace {

void elementRequest(const char* kind, unsigned eid, float duration, float jumpHeight)
{
    Anims::Effect e = effect(kind, eid, duration);
    e.value = jumpHeight;
    Anims::request(e);
}

}  // namespace

void Anims::iceExplosion(unsigned eid, float duration, float jumpHeight)
{
    elementRequest("iceExplosion", eid, duration, jumpHeight);
}

void Anims::lightningExplosion(unsigned eid, float duration, float jumpHeight)
{
    elementRequest("lightningExplosion", eid, duration, jumpHeight);
}

void Anims::poisonExplosion(unsigned eid, float duration, float jumpHeight)
{
    elementRequest("poisonExplosion", eid, duration, jumpHeight);
}

void Anims::fearExplosion(unsigned eid, float duration, float jumpHeight)
{
    elementRequest("fearExplosion", eid, duration, jumpHeight);
}

void Anims::dashTrail(unsigned eid, float duration, float distance, const gx::Color3B& color, float opacity)
{
    Effect e = effect("dashTrail", eid, duration);
    e.value = distance;
    e.value2 = opacity;
    e.color = hex(color);
    request(e);
}

void Anims::smoke(const gx::Vec2& pos, const gx::Vec2& spread, int count, float duration, float size, int opacity,
                  const gx::Color3B& color, float z)
{
    Effect e = effect("smoke", 0, duration);
    e.pos = V3f(pos.x, pos.y, z);
    e.extent = V3f(spread.x, spread.y, 0);
    e.count = count;
    e.value = size;
    e.other = static_cast<uint32_t>(opacity);
    e.color = hex(color);
    request(e);
}
