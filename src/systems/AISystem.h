#pragma once
// Creature behaviour: each creature's behaviour tree, run every step.
// Main thread only.

#include <cstdint>

#include "System.h"

class AISystem {
public:
    // A creature placed asleep (AI flag dormant) that something touches
    // wakes up instead: true while it is dormant (the wake-up then starts,
    // or is already under way), false for an awake creature or none. One
    // second later the creature is awake and its blocker entity is gone.
    static bool wakeDormant(System::Ent& ent);
    // Runs every creature's behaviour for one step.
    static void tick(double step);
    // Living creatures (dormant ones too) whose built category meets mask.
    static int countLive(uint64_t mask);
    // Forgets the companion's path (the play scene is being cleared).
    static void clear();
};
