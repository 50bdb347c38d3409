#pragma once
// Hit points, damage, dying and the hit flashes.
// Main thread only.

class HealthSystem {
public:
    // Damage over time, invulnerability and deaths of this step.
    static void tick(double step);
    // Presents health: hit flashes and fades between two steps.
    static void animate(double frameTime, double alpha);
};
