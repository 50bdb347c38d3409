// Light animations: entity lights that shrink, fade, scale and go with their
// release animation, the camera closing in on a point, the area's breathing
// light beams, the screen-wide beam of a reward, vertical bars of light, and
// lightning with its flash. Everything is built at the call and then runs on
// engine actions, keyed callbacks of the play scene's world layer or the
// step clock; the keyed callbacks double as state ("a removal is under way",
// "the beams are paused"). They read the music's tempo, the camera stack and
// the play scene, so they live beside the play scene.
//
// Sections: entity lights; the camera; light beams; lightning.
#include "fx/Anims.h"

#include <cmath>
#include <string>
#include <vector>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/KitTypes.h"
#include "base/Kit_shapes.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "components/LightComponent.h"
#include "components/NameComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Extensions.h"
#include "fx/Lens.h"
#include "fx/Particles.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "systems/MusicSystem.h"
#include "world/World.h"

namespace {

// The render flag "fadeOut" that marks an area's decorative beams.
constexpr uint32_t kBeamFadeOutFlag = 0x4000;
// fadeLight runs its timer at this interval and lightFadeFraction counts steps with it; both must
// use the same value, or a fade would end early or late.
constexpr float kLightStep = 0.016666668f;  // one frame of 60
constexpr char kResumeBeamsKey[] = "resumeLightBeams";
constexpr unsigned kLightningMemory = 75;  // ticks a strike keeps its place taken

// The pattern must hold exactly one %d, which takes the entity id. With the id in the key, many
// lights can run the same kind of timer on one layer.
std::string keyFor(const char* pattern, uint32_t eid)
{
    return Kit::format(pattern, static_cast<int>(eid));
}

// A missing light and an empty one both come back as null, so callers test once. A light of no
// size counts as empty too, so code that must reach one, such as restoreLight and the steps of
// fadeLight, asks Entity::getComponent itself.
LightComponent* writableLight(uint32_t eid)
{
    auto* light = static_cast<LightComponent*>(Entity::getComponent(LightComponent::cid, eid));
    return light != nullptr && !light->empty() ? light : nullptr;
}

// The area's decorative beams in the name list's order, into a list kept
// between calls so that pausing and restarting them allocates nothing.
const std::vector<uint32_t>& lightBeamEntities()
{
    // Callers get a reference to this one list and the next call refills it, so finish with the
    // result before asking again.
    static std::vector<uint32_t> beams;
    beams.clear();
    NameComponent::findAll(beams, "LightBeam", 0, 0);
    size_t kept = 0;
    // Ids that pass are moved to the front of the same list. kept never runs ahead of the read
    // position, so no unread id is lost: of 7, 9 and 12 with 9 failing, 12 lands in the second
    // place and the resize drops the rest.
    for (const uint32_t eid : beams) {
        const RenderComponent& render = System::Ent::getRender(eid);
        if (!render.empty() && (render.flags & kBeamFadeOutFlag) != 0 &&
            System::Ent::getName(eid).name == "LightBeam") {
            beams[kept++] = eid;
        }
    }
    beams.resize(kept);
    return beams;
}

}  // namespace

RenderComponent* Anims::liveRender(uint32_t eid)
{
    auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
    return render != nullptr && !render->empty() ? render : nullptr;
}

// A number dressed as a pointer: the hash of the world position, set as user data on nodes to mark
// the area they belong to. Compare it, but never dereference or free it.
void* Anims::areaKey()
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP()));
}

// ---- entity lights -----------------------------------------------------------------------

void Anims::shrinkLight(uint32_t eid, float duration)
{
    request(Effect{"shrinkLight", eid, V3f(), 0, duration});
    const LightComponent* light = writableLight(eid);
    gx::Layer* layer = GameScene::getMainLayer();
    if (light == nullptr || layer == nullptr) {
        return;
    }
    // Each step is a twentieth of the size at the call, not of what is left, so the light shrinks
    // evenly: 80 wide over 2 s loses 4 every 0.1 s.
    const float stepX = light->size.x / 20;
    const float stepY = light->size.y / 20;
    layer->schedule(
        [eid, stepX, stepY](float) {
            // Looked up again at every step, because the entity may go while the timer runs and a
            // pointer kept from the call could dangle.
            LightComponent* shrinking = writableLight(eid);
            if (shrinking == nullptr) {
                return;
            }
            shrinking->size.x = clampf0(shrinking->size.x - stepX);
            shrinking->size.y = clampf0(shrinking->size.y - stepY);
        },
        duration / 20, 20, 0, keyFor("shrinkLightComponent%d", eid));
}

void Anims::restoreLight(uint32_t eid)
{
    // The timer stops before the size is put back; a step still to come would take its share off
    // the restored light.
    if (gx::Layer* layer = GameScene::getMainLayer()) {
        layer->unschedule(keyFor("shrinkLightComponent%d", eid));
    }
    // Shrunk to nothing, the light reads as blank: look it up as it is.
    auto* light = static_cast<LightComponent*>(Entity::getComponent(LightComponent::cid, eid));
    if (light != nullptr) {
        light->size = light->baseSize;
    }
}

// Two timers do the work. The first, after delay, starts the release animation and the shrinking;
// the second, after delay + duration, deletes the children and the entity. With a delay of 1 s and
// a duration of 2 s the light starts to go at 1 s and is deleted at 3 s.
void Anims::removeLight(uint32_t eid, float delay, float duration)
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr || (writableLight(eid) == nullptr && System::Ent::getRender(eid).empty())) {
        return;
    }
    // Two keys are tested: this one is set while the delay runs, and the key of shrinkLight covers
    // the shrinking after it. A repeated call thus leaves the running timers as they are.
    const std::string pending = keyFor("shrinkLight%d", eid);
    if (layer->isScheduled(pending) || layer->isScheduled(keyFor("shrinkLightComponent%d", eid))) {
        return;  // a removal is under way
    }
    request(Effect{"removeLight", eid, V3f(), 0, delay + duration});
    layer->scheduleOnce(
        [eid, duration](float) {
            System::Ent ent(eid);
            if (!ent.render->empty()) {
                Sprite* sprite = ent.render->sprite;
                sprite->stopAllActions();
                ent.render->setAnimation("", -1);
                gx::Animation* release =
                    ent.profile->empty() ? nullptr : ent.profile->profile->getAnimation("release");
                // An animation without delay units would make the pace below a division by zero,
                // so it is treated like a missing one and the sprite scales down instead.
                if (release != nullptr && release->getTotalDelayUnits() > 0) {
                    // A copy of the profile's animation: the shared one keeps its pace
                    // for every other entity of the kind.
                    gx::Animation* paced = release->clone();
                    // Fits the whole release into the duration: 8 units over 2 s give 0.25 s a
                    // unit.
                    paced->setDelayPerUnit(duration / paced->getTotalDelayUnits());
                    sprite->runAction(gx::Animate::create(paced));
                } else {
                    sprite->runAction(gx::ScaleTo::create(duration, 0.01f));
                }
            }
            shrinkLight(eid, duration);
            scaleChildren(eid, duration, 0.1f);
        },
        delay, pending);
    layer->scheduleOnce(
        [eid](float) {
            Area& area = Area::area();
            area.deleteChildren(eid);
            area.deleteEntity(eid);
        },
        delay + duration, keyFor("removeLight%d", eid));
}

// The scale is absolute: sprites are set to it and the light is worked out from baseSize, so
// repeated calls do not pile up. At 0.5 the sprite gets 0.5, an owned sprite 0.809 and the light
// half its base size.
void Anims::setLightScale(uint32_t eid, float scale)
{
    request(Effect{"setLightScale", eid, V3f(), 0, scale});
    const RenderComponent& render = System::Ent::getRender(eid);
    if (!render.empty()) {
        render.sprite->setScale(scale);
    }
    static std::vector<uint32_t> owned;
    owned.clear();
    NameComponent::findAll(owned, "", eid, 0);
    for (const uint32_t child : owned) {
        const RenderComponent& own = System::Ent::getRender(child);
        if (!own.empty()) {
            own.sprite->setScale(scale * 1.618f);
        }
    }
    if (LightComponent* light = writableLight(eid)) {
        light->size = V3f(light->baseSize.x * scale, light->baseSize.y * scale, light->baseSize.z * scale);
    }
}

// Steps count from 0. In a fade-in of 0.5 s, step 14 gives 15 / 60 / 0.5 = 0.5 and step 29 gives
// 1; a fade-out returns what is missing to 1.
float Anims::lightFadeFraction(int step, float duration, bool fadeIn)
{
    // Step n stands for the end of its frame, so the last one lands exactly
    // on the full light or on none.
    const float f = clampf01(static_cast<float>(step + 1) * kLightStep / duration);
    return fadeIn ? f : 1.0f - f;
}

void Anims::fadeLight(uint32_t eid, float duration, bool fadeIn)
{
    const RenderComponent& render = System::Ent::getRender(eid);
    LightComponent* light = writableLight(eid);
    if (render.empty() || light == nullptr) {
        return;
    }
    const V3f size = light->size;
    const float alpha = light->color.a;
    // A negative duration is raised to zero first, because converting a negative float to unsigned
    // is undefined.
    const auto repeat = static_cast<unsigned>(std::max(duration / kLightStep, 0.0f));
    if (fadeIn) {
        light->size = V3f(0, 0, 0);  // dark until the first step
        light->color.a = 0;
    }
    // Captures are constant inside the callback, so the counter sits behind a shared pointer,
    // which also keeps a single count if the callback object is copied.
    auto step = std::make_shared<int>(0);
    render.sprite->schedule(
        [eid, size, alpha, duration, fadeIn, step](float) {
            // A light fading in starts with no size, which counts as no light:
            // only a light that is gone ends the fade.
            auto* fading = static_cast<LightComponent*>(Entity::getComponent(LightComponent::cid, eid));
            if (fading == nullptr) {
                return;
            }
            const float f = lightFadeFraction((*step)++, duration, fadeIn);
            fading->size = V3f(size.x * f, size.y * f, size.z * f);
            fading->color.a = alpha * f;
        },
        kLightStep, repeat, 0, "lightFade");
}

// ---- the camera --------------------------------------------------------------------------

V3f Anims::zoomTarget(const gx::Vec2& point, float amount, float width, float height)
{
    const float c = clampf01(amount);
    const float k = 1 - c;
    const float wk = width * k;
    const float hk = height * k;
    // All the way in (or an area of no size) leaves nothing to aim at: the
    // neutral camera, instead of a division by zero.
    if (wk <= 0 || hk <= 0) {
        return c >= 1 ? V3f::UNIT_Z : V3f(0, 0, c);
    }
    // The point is held inside the reduced area, and its distance from that area's middle is
    // scaled by half the reduced height on both axes, so x and y stay within a quarter of hk
    // either way. For an area of 400 by 200, amount 0.5 and point (300, 50), px becomes 200 and
    // the result is (25, 0, 0.5).
    const auto px = static_cast<float>(clampd(point.x, 0, wk));
    const auto py = static_cast<float>(clampd(point.y, 0, hk));
    return V3f((px - wk / 2) * (hk / 2) / wk, (py - hk / 2) * (hk / 2) / hk, c);
}

// The zoom in starts at once and a delayed callback sends the camera back, taking 1.618 times as
// long. hold counts from the call, so it includes the way in. The HUD is hidden here and not shown
// again by the way back.
void Anims::zoomInOn(const gx::Vec2& point, float amount, double duration, double hold)
{
    request(Effect{"zoomInOn", 0, V3f(point.x, point.y, 0), 0, static_cast<float>(hold)});
    const Area& area = Area::area();
    const V3f target = zoomTarget(point, amount, area.size.x, area.size.y);
    GameScene::showHud(false);
    Lens::clearTemporaryEffects();
    Lens::pushEffect(new Lens::Zoom(duration, V3f::UNIT_Z, target, 1));
    Tick::scheduleBeforeTick(
        [duration] {
            // The camera's place is read when the hold ends, since other effects may have moved it
            // meanwhile; if it is neutral already, no second zoom is pushed.
            const V3f base = Lens::getBaseCameraPos();
            if (base == V3f::UNIT_Z) {
                return;
            }
            Lens::pushEffect(new Lens::Zoom(1.618 * duration, base, V3f::UNIT_Z, 1));
        },
        static_cast<float>(hold));
}

// ---- light beams -------------------------------------------------------------------------

void Anims::teleportLight(uint32_t eid, bool close)
{
    System::Ent ent(eid);
    if (ent.render->empty() || ent.profile->empty()) {
        return;
    }
    gx::Animation* animation = ent.profile->profile->getAnimation(close ? "closeLight" : "openLight");
    gx::SpriteFrame* first = Kit::getSpriteFrame(animation, 0);
    if (first == nullptr) {
        return;
    }
    Sprite* parent = ent.render->sprite;
    Sprite* glow = Kit::sprite(first, "", true, gx::Vec2(parent->getContentSize().width / 2, 0),
                               gx::Vec2::ANCHOR_MIDDLE_BOTTOM, parent, 1, gx::Color3B::WHITE);
    glow->setBlendFunc(gx::BlendFunc::ADDITIVE);
    glow->setOpacity(20);
    // Runs beside the frame animation below and does not end by itself: the opacity swings between
    // 20 and 96, with 1.676 s for a full swing.
    glow->runAction(gx::RepeatForever::create(
        gx::Sequence::createWithTwoActions(gx::FadeTo::create(0.838f, 96), gx::FadeTo::create(0.838f, 20))));
    if (close) {
        glow->runAction(gx::Sequence::createWithTwoActions(gx::DelayTime::create(1.0f), gx::Animate::create(animation)));
    } else {
        glow->runAction(gx::Animate::create(animation));
    }
}

void Anims::addLightBeam(const gx::Color3B& color, float widthScale, float heightScale)
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return;
    }
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const auto pixel = static_cast<float>(Kit::pixel());
    Sprite* beam = Kit::sprite(nullptr, "Light0.png", true, gx::Vec2(0.5f * window.width, 0.77f * window.height),
                               gx::Vec2::ANCHOR_MIDDLE, layer, RenderComponent::getZOrder(kZOrderHigh, 3333),
                               gx::Color3B::WHITE);
    beam->setCameraMask(GameScene::getLastCameraFlag(), true);
    // removeLightBeam finds the beam by this tag, so nothing has to be remembered between the two
    // calls.
    beam->setTag(kScreenBeamTag);
    if (beam->getTexture() != nullptr) {
        // The setting belongs to the texture and so reaches everything drawn with the same image.
        // It keeps the edges of the enlarged pixels hard.
        beam->getTexture()->setAliasTexParameters();
    }
    beam->setBlendFunc(gx::BlendFunc::ADDITIVE);
    beam->setScale(pixel * widthScale, pixel * heightScale);
    beam->setOpacity(0);
    beam->setColor(color);
    beam->runAction(gx::RepeatForever::create(
        gx::Sequence::createWithTwoActions(gx::EaseSineInOut::create(gx::FadeTo::create(1.618f, 226)),
                                           gx::EaseSineInOut::create(gx::FadeTo::create(1.618f, 141)))));
    beam->setUserData(Anims::areaKey());
    ColorHSV hsv(color);
    hsv.s = 0.97f;
    hsv.v = 0.95f;
    const gx::Color3B mote = hsv.toRGB();
    // The motes are a child of the beam and take on its scale, which contains pixel; dividing by
    // pixel takes that factor out of the size of their field.
    Particles* motes = Particles::create(1, 0.07f * widthScale * window.width / pixel,
                                         0.718f * heightScale * window.height / pixel, gx::Vec2(0, 1), 0.2f, 1.309f,
                                         1, 2, 0, 62, 0, mote, mote, mote, beam);
    if (motes != nullptr) {
        motes->setAnchorPoint(gx::Vec2::ANCHOR_MIDDLE);
    }
}

void Anims::removeLightBeam()
{
    gx::Layer* layer = GameScene::getMainLayer();
    gx::Node* beam = layer != nullptr ? layer->getChildByTag(kScreenBeamTag) : nullptr;
    if (beam == nullptr) {
        return;
    }
    beam->removeAllChildren();
    beam->runAction(gx::Sequence::createWithTwoActions(gx::FadeTo::create(1.0f, 0), gx::RemoveSelf::create()));
}

Anims::BeamBreath Anims::beamBreath(float pct, float x, float framebufferWidth, bool fullSwing)
{
    const float low = clampf01(0.618f * pct);
    if (fullSwing) {
        return {low, pct};
    }
    const float half = framebufferWidth / 2;
    const float t = half > 0 ? std::fabs(x - half) / half : 0.0f;
    return {low, clampf01(mixf(low, pct, t))};
}

void Anims::startLightBeams()
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer != nullptr && layer->isScheduled(kResumeBeamsKey)) {
        return;
    }
    const Area& area = Area::area();
    const double bpm = MusicSystem::getBpm();
    // Two beats a breath; without a tempo the music's own default of 120.
    const auto period = static_cast<float>(120.0 / (bpm > 0 ? bpm : 120.0));
    const EaseType ease = area.styleChar == '9' ? 6 : 3;
    const float width = Kit::getFramebufferSizeVec2().x;
    for (const uint32_t eid : lightBeamEntities()) {
        Sprite* sprite = System::Ent::getRender(eid).sprite;
        // The beam's strength is stored in the sprite's tag as a percentage: a tag of 80 means
        // 0.8, which in a full swing gives the opacities 126 and 204.
        const float pct = static_cast<float>(sprite->getTag()) / 100.0f;
        const BeamBreath breath = beamBreath(pct, sprite->getPositionX(), width, area.pattern == 111);
        request(Effect{"lightBeam", eid, V3f(), 0, pct});
        const auto low = static_cast<uint8_t>(255 * breath.low);
        const auto high = static_cast<uint8_t>(255 * breath.high);
        Kit::log("Light beam %u at %d,%d breathes %d-%d every %.2f s", eid, static_cast<int>(sprite->getPositionX()),
                 static_cast<int>(sprite->getPositionY()), low, high, 2 * period);
        // Each half of the swing takes one period: at 120 beats a minute, 1 s down to low and 1 s
        // up to high.
        sprite->runAction(gx::RepeatForever::create(gx::Sequence::createWithTwoActions(
            Kit::ease(ease, gx::FadeTo::create(period, low)), Kit::ease(ease, gx::FadeTo::create(period, high)))));
    }
}

void Anims::pauseLightBeams(double seconds)
{
    for (const uint32_t eid : lightBeamEntities()) {
        Sprite* sprite = System::Ent::getRender(eid).sprite;
        if (sprite->getNumberOfRunningActions() == 0 && sprite->getOpacity() == 0) {
            continue;
        }
        sprite->stopAllActions();
        sprite->runAction(gx::EaseSineOut::create(gx::FadeTo::create(2.0f, 0)));
    }
    gx::Layer* layer = GameScene::getMainLayer();
    if (seconds < 0 || layer == nullptr) {
        return;  // dark until the beams are started again
    }
    layer->scheduleOnce(
        [](float) {
            // The key is taken off by hand first, because startLightBeams returns while it is
            // scheduled and this timer may still count as such during its own callback.
            if (gx::Layer* scene = GameScene::getMainLayer()) {
                scene->unschedule(kResumeBeamsKey);
            }
            startLightBeams();
        },
        static_cast<float>(seconds), kResumeBeamsKey);
}

void Anims::lightBeam(const gx::Vec2& point, float duration, const gx::Color3B& color, float width)
{
    request(Effect{"lightBeam", 0, V3f(point.x, point.y, 0), 0, duration});
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return;
    }
    // The bar is made one unit wide, so the scale it grows to below is also its width in units.
    gx::LayerColor* bar =
        Kit::layerColor(layer, gx::Color4B(color.r, color.g, color.b, 255), 1, Kit::getFramebufferSize().height,
                        point, RenderComponent::getZOrder(kZOrderMid, -1, V3f(point.x, point.y, 0)));
    bar->setUserData(Anims::areaKey());
    if (isBrightLight(color)) {
        bar->setBlendFunc(gx::BlendFunc::ADDITIVE);
    }
    bar->runAction(Kit::ease(2, gx::FadeTo::create(duration, 0)));
    // Widens for half the duration, waits 0.5 s and goes, while the fade runs beside it over the
    // whole duration. With a duration of 1 s both end together.
    bar->runAction(gx::Sequence::create(Kit::ease(4, gx::ScaleTo::create(duration / 2, width, 1)),
                                        gx::DelayTime::create(0.5f), gx::RemoveSelf::create(), nullptr));
}

bool Anims::isBrightLight(const gx::Color3B& color)
{
    // The plain mean of the channels decides: (255, 255, 128) gives 0.83 and is bright, pure
    // yellow gives 0.67 and is not.
    const float mean = (color.r / 255.0f + color.g / 255.0f + color.b / 255.0f) / 3;
    return mean > 0.8f;
}

// ---- lightning -----------------------------------------------------------------------------

bool Anims::claimStrike(const gx::Vec2& point)
{
    // The strikes of the last ticks, in a fixed ring: a storm adds no
    // memory. Only a ring full of live strikes forgets its oldest early.
    struct Strike {
        unsigned tick;
        gx::Vec2 point;
        // Tells a taken slot from an unused one, whose zeroed tick and point could pass for a real
        // strike.
        bool live;
    };
    static Strike recent[64] = {};
    static size_t next = 0;
    const auto now = static_cast<unsigned>(Tick::getTick());
    Strike* same = nullptr;
    for (Strike& s : recent) {
        if (s.live && now - s.tick >= kLightningMemory) {
            s.live = false;
        }
        // Distances are compared squared, so 100 means closer than 10 units. After a strike at (0,
        // 0), one at (6, 7) is refused with 85 and one at (8, 8) passes with 128. A refusal does
        // not renew the old strike's time.
        if (s.live && s.point.distanceSquared(point) < 100) {
            return false;
        }
        // A strike of this very tick hands its slot to the new one. A tick therefore takes at most
        // one of the 64 slots, however many strikes fall in it, and only the last place of that
        // tick is remembered.
        if (s.live && s.tick == now) {
            same = &s;
        }
    }
    if (same == nullptr) {
        same = &recent[next];
        next = (next + 1) % 64;
    }
    *same = Strike{now, point, true};
    return true;
}

void Anims::lightning(const gx::Vec2& point)
{
    if (!claimStrike(point)) {
        return;
    }
    Area& area = Area::area();
    const uint32_t eid = area.autoEntity("Lightning", V3f(point.x, point.y, 0));
    if (eid == 0) {
        return;
    }
    const gx::Color3B c = rgb(0xfffdec);
    // One draw serves both halves of the bolt: 2 plays idle2 first and idle2b after the flicker.
    const long v = drand(4);
    System::Ent bolt(eid);
    if (!bolt.render->empty()) {
        bolt.render->setAnimation(Kit::format("idle%ld", v), -1);
        bolt.render->sprite->setColor(c);
    }
    const bool flip = drandf01() < 0.5f;
    if (!bolt.profile->empty()) {
        bolt.profile->profile->playSound("strike", false, eid, false);
    }
    if (!bolt.render->empty()) {
        Sprite* sprite = bolt.render->sprite;
        sprite->setFlippedX(flip);
        const std::string second = Kit::format("idle%ldb", v);
        // The flicker takes 0.2 s; then scale and opacity are set back in no time, the second
        // animation takes over and the bolt fades for 1.8 s, 2 s in all.
        sprite->runAction(gx::Sequence::create(
            Flicker::create(0.2f, 127, 255, 1, 1.1f, 1, 1, c, c), gx::ScaleTo::create(0, 1, 1),
            gx::CallFunc::create([eid, second] {
                RenderComponent* render =
                    static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
                if (render != nullptr && !render->empty()) {
                    render->setAnimation(second, -1);
                }
            }),
            gx::FadeTo::create(0, 255), gx::EaseSineIn::create(gx::FadeTo::create(1.8f, 0)), nullptr));
    }
    // Comes 0.1 s after the sequence above ends, so the fade can finish.
    area.deleteEntity(eid, 2.1f);
    lightningFlash(0.01f, 97);
    burnMark(point, "LightningBurn#.png", 1.0f);
    Lens::pushEffect(new Lens::Shake(0.2, 5));
}

void Anims::lightningFlash(float duration, int opacity)
{
    // The clamp keeps the cast to a byte below from wrapping: 300 becomes 255 and not 44.
    Effect e{"lightningFlash", 0, V3f(), clampi(opacity, 0, 255), duration};
    request(e);
    // At most one flash a third of a second of real time, whatever the game's pace.
    static double lastFlash = 0;
    const double now = Kit::time();
    gx::Layer* layer = GameScene::getMainLayer();
    if (now - lastFlash <= 0.333 || layer == nullptr) {
        return;
    }
    // Only a flash that is shown moves this mark; refused ones do not lengthen the wait.
    lastFlash = now;
    const gx::Size& framebuffer = Kit::getFramebufferSize();
    gx::LayerColor* flash = Kit::layerColor(layer, gx::Color4B(0xff, 0xfd, 0xec, 255), 9999);
    flash->setContentSize(gx::Size(2 * framebuffer.width, 2 * framebuffer.height));
    flash->setBlendFunc(gx::BlendFunc::ADDITIVE);
    flash->setOpacity(static_cast<uint8_t>(e.count));
    flash->runAction(
        gx::Sequence::createWithTwoActions(gx::DelayTime::create(std::max(duration, 0.0f)), gx::RemoveSelf::create()));
}
