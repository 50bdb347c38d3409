// The refill station: the hero floats in its glow while the hit points
// fill, and the station is switched off afterwards.
#include <algorithm>
#include <cmath>

#include "area/Area.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Lens.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "systems/GearSystem.h"
#include "systems/RenderSystem.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

using namespace Flux;

// Takes the station out of use by zeroing its collision category while the component itself stays
// attached. With no "Refill" entity, or an empty collision component, nothing changes, and a
// second call has the same result as the first.
void disableRefill()
{
    const uint32_t refill = NameComponent::find("Refill", 0, 0);
    auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, refill));
    if (refill == 0 || collision == nullptr || collision->empty()) {
        return;
    }
    collision->category = 0;
}

// ---- the refill ------------------------------------------------------------------------------

namespace {

const gx::Color3B kRefillBlue(117, 185, 255);
// Shared by the hero's float animation, the station tint, the glow sprites and the overhead light,
// so that they start together. The tint and the light use rise minus this delay as a duration, so
// rise has to stay above 0.7.
constexpr double kRefillFloatDelay = 0.7;
// Used both to count the sounds in refillTiming and to space them in begin, so the two stay in
// step.
constexpr double kRefillSoundInterval = 1.2;

void playOn(uint32_t eid, const char* key)
{
    // An entity without a usable profile is skipped silently, so callbacks that fire late need no
    // check of their own.
    if (Profile* profile = entityProfile(eid)) {
        (void)profile->playSound(key, false, eid, false);
    }
}

// A glow sprite of the station: blue, additive, hidden until it blinks on.
Sprite* addStationSprite(gx::Node& node, const char* frame, float z, double duration, double fall)
{
    Sprite* sprite = Kit::sprite(nullptr, frame, true, gx::Vec2(0, -22), gx::Vec2(0.5f, 0), &node, z,
                                 gx::Color3B::WHITE);
    // Aliased sampling keeps the pixels hard-edged when the sprite is scaled.
    if (gx::Texture2D* texture = sprite->getTexture()) {
        texture->setAliasTexParameters();
    }
    sprite->setColor(kRefillBlue);
    sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    sprite->setOpacity(0);
    // The lit time is what remains of the duration after the 0.9 s lead-in and the fall. The first
    // blink adds 0.5 s on top, so the closing blink starts 0.5 s into the fall and ends 1 s into
    // it.
    const auto lit = static_cast<float>(duration - kRefillFloatDelay - 0.2 - fall);
    // The zero-length fade makes the sprite opaque at once, so that the blink, which only toggles
    // visibility, has something to show. Hide comes last because a finished blink does not leave
    // the sprite hidden. The max keeps a short duration from giving a negative delay.
    sprite->runAction(gx::Sequence::create(
        gx::DelayTime::create(static_cast<float>(0.2 + kRefillFloatDelay)), gx::FadeTo::create(0, 255),
        gx::Blink::create(0.5f, 4), gx::DelayTime::create(std::max(0.0f, lit)), gx::Blink::create(0.5f, 2),
        gx::Hide::create(), nullptr));
    return sprite;
}

}  // namespace

// Gives a borrowed pointer, or null for entity 0 and for a profile component that is not full, so
// callers have to test the result.
Profile* Flux::entityProfile(uint32_t eid)
{
    const ProfileComponent& profile = System::Ent::getProfile(eid);
    return eid != 0 && profile.full() ? profile.profile : nullptr;
}

// Takes the pointer by reference and nulls it after removal, so a sprite that was never created,
// or was already removed, is passed over.
void Flux::removePhaseSprite(Sprite*& sprite)
{
    if (sprite != nullptr) {
        sprite->removeFromParentAndCleanup(true);
        sprite = nullptr;
    }
}

// Permadeath replaces the struct's default lengths: rise is 2.163 s, hold 2.5 s and fall about
// 1.607 s. The sound count is derived afterwards, so it follows whichever hold is in force.
RefillTiming refillTiming(bool permadeath)
{
    RefillTiming timing;
    if (permadeath) {
        timing.rise = 3.5 * 0.618;
        timing.hold = 2.5;
        timing.fall = 2.6 * 0.618;
    }
    // Rounds up so that a sound starts in every interval the hold touches: 2.5 / 1.2 is about
    // 2.08, giving 3. The small subtraction keeps a hold that is an exact multiple of the interval
    // from gaining an extra sound through floating-point error.
    timing.sounds = static_cast<int>(std::ceil(timing.hold / kRefillSoundInterval - 1e-9));
    return timing;
}

// Interpolates linearly and drops the fraction: from 3 to 10 at progress 0.5 gives 6.5, so 6.
// Progress 1 gives the maximum exactly. The clamp needs a maximum of at least 0.
int refillHitPoints(int start, int maximum, double progress)
{
    const auto h = static_cast<int>(static_cast<double>(maximum - start) * progress + start);
    return std::clamp(h, 0, maximum);
}

// Compares the two values as rounded by Constants::unHp, so small steps that leave the rounded
// number unchanged count as equal. The fill uses this to decide when to play the heal sound.
bool refillHeartsDiffer(int a, int b)
{
    return std::lroundf(Constants::unHp(a)) != std::lroundf(Constants::unHp(b));
}

// Records the state that animate and end rely on, then queues the timed sounds, animations and
// sprite actions. Most of these run on their own clocks, so their delays are all computed from the
// same rise, hold and fall.
void PhaseRefill::begin(System::Ent& ent)
{
    if (ent.position->full()) {
        // Old and new position are the same, so the hero stays in place for the whole phase.
        newHeroPos[ent.eid] = ent.position->pos;
        oldHeroPos[ent.eid] = ent.position->pos;
    }
    startHp = ent.health->hp;
    companion = GameScene::_heroEids.size() > 1 ? GameScene::_heroEids[1] : 0;
    // Kept because animate dims relative to this value and end restores it.
    lightness = Area::area().lightness;
    // Cleared first because each sprite is created only if its parent exists, and end removes
    // whichever are not null.
    lightSprite = glowSprite = runesSprite = nullptr;
    const RefillTiming timing = refillTiming(Game::isPermadeath());
    rise = timing.rise;
    fall = timing.fall;
    const double hold = timing.hold;
    // The order of the segments matters: animate treats index 0 as rise, 1 as hold and 2 as fall.
    fluxDuration = setAlphas({rise, hold, fall});

    // Shake and rumble wait until the rise is over. The hold is captured by value because the
    // callback runs after begin has returned.
    Tick::scheduleBeforeTick(
        [hold] {
            Lens::pushEffect(new Lens::Shake(hold, 1));
            Input::rumbleController(0, static_cast<float>(0.3 * hold), static_cast<float>(0.3 * hold),
                                    static_cast<float>(0.7 * hold), 0.35f, 0.99f);
        },
        static_cast<float>(rise));
    if (ent.render->full()) {
        ent.render->setFlipX(false);
    }
    if (ent.move->full()) {
        ent.move->lastDir = kCompassS;
    }
    Tick::scheduleAfterUpdate([] { (void)GearSystem::sheathSword(); });

    const uint32_t eid = ent.eid;
    Sprite* node = ent.render->full() ? ent.render->sprite : nullptr;
    if (node != nullptr) {
        // The callbacks capture the entity id and look the components up again when they fire,
        // since the ent reference belongs to this call.
        node->scheduleOnce(
            [eid](float) {
                RenderComponent* render = System::Ent(eid).render;
                if (render->full()) {
                    render->setAnimation("startFloating", 0, "float", -1);
                }
            },
            static_cast<float>(kRefillFloatDelay), "startFloating");
        node->scheduleOnce([eid](float) { playOn(eid, "refillStart"); },
                           static_cast<float>(kRefillFloatDelay + 0.33), "refillStart");
        // The duration minus the fall is the moment the hold ends.
        node->scheduleOnce([eid](float) { playOn(eid, "refillStop"); }, static_cast<float>(fluxDuration - fall),
                           "refillStop");
        // The first "refill" sound comes as the hold starts. With permadeath the three sounds fall
        // at 0, 1.2 and 2.4 s into the 2.5 s hold, and the delay after the last one is silent.
        node->runAction(gx::Sequence::create(
            gx::DelayTime::create(static_cast<float>(rise)),
            gx::Repeat::create(gx::Sequence::create(gx::CallFunc::create([eid] { playOn(eid, "refill"); }),
                                                    gx::DelayTime::create(static_cast<float>(kRefillSoundInterval)),
                                                    nullptr),
                               static_cast<unsigned>(timing.sounds)),
            nullptr));
    }

    if (companion != 0) {
        System::Ent voz(companion);
        if (voz.render->full()) {
            voz.render->setFlipX(true);
        }
        Profile* profile = entityProfile(companion);
        if (profile != nullptr && profile->hasAnimation("connect")) {
            voz.setAnimation("connect", 0);
            voz.render->flags &= ~static_cast<uint32_t>(RenderComponent::kAnimOverridable);
            playOn(companion, "connect");
            // Switches to the "connected" animation once "connect" has run its length. The second
            // hero is fetched anew, because voz is local to this block and the hero may be gone by
            // then.
            Tick::scheduleBeforeTick(
                [] {
                    System::Ent* second = GameScene::hero(1);
                    if (second != nullptr && second->render->full()) {
                        second->render->setAnimation("connected", -1);
                        second->render->flags &= ~static_cast<uint32_t>(RenderComponent::kAnimOverridable);
                    }
                },
                voz.getAnimDuration("connect"));
        } else {
            voz.setAnimation(kIdle, -1);
        }
    }

    const gx::Color3B toned = applyTone(kRefillBlue, 0.707f);
    // A quarter of the hold: two repeats of two steps fill it exactly, so with a 2.5 s hold each
    // step takes 0.625 s. The station tint and the light share it and pulse together.
    const auto q = static_cast<float>(hold / 4);
    const auto floatDelay = static_cast<float>(kRefillFloatDelay);
    if (const uint32_t station = NameComponent::find("Refill", 0, 0)) {
        if (Sprite* sprite = System::Ent::getRender(station).sprite) {
            auto tint = [](float seconds, const gx::Color3B& c) {
                return gx::EaseSineOut::create(gx::TintTo::create(seconds, c.r, c.g, c.b));
            };
            // Delay plus first tint add up to the rise, the repeat covers the hold and the last
            // tint covers the fall. The first step of each repeat eases to the toned colour, the
            // second to full blue.
            sprite->runAction(gx::Sequence::create(
                gx::DelayTime::create(floatDelay), tint(static_cast<float>(rise) - floatDelay, toned),
                gx::Repeat::create(gx::Sequence::create(tint(q, toned), tint(q, kRefillBlue), nullptr), 2),
                tint(static_cast<float>(fall), *kRefillRuneStartColor), nullptr));
        }
    }
    if (const uint32_t glow = NameComponent::find("RefillGlow", 0, 0)) {
        if (Sprite* sprite = System::Ent::getRender(glow).sprite) {
            const float z = RenderComponent::getZOrder(kZOrderHigh, 0);
            glowSprite = addStationSprite(*sprite, "RefillGlow.png", z, fluxDuration, fall);
            // One z step above the glow, so the runes are drawn over it.
            runesSprite = addStationSprite(*sprite, "RefillRunes2.png", z + 1, fluxDuration, fall);
        }
    }
    if (gx::Layer* layer = GameScene::getMainLayer()) {
        const gx::Size win = gx::Director::getInstance()->getWinSize();
        lightSprite = Kit::sprite(nullptr, "Light0.png", true, gx::Vec2(0.52f * win.width, 0.78f * win.height),
                                  gx::Vec2::ANCHOR_MIDDLE, layer, 10000, gx::Color3B::WHITE);
        if (gx::Texture2D* texture = lightSprite->getTexture()) {
            texture->setAliasTexParameters();
        }
        lightSprite->setScaleX(2.62f);
        lightSprite->setColor(rgb(0xF0F0CD));
        lightSprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
        lightSprite->setOpacity(0);
        auto fade = [](float seconds, uint8_t opacity) {
            return gx::EaseSineInOut::create(gx::FadeTo::create(seconds, opacity));
        };
        // Follows the same schedule as the station tint, with opacity swinging between 102 and 157
        // during the hold and fading to 0 over the fall.
        lightSprite->runAction(gx::Sequence::create(
            gx::DelayTime::create(floatDelay),
            gx::EaseSineOut::create(gx::FadeTo::create(static_cast<float>(rise) - floatDelay, 102)),
            gx::Repeat::create(gx::Sequence::create(fade(q, 102), fade(q, 157), nullptr), 2),
            gx::EaseSineOut::create(gx::FadeOut::create(static_cast<float>(fall))), nullptr));
    }
    Kit::log("[%d] Refill: from %d hit points, %.4f s\n", Tick::getTick(), startHp, fluxDuration);
}

// Runs one step of the phase: splitAlpha turns the overall progress into a segment index s and the
// progress a within it. Lightness falls to half during the rise, stays there through the hold and
// returns during the fall.
void PhaseRefill::animate(double alpha)
{
    double a = 0;
    int s = 0;
    (void)splitAlpha(alpha, a, s);
    System::Ent ent(fluxEid);
    HealthComponent& health = *ent.health;
    if (s == 0) {
        RenderSystem::setLightness(mixf(lightness, 0.5f * lightness, static_cast<float>(a)));
    } else if (s == 1) {
        if (!health.full()) {
            return;
        }
        // Computed from startHp and not from the current value, so the result depends on progress
        // alone and rounding does not build up from frame to frame.
        const int h = refillHitPoints(startHp, health.maxHp, a);
        if (h != health.hp) {
            // The comparison has to come before health.hp is overwritten, as it needs the old
            // value.
            if (refillHeartsDiffer(h, health.hp)) {
                playOn(fluxEid, "heal");
            }
            health.hp = h;
            GameScene::setLife(h);
        }
    } else if (s == 2) {
        RenderSystem::setLightness(mixf(0.5f * lightness, lightness, static_cast<float>(a)));
        // Only the "float" animation is replaced, so the landing is not restarted on each frame of
        // the fall.
        if (ent.render->full() && ent.render->animName == "float") {
            ent.render->setAnimation("stopFloating", 0, "idleS", 0);
        }
        // The last frame of the hold can land short of progress 1, so the remaining points are
        // added here.
        if (health.full() && health.hp != health.maxHp) {
            health.hp = health.maxHp;
            GameScene::setLife(health.hp);
        }
    }
}

// Sets the final state directly instead of relying on the last animate call: full lightness, full
// hit points, station off and the phase's sprites removed.
void PhaseRefill::end(System::Ent& ent)
{
    RenderSystem::setLightness(lightness);
    if (ent.move->full()) {
        ent.move->lastDir = kCompassS;
    }
    // A frame long enough to skip the last segment still ends full.
    if (ent.health->full() && ent.health->hp != ent.health->maxHp) {
        ent.health->hp = ent.health->maxHp;
        GameScene::setLife(ent.health->hp);
    }
    if (companion != 0) {
        System::Ent voz(companion);
        voz.setAnimation("disconnect", 0);
        if (voz.render->full()) {
            voz.render->flags &= ~static_cast<uint32_t>(RenderComponent::kAnimOverridable);
            if (voz.render->sprite != nullptr) {
                // Leaves 0.7 s for "disconnect" before the companion goes over to "talk" and then
                // idle. The companion is looked up again by index when the callback fires, with 0
                // standing for no second hero.
                voz.render->sprite->scheduleOnce(
                    [](float) {
                        const uint32_t second = GameScene::_heroEids.size() > 1 ? GameScene::_heroEids[1] : 0;
                        RenderComponent* render = System::Ent(second).render;
                        if (render->full()) {
                            render->setAnimation("talk", 4, kIdle, -1);
                            render->flags &= ~static_cast<uint32_t>(RenderComponent::kAnimOverridable);
                        }
                    },
                    static_cast<float>(kRefillFloatDelay), "disconnectTalk");
            }
        }
        playOn(companion, "disconnect");
    }
    disableRefill();
    removePhaseSprite(lightSprite);
    removePhaseSprite(glowSprite);
    removePhaseSprite(runesSprite);
}
