#pragma once
// Collision between entities and with the area's tiles.
// Main thread only.

#include <cstdint>

struct V3f;

class CollisionSystem {
public:
    // Finds the step's collisions and lets them act.
    static void tick(double step);
    // After movement: the contacts that began or ended in this step.
    static void tickTouching(double step);
    // Presents the collision shapes shown for debugging.
    static void animate(double frameTime, double alpha);
    // Runs the activation handlers of target with source as the cause: with
    // bit 0 every handler whose bit is set in target's collision flags, else
    // only the handler of exactly that bit when it is set there. Handlers
    // run in ascending bit order; each reads the flags afresh. Nothing for a
    // target without a collision component.
    static void activate(uint32_t target, uint32_t source, uint64_t bit);
    // activate(eid, source, bits) for every collision entity whose flags
    // share a bit with bits (a value of several bits thus runs nothing).
    static void activateAll(uint32_t source, uint64_t bits);
    // The area's challenge is done: no creature that was built as a foe
    // (AI component, collision category foe) is alive.
    static bool isComplete();
    // The first entity other than skip (in the order collision components
    // were attached) whose category shares a bit with mask and whose box
    // overlaps a box of that size at p; 0 when none. Boxes are centred on x
    // and stand on y and z.
    static uint32_t getCollision(uint32_t skip, uint64_t mask, const V3f& p, const V3f& size);
};
