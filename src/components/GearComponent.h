#pragma once
// The inventory of one entity: counts per item, the items on the six
// equipment slots, the crafting bench and the player's button choices. The
// record and its blank (inactive) form; the inventory rules come with the
// gear system.

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Constants.h"
#include "Entity.h"

class GearComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 13;

    GearComponent();  // blank: inactive

    bool empty() const override;
    bool operator==(const GearComponent& other) const;

    // How many of the item the inventory holds; 0 when inactive.
    int count(ItemType type) const;
    // The most the inventory may hold of the item: containers raise the
    // bomb, super-bomb and cactus limits, sacks the diamond limit, and a
    // flask is either empty or full. 0 when inactive.
    int getMax(ItemType type) const;
    // Some slot holding exactly this item has it out; false when inactive.
    bool isReady(ItemType type) const;
    // How well equipped the holder is, 0..1: the share held of 44 weighted
    // entries (the main tools and the best crafted ones twice, the chip
    // three times, the blinks and the containers once). 0 when inactive.
    float getPower() const;
    // The crafted companion shield held (the fire, ice, lightning, poison
    // or fear one, first in that order); 0 for none.
    ItemType findCraftedVozShield() const;
    // The first crafted bomb held (fire, ice, lightning, poison or fear
    // bomb), 0 for none.
    ItemType findCraftedBomb() const;
    // Brings every count into its item's range; entries are never removed.
    void clamp();

    // The inventory in the current save slot: "items.<key>" counts and the
    // six slot letters. Saving writes nothing for an inactive inventory;
    // loading makes it active (and clamps it when it already was).
    void save() const;
    void saveEquipment() const;
    void load();

    bool active = false;
    std::map<ItemType, int> counts;                     // an item without entry counts 0
    std::array<ItemType, 6> equipped{};                 // per slot, 0 empty
    std::array<bool, 6> ready{};                        // the slot's item is out
    std::array<ItemType, 2> crafting{};                 // the bench's ingredients
    std::vector<std::pair<ItemType, ButtonType>> buttons;  // newest last

private:
    int sumCounts(ItemType first, ItemType last) const;
};
