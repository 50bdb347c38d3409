// The stairs between the overworld and the dungeon levels: the hero goes
// down onto the stairs and fades out, or climbs out of them after the fade
// in; the arrival below is placed through the fade-in's hooks.
#include <cmath>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/RenderSystem.h"
#include "world/World.h"

using namespace Flux;

namespace {

constexpr double kStairsSeconds = 1.0;
constexpr ItemType kStairsSword = 9;
constexpr float kStairsRunOff = 40;
const V3f kStairsCompanionOffset(16, 0, 0);

void showSprite(const System::Ent& ent, bool visible)
{
    if (ent.render->full() && ent.render->sprite != nullptr) {
        ent.render->sprite->setVisible(visible);
    }
}

void playProfileSound(const System::Ent& ent, const char* key)
{
    if (ent.profile->full() && ent.profile->profile != nullptr) {
        ent.profile->profile->playSound(key, false, 0, false);
    }
}

// Without a first hero the answer is the origin. The way down asks for x alone, which keeps the
// centre at y = 0, while the way up asks for both.
gx::Vec2 heroZeroAt(bool withY)
{
    const System::Ent* hero0 = GameScene::hero(0);
    if (hero0 == nullptr || hero0->position->empty()) {
        return gx::Vec2(0, 0);
    }
    return gx::Vec2(hero0->position->pos.x, withY ? static_cast<float>(hero0->position->pos.y) : 0.0f);
}

// Moves the blend centre and the focal point together. Callers look up the target again each
// frame, so the centre follows a moving hero: from 100 towards 200 at 0.25 it is at 125.
void blendTowards(const gx::Vec2& from, const gx::Vec2& to, double alpha)
{
    const float a = static_cast<float>(alpha);
    const gx::Vec2 center = from * (1 - a) + to * a;
    RenderSystem::setBlendCenter(center);
    RenderSystem::setFocalPoint(center);
}

}  // namespace

// ---- down ------------------------------------------------------------------------

CompassDir stairsArrivalFacing(int stairsX, int width)
{
    // Stairs more than a quarter of the width from the middle make the heroes face inwards; nearer
    // ones make them face north. With width 20 the middle is 10 and the quarter 5, so column 4
    // gives east, 5 and 15 give north, and 16 gives west.
    const int middle = width / 2;
    if (std::abs(stairsX - middle) > width / 4) {
        return stairsX <= middle ? kCompassE : kCompassW;
    }
    return kCompassN;
}

PhaseDownstairs::PhaseDownstairs()
{
    // The two hooks depend on their order: arriveBegin() sets the direction the heroes face, and
    // arriveAfterUpdate() reads it to work out which way they run. Both keep a pointer to this
    // phase, so it must still exist during the fade-in.
    onFadeinBegin = [this] { arriveBegin(); };
    onFadeinAfterUpdate = [this] { arriveAfterUpdate(); };
}

void PhaseDownstairs::begin(System::Ent& ent)
{
    fluxDuration = kStairsSeconds;
    RenderSystem::setHeroLightManual(true);
    savedBlendCenter = RenderSystem::getBlendCenter();
    const uint32_t exit = findExit();
    // Start and end are the same point, which holds the hero on the stairs while the animation
    // plays. If no exit is found, both entries stay as they were.
    if (exit != 0) {
        const V3f at = System::Ent(exit).position->pos;
        newHeroPos[fluxEid] = at;
        oldHeroPos[fluxEid] = at;
    }
    if (ent.move->full()) {
        ent.move->lastDir = kCompassN;
    }
    if (ent.render->full()) {
        ent.setAnimation("stairsN", 0);
        // Without this flag other animations can't replace the one on the stairs.
        ent.render->flags &= ~RenderComponent::kAnimOverridable;
    }
    playProfileSound(ent, "downstairs");
    if (ent.shadow().full()) {
        ent.shadow().setVisible(false);
    }
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.eid != fluxEid) {
            hero.setAnimation(kIdle, -1);
        }
    }
}

void PhaseDownstairs::animate(double alpha)
{
    blendTowards(savedBlendCenter, heroZeroAt(false), alpha);
}

void PhaseDownstairs::end(System::Ent& ent)
{
    // The hero stays hidden until arriveBegin() shows every hero's sprite again.
    showSprite(ent, false);
    // A swordless dungeon is begun afresh from its entrance below.
    if (Constants::isUndergroundEntrance(newAreaPos.z) && World::isSwordless(Constants::getLevelZ(newAreaPos.z))) {
        Game::saveGame(newAreaPos, -1);
    }
}

void PhaseDownstairs::arriveBegin()
{
    const Area& area = Area::area(newAreaPos);
    fluxSetsLastCompassDir = false;
    const uint32_t exit = findExit();
    // Starting from the middle column means that an arrival without an exit faces north, as its
    // distance from the middle is zero.
    int sx = area.width / 2;
    int sy = 0;
    if (exit != 0) {
        Area::getTilePos(System::Ent(exit).position->pos, sx, sy);
    }
    const CompassDir dir = stairsArrivalFacing(sx, area.width);
    const bool aside = dir != kCompassN;
    for (System::Ent& hero : GameScene::_heroes) {
        // The last direction is also kept per axis: east or west goes to lastDirX, north to
        // lastDirY.
        if (hero.move->full()) {
            hero.move->dir = dir;
            hero.move->lastDir = dir;
            (aside ? hero.move->lastDirX : hero.move->lastDirY) = dir;
        }
        hero.setAnimation("run", -1);
        showSprite(hero, true);
        if (hero.shadow().full()) {
            hero.shadow().setVisible(true);
        }
    }
    GameScene::pingHudAfter(1.118f);
}

void PhaseDownstairs::arriveAfterUpdate()
{
    const System::Ent* hero0 = GameScene::hero(0);
    const uint32_t exit = findExit();
    if (hero0 == nullptr || exit == 0) {
        return;
    }
    const System::Ent exitEnt(exit);
    const CompassDir facing = hero0->move->full() ? hero0->move->lastDir : kCompassN;
    const gx::Vec2 v = vectorFromCompassDirection(facing);
    // The vertical run is shortened by 0.707: facing east the heroes run 40 units sideways, facing
    // north about 28 upwards.
    const V3f step(v.x * kStairsRunOff, v.y * kStairsRunOff * 0.707f, 0);
    const float height = exitEnt.collision->full() ? static_cast<float>(exitEnt.collision->size.y) : 0.0f;
    const V3f start = exitEnt.position->pos + V3f(0, 0.25f * height, 0);
    oldHeroPos[fluxEid] = start;
    newHeroPos[fluxEid] = start + step;
    int j = 0;
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.eid == fluxEid) {
            continue;
        }
        // The first companion starts 16 to the right of the leader and any other 16 to the left:
        // with the leader at x = 200, that is 216 and 184. The counter moves on even for an empty
        // slot, so the next hero keeps its side. All add the same step and so hold their spacing.
        const V3f offset = j == 0 ? kStairsCompanionOffset : V3f(0, 0, 0) - kStairsCompanionOffset;
        ++j;
        if (hero.eid == 0) {
            continue;
        }
        oldHeroPos[hero.eid] = start + offset;
        newHeroPos[hero.eid] = oldHeroPos[hero.eid] + step;
    }
    if (Constants::isLevel(newAreaPos.z)) {
        arrivedDungeon();
    }
    RenderSystem::setBlendCenter(gx::Vec2(newHeroPos[fluxEid].x, 0));
    logWaysOut("PhaseDownstairs", newHeroPos[fluxEid]);
}

// ---- up --------------------------------------------------------------------------

void PhaseUpstairs::begin(System::Ent& ent)
{
    GameScene::setHeroStates();
    fluxDuration = kStairsSeconds;
    RenderSystem::setHeroLightManual(true);
    // Only x is kept, so the blend starts at y = 0 and animate() brings it up to the hero's real
    // height.
    savedBlendCenter = gx::Vec2(RenderSystem::getBlendCenter().x, 0);
    if (ent.gear->full()) {
        ent.gear->setReady(kStairsSword, false);
    }
    if (ent.move->full()) {
        ent.move->lastDir = kCompassS;
        ent.move->dir = kCompassNone;
    }
    ent.setAnimation("stairsS", 0);
    playProfileSound(ent, "upstairs");
    showSprite(ent, false);
    // Shown again one step on, so the first frame already climbs.
    const uint32_t eid = ent.eid;
    // The id is captured rather than the reference, because the callback runs after begin() has
    // returned.
    Tick::scheduleBeforeTick([eid] { showSprite(System::Ent(eid), true); }, 1.0f / 60.0f);
}

void PhaseUpstairs::animate(double alpha)
{
    blendTowards(savedBlendCenter, heroZeroAt(true), alpha);
}

void PhaseUpstairs::end(System::Ent& ent)
{
    // Hands back the manual hero light taken in begin().
    RenderSystem::setHeroLightManual(false);
    // Makes sure that the hero is visible at the end, whether or not the scheduled call from
    // begin() has run.
    showSprite(ent, true);
    ent.setAnimation(RenderSystem::getAnimKey(ent, kIdle, false), -1);
    if (ent.position->full()) {
        logWaysOut("PhaseUpstairs", ent.position->pos);
    }
    // Climbing out into a home area also makes it the place where the saved game starts.
    if ((Area::area(newAreaPos).flags & kFlagHome) != 0) {
        Game::setSaveGameStartPos(newAreaPos);
    }
}
