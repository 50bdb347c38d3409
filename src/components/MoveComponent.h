#pragma once
// Everything the move step needs to walk an entity through the area: what
// stops it, its top speed, how fast it speeds up and how long a slide takes
// to die out, its facing, its vertical motion, a short momentum after an
// attack, footsteps, and the moments it got stuck. World units and seconds.

#include <cstdint>
#include <vector>

#include "entity/Entity.h"
#include "base/KitTypes.h"

class ValTree;
namespace gx {
class Vec2;
}

class MoveComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 5;

    // Move flags: the words of Words::kMoveFlags, and three bits the move
    // step alone sets (they have no word and are never read from data).
    enum : uint64_t {
        kPathfind = 0x1,          // slide along what blocks it
        kBoundary = 0x2,          // may not leave the area once inside it
        kConfined = 0x4,          // (run time) a boundary entity that came inside
        kNoAutoStop = 0x8,        // keeps its direction from step to step
        kPanic = 0x10,            // turns by a random amount every step
        kNoAutoMask = 0x20,
        kNoGravity = 0x40,
        kCanPush = 0x80,
        kPushOthers = 0x100,
        kCannotBePushed = 0x200,
        kTerrainSpeed = 0x400,    // stairs tiles slow and deflect it
        kMoveDuringAttack = 0x800,
        kNoFrictionSlide = 0x1000,
        kSliding = 0x2000,        // (run time) an ice slide runs
        kRightFoot = 0x4000,      // (run time) the next footstep is the right one
        kStunResist = 0x8000,
        kZClamped = 0x10000,
        kFootprints = 0x20000,
    };

    // The most stuck records kept; active components reserve room for them
    // so that the move step never allocates.
    static constexpr size_t kMaxStucks = 44;

    // A moment at which a move was blocked.
    struct Stuck {
        Stuck(CompassDir dir, double time) : dir(dir), time(time) {}
        bool operator==(const Stuck& o) const { return dir == o.dir && time == o.time; }

        CompassDir dir;
        double time;  // Kit::time
    };

    MoveComponent();  // blank: inactive
    // "mask", "speed" (x,y,z), "accelDuration" and "decelDuration" (seconds,
    // 0.001..10; the latter "full-zero" friction, one number for both),
    // "footstepDuration" (0..10) and "flags".
    explicit MoveComponent(const ValTree& tree);
    // The durations as given, unclamped.
    MoveComponent(uint64_t mask, const gx::Vec2& speed, double accel, double decel);

    bool empty() const override;
    bool operator==(const MoveComponent& other) const;

    // Locks the direction for a while (attacks and clashes); with
    // "moveDuringAttack" the acceleration starts again from rest.
    void applyMomentum(CompassDir dir, double duration);
    // Stuck records against 43, 0..1.
    float getStuckPercent() const;
    // Time spent sliding along obstacles against a patience of 55.5 / speed.x
    // seconds, kept within 0.5..2; 0..1.
    float getPathfindPercent() const;

    bool active = false;
    CompassDir dir = kCompassNone;       // the direction of this step
    CompassDir lastDir = kCompassNone;   // the facing
    CompassDir lastDirY = kCompassNone;  // south 0 or north 4
    CompassDir lastDirX = kCompassNone;  // west 2 or east 6
    uint64_t mask = 0;                   // categories that block it (Words::kFilters)
    V3f speed;                           // top speed per axis
    float speedScale = 1.0f;
    double accelDuration = 0;            // rest to full speed
    float accel = 0;                     // 0..1
    V2f slide;                           // slide velocity (ice, knock-back, lunges)
    V2f decelDuration;                   // slide fade: x at full friction, y at none
    float decel = 0;                     // 0..1 of the slide still applied
    float zStep = 0;
    float zVelocity = 0;                 // positive is up
    double idleTime = 0;                 // negative: a hold that standing does not count away
    CompassDir momentumDir = kCompassNone;
    double momentum = 0;
    float footstepTimer = 0;
    float footstepDuration = 0;          // 0: no footsteps
    int footstepSound = -1;
    double pathfindTime = 0;
    std::vector<Stuck> stucks;           // at most 44, each younger than 1.5 s
    uint64_t flags = 0;
};
