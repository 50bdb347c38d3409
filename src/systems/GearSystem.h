#pragma once
// The inventory's work each step, and the ways items reach an inventory
// while the game runs.
// Main thread only.

#include "System.h"

class Area;

class GearSystem {
public:
    // Per-step inventory work (the sword's readiness, item notes in stores).
    static void tick(double step);

    // The picker takes the touched item entity into its inventory (one
    // more, up to the item's limit) and the area lets go of the item.
    // False, changing nothing, for an entity without an item, an item with
    // a price, or a picker without an inventory.
    static bool pickupItem(Area& area, System::Ent& picker, System::Ent& item, uint32_t toucherEid);
    // A flying top hat catches what its hit box touches: with the top-hat
    // bombs upgrade a lit bomb hooks onto it (the hat then carries it),
    // otherwise a free item goes to the thrower. True when an item was
    // caught; false for anything that is not a top hat.
    static bool pickupWithTophat(Area& area, System::Ent& hat);
};
