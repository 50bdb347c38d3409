// The set pieces of places, creatures and the story: the ship's engine, the
// mooring post of an opened gate, a puzzle switch's overlay, the fanfare of
// a solved puzzle, a secret wall's debris, floors falling away, a thief,
// the light columns of the goal container and the growing boss, a sinking
// fire pillar, and the story's alarms, countdown tremors and scans.
// Later steps run on the step clock (or keyed callbacks of the world layer
// for the alarm and the countdown) and carry ids, never pointers, so a
// vanished entity makes them do nothing.
//
// Sections: places; creatures; alarms, tremors and scans.
#include "fx/Anims.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "services/Kit_sound.h"
#include "systems/HealthSystem.h"
#include "systems/RenderSystem.h"
#include "systems/SecretSystem.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// The mooring post and the switch overlay share the tag 1 because they hang under different
// bodies, a gate and a switch. The overlay and the active glow are children of the same switch
// sprite, so those two tags must differ.
constexpr int kPostTag = 1;
constexpr int kOverlayTag = 1;
constexpr int kActiveTag = 2;
constexpr FluxType kPauseFlux = 16;
constexpr ItemType kShipFall = 363;
constexpr TileType kFallenTile = 20;
constexpr char kAlarmKey[] = "alarmAnim";
constexpr int kAlarmLayerTag = 1004;
constexpr char kCountdownKey[] = "countdownShakes";

// Both conditions must hold: a pause of another flux type does not count. The alarm and the
// countdown ask this to hold their place without advancing their index, so they resume where they
// stopped.
bool pausedInMenu()
{
    return Game::isPaused() && Flux::getType() == kPauseFlux;
}

// The tile a point of the world lies on.
std::pair<int, int> tileAtPoint(float x, float y)
{
    // The half is taken off x but not y, so columns run from edge to edge while rows are centred
    // on their line. An x of 3.2 or 3.9 blocks gives 2.7 or 3.4 and rounds to column 3; a y of 3.4
    // blocks gives row 3 and one of 3.6 gives row 4.
    return {static_cast<int>(std::lround(x / Blocks::blockSizeX - 0.5f)),
            static_cast<int>(std::lround(y / Blocks::blockSizeY))};
}

// Folds a missing animation and one without frames into a single null, so a caller that passes the
// null test may take frame 0.
gx::Animation* frameAnimation(const char* pattern)
{
    gx::Animation* animation = Kit::anim(pattern, 0.1f, false, false, -1, -1);
    return animation != nullptr && !animation->getFrames().empty() ? animation : nullptr;
}

}  // namespace

// ---- places ------------------------------------------------------------------------------

namespace {

// Holds entity ids and no sprites, so a copy can be captured by the delayed breakdown. Each user
// must turn an id into a live render again and cope with null.
struct EngineParts {
    uint32_t rings[3];
    uint32_t glass;
    uint32_t crack;
};

EngineParts findEngineParts()
{
    return EngineParts{{NameComponent::find("EngineRingFront", 0, 0), NameComponent::find("EngineRingBack", 0, 0),
                        NameComponent::find("EngineRingGlow", 0, 0)},
                       NameComponent::find("EngineGlass", 0, 0), NameComponent::find("EngineGlassCrack", 0, 0)};
}

// Tells the glow ring by its name and not by its index in rings, so the order of that array can
// change without affecting which ring fades.
bool isGlowRing(uint32_t eid)
{
    return System::Ent::getName(eid).name == "EngineRingGlow";
}

// The live version of the broken engine, run 2.1 seconds after shipEngine has set the rings
// moving. It ends in the look that shipEngine sets at once for an older fall: glow and energy
// gone, glass at opacity 100 in the same tint, crack fully shown. Change the two together, or the
// engine will look different when the area is next entered.
void engineBreakdown(const EngineParts& parts)
{
    const gx::Color3B tint = rgb(0x75C3BB);
    GameScene::stopLoops(0);
    for (const uint32_t ring : parts.rings) {
        RenderComponent* render = Anims::liveRender(ring);
        if (render == nullptr) {
            continue;
        }
        // The rings are still in their endless up and down motion here. It has to be stopped
        // first, or its moves would add to the final rise of 24 points.
        render->sprite->stopAllActions();
        render->sprite->runAction(Kit::ease(2, gx::MoveBy::create(5.0f, gx::Vec2(0, 24))));
        if (isGlowRing(ring)) {
            render->sprite->runAction(Kit::ease(2, gx::FadeTo::create(3.0f, 0)));
        }
    }
    RenderComponent* glass = Anims::liveRender(parts.glass);
    // The steps go from glass to crack to energy, and a missing sprite ends the rest: without
    // glass, neither the crack nor the energy is touched. A missing crack animation, by contrast,
    // skips just the crack.
    if (glass == nullptr) {
        return;
    }
    glass->sprite->stopAllActions();
    glass->sprite->runAction(Kit::ease(2, gx::FadeTo::create(3.0f, 100)));
    glass->sprite->runAction(Kit::ease(2, gx::TintTo::create(3.0f, tint.r, tint.g, tint.b)));
    gx::Animation* crackAnim = frameAnimation("EngineGlassCrack#.png");
    if (crackAnim != nullptr) {
        RenderComponent* crack = Anims::liveRender(parts.crack);
        if (crack == nullptr) {
            return;
        }
        crack->sprite->setOpacity(255);
        crackAnim->setDelayPerUnit(0.1f);
        Anims::animate(crack->sprite, crackAnim, 0);
    }
    RenderComponent* energy = Anims::liveRender(NameComponent::find("EngineEnergy", 0, 0));
    if (energy == nullptr) {
        return;
    }
    energy->sprite->stopAllActions();
    energy->sprite->runAction(Kit::ease(1, gx::FadeTo::create(0.618f, 0)));
    energy->sprite->runAction(Kit::ease(1, gx::MoveBy::create(0.618f, gx::Vec2(-12, 1))));
}

}  // namespace

// The hero's count of kShipFall picks one of three scenes. At 0 the engine hums and its rings
// move; at 1 it starts that way and then breaks down by timed steps; at 2 or more it is set
// directly to its broken state, with no motion or hum. Without a hero the count is taken as 0.
void Anims::shipEngine(uint32_t eid)
{
    const System::Ent* hero = GameScene::hero(0);
    const int fallen = hero != nullptr ? System::Ent::getGear(hero->eid).count(kShipFall) : 0;
    const EngineParts parts = findEngineParts();
    const ProfileComponent& profile = System::Ent::getProfile(eid);
    if (fallen <= 1 && !profile.empty()) {
        profile.profile->playSound("energy", true, eid, false);
    }
    for (const uint32_t ring : parts.rings) {
        if (Anims::liveRender(ring) != nullptr && !System::Ent::getName(ring).empty()) {
            Entity::removeComponent(PositionComponent::cid, ring);  // actions alone move it now
        }
    }
    if (fallen >= 2) {
        // The ship fell long ago: the engine is broken already.
        for (const uint32_t ring : parts.rings) {
            RenderComponent* render = Anims::liveRender(ring);
            if (render != nullptr && isGlowRing(ring)) {
                render->sprite->stopAllActions();
                render->sprite->setOpacity(0);
            }
        }
        RenderComponent* glass = Anims::liveRender(parts.glass);
        if (glass == nullptr) {
            return;
        }
        glass->sprite->stopAllActions();
        glass->sprite->setOpacity(100);
        glass->sprite->setColor(rgb(0x75C3BB));
        RenderComponent* crack = Anims::liveRender(parts.crack);
        if (crack == nullptr) {
            return;
        }
        crack->sprite->setOpacity(255);
        // Index -1 asks for the last frame, the one the live crack animation ends on. If no frame
        // can be had, the sprite keeps its own but is still made opaque.
        if (gx::SpriteFrame* last = Kit::getSpriteFrame(frameAnimation("EngineGlassCrack#.png"), -1)) {
            crack->sprite->setSpriteFrame(last);
        }
        RenderComponent* energy = Anims::liveRender(NameComponent::find("EngineEnergy", 0, 0));
        if (energy == nullptr) {
            return;
        }
        energy->sprite->setVisible(false);
        Area::area().removeLoopPosition("Engine1.wav");
        return;
    }
    for (const uint32_t ring : parts.rings) {
        if (RenderComponent* render = Anims::liveRender(ring)) {
            // The ring goes down 76 points in 5 seconds and up 76 in 4, so each 9 second cycle
            // ends where it began. The two distances must stay equal, or the rings would drift a
            // little with each repeat.
            render->sprite->runAction(gx::RepeatForever::create(gx::Sequence::createWithTwoActions(
                Kit::ease(3, gx::MoveBy::create(5.0f, gx::Vec2(0, -76))),
                Kit::ease(3, gx::MoveBy::create(4.0f, gx::Vec2(0, 76))))));
        }
    }
    if (fallen == 1) {
        // The parts are captured by value, since this frame is gone when the step runs. At 2.1
        // seconds the rings are still on their first 5 second descent, so the breakdown catches
        // them on the way down.
        Tick::scheduleBeforeTick([parts] { engineBreakdown(parts); }, 2.1f);
        Tick::scheduleBeforeTick(
            [eid] {
                const ProfileComponent& engine = System::Ent::getProfile(eid);
                if (!engine.empty()) {
                    // The loop was started under this eid, so the same id is used to release it
                    // for fading. The profile is fetched again by id because the engine may have
                    // gone in the 6.67 seconds between.
                    engine.profile->allowLoopsToFade(eid);
                    engine.profile->fadeLoops(1, 1.218);
                }
            },
            6.67f);
    }
}

// Returns the length of the rise, or 0 when the post just stands there or cannot be drawn. The
// request goes out before the checks, so it is made even when no sprite follows. The 0.618 second
// wait before the rise is not part of the returned time.
float Anims::mooring(uint32_t eid, bool animate)
{
    request(Effect{"mooring", eid, V3f(), animate ? 1 : 0, 0});
    gx::Animation* rise = frameAnimation("Mooring#.png");
    const RenderComponent* gate = Anims::liveRender(eid);
    if (rise == nullptr || gate == nullptr) {
        return 0.0f;
    }
    const float z = RenderComponent::getZOrder(kZOrderMid, -Area::blockSize.y, System::Ent::getPosition(eid).pos);
    const auto dy = static_cast<float>(drand(3));
    const auto dx = static_cast<float>(drand(3) - 1);
    Sprite* post = Kit::sprite(Kit::getSpriteFrame(rise, 0), "", true, gx::Vec2(dx, dy), gx::Vec2::ZERO,
                               gate->sprite, z, gx::Color3B::WHITE);
    post->setTag(kPostTag);
    Kit::setShader(post, "Reflection");
    if (!animate) {
        return 0.0f;  // it simply stands there
    }
    // Copied now, so the later ripples have a place to appear without asking the gate for its
    // sprite again.
    const gx::Vec2 p = gate->sprite->getPosition();
    post->setOpacity(0);
    Tick::scheduleBeforeTick(
        [eid] {
            const RenderComponent* render = Anims::liveRender(eid);
            gx::Node* rising = render != nullptr ? render->sprite->getChildByTag(kPostTag) : nullptr;
            if (rising == nullptr) {
                return;
            }
            // The post is first dropped by 6 and then moved up by 6, so it ends exactly where it
            // was placed. A post set at y = 2 jumps to -4 while still transparent and comes back
            // to 2 as it fades in.
            rising->setPositionY(rising->getPositionY() - 6);
            rising->runAction(gx::FadeTo::create(kMooringDuration, 255));
            rising->runAction(gx::MoveBy::create(kMooringDuration, gx::Vec2(0, 6)));
        },
        0.618f);
    const auto count = static_cast<int>(drandu(3));
    const float interval = 0.707f + 0.2f * drandf01();
    const float start = 1.109f + 0.618f * drandf01();
    if (count > 0) {
        Tick::scheduleBeforeTick(
            [eid, p] {
                const float y = p.y + drandf01() * Area::blockSize.y;
                const float x = p.x + drandf01() * Area::blockSize.x;
                ripple(V3f(x, y, 0), 0);
                const ProfileComponent& profile = System::Ent::getProfile(eid);
                if (!profile.empty()) {
                    profile.profile->playSound("bubble", gx::Vec2(x, y));
                }
            },
            start, interval, count);
    }
    return kMooringDuration;
}

// Turns progress into a frame index, with -1 meaning that no frame is shown yet. With 8 frames, a
// fraction of 0.05 gives 0.4, rounds to 0 and yields -1; 0.5 yields 3 and 1.0 yields 7, the last
// frame. Fractions above 1 give an index past the end, which switchOverlay clamps.
int Anims::overlayFrame(int frames, float fraction)
{
    return static_cast<int>(std::lroundf(static_cast<float>(frames) * fraction)) - 1;
}

namespace {

// One step of the active glow's flicker, called about every 0.05 seconds by the action that
// switchOverlay puts on the glow sprite. It finds the sprite again by entity id and tag, and does
// nothing if the entity, its profile or the glow has gone.
void flickerActive(uint32_t eid)
{
    const float r = drandf01();
    const RenderComponent* render = Anims::liveRender(eid);
    const ProfileComponent& profile = System::Ent::getProfile(eid);
    if (render == nullptr || profile.empty()) {
        return;
    }
    auto* active = dynamic_cast<Sprite*>(render->sprite->getChildByTag(kActiveTag));
    gx::Animation* animation = profile.profile->getAnimation("active");
    if (active == nullptr || animation == nullptr || animation->getFrames().empty()) {
        return;
    }
    const auto frames = static_cast<float>(animation->getFrames().size());
    active->setSpriteFrame(Kit::getSpriteFrame(animation, static_cast<int>(frames * r)));
    // The same random number chooses the frame and the mirroring, so the two are tied together.
    // With 4 frames, r = 0.4 shows frame 1 unflipped and r = 0.8 shows frame 3 flipped. A flipped
    // frame is also moved one point to the left.
    const bool flip = r < 0.25f || r > 0.75f;
    active->setFlippedX(flip);
    active->setPositionX(render->sprite->getContentSize().width / 2 - (flip ? 1.0f : 0.0f));
}

void playOwnSound(uint32_t eid, const char* key, bool loop)
{
    const ProfileComponent& profile = System::Ent::getProfile(eid);
    if (!profile.empty()) {
        profile.profile->playSound(key, loop, eid, false);
    }
}

}  // namespace

// May be called again and again as the puzzle progresses. The overlay sprite is made once, found
// by its tag on later calls and given a new frame; the active glow is added at most once while it
// hangs on the body. Calling with activate false does not take an existing glow away.
void Anims::switchOverlay(uint32_t eid, float fraction, bool activate, bool animateIn)
{
    // The two booleans are packed into one number, 1 for activate and 2 for animateIn, so a call
    // with both set records 3.
    Effect record{"switchOverlay", eid, V3f(), (activate ? 1 : 0) | (animateIn ? 2 : 0), fraction};
    request(record);
    const RenderComponent* render = Anims::liveRender(eid);
    const ProfileComponent& profile = System::Ent::getProfile(eid);
    if (render == nullptr || profile.empty()) {
        return;
    }
    Sprite* body = render->sprite;
    const gx::Color3B color = Constants::getItemColor(System::Ent::getItem(eid).type);
    const float z = render->getZOrder(System::Ent::getPosition(eid).pos) + 0.1f;

    gx::Animation* overlay = profile.profile->getAnimation("overlay");
    if (overlay != nullptr) {
        auto* sprite = dynamic_cast<Sprite*>(body->getChildByTag(kOverlayTag));
        const int frames = static_cast<int>(overlay->getFrames().size());
        if (sprite == nullptr && frames > 0) {
            sprite = Kit::sprite(Kit::getSpriteFrame(overlay, 0), "", true,
                                 gx::Vec2(body->getContentSize().width / 2, 0), gx::Vec2(0.5f, 0), body, z, color);
            sprite->setTag(kOverlayTag);
        }
        if (sprite != nullptr) {
            const int k = overlayFrame(frames, fraction);
            // Below half a frame's worth of progress the sprite is hidden but kept, so a fraction
            // that falls and rises again needs no new sprite. The clamp below covers fractions
            // over 1: 8 frames at 1.2 give index 9, which becomes 7.
            sprite->setVisible(k >= 0);
            if (k >= 0) {
                sprite->setSpriteFrame(Kit::getSpriteFrame(overlay, std::min(k, frames - 1)));
            }
        }
    }

    gx::Animation* activeAnim = profile.profile->getAnimation("active");
    // The test for an existing glow is what makes repeated activation harmless. Without it each
    // call would stack another additive sprite, start another flicker and play the active loop
    // again.
    if (activeAnim == nullptr || !activate || body->getChildByTag(kActiveTag) != nullptr ||
        activeAnim->getFrames().empty()) {
        return;
    }
    Sprite* active = Kit::sprite(Kit::getSpriteFrame(activeAnim, 0), "", true, gx::Vec2(0, 0), gx::Vec2(0.5f, 0), body,
                                 z, ColorHSV::saturate(color, 0.808f));
    active->setTag(kActiveTag);
    active->runAction(gx::RepeatForever::create(gx::Sequence::createWithTwoActions(
        gx::DelayTime::create(0.05f), gx::CallFunc::create([eid] { flickerActive(eid); }))));
    if (!animateIn) {
        playOwnSound(eid, "active", true);
        return;
    }
    active->setVisible(false);
    // A faulty lamp start. Counted from the call, the glow appears at 1.0 second with the activate
    // sound, goes out at 1.05, flashes from 1.55 to 1.60 and stays on from 1.90, when the looping
    // sound begins. The flicker runs all the while on the hidden sprite, since it changes frames
    // and not visibility.
    gx::Vector<gx::FiniteTimeAction*> blink;
    blink.pushBack(gx::DelayTime::create(1.0f));
    blink.pushBack(gx::Show::create());
    blink.pushBack(gx::CallFunc::create([eid] { playOwnSound(eid, "activate", false); }));
    blink.pushBack(gx::DelayTime::create(0.05f));
    blink.pushBack(gx::Hide::create());
    blink.pushBack(gx::DelayTime::create(0.5f));
    blink.pushBack(gx::Show::create());
    blink.pushBack(gx::DelayTime::create(0.05f));
    blink.pushBack(gx::Hide::create());
    blink.pushBack(gx::DelayTime::create(0.3f));
    blink.pushBack(gx::Show::create());
    blink.pushBack(gx::CallFunc::create([eid] { playOwnSound(eid, "active", true); }));
    active->runAction(gx::Sequence::create(blink));
}

void Anims::puzzleComplete()
{
    request(Effect{"puzzleComplete", 0, V3f(), 0, 0});
    vozTalk("secret", 4, 0.808f, true);
    Lens::pushEffect(new Lens::Shake(3.0, 2.5f));
    Tick::scheduleBeforeTick([] { Lens::pushEffect(new Lens::Shake(1.0, 1.36f)); }, 2.5f);
    Profile::get("Common")->playSound("puzzle", false, 0, true);
    GameScene::drawMap(World::getPos());
}

// Gives the motes per burst and their starting opacity. The two weather types matter only where
// the area has some outdoorness; indoors the full values apply. As secretWall makes five bursts,
// this means 40 motes at opacity 128, or 20 at 24 when damped.
void Anims::secretWallMotes(int& count, int& opacity)
{
    const int weather = World::getWeatherType();
    const bool damped = Area::area().outdoorness > 0 && (weather == 3 || weather == 4);
    count = damped ? 4 : 8;
    opacity = damped ? 24 : 128;
}

// Five bursts of debris around the wall's centre, each with its own puff of smoke. The first burst
// sits exactly on the centre point and the other four are scattered about it. The shake flag adds
// the tremor, roof debris and controller rumble but leaves the bursts as they are.
void Anims::secretWall(CompassDir side, bool shake)
{
    const V3f c = SecretSystem::getCenterpoint(side, 8);
    request(Effect{"secretWall", 0, c, side, shake ? 1.0f : 0.0f});
    if (shake) {
        Lens::pushEffect(new Lens::Shake(0.9, 2.5f));
        roofDebris(3.0f);
        Input::rumbleController(0, 0, 0.5f, 0.125f, 0.5f, 0.5f);
    }
    const Area& area = Area::area();
    ColorHSV ground(area.getColorMix(0, area.pos.x, area.pos.y));
    // Keeps the hue of the ground but forces it pale: saturation at most 0.125 and brightness at
    // least 0.9. A dark, strongly coloured floor therefore still gives light dust with a faint
    // tint.
    ground.s = clampf(ground.s, 0, 0.125f);
    ground.v = clampf(ground.v, 0.9f, 1);
    const gx::Color3B color = ground.toRGB();
    int count = 0;
    int opacity = 0;
    secretWallMotes(count, opacity);
    gx::Layer* layer = GameScene::getMainLayer();
    gx::Vec2 p(c.x, c.y);
    for (int burst = 0; burst < 5; ++burst) {
        if (burst > 0) {
            p.x = c.x + 40 * drandf();
            p.y = c.y + 30 * drandf();
        }
        for (int i = 0; i < count; ++i) {
            const bool pixel = drandf01() < 0.5f;
            const float x = p.x + 4 * drandf();
            const float y = p.y + 4 * drandf();
            const float scale = (pixel ? 2.0f : 0.05f) * drandf01();
            const float dy = (pixel ? 2.0f : 3.0f) * drandf01();
            const float dx = (pixel ? 3.0f : 2.0f) * drandf();
            // Tested after the random draws, not before the loop, so the same number of random
            // values is used up whether or not there is a layer to draw on.
            if (layer == nullptr) {
                continue;
            }
            Sprite* mote = Kit::sprite(nullptr, pixel ? "Pixel.png" : "Circle.png", false, gx::Vec2(x, y),
                                       gx::Vec2::ANCHOR_MIDDLE, layer,
                                       RenderComponent::getZOrder(kZOrderMid, 0, V3f(x, y, 0)), gx::Color3B::WHITE);
            if (mote == nullptr || mote->isBlank()) {
                continue;
            }
            mote->setUserData(Anims::areaKey());
            mote->setColor(color);
            mote->setOpacity(1);
            mote->setScale(0.01f);
            mote->runAction(Kit::ease(2, gx::ScaleTo::create(0.15f, scale)));
            mote->runAction(Kit::ease(2, gx::MoveBy::create(0.3f, gx::Vec2(dx, dy))));
            // The zero-length fade lifts the mote from opacity 1 to its real starting value, then
            // it fades for 0.6 seconds and removes itself. Growth (0.15 s) and drift (0.3 s) are
            // over by then, so the removal cuts neither short.
            mote->runAction(gx::Sequence::create(gx::FadeTo::create(0, static_cast<uint8_t>(opacity)),
                                                 gx::FadeOut::create(0.6f), gx::RemoveSelf::create(), nullptr));
        }
        smoke(gx::Vec2(p.x, p.y + 12), gx::Vec2(64, 48), 8, 7.0f, 1.0f, 42, gx::Color3B::WHITE, 0);
    }
}

// ---- creatures ---------------------------------------------------------------------------

void Anims::groundDestroy(const std::string& name, int count)
{
    Effect record{"groundDestroy", 0, V3f(), count, 0};
    record.text = name;
    request(record);
    // This list and the guarded one are static so that their storage is reused between calls. They
    // must be cleared before use, or ids and positions from an earlier call would mix with the
    // current ones.
    static std::vector<uint32_t> tiles;
    tiles.clear();
    NameComponent::findAll(tiles, name, 0, 0);
    const unsigned long n = tiles.size();
    for (unsigned long j = 0; j < n; ++j) {
        std::swap(tiles[j], tiles[drandu(n)]);
    }
    // Nothing falls from under a hero's or a foe's feet, nor beside them.
    static std::vector<std::pair<int, int>> guarded;
    guarded.clear();
    for (const System::Ent& hero : GameScene::_heroes) {
        const V3f& at = System::Ent::getPosition(hero.eid).pos;
        guarded.push_back(tileAtPoint(at.x, at.y));
    }
    for (const uint32_t eid : Entity::getAll(AIComponent::cid)) {
        // Having an AI component is not enough to be guarded: the collision category must also
        // carry the foe bit. Other creatures with a mind give the floor beneath them no
        // protection.
        if ((System::Ent::getCollision(eid).category & CollisionComponent::kFoe) != 0) {
            const V3f& at = System::Ent::getPosition(eid).pos;
            guarded.push_back(tileAtPoint(at.x, at.y));
        }
    }
    if (count == 0 || tiles.empty()) {
        return;
    }
    Area& area = Area::area();
    int dropped = 0;
    for (const uint32_t eid : tiles) {
        const RenderComponent* render = Anims::liveRender(eid);
        if (render == nullptr) {
            continue;
        }
        const gx::Vec2 at = render->sprite->getPosition();
        const std::pair<int, int> tile = tileAtPoint(at.x, at.y);
        bool safe = false;
        for (const auto& g : guarded) {
            // Adds the column and row distances, so a guard protects its own tile and the four
            // that share an edge with it. For a guard on (5, 5), the tile (5, 6) stays at distance
            // 1, while the diagonal (6, 6) at distance 2 may fall.
            safe = safe || std::abs(g.first - tile.first) + std::abs(g.second - tile.second) <= 1;
        }
        if (safe) {
            continue;
        }
        // The entity goes through a scheduled step, while the block map and the sky and ground
        // tiles change at once. The tile's place was read from the sprite above, so nothing here
        // needs the entity after it is destroyed.
        Tick::scheduleBeforeTick([eid] { System::Ent::destroyNow(eid); }, 0);
        Blocks::set(area.pos, tile.first, tile.second, kFallenTile);
        area.createSkyTile(tile.first, tile.second);
        area.createGroundTile(tile.first, tile.second, true, false);
        if (++dropped >= count) {
            break;
        }
    }
    // Played once for the whole batch, and not at all when each candidate was guarded or had no
    // sprite.
    if (dropped > 0) {
        Profile::get("Common")->playSound("tileFall", false, 0, false);
    }
}

Anims::Theft Anims::theftOf(ItemType stolen)
{
    // A diamond pack is taken as five single diamonds.
    return stolen == 3 ? Theft{2, 5} : Theft{stolen, 1};
}

// Takes the item named by the thief's profile from the first hero, then shows the loss on the hero
// and, 0.7 seconds later, the gain on the thief. The hero's display uses the item as named, while
// the counts and the thief's display use the kind from theftOf. For item 3 the hero thus loses
// five of kind 2 from the gear.
void Anims::steal(uint32_t eid)
{
    request(Effect{"steal", eid, V3f(), 0, 0});
    const HealthComponent& health = System::Ent::getHealth(eid);
    System::Ent* hero = GameScene::hero(0);
    if (eid == 0 || health.empty() || hero == nullptr) {
        return;
    }
    const ProfileComponent& thiefProfile = System::Ent::getProfile(eid);
    const ItemType g = thiefProfile.empty()
                           ? 0
                           : HealthComponent::getSpawnItem(eid, thiefProfile.profile->getAttribute("health.stealItem"));
    const Theft theft = theftOf(g);
    auto* gear = static_cast<GearComponent*>(Entity::getComponent(GearComponent::cid, hero->eid));
    // A thief without a profile ends here too, through g being 0. Checking the amount before the
    // subtraction keeps the hero's count from going below zero: four diamonds are left alone when
    // five are wanted.
    if (g == 0 || gear == nullptr || gear->count(theft.kind) < theft.amount) {
        return;  // all or nothing
    }
    gear->counts[theft.kind] -= theft.amount;
    gear->refreshHud(theft.kind);
    constexpr uint32_t kPoses = 0xF00;  // sitting, lying down, on knees, celebrating
    // The hurt pose is forced only over an animation that allows it, and not while one of the
    // poses in the mask is held. The theft itself goes ahead either way.
    if (!hero->render->empty() && (hero->render->flags & RenderComponent::kAnimOverridable) != 0 &&
        (hero->input->flags & kPoses) == 0) {
        hero->setAnimation("hurt", 0, kIdle, -1);
    }
    // A hero at full health gets one spell of invincibility. A timer that is already running is
    // left as it is, so a theft neither shortens nor restarts it.
    if (hero->health->full() && hero->health->invincibleTimer == 0) {
        hero->health->invincibleTimer = hero->health->invincibleDuration;
    }
    itemGotten(hero->eid, g, 0.5f, true);
    const ItemType kind = theft.kind;
    Tick::scheduleBeforeTick([eid, kind] { itemGotten(eid, kind, 0.3f, false); }, 0.7f);
    if (!hero->profile->empty()) {
        hero->profile->profile->playSound(kind == 2 ? "diamond" : "pickup", false, 0, false);
    }
    if (World::getPos().z != 0 || System::Ent::getName(eid).name != "Kusanagi") {
        return;
    }
    // The thief runs off toward the sphere's area.
    const V3i sphere = World::findPattern(0, 144);
    const V3i& here = World::getPos();
    auto* move = static_cast<MoveComponent*>(Entity::getComponent(MoveComponent::cid, eid));
    if (move == nullptr || sphere == here) {
        return;
    }
    // East and west are settled first, and north and south matter only when the columns are equal.
    // From (6, 2) toward (4, 7) the thief heads west although the distance north is greater. The
    // equality test above ensures that one of the branches applies.
    if (sphere.x < here.x) {
        move->dir = kCompassW;
    } else if (sphere.x > here.x) {
        move->dir = kCompassE;
    } else if (sphere.y < here.y) {
        move->dir = kCompassS;
    } else if (sphere.y > here.y) {
        move->dir = kCompassN;
    }
}

namespace {

// What differs between the goal's column and the boss's. base is the lower left corner of the
// unscaled layer, not the middle of the light, and widthTiles is the final width in tiles. dust
// gives the middle of the puffs at the foot.
struct ColumnLook {
    gx::Vec2 base;
    float z;
    float offset;
    float widthTiles;
    gx::Vec2 dust;
};

void lightColumn(const ColumnLook& look, float d, const V3i& pos, int created, const gx::Size& framebuffer)
{
    // The position alone is not enough: leaving and coming back gives the same position but a
    // newly made area. The creation tick tells the two apart.
    if (!(World::getPos() == pos) || Area::area().createdTick != created) {
        return;  // the area was left or made anew
    }
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return;
    }
    const float w = framebuffer.width;
    gx::LayerColor* column = Kit::layerColor(
        layer, gx::Color4B(255, 255, 255, 255), w, framebuffer.height, look.base,
        RenderComponent::getZOrder(kZOrderMid, look.offset, V3f(look.base.x, look.base.y, look.z)));
    column->setUserData(Anims::areaKey());
    column->setBlendFunc(gx::BlendFunc::ADDITIVE);
    // Placed by its corner, scaled about its middle: a line two points wide
    // at base x + w / 2 that widens.
    column->setScaleX(2 / w);
    column->runAction(Kit::ease(2, gx::FadeTo::create(d, 0)));
    column->runAction(gx::Sequence::create(
        Kit::ease(4, gx::ScaleTo::create(d / 2, look.widthTiles * Area::blockSize.x / w, 1)),
        gx::DelayTime::create(0.5f), gx::RemoveSelf::create(), nullptr));
}

// Schedules the light after t and the dust after t + d / 2, the moment the column reaches its full
// width. Position, creation tick and framebuffer size are captured at the call, so both steps test
// against the area in which the effect was asked for.
void columnWithDust(const ColumnLook& look, float d, float t)
{
    const V3i pos = World::getPos();
    const int created = Area::area().createdTick;
    const gx::Size framebuffer = Kit::getFramebufferSize();
    Tick::scheduleBeforeTick([look, d, pos, created, framebuffer] { lightColumn(look, d, pos, created, framebuffer); },
                             t);
    // The dust puffs along the column's foot belong to the ground effects.
    Tick::scheduleBeforeTick(
        [look, pos, created] {
            if (!(World::getPos() == pos) || Area::area().createdTick != created) {
                return;
            }
            for (int j = 0; j < 6; ++j) {
                const float s = 0.75f + 0.5f * drandf01();
                // Puffs alternate between left and right while moving outward: 0, -9, 18, -27, 36
                // and -45 points from the middle.
                const float shift = static_cast<float>(j % 2 == 1 ? -9 * j : 9 * j);
                Anims::Effect dust{"dust", 0, V3f(look.dust.x + shift, look.dust.y, 0), 20, s};
                Anims::request(dust);
            }
        },
        t + d / 2);
}

}  // namespace

void Anims::goalContainer(uint32_t eid, float duration, float delay)
{
    request(Effect{"goalContainer", eid, V3f(), 0, duration});
    if (eid == 0) {
        return;
    }
    const V3f& e = System::Ent::getPosition(eid).pos;
    const float w = Kit::getFramebufferSize().width;
    const float base = e.y + System::Ent::getCollision(eid).size.y;
    // With the corner at x = 0, the column widens about the middle of the framebuffer width, and
    // the dust is centred on the same w / 2. The container's own x plays no part; its y and
    // collision height set the foot of the light at its top edge.
    columnWithDust(ColumnLook{gx::Vec2(0, base), 0, 1, 4, gx::Vec2(w / 2, e.y)}, duration, delay);
}

void Anims::metatronGrow(uint32_t eid, float duration, float delay)
{
    request(Effect{"metatronGrow", eid, V3f(), 0, duration});
    if (eid == 0) {
        return;
    }
    const V3f& e = System::Ent::getPosition(eid).pos;
    const float w = Kit::getFramebufferSize().width;
    // Half the width is taken off so that the column widens about the boss. With w = 400 and the
    // boss at x = 150, the corner lies at -50 and the middle at 150 again.
    columnWithDust(ColumnLook{gx::Vec2(e.x - w / 2, e.y + 11), e.z, 19, 1.75f, gx::Vec2(e.x, e.y + 11)}, duration,
                   delay);
}

// After two seconds the pillar's lights are faded and released, and then its health is emptied.
// The name and the kNoRemove flag are tested when the step runs, not at the call, so a pillar that
// gained the flag meanwhile stays up.
void Anims::lowerFirePillar(uint32_t eid)
{
    request(Effect{"lowerFirePillar", eid, V3f(), 0, 0});
    Tick::scheduleForEntity(eid, 2.0f, [](uint32_t pillar) {
        if (System::Ent::getName(pillar).name != "FirePillar" ||
            (System::Ent::getCollision(pillar).flags & CollisionComponent::kNoRemove) != 0) {
            return;
        }
        // The children are gathered into a list before the loop, because clearing a child's parent
        // changes the very thing this search goes by.
        std::vector<uint32_t> owned;
        NameComponent::findAll(owned, "", pillar, 0);
        for (const uint32_t child : owned) {
            if (System::Ent::getLight(child).empty()) {
                continue;
            }
            removeLight(child, 0, 0.618f);
            if (auto* name = static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, child))) {
                // Must come before the health change below: once its parent is 0 the light no
                // longer belongs to the pillar, and its 0.618 second fade does not hang on the
                // pillar's end. Children without a light keep their parent.
                name->parent = 0;
            }
        }
        // The change is the full maximum, so it empties the pillar at any health up to that.
        HealthSystem::forceChangeHP(pillar, -System::Ent::getHealth(pillar).maxHp, 0);
    });
}

// ---- alarms, tremors and scans -----------------------------------------------------------

namespace {

// One alarm and one countdown at a time; a new call resets them.
struct AlarmState {
    // index counts the flashes made and also picks the alternating sound. hadCountdown latches
    // once a flash has seen a countdown; from then on the alarm lasts as long as the countdown and
    // its count no longer matters.
    int index = 0;
    bool hadCountdown = false;
};
AlarmState alarmState;
// What the running alarm flashes: set when an alarm starts, kept when a
// second call only restarts its count at a new pace.
struct AlarmLook {
    int count = 0;
    std::string sound;
    float interval = 0;
};
AlarmLook alarmLook;
int countdownIndex = 0;

// One beat of the alarm, called by the main layer's schedule. It first decides whether the alarm
// is over, then whether the game is paused, and only then sounds, flashes and counts. It also
// cleans up after itself, removing the coloured layer and its own schedule.
void alarmFlash()
{
    const int count = alarmLook.count;
    const float interval = alarmLook.interval;
    const std::string& sound = alarmLook.sound;
    // The layer is looked up each time: the scene may have let it go.
    gx::Layer* main = GameScene::getMainLayer();
    gx::Node* layer = main != nullptr ? main->getChildByTag(kAlarmLayerTag) : nullptr;
    const bool countdown = RenderSystem::hasCountdown();
    // With a count of 3 and no countdown, beats 0, 1 and 2 flash and the fourth ends the alarm.
    // The latch is set after this test, so a countdown alarm needs a count of at least 1 to get
    // past its first beat.
    const bool end = alarmState.hadCountdown ? !countdown : alarmState.index >= count;
    if (end || layer == nullptr) {
        // Gone at once: a callback faster than a frame must not meet a
        // freed layer again.
        if (layer != nullptr) {
            layer->removeFromParentAndCleanup(true);
        }
        if (main != nullptr) {
            main->unschedule(kAlarmKey);
        }
        return;
    }
    if (countdown) {
        alarmState.hadCountdown = true;
    }
    if (pausedInMenu()) {
        return;
    }
    std::string name = sound;
    // Fills each # with 1 on even beats and 2 on odd ones, so a name like Bell#.wav would
    // alternate between Bell1.wav and Bell2.wav. A name without # repeats unchanged, and an empty
    // one flashes in silence.
    for (char& ch : name) {
        if (ch == '#') {
            ch = alarmState.index % 2 == 0 ? '1' : '2';
        }
    }
    if (!name.empty()) {
        Kit::playSound(name, false, 1, 0, false);
    }
    // Up to 64 and back to 0 in two halves that together fill one interval, so a flash has faded
    // out as the next is due.
    layer->runAction(gx::Sequence::createWithTwoActions(gx::FadeTo::create(interval / 2, 64),
                                                         gx::FadeTo::create(interval / 2, 0)));
    ++alarmState.index;
}

void tremor()
{
    const Area& area = Area::area();
    // Areas of other styles get no smoke or explosions from the countdown, though countdownStep
    // still shakes the view there.
    if (area.styleChar != 'T') {
        return;
    }
    const float y = area.size.y * drandf01();
    const float x = area.size.x * drandf01();
    const gx::Color3B color = area.getColor(4, gx::Color3B::WHITE);
    const float g = drandf01();
    const float h = drandf01();
    const float f = drandf01();
    Anims::smoke(gx::Vec2(x, y), gx::Vec2(area.size.x, area.size.y), 3, 9 + 4 * f, 0.75f + 0.5f * h,
                 static_cast<int>(10 + 10 * g), color, 0);
    if (drandf01() < 0.3f) {
        Profile::get("Common")->playSound("explosion", false, 0, true);
    }
}

// Run at once by countdownShakes and then every 3 seconds, until it finds no countdown and
// unschedules itself. While the game is paused in the menu it returns before touching the index,
// so the progress does not move on.
void countdownStep(int steps)
{
    if (!RenderSystem::hasCountdown()) {
        if (gx::Layer* main = GameScene::getMainLayer()) {
            main->unschedule(kCountdownKey);
        }
        return;
    }
    if (pausedInMenu()) {
        return;
    }
    // The first step shakes without fail, and later ones about two times in three. f is the
    // progress through the steps: at index 5 of 10 it is 0.5, and the second shake value falls
    // between 2 and 3. The test on steps avoids a division by zero.
    if (countdownIndex == 0 || drandf01() >= 0.333f) {
        const float f = steps > 0 ? static_cast<float>(countdownIndex) / static_cast<float>(steps) : 0.0f;
        const float d1 = drandf01();
        const float d2 = drandf01();
        Lens::pushEffect(new Lens::Shake(1 + 2 * d1, 1 + 2 * f + d2));
        Kit::playSound(Kit::format("Turbulence%d.wav", static_cast<int>(drand(4)) + 1), false, 0.8f, 0, false);
    }
    // Twelve tremors at 0.25 second intervals fill the 3 seconds until the next step. If either
    // pace is changed, the tremors would overlap or leave gaps. They are scheduled even when this
    // step skipped its shake.
    Tick::scheduleBeforeTick(&tremor, 0, 0.25f, 12);
    ++countdownIndex;
}

}  // namespace

void Anims::alarm(int count, float interval, const gx::Color3B& color, const std::string& sound)
{
    // Reset before the test for a running alarm, so a second call starts counting from 0 and
    // forgets any countdown seen earlier.
    alarmState = AlarmState{};
    gx::Layer* main = GameScene::getMainLayer();
    if (main == nullptr) {
        return;
    }
    // Every alarm registers the same callback, which reads what to flash
    // from the shared state: a second call while one runs only restarts
    // the count (above) and takes the new pace, and makes no second layer.
    const auto flash = [](float) { alarmFlash(); };
    if (main->isScheduled(kAlarmKey)) {
        main->schedule(flash, interval, kAlarmKey);
        return;
    }
    alarmLook = AlarmLook{count, sound, interval};
    const gx::Size& framebuffer = Kit::getFramebufferSize();
    // Three screens wide and high, starting one screen to the left and below, so the layer reaches
    // a full screen beyond each edge. A view that shifts or shakes by less than that shows no
    // border.
    gx::LayerColor* layer =
        Kit::layerColor(main, gx::Color4B(color.r, color.g, color.b, 255), 3 * framebuffer.width,
                        3 * framebuffer.height, gx::Vec2(-framebuffer.width, -framebuffer.height), 9999);
    layer->setBlendFunc(gx::BlendFunc::ADDITIVE);
    layer->setOpacity(0);
    // The tag is the only link between this layer and alarmFlash, which finds it by tag on each
    // beat and ends the alarm if it is not there.
    layer->setTag(kAlarmLayerTag);
    main->schedule(flash, interval, kAlarmKey);
}

void Anims::countdownShakes(int n)
{
    gx::Layer* main = GameScene::getMainLayer();
    if (n == 0 || main == nullptr) {
        return;
    }
    // The shakes come every 3 seconds, so n is divided by 3 and rounded up: 10 gives 4 steps.
    // Dividing by 3.0 keeps the fraction that integer division would drop before the rounding.
    const int steps = static_cast<int>(std::ceil(n / 3.0));
    countdownIndex = 0;
    // Gives the first shake without waiting 3 seconds. It has to come before the schedule call,
    // because a step that finds no countdown unschedules this key and would otherwise cancel the
    // repeats just set up.
    countdownStep(steps);
    main->schedule([steps](float) { countdownStep(steps); }, 3.0f, kCountdownKey);
}

// Picks the sound by the total length: 0.5 + 0.5 + 1.5 is exactly 2.5 and still gives scan2. It
// returns string literals, so the pointer can be captured by the delayed step in scan and stays
// valid.
const char* Anims::scanKey(float fadeIn, float fadeOut, float hold)
{
    return fadeIn + fadeOut + hold <= 2.5f ? "scan2" : "scan";
}

// Lights the source sprite at once and sends out the beam when its fade-in is done. The beam and
// rays live for hold + fadeOut from then, so they are due to go as the source sprite finishes
// fading out. A source without a live sprite skips only its own glow.
void Anims::scan(uint32_t from, uint32_t to, const gx::Color3B& color, float fadeIn, float fadeOut, float hold)
{
    Effect record{"scan", from, V3f(), 0, hold};
    record.other = to;
    record.color = hex(color);
    record.value = fadeIn;
    record.value2 = fadeOut;
    request(record);
    if (const RenderComponent* render = Anims::liveRender(from)) {
        render->sprite->setColor(color);
        render->sprite->runAction(gx::Sequence::create(gx::FadeTo::create(fadeIn, 255), gx::DelayTime::create(hold),
                                                       gx::FadeTo::create(fadeOut, 0), nullptr));
    }
    const char* key = scanKey(fadeIn, fadeOut, hold);
    const V3i pos = World::getPos();
    Tick::scheduleBeforeTick(
        [pos, from, to, color, hold, fadeOut, key] {
            if (!(World::getPos() == pos)) {
                return;
            }
            Area& area = Area::area();
            // Copied rather than held by reference, so that making the beam and ray entities below
            // cannot disturb the point they are all placed from.
            const V3f source = System::Ent::getPosition(from).pos;
            const uint32_t beam = area.autoEntity("scanBeam", source);
            if (beam == 0) {
                return;
            }
            const ProfileComponent& profile = System::Ent::getProfile(beam);
            if (!profile.empty()) {
                const int id = profile.profile->playSound(key, false, beam, false);
                if (area.pattern == 55) {
                    Kit::setVolume(id, 0.618f);
                }
            }
            const float life = hold + fadeOut;
            if (const RenderComponent* render = Anims::liveRender(beam)) {
                render->sprite->setColor(color);
                // The rays follow the target's width: 20 gives 14.14 and so 15 rays. A width of 0
                // gives none, and the beam then runs alone.
                const int n = static_cast<int>(std::ceil(0.707f * static_cast<float>(System::Ent::getRender(to).width)));
                const float zOffset = System::Ent::getRender(from).zOffset + 1;
                for (int i = 0; i < n; ++i) {
                    const uint32_t ray = area.autoEntity("scanRay", V3f(source.x, source.y + 1, source.z));
                    if (ray == 0) {
                        continue;
                    }
                    // The rays must name the beam as their parent, since that is the only tie made
                    // here between the two. A ray that came without a name component is given one.
                    if (auto* name = static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, ray))) {
                        name->parent = beam;
                    } else {
                        Entity::addComponent(NameComponent::cid, ray, new NameComponent("scanRay", beam, 0));
                    }
                    if (RenderComponent* rayRender = Anims::liveRender(ray)) {
                        rayRender->sprite->setColor(color);
                        rayRender->zOffset = zOffset;
                    }
                    // Given the same life as the beam, so the rays do not outlast the entity that
                    // moves them.
                    area.deleteEntity(ray, life);
                }
            }
            if (auto* ai = static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, beam))) {
                // The beam's mind sweeps the rays over the target, telling
                // how far through the hold it is by the timer over this.
                ai->target = to;
                ai->timer = hold;
                ai->vector.x = hold;
            }
            area.deleteEntity(beam, life);
        },
        fadeIn);
}
