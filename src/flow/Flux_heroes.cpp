// The heroes during a transition: the engine, not the simulation, places
// them between the start and end that the current phase chose.
#include <cmath>

#include "flow/Flux_local.h"
#include "base/Kit_numbers.h"
#include "flow/Phase.h"
#include "look/Profile.h"
#include "components/AIComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"

namespace Flux {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// Footsteps advance by this fixed step with each call that moves a hero.
constexpr double kStep = 1.0 / 60.0;
constexpr float kWalkSpeed = 50;  // units a second

// The origin stands for "no position": moveHero() leaves a hero alone if either end equals it.
const V3f kNoPos(0, 0, 0);

// The fraction of the way covered at f: heroes that float ease out on one
// level, and the elevators start and arrive softly.
double ease(const System::Ent& hero, const V3f& start, const V3f& end, double f)
{
    // The sine covers ground early: at f = 0.5 about 0.71 of the way is done.
    if ((hero.move->flags & MoveComponent::kNoGravity) != 0 && start.z == end.z) {
        f = std::sin(f * kHalfPi);
    }
    if (fluxPhase == kPhaseElevatorUp || fluxPhase == kPhaseElevatorDown) {
        // Slow at both ends and symmetric: 0.25 becomes about 0.15, 0.5 stays 0.5 and 0.75 becomes
        // about 0.85.
        f = 0.5 + 0.5 * std::sin((2 * f - 1) * kHalfPi);
    }
    return f;
}

// Facing, mirroring, footsteps and the running animation follow a motion.
void followMotion(const System::Ent& hero)
{
    const V3f& pos = hero.position->pos;
    const V3f& last = hero.position->lastPos;
    MoveSystem::playFootsteps(hero, kStep);
    if (fluxSetsLastCompassDir) {
        hero.move->lastDir = compassDirectionFromVector(pos.x - last.x, pos.y - last.y, kCompassAll);
    }
    RenderComponent& render = *hero.render;
    // Sideways steps of one unit or less do not turn the sprite, which avoids flicker on nearly
    // vertical ways.
    if ((render.flags & RenderComponent::kNoFlipX) == 0 && std::fabs(last.x - pos.x) > 1) {
        render.setFlipX(pos.x < last.x);
    }
    if ((render.flags & RenderComponent::kAnimOverridable) != 0 && (pos.x != last.x || pos.y != last.y)) {
        const std::string run = RenderSystem::getAnimKey(hero, "run", false);
        // Comparing the name first keeps a running animation from restarting at every step. A skin
        // without this animation keeps the current one.
        if (render.animName != run && hero.profile->profile->hasAnimation(run + render.skin)) {
            render.setAnimation(run, -1, RenderSystem::getAnimKey(hero, "idle", false), -1);
        }
    }
}

}  // namespace

void moveHero(const System::Ent& hero, const V3f& start, const V3f& end, double fraction)
{
    if (hero.eid == 0 || hero.position->empty() || hero.render->empty() || hero.move->empty()) {
        return;
    }
    PositionComponent& position = *hero.position;
    // Saved before the move, as followMotion() reads direction and distance from the difference.
    // If an end is missing both stay equal and nothing is animated.
    position.lastPos = position.pos;
    if (start != kNoPos && end != kNoPos) {
        if (end != start) {
            const float f = static_cast<float>(ease(hero, start, end, fraction));
            // A quarter of the way from x = 10 to x = 30 gives 15 when ease() leaves the fraction
            // unchanged.
            position.pos = start + (end - start) * f;
        } else {
            position.pos = end;
        }
    }
    if (position.pos != position.lastPos) {
        followMotion(hero);
    }
}

void manualMoveHero(const System::Ent& hero, const std::vector<V3f>& path, int index, double fraction)
{
    if (hero.eid == 0) {
        return;
    }
    // With an index outside the path both ends are the current position, so the hero stands still.
    // A path of three points has the legs 0 and 1.
    V3f from = hero.position->pos;
    V3f to = from;
    if (index >= 0 && static_cast<size_t>(index) + 1 < path.size()) {
        from = path[static_cast<size_t>(index)];
        to = path[static_cast<size_t>(index) + 1];
    }
    const bool setsDir = fluxSetsLastCompassDir;
    // Switched off during the move so that followMotion() does not replace the direction of the
    // whole leg with that of one small step.
    fluxSetsLastCompassDir = false;
    const CompassDir dir = compassDirectionFromVector(to.x - from.x, to.y - from.y, kCompassAll);
    if (hero.move->full()) {
        hero.move->lastDir = dir;
    }
    if (hero.ai->full()) {
        hero.ai->dir = dir;
    }
    moveHero(hero, from, to, fraction);
    fluxSetsLastCompassDir = setsDir;
    if (hero.ai->full()) {
        hero.ai->dir = kCompassNone;
    }
    // Clears the phase's own start and end, so a later moveHero() with them leaves the hero where
    // the path put it.
    newHeroPos[hero.eid] = kNoPos;
    oldHeroPos[hero.eid] = kNoPos;
}

void setAltHeroPos(uint32_t alt, const V3f& offset)
{
    if (alt == 0) {
        return;
    }
    // Needs the main hero's two positions to be set already. The same offset on both ends keeps
    // the two heroes the same distance apart.
    oldHeroPos[alt] = oldHeroPos[fluxEid] + offset;
    newHeroPos[alt] = newHeroPos[fluxEid] + offset;
}

float getHeroMovementDuration()
{
    const V3f& from = oldHeroPos[fluxEid];
    const V3f& to = newHeroPos[fluxEid];
    // Height is ignored. A way of 100 units takes 2 seconds; one of 300 would take 6 and is cut to
    // 5, and standing still yields 0.1 rather than 0.
    const float distance = std::hypot(to.x - from.x, to.y - from.y);
    return clampf(distance / kWalkSpeed, 0.1f, 5.0f);
}

}  // namespace Flux
