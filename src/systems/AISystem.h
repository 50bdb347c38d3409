#pragma once
// Creature behaviour: each creature's behaviour tree, run every step.
// Main thread only.

class AISystem {
public:
    // Runs every creature's behaviour for one step.
    static void tick(double step);
};
