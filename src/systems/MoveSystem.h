#pragma once
// Movement: velocity, gravity, friction and carried entities.
// Main thread only.

class MoveSystem {
public:
    // Moves every moving entity by one step.
    static void tick(double step);
};
