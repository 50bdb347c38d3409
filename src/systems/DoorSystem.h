#pragma once
// Doors: opening, closing and their locks.
// Main thread only.

class DoorSystem {
public:
    // Opens and closes doors for this step.
    static void tick(double step);
};
