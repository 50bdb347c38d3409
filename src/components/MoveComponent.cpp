/*
 * Sets up an entity's movement record and answers how hampered its walking is. Templates have
 * their durations clamped, while values from code are taken as they come. The two percentages turn
 * the stuck records and the pathfinding time, which are filled elsewhere, into fractions from 0 to
 * 1.
 */
#include "components/MoveComponent.h"

#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "renderer/GXVec2.h"

MoveComponent::MoveComponent() = default;

MoveComponent::MoveComponent(const ValTree& tree)
    : active(true),
      mask(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("mask").getStr(), Words::kFilters))),
      accelDuration(clampd(tree.getChild("accelDuration").getFloat(), 0.001, 10.0)),
      footstepDuration(clampf(static_cast<float>(tree.getChild("footstepDuration").getFloat()), 0.0f, 10.0f)),
      flags(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("flags").getStr(), Words::kMoveFlags)))
{
    speed.set(tree.getChild("speed").getStr(), ',');
    decelDuration.set(tree.getChild("decelDuration").getStr(), '-');
    // Runs after the text is parsed, so an absent or zero duration ends up as 0.001 and stays
    // above zero.
    decelDuration.set(clampf(decelDuration.x, 0.001f, 10.0f), clampf(decelDuration.y, 0.001f, 10.0f));
    stucks.reserve(kMaxStucks);
}

MoveComponent::MoveComponent(uint64_t mask, const gx::Vec2& speed, double accel, double decel)
    : active(true),
      mask(mask),
      speed(speed.x, speed.y, 0.0f),
      accelDuration(accel),
      decelDuration(static_cast<float>(decel), static_cast<float>(decel))
{
    stucks.reserve(kMaxStucks);
}

bool MoveComponent::empty() const
{
    return !active;
}

bool MoveComponent::operator==(const MoveComponent& o) const
{
    return active == o.active && dir == o.dir && lastDir == o.lastDir && lastDirY == o.lastDirY &&
           lastDirX == o.lastDirX && mask == o.mask && speed == o.speed &&
           speedScale == o.speedScale && accelDuration == o.accelDuration && accel == o.accel &&
           slide == o.slide && decelDuration == o.decelDuration && decel == o.decel &&
           zStep == o.zStep && zVelocity == o.zVelocity && idleTime == o.idleTime &&
           momentumDir == o.momentumDir && momentum == o.momentum &&
           footstepTimer == o.footstepTimer && footstepDuration == o.footstepDuration &&
           footstepSound == o.footstepSound && pathfindTime == o.pathfindTime &&
           stucks == o.stucks && flags == o.flags;
}

void MoveComponent::applyMomentum(CompassDir newDir, double duration)
{
    // A duration of 0 or less leaves a running momentum as it is; it does not cancel it.
    if (!active || duration <= 0) {
        return;
    }
    momentumDir = newDir;
    momentum = duration;
    if ((flags & kMoveDuringAttack) != 0) {
        accel = 0;
    }
}

float MoveComponent::getStuckPercent() const
{
    // The list may hold 44 records, so a full one gives 44 / 43, which the clamp brings back to 1.
    return clampf01(static_cast<float>(stucks.size()) / 43.0f);
}

float MoveComponent::getPathfindPercent() const
{
    // The test for 0 avoids a division by zero and gives the shortest patience. A speed of 37
    // gives 1.5 seconds, so 0.75 seconds of pathfinding returns 0.5; from 111 upwards patience
    // stays at 0.5.
    const float patience = speed.x == 0.0f ? 0.5f : clampf(55.5f / speed.x, 0.5f, 2.0f);
    return clampf01(static_cast<float>(pathfindTime) / patience);
}
