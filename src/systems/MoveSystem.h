#pragma once
// Movement: every moving entity's step (input to acceleration, ice slides,
// gravity, stairs, sub-steps that slide along walls, pushes, shoves and
// crushes, landing and facing), and the movement services other systems
// call: knock-back, footsteps, trampling and treading, carried chains,
// last positions after a jump, the heroes' speeds and free positions.
//
// World units and seconds; +y is up the screen, z is height; the step
// squashes every y velocity by 0.707.
//
// Files: MoveSystem.cpp (the step), MoveSystem_services.cpp (the rest).
// Main thread only.

#include <cstdint>

#include "entity/System.h"

class Area;
struct V3f;

class MoveSystem {
public:
    // Moves every entity with a move component by one fixed step.
    static void tick(double step);

    // ---- services (MoveSystem_services.cpp) ----------------------------------------------
    // Stops the target and, 0.1 s later, slides it away from `from` (half
    // away from the source too, when given) at (1 - resist) * strength, with
    // an eighth of that upwards.
    static void knockBack(System::Ent& target, uint32_t sourceEid, const V3f& from, float strength, float resist);
    // Counts a walker's footstep time; each period plays the next foot's
    // sound half a period later ("footR-dirt", "footL-water", ...).
    static void playFootsteps(const System::Ent& ent, double dt);
    // Flattens the grass the entity stands on: the tuft goes, a turned and
    // squashed copy stays on the world layer (and in the area's kept
    // sprites), and one tuft in fifty drops a diamond or a heart.
    static void trample(Area& area, System::Ent& ent);
    // Trample, dip the moorings stepped on and ripple, for a friend that
    // moved.
    static void tread(Area& area, System::Ent& ent);
    // Carries the entity's chain of entities along at their offsets; a loop
    // in the chain is followed once.
    static void moveChain(System::Ent& ent);
    // Every last position becomes the position (after a jump).
    static void syncLastPos();
    // A hero's speed, acceleration and mask from its profile and gear.
    static void setState(System::Ent& ent);
    // The entity may stand at pos: not confined, or its box inside the area.
    static bool isValidPosition(System::Ent& ent, const V3f& pos, const V3f& areaSize);
    static bool isValidPosition(const V3f& pos, const V3f& size, const V3f& areaSize);
    // The entity's sprite lies wholly beyond some side of the area: its
    // position is further out than the sprite's size (in world units; 0 for
    // an entity without a sprite).
    static bool isCompletelyOffscreen(const Area& area, const System::Ent& ent);
    // The nearest place to pos where a box of that size meets nothing of the
    // mask: pos itself when free, else the nearest free tile (inner tiles
    // only and also free of invalidPos and exits, without includeEdges);
    // (0, 0, 0) when none is free.
    static V3f getAnyValidPosition(uint32_t eid, const V3f& pos, const V3f& size, uint64_t mask,
                                   bool includeEdges);
    // Moves the entity (its box grown by margin for the search) there; false,
    // leaving it, when no place is free; true without moving an entity that
    // has no position or collision.
    static bool setAnyValidPosition(uint32_t eid, uint64_t mask, bool includeEdges, const V3f& margin);
};
