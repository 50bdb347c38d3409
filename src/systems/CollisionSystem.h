#pragma once
// Collision between entities and with the area's tiles.
// Main thread only.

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
};
