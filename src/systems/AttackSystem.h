#pragma once
// Attacks: swings, shots and the boxes that deal damage.
// Main thread only.

class AttackSystem {
public:
    // Advances every attack by one step.
    static void tick(double step);
    // Moves attack sprites between two steps.
    static void animate(double frameTime, double alpha);
};
