#pragma once
// Creature behaviour: once per step every creature of the area counts down
// its timers, forgets a target that is gone, trims its walking path, runs
// its hard-coded mood or its behaviour tree, and presses the direction it
// chose as a button that the movement reads in the steps that follow. Also
// the liveness questions of health, completion and the story. Main thread
// only.

#include <cstdint>

#include "entity/System.h"

class AISystem {
public:
    // Runs every creature once. The seeded random table is set from the
    // area's age for the step and given back afterwards, so the creatures of
    // an area replay identically for the same age.
    static void tick(double step);
    // Presses the creature's wished direction (adjusted to those it may
    // walk) as buttons; with force also when it wishes none. Nothing for a
    // creature without input or one moved by its vector.
    static void applyInput(System::Ent& ent, bool force);
    // A creature placed asleep (AI flag dormant) that something touches
    // wakes up instead: true while it is dormant (the wake-up then starts,
    // or is already under way), false for an awake creature or none. One
    // second later the creature is awake and its blocker entity is gone.
    static bool wakeDormant(System::Ent& ent);
    // The living creature of the largest maximum hit points whose built
    // category meets mask (the first of equals); 0 when none.
    static uint32_t findStrongest(uint64_t mask);
    // Not flagged noLock, and without health or with hit points left.
    static bool isAlive(const System::Ent& ent);
    // A target worth chasing: has health and hit points left, is awake,
    // recharges nothing at once, is targetable and not flagged noLock.
    static bool isAliveAndActive(const System::Ent& ent);
    // Living creatures (dormant ones too) whose built category meets mask.
    static int countLive(uint64_t mask);
    // Kills every creature with health whose built category meets mask,
    // except the given eid (0: none), removing it completely.
    static void killAll(uint64_t mask, uint32_t except);
    // Forgets the companion's path (the play scene is being cleared).
    static void clear();
};
