// The actions of a behaviour tree that steer a creature: its walking
// direction ("dir"), movement vector ("vector"), slide ("velocity"), speed
// and acceleration, jumps and placements, path following, targets ("target"
// in its fourteen forms), attacks and button presses.
//
// They write the creature's AI fields and its move, position and render
// components; the AI step then presses `dir` as a button, or the move step
// follows `vector`. Every direction chosen here is limited to the ones the
// creature's input component allows (the low byte of its flags).
//
// These run for every creature in every step, so the common forms allocate
// nothing: candidate lists live in fixed arrays or in scratch lists that keep
// their room between calls.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/KitTypes.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "renderer/GXMathBase.h"
#include "systems/AISystem_local.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"

namespace AIBehave {

namespace {

// Bounds the search in hop(), so that a creature boxed in on all sides cannot hold up the step.
// When the last try fails as well, the slide it set stays in force and hop() still answers true.
constexpr int kMaxHopAttempts = 32;

// The result is a mask with bit d set for CompassDir d, the form that the direction helpers take
// and that randomDir() clears bits from.
unsigned allowedDirs(const System::Ent& ent)
{
    return ent.input->flags & kCompassAll;
}

// Reads the base category, not the current one, so a foe that is disguised or hidden for the
// moment is still steered as a foe.
bool isFoe(const System::Ent& ent)
{
    return (ent.collision->baseCategory & CollisionComponent::kFoe) != 0;
}

// Callers test ai.target != 0 first. The result is a reference into the target's position
// component, so read it at once and do not keep it beyond the step.
const V3f& targetPos(const AIComponent& ai)
{
    return System::Ent::getPosition(ai.target).pos;
}

// The direction from the creature towards a point, among those allowed.
CompassDir dirTowards(const System::Ent& ent, float x, float y)
{
    const V3f& pos = ent.position->pos;
    return compassDirectionFromVector(x - pos.x, y - pos.y, allowedDirs(ent));
}

// The unit vector from a to b in x and y; zero when they coincide.
V2f unitTowards(const V3f& a, const V3f& b)
{
    V2f v(b.x - a.x, b.y - a.y);
    v.normalize();
    return v;
}

// The parts of a comma-separated operand text, in a list that keeps its room
// between calls (short parts live inside their strings).
const std::vector<std::string>& commaParts(const std::string& text)
{
    // One list is shared by all callers: the returned reference holds only until the next call, so
    // finish with one operand's parts before splitting another.
    static std::vector<std::string> parts;
    parts.clear();
    split(text, ',', parts, true);
    return parts;
}

// A part of a vector text: a number, or 0 for "rand", which the caller
// replaces with its own draw.
float partNumber(const std::vector<std::string>& parts, size_t i)
{
    // A part that is not there also counts as 0, so a short text needs no check by the caller: "3"
    // read as a vector gives 3, 0, 0.
    if (i >= parts.size() || parts[i] == "rand") {
        return 0.0f;
    }
    return Kit::readFloat(parts[i]);
}

// Goes with partNumber(): the caller first stores the plain numbers, then overwrites the axes for
// which this answers true with a draw scaled to its own needs.
bool isRand(const std::vector<std::string>& parts, size_t i)
{
    return i < parts.size() && parts[i] == "rand";
}

// ---- dir -----------------------------------------------------------------------------------

// A random direction, weighted for foes back towards the middle of the area,
// never the current direction nor one it got stuck in lately.
CompassDir randomDir(const System::Ent& ent)
{
    const AIComponent& ai = *ent.ai;
    const unsigned allowed = allowedDirs(ent);
    // Two masks are kept apart: `open` loses the current and the stuck directions and filters the
    // weighted lists, while `allowed` stays whole for the fallback further down.
    unsigned open = allowed;
    // The range test keeps "no direction" out of the shift, which is undefined for a negative
    // count and would hit a bit outside the compass for a large one.
    if (ai.dir >= 0 && ai.dir < 8) {
        open &= ~(1u << ai.dir);
    }
    for (const MoveComponent::Stuck& stuck : ent.move->stucks) {
        if (stuck.dir >= 0 && stuck.dir < 8) {
            open &= ~(1u << stuck.dir);
        }
    }
    // Has room for the longest list, all eight directions of a creature that is no foe, with a
    // slot to spare. The fallback adds one entry only while fewer than two are stored, so the
    // array cannot overflow.
    std::array<CompassDir, 9> candidates{};
    size_t count = 0;
    // Repeats in a list are kept on purpose, as they are the weights: E, E, NE fills two of three
    // slots with E. A direction closed in `open` drops out with all its repeats.
    const auto push = [&](std::initializer_list<CompassDir> dirs) {
        for (CompassDir d : dirs) {
            if ((open & (1u << d)) != 0) {
                candidates[count++] = d;
            }
        }
    };
    // Here w and h are half the area's size, so the tests split off the outer quarter on each
    // side. In an area 400 wide, w is 200 and the side bands are x below 100 and x from 300 up.
    // The side bands are tested before the top and bottom ones, so a corner counts as a side; what
    // is left in the middle is split into four quarters.
    if (isFoe(ent)) {
        const Area& area = Area::area();
        const float w = area.size.x * 0.5f;
        const float h = area.size.y * 0.5f;
        const float x = ent.position->pos.x;
        const float y = ent.position->pos.y;
        if (x < w / 2) {
            push(y < h ? std::initializer_list<CompassDir>{kCompassE, kCompassE, kCompassNE}
                       : std::initializer_list<CompassDir>{kCompassE, kCompassE, kCompassSE});
        } else if (x >= 3 * w / 2) {
            push(y < h ? std::initializer_list<CompassDir>{kCompassW, kCompassW, kCompassNW}
                       : std::initializer_list<CompassDir>{kCompassW, kCompassW, kCompassSW});
        } else if (y < h / 2) {
            push(x < w ? std::initializer_list<CompassDir>{kCompassN, kCompassN, kCompassNE}
                       : std::initializer_list<CompassDir>{kCompassN, kCompassN, kCompassNW});
        } else if (y >= 3 * h / 2) {
            push(x < w ? std::initializer_list<CompassDir>{kCompassS, kCompassS, kCompassSE}
                       : std::initializer_list<CompassDir>{kCompassS, kCompassS, kCompassSW});
        } else if (x < w && y < h) {
            push({kCompassN, kCompassE, kCompassNE});
        } else if (x < w) {
            push({kCompassS, kCompassE, kCompassSE});
        } else if (y < h) {
            push({kCompassN, kCompassW, kCompassNW});
        } else {
            push({kCompassS, kCompassW, kCompassSW});
        }
    } else {
        push({kCompassS, kCompassSW, kCompassW, kCompassNW, kCompassN, kCompassNE, kCompassE, kCompassSE});
    }
    // With one candidate or none the creature would become predictable or stand still, so one draw
    // from everything it may do is added. A foe in the west band that walks E has both E entries
    // closed and only NE left; the added draw may then bring back E, or a direction it was stuck
    // in.
    if (count < 2) {
        const CompassDir any = randomCompassDir(allowed);
        if (any != kCompassNone) {
            candidates[count++] = any;
        }
    }
    // Reached when the creature is allowed no direction that could be drawn; it then keeps the one
    // it has.
    if (count == 0) {
        return static_cast<CompassDir>(ai.dir);
    }
    return candidates[static_cast<size_t>(drand(count))];
}

// Bounces off what the creature touches: a diagonal slides along a single
// touched side, anything else turns round.
CompassDir reflectDir(const System::Ent& ent, int d)
{
    // Indexed by compass direction, so d + 1 and d + 7 are the two neighbours of d. The extra 8
    // keeps the remainder from going negative when d is below 0.
    const auto& touching = ent.collision->touching;
    const bool right = touching[static_cast<size_t>((d + 1 + 8) % 8)] != 0;
    const bool left = touching[static_cast<size_t>((d + 7 + 8) % 8)] != 0;
    // Odd values are the diagonals. Touching both neighbours means a corner, where there is no
    // side to slide along, so that case goes on to the full turn below.
    if ((d == kCompassNone || (d & 1) != 0) && !(right && left)) {
        if (right) {
            // Adding 6 or 10 modulo 8 is a quarter turn away from the touched side, which mirrors
            // the diagonal on it. For d = 1, touching side 2 gives (1 + 14) % 8 = 7, and touching
            // side 0 gives (1 + 10) % 8 = 3.
            return static_cast<CompassDir>((d + 6 + 8) % 8);
        }
        if (left) {
            return static_cast<CompassDir>((d + 10) % 8);
        }
        return static_cast<CompassDir>(d);
    }
    return oppositeCompassDirection(static_cast<CompassDir>(d));
}

// Works on a local copy that starts as the current direction, so a case that finds nothing to go
// by, such as an empty path or no target, simply keeps it. The answer is true in every case.
bool actDir(System::Ent& ent, const Node& node)
{
    AIComponent& ai = *ent.ai;
    const Val& first = operand(node, 0);
    // Any other way of steering gives up the path that actPath() stored; otherwise a later "path"
    // would pull the creature back onto a route it has left.
    if (first.id != kPath) {
        ai.path.clear();
    }
    const unsigned allowed = allowedDirs(ent);
    const V3f& pos = ent.position->pos;
    int dir = ai.dir;
    switch (first.id) {
    case kPath:
        if (!ai.path.empty()) {
            // The second operand says how many of the next path cells to average. It is rounded,
            // raised to at least 1 and cut to the cells that remain: 2.6 with five cells left uses
            // 3, and 0 uses 1. Averaging the offsets cuts corners, where steering by a single cell
            // would follow each step of the path.
            const size_t n = std::min(ai.path.size(), static_cast<size_t>(std::max(1L, std::lround(operand(node, 1).number))));
            float sx = 0.0f;
            float sy = 0.0f;
            for (size_t i = 0; i < n; ++i) {
                const gx::Vec2 tile = Area::getTilePos(ai.path[i]);
                sx += tile.x - pos.x;
                sy += tile.y - pos.y;
            }
            dir = compassDirectionFromVector(sx / static_cast<float>(n), sy / static_cast<float>(n), allowed);
        }
        break;
    case kSmart:
        dir = CollisionSystem::getSmartDir(ent);
        // The smart choice may come back with no direction; a random one then keeps the creature
        // moving.
        if (dir == kCompassNone) {
            dir = randomDir(ent);
        }
        break;
    case kNone:
        // Stopping leaves early, so lastDir and the sprite's flip stay as they were: the creature
        // goes on facing the way it last walked, and "last" can resume it.
        ai.dir = kCompassNone;
        return true;
    case kLast:
        dir = ent.move->lastDir;
        break;
    case kRand:
        dir = randomDir(ent);
        break;
    case kTarget:
        if (ai.target != 0) {
            const V3f& at = targetPos(ai);
            dir = dirTowards(ent, at.x, at.y);
        }
        break;
    case kOpposite: {
        // Near the area's edge the turn is taken with regard to the side the creature is at, and
        // only elsewhere is it a plain reversal. Turning round from no direction would give none
        // again, so a random allowed one is drawn.
        const CompassDir margin = Area::area().getMarginDir(pos.xy());
        dir = margin != kCompassNone ? oppositeEdgeDirection(margin, static_cast<CompassDir>(dir))
                                     : oppositeCompassDirection(static_cast<CompassDir>(dir));
        if (dir == kCompassNone) {
            dir = randomCompassDir(allowed);
        }
        break;
    }
    case kReflect:
        // The touching list is consulted only for creatures that track it; for others "reflect"
        // leaves the direction alone.
        if ((ent.collision->flags & CollisionComponent::kTrackTouching) != 0) {
            dir = reflectDir(ent, dir);
        }
        break;
    case kCenter: {
        const Area& area = Area::area();
        dir = dirTowards(ent, area.size.x * 0.5f, area.size.y * 0.5f);
        break;
    }
    case kClockwise:
    case kCounterClockwise:
        dir = rotateCompassDir(static_cast<CompassDir>(dir), first.id == kClockwise, allowed);
        break;
    default:
        // The ids of the direction words are used directly as CompassDir values, so the words from
        // kCompassS to kCompassSE must keep the order and the numbers of that enum. Any other word
        // keeps the current direction.
        if (first.id >= kCompassS && first.id <= kCompassSE) {
            dir = first.id;
        }
        break;
    }
    ai.dir = dir;
    if (!ent.move->empty()) {
        ent.move->lastDir = static_cast<CompassDir>(dir);
    }
    ent.render->setFlipX(static_cast<CompassDir>(dir));
    return true;
}

// ---- vector, velocity, speed, acceleration ---------------------------------------------------

bool actVector(System::Ent& ent, const Node& node)
{
    // A creature without a move component cannot follow a vector, so the action fails and the tree
    // can try something else.
    if (ent.move->empty()) {
        return false;
    }
    AIComponent& ai = *ent.ai;
    V3f& v = ai.vector;
    const V3f& pos = ent.position->pos;
    const Val& first = operand(node, 0);
    // Sets x and y only, z keeps its value. The two draws are separate statements because the
    // order in which function arguments are evaluated is not fixed, and a changed order would swap
    // the components.
    const auto randomUnit = [&v]() {
        const float a = drandf();
        const float b = drandf();
        V2f r(b, a);
        r.normalize();
        v.x = r.x;
        v.y = r.y;
    };
    if (first.id == kSmart) {
        const CompassDir d = CollisionSystem::getSmartDir(ent);
        if (d == kCompassNone) {
            randomUnit();
        } else {
            const gx::Vec2 unit = vectorFromCompassDirection(d);
            v.x = unit.x;
            v.y = unit.y;
        }
    } else if (first.type == Val::kText) {
        const std::vector<std::string>& parts = commaParts(first.text);
        // All three axes are replaced, parts left out becoming 0; "rand,0,5" first gives 0, 0, 5,
        // and the loop then puts a draw into x alone.
        v.set(partNumber(parts, 0), partNumber(parts, 1), partNumber(parts, 2));
        IntValF* const axes[3] = {&v.x, &v.y, &v.z};
        for (size_t i = 0; i < 3; ++i) {
            if (isRand(parts, i)) {
                *axes[i] = drandf();
            }
        }
    } else if (first.id == kNone) {
        v.clear();
    } else if (first.id == kRand) {
        randomUnit();
    } else if (first.id == kTarget) {
        if (ai.target != 0) {
            const V2f unit = unitTowards(pos, targetPos(ai));
            v.x = unit.x;
            v.y = unit.y;
        }
    } else if (first.id == kCenter) {
        const Area& area = Area::area();
        // The aim lies below the half-way line and is lowered by half the creature's height. In an
        // area 300 high, a creature 20 high heads for y = 120 - 10 = 110.
        const V3f centre(area.size.x * 0.5f, area.size.y * 0.4f - ent.collision->size.y * 0.5f, 0.0f);
        V2f unit = unitTowards(pos, centre);
        // An optional "target" with a share bends the course sideways towards the target. Only x
        // is mixed, so the way up or down still comes from the centre; the mix changes the length,
        // hence the second normalize.
        if (operand(node, 1).id == kTarget && ai.target != 0) {
            unit.x = mixf(unit.x, unitTowards(pos, targetPos(ai)).x, operand(node, 2).number);
            unit.normalize();
        }
        v.x = unit.x;
        v.y = unit.y;
    } else if (first.id == kOpposite ||
               (first.id == kReflect && (ent.collision->flags & CollisionComponent::kTrackTouching) != 0)) {
        v.x = -v.x;
        v.y = -v.y;
    } else if (first.id == kSpiral) {
        // The third operand picks the mirrored spiral, the second the turns per unit of elapsed,
        // with 0 read as 1. At elapsed 0 the vector is (1, 0), or (-1, 0) when mirrored; at 0.25
        // with rate 1 both give (0, 0.707). The sign goes into the angle and both axes, so x flips
        // while y runs alike.
        const float s = operand(node, 2).number != 0.0f ? -1.0f : 1.0f;
        const float f = operand(node, 1).number != 0.0f ? operand(node, 1).number : 1.0f;
        // The angle comes from elapsed alone and nothing is stored between steps, so the action
        // must run in every step for the vector to turn.
        const float angle = 2.0f * gx::kPi * static_cast<float>(ai.elapsed) * f * s;
        v.x = std::cos(angle) * s;
        v.y = s * 0.707f * std::sin(angle);
    }
    return true;
}

// Sets the slide, the motion that runs beside the walking speed. Words other than "none" change
// nothing and still answer true.
bool actVelocity(System::Ent& ent, const Node& node)
{
    MoveComponent& move = *ent.move;
    if (move.empty()) {
        return false;
    }
    const Val& first = operand(node, 0);
    if (first.type == Val::kText) {
        const std::vector<std::string>& parts = commaParts(first.text);
        move.decel = 1.0f;
        // One part sets both axes, as any two-number text does.
        move.slide.x = partNumber(parts, 0);
        // The cast gives both arms of the choice the same type, as slide.x is a wrapped number and
        // not a plain float.
        move.slide.y = parts.size() > 1 ? partNumber(parts, 1) : static_cast<float>(move.slide.x);
        if (isRand(parts, 0)) {
            move.slide.x = drandf() * move.speed.x;
        }
        if (isRand(parts, 1)) {
            move.slide.y = drandf() * move.speed.y;
        }
        if (parts.size() > 2) {
            // The height changes only when a third part is given, so a two-part text leaves a
            // running jump as it is. A random lift has a floor of half of speed.z: a draw of 0.5
            // gives 0.75 of it.
            move.zVelocity = isRand(parts, 2) ? (0.5f * drandf01() + 0.5f) * move.speed.z : partNumber(parts, 2);
        }
    } else if (first.id == kNone) {
        move.slide.clear();
        move.zVelocity = 0.0f;
        // Clearing zStep matters to hop(), which refuses to start while it is not 0.
        move.zStep = 0.0f;
    }
    return true;
}

// Scales the walking speed by a fixed number or by a wave over elapsed. A wave keeps no phase of
// its own, so it moves on only while the tree runs this action step after step.
bool actSpeed(System::Ent& ent, const Node& node)
{
    MoveComponent& move = *ent.move;
    if (move.empty() || node.count == 0) {
        return false;
    }
    const Val& first = operand(node, 0);
    const float period = operand(node, 1).number;
    const float t = static_cast<float>(ent.ai->elapsed);
    if (first.id == kTriangle && period > 0.0f) {
        move.speedScale = Kit::triangleWave(t, period);
    } else if (first.id == kSine && period > 0.0f) {
        move.speedScale = Kit::sineWave(t, period);
    } else if (first.id == kSquare && period > 0.0f) {
        move.speedScale = Kit::squareWave(t, period);
    } else {
        // Also the way out for a wave word whose period is 0 or less: the wave functions are not
        // called with such a period, and the operand's own number is used.
        move.speedScale = first.number;
    }
    return true;
}

// Setting a new duration also puts accel back to 0, the same reset that the pull in actTarget()
// makes. A creature without a move component is passed over with a true answer.
bool actAccel(System::Ent& ent, const Node& node)
{
    if (!ent.move->empty()) {
        ent.move->accelDuration = operand(node, 0).number;
        ent.move->accel = 0.0f;
    }
    return true;
}

// ---- jump, position, path ----------------------------------------------------------------------

// A hop of length s in a random direction that heads back towards the middle
// of the area, tried until its landing point is free.
bool hop(System::Ent& ent, float s)
{
    MoveComponent& move = *ent.move;
    // Already in the air: the answer is false, and no second lift is added to the running jump.
    if (move.zStep != 0.0f) {
        return false;
    }
    if (move.empty()) {
        return true;
    }
    const Area& area = Area::area();
    const V3f& pos = ent.position->pos;
    const CollisionComponent& collision = *ent.collision;
    // The base is where a quarter circle pointing back to the middle begins; south-west, the
    // default, starts at 0. In the south-east the base is 90 degrees, so a spread of 0.5 with no
    // jitter gives 135 degrees, up and to the left.
    float base = 0.0f;
    switch (area.getQuadrant(pos)) {
    case kQuadrantSE:
        base = gx::kPi / 2;
        break;
    case kQuadrantNW:
        base = 3 * gx::kPi / 2;
        break;
    case kQuadrantNE:
        base = gx::kPi;
        break;
    default:
        break;
    }
    // A creature that is no foe gets a third draw of up to a quarter turn's weight while it is
    // inside the margin, so it strays more freely. The draw is made only then, which keeps the
    // number of draws for others at two a try.
    const bool wander = !isFoe(ent) && area.isWithinMargin(pos, V3f::ZERO);
    for (int attempt = 0; attempt < kMaxHopAttempts; ++attempt) {
        // One draw after the other: the table's order is the replay's.
        const float spread = drandf01();
        const float jitter = drandf();
        float angle = base + spread * gx::kPi / 2 + jitter * gx::kPi / 4;
        if (wander) {
            angle += drandf() * gx::kPi / 2;
        }
        const V2f v(std::cos(angle) * s, std::sin(angle) * s);
        // Set before the landing point is tested, and overwritten by the next try; a free landing
        // leaves the loop with the values that fit it.
        move.slide = v * 4.0f;
        move.decel = 1.0f;
        // Light creatures, below a mass of 0.5, also leave the ground; heavier ones slide along
        // it.
        move.zVelocity = collision.mass < 0.5f ? 4.0f * s : 0.0f;
        // The landing point itself is probed, so a hop never ends in a wall.
        const V3f probe(pos.x + v.x, pos.y + v.y + collision.size.y * 0.5f, pos.z);
        if (CollisionSystem::getCollision(ent.eid, move.mask, probe, collision.size) == 0) {
            break;
        }
    }
    return true;
}

// A leap or teleport to the area's centre or to an entity of that name.
bool leap(System::Ent& ent, const std::string& name, float distance)
{
    // Both lists are shared by all creatures and refilled on each call; they keep their room but
    // carry nothing over.
    static std::vector<V3f> points;
    static std::vector<uint32_t> eids;
    points.clear();
    const Area& area = Area::area();
    const V3f& pos = ent.position->pos;
    CollisionComponent& collision = *ent.collision;
    if (name == "Center") {
        points.emplace_back(area.size.x * 0.5f, area.size.y * 0.5f - collision.size.y * 0.5f, area.size.z * 0.5f);
    } else {
        eids.clear();
        NameComponent::findAll(eids, name, 0, 0);
        for (uint32_t eid : eids) {
            points.push_back(System::Ent::getPosition(eid).pos);
        }
    }
    const auto erase = [](const auto& drop) {
        points.erase(std::remove_if(points.begin(), points.end(), drop), points.end());
    };
    // With a distance this is a leap, and only points in its reach count. For 80, a point 100 away
    // is too far, and one 3 away is dropped as the creature is practically there. Without a
    // distance it is a teleport, which any point suits.
    if (distance > 0.0f) {
        erase([&](const V3f& p) {
            const float d = std::hypot(p.x - pos.x, p.y - pos.y);
            return d > distance || d < 5.0f;
        });
    }
    const uint64_t mask = ent.move->mask;
    if (mask != 0 && !collision.empty()) {
        // Tested as what it was built as: a creature hidden or disguised at
        // the moment still lands only where it could stand.
        const uint64_t category = collision.category;
        collision.category = collision.baseCategory;
        // Collision answers are cached, so the cache is emptied after the category is swapped and
        // again once it is put back; otherwise answers for one category would be served for the
        // other. Nothing between the two may leave the function, or the swapped category would
        // stick.
        CollisionSystem::clearCache();
        erase([&](const V3f& p) {
            const uint32_t hit = CollisionSystem::getCollision(ent.eid, mask, p, collision.size);
            if (hit == 0) {
                return false;
            }
            // What is hit blocks the landing if it has no health, as a wall, or has hit points
            // left. Something already dead does not keep the creature out.
            const HealthComponent& health = System::Ent::getHealth(hit);
            return health.empty() || health.hp > 0;
        });
        collision.category = category;
        CollisionSystem::clearCache();
    }
    // Answers false before anything on the creature is changed, and keeps the draw below from
    // running on an empty list.
    if (points.empty()) {
        return false;
    }
    const V3f p = points[static_cast<size_t>(drandu(points.size()))];
    if (distance <= 0.0f) {
        if (!ent.position->empty()) {
            ent.position->pos.x = p.x;
            ent.position->pos.y = p.y;
            // The last position moves along, so the teleport does not show as a long stretch
            // covered in one step. Height is left alone.
            ent.position->lastPos.x = p.x;
            ent.position->lastPos.y = p.y;
        }
    } else if (!ent.move->empty()) {
        // The slide is proportional to the way to go, so farther points are leapt at faster: 30 to
        // the right gives 300 in x. The y part is divided by 0.707, so 7.07 upwards gives 100.
        ent.move->slide.set((p.x - pos.x) * 10.0f, (p.y - pos.y) / 0.707f * 10.0f);
        ent.move->zVelocity = 200.0f;
        ent.render->setFlipX(p.x < pos.x);
    }
    return true;
}

// A single positive number is a hop of that length, a text is a leap with an optional distance.
// Anything else does nothing and answers true.
bool actJump(System::Ent& ent, const Node& node)
{
    if (node.count == 0) {
        return false;
    }
    const Val& first = operand(node, 0);
    if (node.count == 1 && first.type == Val::kNumber && first.number > 0.0f) {
        return hop(ent, first.number);
    }
    if (first.type != Val::kText) {
        return true;
    }
    return leap(ent, first.text, operand(node, 1).number);
}

bool actPosition(System::Ent& ent, const Node& node)
{
    if (ent.move->empty()) {
        return false;
    }
    PositionComponent& position = *ent.position;
    if (position.empty()) {
        return true;
    }
    const Val& first = operand(node, 0);
    const Val& second = operand(node, 1);
    if (first.id == kX) {
        position.pos.x = second.number;
    } else if (first.id == kY) {
        position.pos.y = second.number;
    } else if (first.id == kZ) {
        // "ground" takes the tile height at the present position, so set x and y first when all
        // three are to change.
        position.pos.z = second.text == "ground" ? static_cast<float>(Area::area().getTileMaxZ(position.pos))
                                                 : second.number;
    } else if (first.type == Val::kText) {
        Area::area().parsePosition(position.pos, first.text);
    }
    // As in leap(), the last position follows, so being placed does not count as having moved.
    position.lastPos = position.pos;
    return true;
}

// Stores the route that "dir path" later steers by. A false answer means there is no target, the
// target has no position, or the search gave nothing.
bool actPath(System::Ent& ent, const Node& node)
{
    AIComponent& ai = *ent.ai;
    const Val& first = operand(node, 0);
    if (first.id == kTarget) {
        if (ai.target == 0) {
            return false;
        }
        const PositionComponent& target = System::Ent::getPosition(ai.target);
        if (target.empty()) {
            return false;
        }
        // A search that finds nothing (or may not run yet) keeps the path.
        static CellList found;
        found.clear();
        Area::area().pathfind(ent, ent.position->pos, target.pos, found);
        if (found.empty()) {
            return false;
        }
        // Copied and not moved, so that the scratch list keeps its room for the next search.
        ai.path = found;
        // Cells mean something only within one area, so the area's place in the world is noted
        // beside them and made invalid when the path is dropped.
        ai.pathArea = World::getPos();
    } else if (first.id == kNone) {
        ai.path.clear();
        ai.pathArea = V3i::INVALID;
    }
    return true;
}

// ---- target ------------------------------------------------------------------------------------

// A target worth chasing for "nearest": has hit points left, is awake,
// recharges nothing at once, is targetable and not flagged noLock.
bool isChaseable(uint32_t eid)
{
    // The component getters are used without checking the id first; the emptiness of the health
    // component decides whether there is anything to chase.
    const HealthComponent& health = System::Ent::getHealth(eid);
    return !health.empty() && (System::Ent::getAI(eid).flags & AIComponent::kDormant) == 0 &&
           (health.flags & (HealthComponent::kInstantRecharge | HealthComponent::kNoLock)) == 0 &&
           (System::Ent::getCollision(eid).flags & CollisionComponent::kUntargetable) == 0 && health.hp > 0;
}

// The marker entity that stands for the way to an area of a pattern: found
// again by name while it lasts, else made at the doorway nearest the side
// the way leaves by. The area owns it.
uint32_t areaMarker(const System::Ent& ent, const std::string& patternWord)
{
    Area& area = Area::area();
    // The name holds both the area's position and the pattern word, so each pair has its own
    // marker, and all creatures here with the same goal share it instead of making one each.
    const std::string name = "TargetArea " + area.pos.desc() + " " + patternWord;
    const uint32_t found = NameComponent::find(name, 0, 0);
    if (found != 0) {
        return found;
    }
    const auto pattern = static_cast<PatternType>(Words::lookup(*Words::kPatterns, patternWord));
    const V3i at = World::findPattern(area.pos.z, pattern);
    CompassDir leaving = kCompassNone;
    if (at.isValid()) {
        Quadrant quadrant = kQuadrantSW;
        area.findEdgePositionFor(at, kQuadrantSW, quadrant, leaving);
    }
    if (leaving == kCompassNone) {
        leaving = getCompassDir(area.pos, at);
    }
    int dx = 0;
    int dy = 0;
    addCompassDir(leaving, dx, dy);
    const float w = area.size.x;
    const float h = area.size.y;
    // Moves from the middle of the area to its edge on the leaving side. With a size of 400 by
    // 300, dx 1 and dy 0 give (400, 150), the middle of the right edge; dx 1 and dy 1 give the
    // corner (400, 300).
    gx::Vec2 aim(w / 2 + static_cast<float>(dx) * w / 2, h / 2 + static_cast<float>(dy) * h / 2);
    float best = 999.9f * 999.9f;
    for (const Area::ExitPoint& exit : area.exitPoints) {
        const gx::Vec2 tile = Area::getTilePos(exit.opening.x, exit.opening.y);
        const float d = (tile.x - aim.x) * (tile.x - aim.x) + (tile.y - aim.y) * (tile.y - aim.y);
        if (d < best) {
            aim = tile;
            best = d;
        }
    }
    const V3f place = MoveSystem::getAnyValidPosition(0, V3f(aim.x, aim.y, 0.0f), Area::blockSize,
                                                      ent.move->mask | 0x70, true);
    const uint32_t eid = Entity::create();
    // With no entity to be had, 0 goes back to actTarget(), which then keeps the target it had.
    if (eid == 0) {
        return 0;
    }
    Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(place));
    area.entities.push_back(eid);
    return eid;
}

// The first operand either chooses a new target or does something to the present one. For the
// second kind, false mostly means no target or too few operands, while a component missing on the
// target is passed over with true; "speed" is stricter and fails then.
bool actTarget(System::Ent& ent, const Node& node)
{
    static std::vector<uint32_t> candidates;
    AIComponent& ai = *ent.ai;
    const Val& first = operand(node, 0);
    const Val& second = operand(node, 1);
    const Val& third = operand(node, 2);
    // "area" is left out because its second operand is a pattern word. The filter is stored in the
    // AI component, so it stays until another text operand replaces it.
    if (first.id != kArea && node.count >= 2 && !second.text.empty()) {
        // A name is not a list of flag words: it leaves no filter (and no
        // complaint about unknown words in every step).
        ai.targetFilter = first.id == kNamed
                              ? static_cast<uint32_t>(Words::lookup(*Words::kFilters, second.text))
                              : static_cast<uint32_t>(Kit::parseFlags(second.text, *Words::kFilters));
    }
    // Made from the target as it was on entry. The cases that act on it check hasTarget, since id
    // 0 stands for no target.
    System::Ent target(ai.target);
    const bool hasTarget = ai.target != 0;
    switch (first.id) {
    case kArea: {
        const uint32_t marker = areaMarker(ent, second.text);
        if (marker != 0) {
            ai.target = marker;
        }
        return true;
    }
    case kNone:
        ai.target = 0;
        return true;
    case kRand:
    case kNearest:
        if (second.text.empty()) {
            return false;
        }
        candidates.clear();
        CollisionSystem::getEids(candidates, ent.eid, ai.targetFilter, second.text);
        if (first.id == kRand) {
            // A random pick with no candidates clears the target, whereas "nearest" below leaves
            // the old one in place when nobody qualifies. Both answer true, so the tree cannot
            // tell from the answer whether someone was found.
            ai.target = candidates.empty() ? 0 : candidates[static_cast<size_t>(drandu(candidates.size()))];
        } else {
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [](uint32_t eid) { return !isChaseable(eid); }),
                             candidates.end());
            const uint32_t closest = PositionComponent::findClosest(candidates, ent.position->pos);
            if (closest != 0) {
                ai.target = closest;
            }
        }
        return true;
    case kHero:
        ai.target = Game::getMyPlayerEid(0);
        return true;
    case kNamed: {
        const uint32_t found = NameComponent::find(second.text, 0, 0);
        // An unknown name keeps the old target and fails, so the tree can fall back on another
        // choice.
        if (found == 0) {
            return false;
        }
        ai.target = found;
        return true;
    }
    case kMode:
        if (!hasTarget || node.count < 2) {
            return false;
        }
        if (!target.ai->empty()) {
            target.ai->mode = static_cast<int>(std::lround(second.number));
        }
        return true;
    case kMask: {
        if (!hasTarget || node.count < 3) {
            return false;
        }
        const auto mask = static_cast<uint64_t>(Kit::parseFlags(third.text, *Words::kFilters));
        // The second operand selects which of the target's two masks is replaced, the one for
        // moving or the one for collisions.
        if (second.id == kMove && !target.move->empty()) {
            target.move->mask = mask;
        } else if (second.id == kCollision && !target.collision->empty()) {
            target.collision->mask = mask;
        }
        return true;
    }
    case kFlags:
        if (!hasTarget || node.count < 3) {
            return false;
        }
        setFlags(target, second.id, third.text);
        return true;
    case kSpeed:
        if (!hasTarget || target.move->empty()) {
            return false;
        }
        target.move->speedScale = second.number;
        return true;
    case kTimers:
        if (!hasTarget || node.count < 2) {
            return false;
        }
        if (!target.input->empty()) {
            target.input->setCooldowns(second.number);
            // A creature that snatches the hero's top hat away ends its
            // throw: the hat is back on the hero's head, idle.
            const int slot = target.gear->getEquipIndex(kItemTophat);
            // The slot is an index into `ready`, so it must be checked: a target without the hat
            // equipped has no valid one.
            if (Constants::isValidEquipIndex(slot)) {
                if (!target.render->empty()) {
                    target.render->setAnimation("idle", -1);
                    target.render->flags =
                        (target.render->flags & ~RenderComponent::kAnimInputLocked) | RenderComponent::kAnimOverridable;
                }
                target.gear->ready[static_cast<size_t>(slot)] = false;
            }
        }
        return true;
    case kSkin:
        if (!hasTarget || node.count < 2) {
            return false;
        }
        if (!target.render->empty()) {
            target.render->skin = second.text;
        }
        return true;
    case kVector:
        if (hasTarget && second.id == kTarget && !target.move->empty()) {
            // Pulls the target towards the creature, weaker the heavier the target is. With mass
            // 0.25 and a number of 200 the pull is 0.75 * 200 = 150, and the dust amounts to 150 /
            // 50 = 3. At mass 1 nothing is left, and at the same spot the unit vector is zero;
            // both are skipped.
            V2f pull = unitTowards(target.position->pos, ent.position->pos);
            pull *= (1.0f - target.collision->mass) * third.number;
            if (!pull.isZero()) {
                target.move->accel = 0.0f;
                target.move->slide = pull;
                Anims::knockbackDust(ent.eid, static_cast<int>(std::lround(pull.length() / 50.0f)), 0.01f, 0.04f);
            }
        }
        return true;
    case kHp:
        if (hasTarget && !target.health->empty()) {
            HealthSystem::forceChangeHP(ai.target, Constants::hp(second.number), 0);
        }
        return true;
    default:
        return false;
    }
}

// ---- attack, button ------------------------------------------------------------------------------

bool actAttack(System::Ent& ent)
{
    // Turns to the target before the attack starts, so that the attack goes its way. With no
    // target, or no direction towards it, the creature attacks the way it faces.
    AIComponent& ai = *ent.ai;
    if (ai.target != 0) {
        const V3f& at = targetPos(ai);
        const CompassDir d = dirTowards(ent, at.x, at.y);
        if (d != kCompassNone) {
            ai.dir = d;
            if (!ent.move->empty()) {
                ent.move->lastDir = d;
            }
        }
    }
    return AttackSystem::startAttack(ent);
}

// Lets the creature's button go. A press is never released in the tick it
// went down, so a refused release is asked again in the next step; through
// a fresh handle each time, so an entity gone by then lends its blank input,
// which takes any request.
void releaseButton(uint32_t eid, ButtonType button, float delay)
{
    // Only the id and the button are captured, as the handle of the caller may be gone by the time
    // this runs. The repeated call merely schedules again, so retries do not pile up on the stack.
    Tick::scheduleBeforeTick(
        [eid, button]() {
            System::Ent later(eid);
            if (!later.input->setButtonDown(button, false)) {
                releaseButton(eid, button, 0.0f);
            }
        },
        delay);
}

bool actButton(System::Ent& ent, const Node& node)
{
    const auto button = static_cast<ButtonType>(Words::reverseLookup(*Words::kButtons, operand(node, 0).text));
    const float hold = operand(node, 1).number;
    // Tested before the input component, so a bad button or a hold of 0 or less fails for any
    // creature. A hold must be positive because it becomes the delay of the release.
    if (button > 11 || hold <= 0.0f) {
        return false;
    }
    if (ent.input->empty()) {
        return true;
    }
    ent.input->setButtonDown(button, true);
    // Each press schedules its own release, so the tree need not remember to let go.
    releaseButton(ent.eid, button, hold);
    return true;
}

}  // namespace

// The returned value says whether the key belongs to this group, and `answer` carries what the
// action itself reported. For a foreign key `answer` is left untouched, so the caller can go on to
// ask elsewhere.
bool moveAction(double, System::Ent& ent, const Node& node, int, const std::string&, bool& answer)
{
    switch (node.key.id) {
    case kDir:
        answer = actDir(ent, node);
        return true;
    case kVector:
        answer = actVector(ent, node);
        return true;
    case kVelocity:
        answer = actVelocity(ent, node);
        return true;
    case kSpeed:
        answer = actSpeed(ent, node);
        return true;
    case kAccel:
        answer = actAccel(ent, node);
        return true;
    case kJump:
        answer = actJump(ent, node);
        return true;
    case kPosition:
        answer = actPosition(ent, node);
        return true;
    case kPath:
        answer = actPath(ent, node);
        return true;
    case kTarget:
        answer = actTarget(ent, node);
        return true;
    case kAttack:
        answer = actAttack(ent);
        return true;
    case kButton:
        answer = actButton(ent, node);
        return true;
    default:
        return false;
    }
}

}  // namespace AIBehave
