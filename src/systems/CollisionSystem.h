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
    // The area's challenge is done: no creature that was built as a foe
    // (AI component, collision category foe) is alive.
    static bool isComplete();
    // The first entity other than skip (in the order collision components
    // were attached) whose category shares a bit with mask and whose box
    // overlaps a box of that size at p; 0 when none. Boxes are centred on x
    // and stand on y and z.
    static uint32_t getCollision(uint32_t skip, uint64_t mask, const V3f& p, const V3f& size);
};
