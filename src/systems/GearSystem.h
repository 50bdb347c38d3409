#pragma once
// The inventory's work each step.
// Main thread only.

class GearSystem {
public:
    // Per-step inventory work (the sword's readiness, item notes in stores).
    static void tick(double step);
};
