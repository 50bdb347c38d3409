#pragma once
// The inventory's work each step, the ways items reach an inventory while
// the game runs, and what containers give up.
// Main thread only.

#include "entity/System.h"

class Area;

class GearSystem {
public:
    // Per-step inventory work (the sword's readiness, item notes in stores).
    static void tick(double step);
    // Hero 0 puts its drawn sword away: the slot is no longer ready, the
    // "sheath" sound and animation play (then idle, with input locked until
    // it ends) and the heroes' states follow. False, with nothing played,
    // when the sword is not equipped and drawn or the hero has no sprite.
    static bool sheathSword();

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
    // A chest, bush, pot or other container gives up its item: it rises out
    // of a container that stays, floats on water, or (force) drops as a
    // loose item the area remembers; without force a breaking container
    // loses it. The container holds nothing afterwards. True when an item
    // entity was made.
    static bool emitItem(System::Ent& container, bool force);
};
