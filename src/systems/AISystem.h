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
    // A creature counts as alive unless marked noLock or out of hit points
    // (one without health is alive).
    static bool isAlive(const System::Ent& ent);
    // The living creatures built (base category) as one of mask.
    static int countLive(uint64_t mask);
    // Kills every living creature built as one of mask but except.
    static void killAll(uint64_t mask, uint32_t except);
};
