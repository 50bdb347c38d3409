#pragma once
// The inventory's work each step, the ways items reach an inventory while
// the game runs, and what containers give up.
// Main thread only.

#include "entity/System.h"

class Area;

class GearSystem {
public:
    // Per-step inventory work: the drawn sword is told to the story; in a
    // store, while hero 0 shows, the price panels follow the hero and the
    // offered item is forgotten once no panel is open. Allocates nothing.
    // (play/GearSystem_pickup.cpp)
    static void tick(double step);
    // The store's price panels, every frame, also while phases stop the
    // simulation.
    static void animateStore(double frameTime);
    // Hero 0 puts its drawn sword away: the slot is no longer ready, the
    // "sheath" sound and animation play (then idle, with input locked until
    // it ends) and the heroes' states follow. False, with nothing played,
    // when the sword is not equipped and drawn or the hero has no sprite.
    static bool sheathSword();

    // The picker touched (or bought, or caught with its hat) the item entity:
    // the toucher is the entity that met it (the picker, the thrown hat, 0
    // for a confirmed purchase). A shop item standing still before it asks
    // the purchase question or is refused ("notEnough", at most every 3 s);
    // a free one goes into the inventory by its family's rules, is marked
    // taken in the area's records and told to the story, and is presented
    // or only sounded. The refill rune refills when stood on; the second
    // player's diamonds and keys go to hero 0. At the smith only the
    // bench's result uses up its ingredients. (play/GearSystem_pickup.cpp)
    static void pickupItem(Area& area, System::Ent& picker, uint32_t itemEid, uint32_t toucher);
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
