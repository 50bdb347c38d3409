#pragma once
// The inventory's work each step.
// Main thread only.

class GearSystem {
public:
    // Per-step inventory work (the sword's readiness, item notes in stores).
    static void tick(double step);
    // Hero 0 puts its drawn sword away: the slot is no longer ready, the
    // "sheath" sound and animation play (then idle, with input locked until
    // it ends) and the heroes' states follow. False, with nothing played,
    // when the sword is not equipped and drawn or the hero has no sprite.
    static bool sheathSword();
};
