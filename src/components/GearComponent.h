#pragma once
// The inventory of one entity: counts per item, the items on the six
// equipment slots, the crafting bench and the player's button choices. The
// record and its blank (inactive) form; the inventory rules come with the
// gear system.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Constants.h"
#include "Entity.h"

class Area;

class GearComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 13;

    GearComponent();  // blank: inactive
    // An empty inventory of the named holder ("Vod"), active when the name
    // is not empty.
    explicit GearComponent(const std::string& name);

    bool empty() const override;
    bool operator==(const GearComponent& other) const;

    // How many of the item the inventory holds; 0 when inactive.
    int count(ItemType type) const;
    // The containers held of each kind (they raise that item's limit).
    int countBombContainers() const { return sumCounts(118, 130); }
    int countSuperBombContainers() const { return sumCounts(131, 133); }
    int countCactusContainers() const { return sumCounts(134, 142); }
    // The most the inventory may hold of the item: containers raise the
    // bomb, super-bomb and cactus limits, sacks the diamond limit, and a
    // flask is either empty or full. 0 when inactive.
    int getMax(ItemType type) const;
    // The unspent keys (count above 1) of a dungeon level z (1..10); 0 for
    // any other z and when inactive.
    int countKeys(int z) const;
    // Some slot holding exactly this item has it out; false when inactive.
    bool isReady(ItemType type) const;
    // The family an item is equipped as: every container of bombs, super
    // bombs or cacti as its item, every blink, compass and map as the first.
    static ItemType getEquipItem(ItemType type);
    // The first slot (0..5) holding the item or one of its family; for item
    // 0 the first empty slot. -1 when none or inactive.
    int getEquipIndex(ItemType type) const;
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
    // The number the head-up display shows beside the item: family totals
    // for containers, maps, compasses, sarira and flasks, the keys of the
    // current level only, the count for diamonds, runes, bombs and cacti;
    // 0 for anything else. (GearComponent_display.cpp)
    int getDisplayableQuantity(ItemType type) const;
    // The item shown and used for type in the area: the best crafted sword,
    // top hat, bomb or blink held (the plain sword where crafting happens).
    ItemType getCraftedItem(ItemType type, const Area& area) const;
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
