// The move step: every entity with a move component, once per fixed step.
//
//   set-up       the copied list of movers, the area's gravity, friction and
//                the calm zone around an elevator
//   per entity   input to direction, acceleration, gravity, slides, stairs,
//                then up to four sub-steps against the broadphase that slide
//                along what blocks (or push it), shoves and crushes, height
//                and landing, chains, confinement, skids, treading, facing
//   after        the idle heroes open the pause screen
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_random.h"
#include "base/Words.h"
#include "look/Profile.h"
#include "play/Tick.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/CollisionSystem.h"
#include "systems/DoorSystem.h"
#include "systems/ExitSystem.h"
#include "systems/GearSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"

namespace {

// Render flags the step reads (Words::kRenderFlags).
constexpr uint32_t kRenderNoFlipX = 1;
constexpr uint32_t kRenderAnimOverridable = 4;
constexpr uint32_t kRenderAnimInputLocked = 8;
constexpr uint32_t kRenderFrozen = 128;

constexpr float kSquash = 0.707f;      // y velocities, for the top-down depth
constexpr float kIceSlide = 161.8f;    // slide speed at zero friction and full acceleration
constexpr double kStuckMemory = 1.5;   // seconds a stuck record is kept
constexpr float kElevatorCalm = 91.8f;
constexpr double kIdlePause = 60.0;
constexpr FluxType kFluxElevatorUp = 8;
constexpr FluxType kFluxElevatorDown = 9;
constexpr uint64_t kAnyCategory = ~uint64_t(0);

float clamp01(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN gives 0
}

float mixf(float a, float b, float t)
{
    return a + (b - a) * t;
}

float signf(float v)
{
    return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f);
}

// What the whole step shares.
struct StepContext {
    Area* area;
    double dt;
    bool paused;
    double now;
    float gravity;
    bool fluxing;
    uint32_t player;
    bool exitsLocked;
    bool hasCalm;
    gx::Vec2 calmCentre;
    int randomIndex;
};

// The sub-step count: how many half boxes the move spans, 1..4. Kept in
// float until clamped, so a box without width gives 4 rather than an
// undefined conversion of infinity; an axis that is 0 / 0 (NaN) gives way to
// the other, and NaN on both counts as 1.
int subSteps(float dx, float dy, float width, float depth)
{
    const float n = std::fmax(std::ceil(std::fabs(dx) / (0.5f * width)), std::ceil(std::fabs(dy) / (0.5f * depth)));
    if (!(n == n)) {
        return 1;
    }
    return static_cast<int>(std::min(4.0f, std::max(1.0f, n)));
}

bool insideArea(const Area& area, const V3f& p, const V3f& size)
{
    return p.x >= 0.5f * size.x && p.y >= 0.0f && p.x < area.size.x - 0.5f * size.x && p.y < area.size.y - size.y;
}

void iceSlide(MoveComponent& move, float friction)
{
    if (friction < 1.0f && (move.flags & (MoveComponent::kNoGravity | MoveComponent::kNoFrictionSlide)) == 0) {
        const gx::Vec2 v = vectorFromCompassDirection(move.lastDir);
        const float speed = (1.0f - friction) * kIceSlide * move.accel;
        move.slide = V2f(v.x * speed, v.y * speed);
        move.flags |= MoveComponent::kSliding;
    }
}

// The entity's shield and hit points go when a shove leaves it nowhere:
// the shield first, so nothing absorbs the blow.
void crush(System::Ent& victim, uint32_t source)
{
    victim.health->shieldHp = 0;
    HealthSystem::forceChangeHP(victim.eid, -victim.health->hp, source);
}

void shoveOthers(const StepContext& c, System::Ent& e, const V3f& delta)
{
    static std::vector<uint32_t> overlapping;
    const V3f& pos = e.position->pos;
    const V3f& size = e.collision->size;
    CollisionSystem::getCollisions(overlapping, e.eid, kAnyCategory, pos, size);
    for (uint32_t eid : overlapping) {
        System::Ent other(eid);
        if (other.move->empty() || (other.move->flags & MoveComponent::kCannotBePushed) != 0 ||
            other.position->empty()) {
            continue;
        }
        V3f& at = other.position->pos;
        const V3f& otherSize = other.collision->size;
        if (delta.y < 0) {
            at.y = pos.y - otherSize.y - 1;
        } else if (delta.y > 0) {
            at.y = pos.y + size.y + 1;
        }
        if (delta.x != 0) {
            at.x = pos.x + signf(delta.x) * (0.5f * size.x + 0.5f * otherSize.x + 1);
        }
        if (other.health->full() && other.health->hp > 0 &&
            (CollisionSystem::getCollision(other, other.move->mask) != 0 ||
             (c.exitsLocked && !c.area->isWithinMargin(at, otherSize)))) {
            crush(other, e.eid);
        }
    }
}

void land(System::Ent& e)
{
    if (e.render->full() && e.profile->profile->hasAnimation("land")) {
        e.render->setAnimation("land", 0, "idle", -1);
    }
    Anims::ripple(e.position->pos, 0);
}

// How deep one box is in another on the ground: the shorter of the two
// overlaps, the least way out (0 when they only touch or are apart).
float depthIn(const V3f& p, const V3f& s, const V3f& o, const V3f& t)
{
    const float x = std::min(p.x + 0.5f * s.x, o.x + 0.5f * t.x) - std::max(p.x - 0.5f * s.x, o.x - 0.5f * t.x);
    const float y = std::min(p.y + s.y, o.y + t.y) - std::max(p.y, o.y);
    return std::max(0.0f, std::min(x, y));
}

// What holds a mover of the mask going from `from` to `to`: the first thing
// met that it did not stand in already, or one it stood in that it would
// go further into. A mover finds itself inside something when that thing
// closes round it (a chest struck open under a creature turns solid, a
// door shuts); it may walk out of it, along it or within it, but what it
// stands in never lets it into anything else, nor deeper in. The small
// allowance keeps the rounding of a walk along a box from holding it.
uint32_t heldBy(uint32_t eid, uint64_t m, const V3f& from, const V3f& to, const V3f& size,
                const std::vector<uint32_t>& standsIn)
{
    static std::vector<uint32_t> met;
    CollisionSystem::getCollisions(met, eid, m, to, size);
    for (uint32_t other : met) {
        if (CollisionSystem::isFloorPlate(other)) {
            continue;  // walked over, as by any walker
        }
        if (!std::binary_search(standsIn.begin(), standsIn.end(), other)) {
            return other;
        }
        const V3f& at = System::Ent::getPosition(other).pos;
        const V3f& otherSize = System::Ent::getCollision(other).size;
        if (depthIn(to, size, at, otherSize) > depthIn(from, size, at, otherSize) + 1e-3f) {
            return other;
        }
    }
    return 0;
}

// The sub-steps of a move that is not zero in x and y, for a mover that
// stands in the things listed (ascending); a mover left without a free move
// notes where it got stuck.
void subStepMove(const StepContext& c, System::Ent& e, const V3f& delta, uint64_t m,
                 const std::vector<uint32_t>& standsIn, bool vectorMode)
{
    MoveComponent& move = *e.move;
    V3f& pos = e.position->pos;
    const V3f& size = e.collision->size;
    const bool confined = (move.flags & MoveComponent::kConfined) != 0;

    float t = e.ai->dir == kCompassNone ? move.getPathfindPercent() : 0.0f;
    if (move.dir != kCompassNone && (move.dir & 1) != 0 && !vectorMode) {
        t = 0.0f;
    }
    const float s = mixf(0.707f, 0.333f, t);
    const int n = subSteps(delta.x, delta.y, size.x, size.y);
    float sideX = (move.lastDirX == kCompassW ? -1.0f : 1.0f) * std::fabs(delta.y) * 1.4144272f * s / n;
    float sideY = (move.lastDirY == kCompassS ? -1.0f : 1.0f) * std::fabs(delta.x) * 0.707f * s / n;
    const float stepX = delta.x / n;
    const float stepY = delta.y / n;

    const auto isFree = [&](const V3f& target, uint32_t* hit) {
        const uint32_t met = standsIn.empty() ? CollisionSystem::getObstacle(e.eid, m, target, size)
                                              : heldBy(e.eid, m, pos, target, size, standsIn);
        if (hit != nullptr) {
            *hit = met;
        }
        return met == 0 && (!confined || insideArea(*c.area, target, size));
    };

    bool freeMove = true;
    bool slideMode = false;
    bool endedHard = false;  // a push or a plain block ended the sub-steps
    for (int j = 0; j < n; ++j) {
        if (!slideMode) {
            const V3f target(pos.x + stepX, pos.y + stepY, pos.z);
            uint32_t hit = 0;
            if (isFree(target, &hit)) {
                pos = target;
                continue;
            }
            const System::Ent blocker(hit);
            if (hit != 0 && (move.flags & MoveComponent::kCanPush) != 0 &&
                (blocker.collision->flags & CollisionComponent::kActivatePush) != 0) {
                const CompassDir face = compassDirOnlyFour(e.getAttackDir());
                const V3f& hp = blocker.position->pos;
                const V3f& hs = blocker.collision->size;
                const bool sideways = face == kCompassW || face == kCompassE;
                const bool aligned = sideways ? std::fabs((pos.y + 0.5f * size.y) - (hp.y + 0.5f * hs.y)) <= 0.5f * hs.y
                                              : std::fabs(pos.x - hp.x) <= 0.5f * hs.x;
                if (aligned) {
                    // The hero with the sword out puts it away before
                    // pushing; another pusher leaves the hero's sword alone.
                    const bool sheathed = e.eid == GameScene::hero(0)->eid && GearSystem::sheathSword();
                    if (!sheathed) {
                        CollisionSystem::activate(hit, e.eid, CollisionComponent::kActivatePush);
                    }
                    move.pathfindTime = 0;
                    endedHard = true;
                    break;
                }
                // Not in line: edge towards the block's centre line so that
                // the next try pushes.
                if (sideways) {
                    sideY = std::fabs(sideY) * signf((hp.y + 0.5f * hs.y) - (pos.y + 0.5f * size.y));
                } else {
                    sideX = std::fabs(sideX) * signf(hp.x - pos.x);
                }
                sideX *= 0.333f;
                sideY *= 0.333f;
                if ((move.flags & MoveComponent::kSliding) != 0) {
                    move.slide = V2f(0, 0);
                    move.decel = 1;
                    move.flags &= ~uint64_t(MoveComponent::kSliding);
                }
                slideMode = true;
            } else if ((move.flags & MoveComponent::kPathfind) != 0 && e.collision->full()) {
                freeMove = false;
                slideMode = true;
            } else {
                freeMove = false;
                move.pathfindTime = 0;
                endedHard = true;
                break;
            }
        }
        bool took = false;
        if (delta.y != 0) {
            const V3f target(pos.x + sideX + signf(sideX) * 0.5f * std::fabs(sideY), pos.y, pos.z);
            if (isFree(target, nullptr)) {
                pos = target;
                took = true;
            }
        }
        if (!took && delta.x != 0) {
            const V3f target(pos.x, pos.y + sideY + signf(sideY) * 0.5f * std::fabs(sideX), pos.z);
            if (isFree(target, nullptr)) {
                pos = target;
                took = true;
            }
        }
        if (!took) {
            freeMove = false;
            break;
        }
    }
    if (!endedHard) {
        move.pathfindTime = slideMode ? move.pathfindTime + c.dt : 0.0;
    }
    if (!freeMove) {
        CompassDir d = move.dir;
        if (d == kCompassNone) {
            d = compassDirectionFromVector(move.slide.x, move.slide.y, kCompassAll);
        }
        if (d != kCompassNone && move.stucks.size() < MoveComponent::kMaxStucks) {
            move.stucks.emplace_back(d, Kit::time());
        }
    }
}

void height(const StepContext& c, System::Ent& e, float oldZ, float dz)
{
    MoveComponent& move = *e.move;
    V3f& pos = e.position->pos;
    const float ground = static_cast<float>(c.area->getTileMaxZClamped(pos));
    if ((move.flags & MoveComponent::kNoGravity) == 0) {
        float z;
        if (ground > oldZ + CollisionSystem::kStride) {
            z = std::min(480.0f, std::max(0.0f, oldZ + dz));
        } else {
            z = std::min(ground + 480.0f, std::max(ground, oldZ + dz));
        }
        pos.z = z;
        if (z == ground) {
            move.zStep = 0;
            if (oldZ > ground) {
                land(e);
            }
        }
        return;
    }
    pos.z = oldZ + dz;
    if ((move.flags & MoveComponent::kZClamped) != 0 && !c.fluxing) {
        pos.z = std::min(10.0f, std::max(std::min(ground, 5.0f), static_cast<float>(pos.z)));
        if (std::fabs(pos.z - ground) <= 2 * Area::blockSize.z) {
            Anims::ripple(pos, 0);
        }
    }
}

void postMove(const StepContext& c, System::Ent& e)
{
    MoveComponent& move = *e.move;
    const PositionComponent& position = *e.position;
    RenderComponent& render = *e.render;
    const uint32_t flags = render.flags;
    if (move.dir != kCompassN && move.lastDir != kCompassN && (flags & kRenderAnimOverridable) != 0 &&
        (flags & (kRenderNoFlipX | kRenderAnimInputLocked)) == 0 && position.pos.x != position.lastPos.x &&
        (position.lastPos.x > position.pos.x) != render.flipX) {
        render.animTime = 0;
        if (e.eid == c.player) {
            Anims::skid(e.eid, 7, 0.618f);
            const std::string turn = "running-turnS";
            if (e.profile->profile->hasAnimation(turn + render.skin)) {
                render.flipX = position.lastPos.x > position.pos.x;
                render.setAnimation(turn, 0, "run", -1);
                render.flags &= ~kRenderAnimOverridable;
            }
        } else {
            move.accel = 0;
        }
    }
    if ((e.collision->category & CollisionComponent::kFriend) != 0) {
        if ((move.flags & MoveComponent::kNoGravity) == 0) {
            MoveSystem::tread(*c.area, e);
        }
        if (e.eid == c.player) {
            DoorSystem::openDoors(e.eid);
        }
    }
}

void face(const StepContext& c, System::Ent& e, CompassDir inputDir, bool vectorMode, const V3f& delta)
{
    MoveComponent& move = *e.move;
    CompassDir d = move.dir;
    if (vectorMode && d == kCompassNone) {
        d = compassDirectionFromVector(delta.x, delta.y, e.input->flags & kCompassAll);
    }
    if (inputDir != kCompassNone && d == kCompassNone && (e.health->empty() || e.health->hp > 0) &&
        (e.render->flags & kRenderAnimInputLocked) != 0) {
        d = inputDir;
    }
    if (d == kCompassNone) {
        return;
    }
    move.lastDir = d;
    if (d == kCompassS || d == kCompassSW || d == kCompassSE) {
        move.lastDirY = kCompassS;
    } else if (d == kCompassNW || d == kCompassN || d == kCompassNE) {
        move.lastDirY = kCompassN;
    }
    if (d == kCompassSW || d == kCompassW || d == kCompassNW) {
        move.lastDirX = kCompassW;
    } else if (d == kCompassNE || d == kCompassE || d == kCompassSE) {
        move.lastDirX = kCompassE;
    }
    // At the foot of the stairs the player turns its side to them.
    const Area& area = *c.area;
    const V3i& stairs = area.hiddenStairs;
    const V3f& pos = e.position->pos;
    if (!c.exitsLocked && !area.isExitHidden() && e.eid == c.player && !(stairs == V3i::ZERO) &&
        (d == kCompassNW || d == kCompassN || d == kCompassNE) && move.slide == V2f(0, 0) &&
        e.health->invincibleTimer <= 0 && !ExitSystem::isExitDisabled(pos)) {
        const gx::Vec2 at = Area::getTilePos(stairs.x, stairs.y);
        if (std::fabs(at.x - pos.x) < 1.5f * Area::blockSize.x && std::fabs(at.y - pos.y) < 1.5f * Area::blockSize.y) {
            move.lastDirX = at.x > pos.x ? kCompassE : kCompassW;
        }
    }
}

void moveOne(StepContext& c, System::Ent& e)
{
    MoveComponent& move = *e.move;
    PositionComponent& position = *e.position;
    const double dt = c.dt;

    float f = c.area->friction;
    if (c.hasCalm) {
        const float dx = position.pos.x - c.calmCentre.x;
        const float dy = position.pos.y - c.calmCentre.y;
        f = mixf(1.0f, f, clamp01((dx * dx + dy * dy) / (kElevatorCalm * kElevatorCalm)));
    }

    const CompassDir prevDir = move.dir;
    if ((move.flags & MoveComponent::kNoAutoStop) == 0) {
        move.dir = kCompassNone;
    }
    if (c.paused && (e.ai->flags & AIComponent::kRunWhilePaused) == 0) {
        move.idleTime = 0;
        return;
    }
    move.stucks.erase(std::remove_if(move.stucks.begin(), move.stucks.end(),
                                     [&](const MoveComponent::Stuck& s) { return c.now - s.time >= kStuckMemory; }),
                      move.stucks.end());
    const CompassDir inputDir = e.input->getCompassDirection(true);

    if (!c.paused && position.pos == position.lastPos && (e.render->flags & kRenderAnimInputLocked) == 0) {
        // A pose, or a hold other systems set (negative), is not counted away.
        if ((e.input->flags & InputComponent::kPoses) == 0 && move.idleTime >= 0) {
            move.idleTime += dt;
        }
    } else if (move.idleTime >= 0) {
        move.idleTime = 0;
    }
    if (move.momentum > 0) {
        move.momentum -= dt;
        if (move.momentum <= 0) {
            move.momentumDir = kCompassNone;
            move.momentum = 0;
        }
    }
    position.lastPos = position.pos;

    const bool vectorMode = e.ai->full() && (e.ai->flags & AIComponent::kVectorMovement) != 0 &&
                            !e.ai->vector.isZero() && (e.render->flags & kRenderFrozen) == 0;
    const bool attacking = e.attack->full() && e.attack->isActive();
    if ((e.health->empty() || e.health->hp > 0) &&
        (!attacking || (move.flags & MoveComponent::kMoveDuringAttack) != 0) &&
        (e.render->flags & kRenderAnimInputLocked) == 0) {
        move.dir = inputDir;
        if (move.momentumDir != kCompassNone && inputDir != kCompassNone &&
            getCompassDirDelta(move.momentumDir, inputDir) > 2) {
            move.dir = kCompassNone;
            if (prevDir != kCompassNone) {
                iceSlide(move, f);
            }
        } else if (prevDir != kCompassNone && move.dir == kCompassNone) {
            iceSlide(move, f);
        }
        if (move.dir != kCompassNone && (move.flags & MoveComponent::kPanic) != 0) {
            move.dir = static_cast<CompassDir>((move.dir + drandAt(c.randomIndex)) % 8);
            ++c.randomIndex;
        }
    }

    V3f delta(0, 0, 0);
    if (move.dir != kCompassNone || vectorMode) {
        move.accel = clamp01(static_cast<float>(move.accel + dt / move.accelDuration));
        V3f v;
        if (vectorMode) {
            v = V3f(e.ai->vector.x, e.ai->vector.y / kSquash, e.ai->vector.z);
        } else {
            const gx::Vec2 u = vectorFromCompassDirection(move.dir);
            v = V3f(u.x, u.y, 0);
        }
        const V3f velocity(v.x * move.speed.x, kSquash * v.y * move.speed.y, v.z * move.speed.z);
        delta += velocity * static_cast<float>(move.speedScale * move.accel * dt);
    } else {
        move.accel = 0;
    }
    if ((move.flags & MoveComponent::kMoveDuringAttack) != 0 && attacking) {
        delta *= 0.25f;
    }

    move.zStep = static_cast<float>(move.zVelocity * dt);
    move.zVelocity = std::min(std::fabs(c.gravity), std::max(c.gravity, static_cast<float>(move.zVelocity + c.gravity * dt)));
    if ((move.flags & MoveComponent::kNoGravity) == 0) {
        delta.z += move.zStep;
    }

    if (move.slide == V2f(0, 0)) {
        move.decel = 1;
    } else {
        const float fade = mixf(move.decelDuration.y, move.decelDuration.x, f);
        move.decel = clamp01(static_cast<float>(move.decel - dt / fade));
        delta += V3f(move.slide.x, kSquash * move.slide.y, 0) * static_cast<float>(move.decel * dt);
        if (move.decel <= 0) {
            move.slide = V2f(0, 0);
            move.flags &= ~uint64_t(MoveComponent::kSliding);
        }
    }

    if ((move.flags & MoveComponent::kTerrainSpeed) != 0) {
        const int tx = static_cast<int>(std::lround(position.pos.x / Area::blockSize.x - 0.5f));
        const int ty = static_cast<int>(std::lround(position.pos.y / Area::blockSize.y));
        const TileType tile = Blocks::get(c.area->pos, tx, ty);
        if (tile == kTileStairsC) {
            delta.y *= delta.y > 0 ? 0.5f : 0.75f;
        } else if ((tile == kTileStairsLeft || tile == kTileStairsRight) && delta.x != 0) {
            delta.x *= 0.5f;
            if (delta.y == 0) {
                const bool west = delta.x < 0;
                delta.y += (tile == kTileStairsLeft) == west ? 1.0f : -1.0f;
            }
        }
    }

    const float oldZ = position.pos.z;
    if (delta.x == 0 && delta.y == 0 && delta.z == 0) {
        // Standing still: straight to what follows a move.
    } else {
        if (delta.x != 0 || delta.y != 0) {
            uint64_t m = move.mask;
            if (!(move.slide == V2f(0, 0)) && (move.flags & MoveComponent::kConfined) != 0 &&
                !(e.eid == c.player && (move.flags & MoveComponent::kSliding) != 0)) {
                m |= CollisionComponent::kExit;
            }
            // Empty for nearly every mover: the list costs nothing then.
            std::vector<uint32_t> standsIn;
            if (m != 0 && e.collision->full() && e.collision->category != 0 &&
                (move.flags & MoveComponent::kNoAutoMask) == 0) {
                CollisionSystem::getCollisions(standsIn, e.eid, m, position.pos, e.collision->size);
            }
            subStepMove(c, e, delta, m, standsIn, vectorMode);
            if ((move.flags & MoveComponent::kPushOthers) != 0 && e.collision->full()) {
                shoveOthers(c, e, delta);
            }
        }
        height(c, e, oldZ, delta.z);
        MoveSystem::moveChain(e);
        if (e.collision->full() && move.mask != 0 && (move.flags & MoveComponent::kBoundary) != 0 &&
            (move.flags & MoveComponent::kConfined) == 0 && c.area->isWithinMargin(position.pos, e.collision->size)) {
            move.flags |= MoveComponent::kConfined;
        }
    }
    if (!c.fluxing) {
        postMove(c, e);
    }
    face(c, e, inputDir, vectorMode, delta);
    if (e.eid == c.player) {
        // Sounds pan by where the local hero stands.
        MusicSystem::setListenerPos(gx::Vec2(position.pos.x, position.pos.y));
    }
}

// The local hero's place, written to the log when a transition ends (the
// hero has arrived in an area, or play goes on after a menu or a scene) and
// when a walk of it stops: where it stands after each thing the player did,
// once, not every step. The smoke tests steer the hero by these lines.
struct HeroTrace {
    bool fluxing = false;
    FluxType flux = kFluxNone;
    bool walking = false;
    uint32_t eid = 0;
    V3f at;
};

HeroTrace heroTrace;

void traceHero(const StepContext& c)
{
    HeroTrace& t = heroTrace;
    if (c.fluxing) {
        t.fluxing = true;
        t.flux = Flux::getType();
        t.walking = false;
        return;
    }
    if (c.player == 0 || System::Ent::getPosition(c.player).empty()) {
        t = HeroTrace();
        return;
    }
    const V3f& pos = System::Ent::getPosition(c.player).pos;
    const char* why = nullptr;
    std::string after;
    if (t.fluxing) {
        t.fluxing = false;
        after = "after " + Words::reverseLookup(Words::kFluxTypes, t.flux);
        why = after.c_str();
    } else if (!c.paused) {
        // Another hero (a new game's) has not walked from the old one's place.
        const bool moved = t.eid == c.player && (pos.x != t.at.x || pos.y != t.at.y);
        if (t.walking && !moved) {
            why = "after a walk";
        }
        t.walking = moved;
    }
    if (why != nullptr) {
        Kit::log("[%d] Hero at %.1f %.1f %.1f in %s %s", Tick::getTick(), static_cast<double>(pos.x),
                 static_cast<double>(pos.y), static_cast<double>(pos.z), c.area->pos.desc().c_str(), why);
    }
    t.eid = c.player;
    t.at = pos;
}

}  // namespace

void MoveSystem::tick(double dt)
{
    // Entities made during the step wait for the next one.
    static std::vector<uint32_t> movers;
    const std::vector<uint32_t>& all = Entity::getAll(MoveComponent::cid);
    movers.assign(all.begin(), all.end());

    StepContext c{};
    c.area = &Area::area();
    c.dt = dt;
    c.paused = Game::isPaused();
    c.now = Kit::time();
    c.gravity = c.area->getGravity().z;
    c.fluxing = Flux::isFluxing();
    c.player = Game::getMyPlayerEid(0);
    c.exitsLocked = ExitSystem::areExitsLocked();
    if (c.area->friction < 1.0f && (c.area->flags & kFlagEntrance) != 0) {
        for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
            const ExitComponent& exit = System::Ent::getExit(eid);
            if (exit.full() && (exit.flux == kFluxElevatorUp || exit.flux == kFluxElevatorDown)) {
                const V3f& at = System::Ent::getPosition(eid).pos;
                c.calmCentre = gx::Vec2(at.x, at.y);
                c.hasCalm = !(at.x == 0.0f && at.y == 0.0f);
                break;
            }
        }
    }
    c.randomIndex = static_cast<int>(std::lround(Tick::getTick() * 0.25 * dt * 60));

    for (uint32_t eid : movers) {
        System::Ent e(eid);
        if (e.position->empty() || e.move->empty()) {
            continue;
        }
        moveOne(c, e);
    }
    traceHero(c);

    // Both heroes idle for a minute: the pause screen.
    System::Ent* hero0 = GameScene::hero(0);
    System::Ent* hero1 = GameScene::hero(1);
    if (hero0->move->full() && hero0->move->idleTime >= kIdlePause &&
        (!Input::isHuman(1) || hero1->move->idleTime >= kIdlePause)) {
        hero0->move->idleTime = 0;
        if (hero1->move->full()) {
            hero1->move->idleTime = 0;
        }
        Flux::transition(c.area->pos, hero0->eid, kFluxPause);
    }
}
