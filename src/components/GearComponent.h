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

#include "base/Constants.h"
#include "entity/Entity.h"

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
    // How many entries of the list are held (count above 0); an item listed
    // twice counts twice.
    int count(const std::vector<ItemType>& types) const;
    // The item has an entry at all, whatever its count and whether or not
    // the inventory is active: it was touched once (a spent key stays had).
    bool maybeHad(ItemType type) const { return counts.count(type) != 0; }
    // The containers held of each kind (they raise that item's limit): sums
    // of their counts.
    int countLifeContainers() const { return sumCounts(99, 109); }
    int countBombContainers() const { return sumCounts(118, 130); }
    int countSuperBombContainers() const { return sumCounts(131, 133); }
    int countCactusContainers() const { return sumCounts(134, 142); }
    int countEmptyFlasks() const { return sumCounts(143, 145); }
    int countFullFlasks() const { return sumCounts(146, 148); }
    // Family members held. Depletable families (quarters, maps, compasses)
    // count only the unspent ones (count above 1); the others every member
    // with a count above 0.
    int countLifeContainerQuarters() const { return countAbove(110, 117, 1); }
    int countMaps() const { return countAbove(152, 165, 1); }
    int countCompasses() const { return countAbove(166, 179, 1); }
    int countBlinks() const { return countAbove(29, 31, 0); }
    int countShields() const { return countAbove(59, 61, 0); }
    int countSacks() const { return countAbove(6, 8, 0); }
    int countVozLights() const { return countAbove(88, 90, 0); }
    int countSarira() const { return countAbove(67, 81, 0); }
    // The switches found (count above 0) of a dungeon level z; 0 for any
    // other z and when inactive.
    int countSwitches(int z) const;
    // The first flask held in that state (flask n empty is 142 + n, full
    // 145 + n); 0 for none.
    ItemType getEmptyFlask() const { return firstHeld(143, 145); }
    ItemType getFullFlask() const { return firstHeld(146, 148); }
    // Crafted forms held: the first of the family, the ghost swords from the
    // strongest (fear) down; 0 for none.
    ItemType findCraftedTophat() const { return firstHeld(17, 21); }
    ItemType findCraftedBlink() const { return firstHeld(32, 36); }
    ItemType findCraftedGhostSword() const { return firstHeld(42, 38); }
    static bool isCraftedBomb(ItemType type) { return type >= 24 && type <= 28; }
    // The first fire-carrying item held, in the order lighter, fire sword,
    // fire bomb, fire blink, fire top hat; 0 for none.
    ItemType findFieryEquipment() const;
    // Fire can be lit with what is held: the first fiery item is neither the
    // fire bomb nor the fire blink (which come before the fire top hat).
    bool canLightFire() const;
    // Flask t (empty or full) turns into its other state: its count 0, the
    // other's 1, without clamp or display. False, changing nothing, for an
    // inactive inventory or an item that is no flask.
    bool useFlask(ItemType type);
    // Records that one item was obtained: a depletable item fills to its
    // table maximum, bombs, super bombs and cacti come in packs (bigger when
    // bought), anything else one more; then the clamp, the automatic equip
    // (never the cup) and the head-up display. value is the price paid; only
    // whether it is above 0 matters. False, changing nothing, for an
    // inactive inventory or item 0. (GearComponent_equip.cpp)
    bool increment(ItemType type, int value);
    // The counters, item pictures and ping of the head-up display for the
    // item; nothing when inactive. (GearComponent_equip.cpp)
    void refreshHud(ItemType type) const;
    // The item that stands for type in the displays: a numbered family's
    // representative, a container's item while none is held, the blink,
    // shield, sack and companion light the number held reached.
    // (GearComponent_display.cpp)
    ItemType filterItemType(ItemType type) const;
    // For a blink, the first of the three held, else type itself.
    ItemType filterBlinkType(ItemType type) const;
    // The most the inventory may hold of the item: containers raise the
    // bomb, super-bomb and cactus limits, sacks the diamond limit, and a
    // flask is either empty or full. 0 when inactive.
    int getMax(ItemType type) const;
    // The unspent keys (count above 1) of a dungeon level z (1..10); 0 for
    // any other z and when inactive.
    int countKeys(int z) const;
    // Some slot holding exactly this item has it out; false when inactive.
    bool isReady(ItemType type) const;
    // Marks the slot getEquipIndex finds for the item as out (or not);
    // nothing when the item is on no slot. (GearComponent_equip.cpp)
    void setReady(ItemType type, bool isReady);
    // The family an item is equipped as: every container of bombs, super
    // bombs or cacti as its item, every blink, compass and map as the first.
    static ItemType getEquipItem(ItemType type);
    // The first slot (0..5) holding the item or one of its family; for item
    // 0 the first empty slot. -1 when none or inactive.
    int getEquipIndex(ItemType type) const;
    // ---- equipment and crafting (GearComponent_equip.cpp) -------------------------
    // Some slot holds exactly this item (never item 0).
    bool isEquipped(ItemType type) const;
    // Whether the item may go on a slot in the area: where crafting happens
    // only ingredients that can go on the bench; elsewhere an equippable
    // item that is held, maps and compasses only where they still help, and
    // a spent depletable item only when it works spent.
    bool canEquip(ItemType type, const Area& area) const;
    // Puts an item that may be equipped here and is on no slot yet (nor one
    // of its family) on the preferred button's slot, or else the first empty
    // one of A, X, B, Y, L, R, and remembers that button. Never the cup.
    // True when it was put on a slot.
    bool autoEquipItem(ItemType type);
    // Clears the item's slot and its picture; false when it is on none.
    bool unequipItem(ItemType type);
    // Clears the slot when its item can no longer be used here. False only
    // for a bad slot or an inactive inventory.
    bool autoUnequipItem(int slot);
    // The button the player last chose for the item, else the item's own
    // (-1 for none).
    ButtonType getDefaultButton(ItemType type) const;
    // Remembers the button for the item, forgetting older choices of it.
    void setDefaultButton(ItemType type, ButtonType button);
    // The newest remembered item for the button that may be equipped in the
    // area and is not excluded; 0 for none.
    ItemType getDefaultItem(ButtonType button, const Area& area, const std::vector<ItemType>& excluded) const;
    // The item may go on the bench in the area: a craftable ingredient that
    // is held (fully charged when depletable) whose crafted family is not
    // held yet.
    bool canCraft(ItemType type, const Area& area) const;
    // One of the two bench entries is the item (an empty entry is item 0).
    bool isCrafting(ItemType type) const;
    // The result of the first recipe whose ingredients can both go on the
    // bench here (onlyBench: both lie on it); no second crafted bomb. 0 for
    // none.
    ItemType getCraftableItem(bool onlyBench) const;
    // Takes bench entry 0 or 1 back: it goes on a slot when it may, else
    // that slot's picture is restored; the entry empties.
    void reEquipCrafting(unsigned entry);
    // The six slots from the current save slot's letters: an item that may
    // not be equipped in the area leaves its slot empty, a missing or
    // unknown one leaves the slot as it was; no slot stays ready.
    void loadEquipment(const Area& area);

    // How well equipped the holder is, 0..1: the share held of 44 weighted
    // entries (the main tools and the best crafted ones twice, the chip
    // three times, the blinks and the containers once). 0 when inactive.
    float getPower() const;
    // The share (0..1) of the items that count for completion which the
    // inventory holds; items the world never placed or hid behind a
    // kilobombable door do not count. 0 when inactive or nothing counts.
    // Logs what is missing at world verbosity 0 and above.
    // (GearComponent_display.cpp)
    float getPercent() const;
    // Player 0 holds the map (compass) of level z: 0 or a dungeon level
    // 1..10, else false. strict asks for an unspent one (count above 1).
    static bool hasMap(int z, bool strict);
    static bool hasCompass(int z, bool strict);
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
    // loading makes it active (and clamps it when it already was). At the
    // smith the slot letters stay as they are (GearComponent_equip.cpp).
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
    // How many of first..last have a count above floor.
    int countAbove(ItemType first, ItemType last, int floor) const;
    // The first of first..last (either direction) with a count above 0; 0
    // for none.
    ItemType firstHeld(ItemType first, ItemType last) const;
    // The slot choice and placing of the automatic equip, without its tests.
    bool placeOnSlot(ItemType type);
};
