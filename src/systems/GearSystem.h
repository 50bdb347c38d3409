#pragma once
// The inventory's work each step, and what containers give up.
// Main thread only.

#include "System.h"

class GearSystem {
public:
    // Per-step inventory work (the sword's readiness, item notes in stores).
    static void tick(double step);
    // A chest, bush, pot or other container gives up its item: it rises out
    // of a container that stays, floats on water, or (force) drops as a
    // loose item the area remembers; without force a breaking container
    // loses it. The container holds nothing afterwards. True when an item
    // entity was made.
    static bool emitItem(System::Ent& container, bool force);
};
