/*
 * Keeps an entity's item counts and answers what is held, how much may be held and which slot an
 * item is on. The queries read the map through count(), which gives 0 for an inactive inventory,
 * so the sums and searches built on it need no test of their own. Limits are worked out from the
 * containers held at that moment, and clamp() applies them to the stored counts. save() and load()
 * exchange the counts with the current save slot, and load() also reads the button choices and
 * makes the inventory active.
 */
#include "components/GearComponent.h"

#include <string>
#include <vector>

#include "play/Game.h"
#include "entity/System.h"
#include "base/Kit_numbers.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "base/Words.h"

GearComponent::GearComponent() = default;

GearComponent::GearComponent(const std::string& name) : active(!name.empty())
{
}

// An active inventory that holds no items is not empty in this sense.
bool GearComponent::empty() const
{
    return !active;
}

bool GearComponent::operator==(const GearComponent& o) const
{
    // The maps are compared entry by entry, so an item stored with count 0 differs from an item
    // without an entry.
    return active == o.active && counts == o.counts && equipped == o.equipped && ready == o.ready &&
           crafting == o.crafting && buttons == o.buttons;
}

// ---- counts and limits ------------------------------------------------------------------

namespace {
// The diamond limit by the number of sacks held.
constexpr int kDiamondMaxBySacks[] = {0, 511, 767, 1023};

}  // namespace

int GearComponent::count(ItemType type) const
{
    if (!active || type == 0) {
        return 0;
    }
    // find() is used because operator[] would add an entry for each item asked about, and
    // maybeHad() would then report it as touched.
    auto found = counts.find(type);
    return found != counts.end() ? found->second : 0;
}

int GearComponent::count(const std::vector<ItemType>& types) const
{
    int held = 0;
    for (ItemType type : types) {
        held += count(type) > 0 ? 1 : 0;
    }
    return held;
}

ItemType GearComponent::findCraftedBomb() const
{
    return firstHeld(24, 28);
}

int GearComponent::countAbove(ItemType first, ItemType last, int floor) const
{
    int held = 0;
    for (ItemType type = first; type <= last; ++type) {
        held += count(type) > floor ? 1 : 0;
    }
    return held;
}

// Walks up or down depending on which end is larger: 42 to 38 tests 42 first and 38 last. The end
// is checked after the count, so last itself is included.
ItemType GearComponent::firstHeld(ItemType first, ItemType last) const
{
    const int step = first <= last ? 1 : -1;
    for (ItemType type = first;; type += step) {
        if (count(type) > 0) {
            return type;
        }
        if (type == last) {
            return 0;
        }
    }
}

// Needs first <= last; a reversed range gives 0.
int GearComponent::sumCounts(ItemType first, ItemType last) const
{
    int sum = 0;
    for (ItemType type = first; type <= last; ++type) {
        sum += count(type);
    }
    return sum;
}

int GearComponent::countKeys(int z) const
{
    if (!Constants::isLevel(z)) {
        return 0;
    }
    int keys = 0;
    for (int n = 1; n <= 8; ++n) {
        // Numbers 1..8 of a level are its keys, and a count of 1 is a spent one, so only 2 and
        // above are counted.
        keys += count(Constants::getItemTypeForDungeonKey(z, n)) > 1 ? 1 : 0;
    }
    return keys;
}

int GearComponent::getMax(ItemType type) const
{
    if (!active) {
        return 0;
    }
    // For bombs, super bombs and cacti this is the amount per container: a table value of 10 with
    // three containers gives 30, and with no container the limit is 0.
    const int max = static_cast<int>(Constants::getItemMax(type));
    switch (type) {
    case kItemBomb:
        return max * sumCounts(118, 130);
    case kItemSuperBomb:
        return max * sumCounts(131, 133);
    case kItemCactus:
        return max * sumCounts(134, 142);
    case kItemDiamond: {
        int sacks = 0;
        for (ItemType sack = 6; sack <= 8; ++sack) {
            // Each sack counts once whatever its count, so the index stays within 0..3; two
            // different sacks give 767. Without a sack the table's own maximum applies.
            sacks += count(sack) > 0 ? 1 : 0;
        }
        return sacks > 0 ? kDiamondMaxBySacks[sacks] : max;
    }
    default:
        break;
    }
    if (Constants::isEmptyFlask(type)) {
        // The full form of a flask lies 3 above the empty one, so 143 may not be held while 146
        // is.
        return count(type + 3) > 0 ? 0 : 1;
    }
    return max;
}

void GearComponent::clamp()
{
    if (!active) {
        return;
    }
    // Only values change here, and getMax() adds no entries, so the map can be walked meanwhile.
    // Items are handled in ascending order, so an empty flask is limited by the count its full
    // form has before that one is clamped.
    for (auto& entry : counts) {
        entry.second = clampi(entry.second, static_cast<int>(Constants::getItemMin(entry.first)), getMax(entry.first));
    }
}

// ---- the save slot ------------------------------------------------------------------------

void GearComponent::save() const
{
    if (!active) {
        return;
    }
    for (ItemType type = 1; type <= kNumItemTypes; ++type) {
        const std::string& key = Constants::getItemKey(type);
        if (type == kItemEnding || key.empty()) {
            continue;
        }
        int held = count(type);
        // Only the saved number is lowered; the count in memory stays 4.
        if (type == kItemDroidsmith && held == 4) {
            held = 3;
        }
        const std::string path = "items." + key;
        // A count that drops to 0 overwrites the old one; an item never held
        // gets no entry.
        if (held > 0 || !Game::getSaveGameKeyVal(path).empty()) {
            Game::setSaveGameKeyVal(path, std::to_string(held));
        }
    }
    // The loop skips the ending item, and its saved value is blanked at each save, so a later load
    // finds nothing to read for it.
    Game::setSaveGameKeyVal("items." + Constants::getItemKey(kItemEnding), "");
}

void GearComponent::load()
{
    // Remembered because active is set at the end. Until then getMax() gives 0 and clamp() does
    // nothing, so a blank inventory takes the saved counts unclamped.
    const bool wasActive = active;
    for (ItemType type = 0; type <= kNumItemTypes; ++type) {
        const std::string& key = Constants::getItemKey(type);
        if (key.empty()) {
            continue;
        }
        const std::string value = Game::getSaveGameKeyVal("items." + key);
        // An item without a saved value keeps the count it has.
        if (!value.empty()) {
            counts[type] = parseInt(value);
        }
    }
    if (wasActive) {
        clamp();
    }
    for (const ValTree& entry : Game::getSaveGameKey("buttons")) {
        if (entry.getKey().empty() || entry.getStr().empty()) {
            continue;
        }
        const ItemType type = Constants::getItemType(entry.getKey());
        // The clamp keeps the result of the lookup within 0..11, whatever the word was.
        const ButtonType button =
            clampi(static_cast<int>(Words::reverseLookup(Words::kButtons, entry.getStr())), 0, 11);
        if (type != 0) {
            buttons.emplace_back(type, button);
        }
    }
    if (wasActive && count(kItemEnding) > 0) {
        counts[kItemEnding] = 0;
    }
    active = true;
}

float GearComponent::getPower() const
{
    if (!active) {
        return 0.0f;
    }
    // The first held item of first..last (stepping by step); 0 for none.
    const auto firstHeld = [this](ItemType first, ItemType last, int step) -> ItemType {
        // The end test turns with the sign of step, so 42 down to 38 with step -1 finds the
        // highest held.
        for (ItemType t = first; step > 0 ? t <= last : t >= last; t += step) {
            if (count(t) > 0) {
                return t;
            }
        }
        return 0;
    };
    // Each crafted family adds one entry, its first held member. A family with none adds a 0,
    // which is never held but still counts in the size and so lowers the share.
    std::vector<ItemType> weighed = {9, 16, 37, 51, 50, 48, firstHeld(17, 21, 1), firstHeld(24, 28, 1),
                                     firstHeld(32, 36, 1), firstHeld(42, 38, -1)};
    weighed.insert(weighed.end(), weighed.begin(), weighed.end());
    weighed.insert(weighed.end(), {48, 29, 30, 31});
    for (ItemType t = 99; t <= 109; ++t) {
        weighed.push_back(t);
    }
    for (ItemType t = 118; t <= 126; ++t) {
        weighed.push_back(t);
    }
    int held = 0;
    for (ItemType t : weighed) {
        held += t != 0 && count(t) > 0 ? 1 : 0;
    }
    return clampf(static_cast<float>(held) / static_cast<float>(weighed.size()), 0.0f, 1.0f);
}

// Items outside these families stand for themselves, so two different ones never share a slot
// match in getEquipIndex().
ItemType GearComponent::getEquipItem(ItemType type)
{
    if (Constants::isBombContainer(type)) {
        return kItemBomb;
    }
    if (Constants::isSuperBombContainer(type)) {
        return kItemSuperBomb;
    }
    if (Constants::isCactusContainer(type)) {
        return kItemCactus;
    }
    if (Constants::isBlink(type)) {
        return kItemBlink;
    }
    if (Constants::isCompass(type)) {
        return kItemCompass;
    }
    if (Constants::isMap(type)) {
        return kItemMap;
    }
    return type;
}

int GearComponent::getEquipIndex(ItemType type) const
{
    if (!active) {
        return -1;
    }
    const ItemType family = getEquipItem(type);
    for (size_t slot = 0; slot < equipped.size(); ++slot) {
        // Item 0 matches only an empty slot; the test for 0 keeps it out of the family comparison.
        // For other items the lowest slot with the item or a relative wins.
        if (equipped[slot] == type || (type != 0 && getEquipItem(equipped[slot]) == family)) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

bool GearComponent::isReady(ItemType type) const
{
    if (!active) {
        return false;
    }
    for (size_t slot = 0; slot < equipped.size(); ++slot) {
        // Exact match only, unlike getEquipIndex(): a relative that is out does not count. A slot
        // that is not ready does not end the search.
        if (equipped[slot] == type && ready[slot]) {
            return true;
        }
    }
    return false;
}

ItemType GearComponent::findCraftedVozShield() const
{
    return firstHeld(92, 96);  // vozFireShield .. vozFearShield
}

int GearComponent::countSwitches(int z) const
{
    if (!Constants::isLevel(z)) {
        return 0;
    }
    int found = 0;
    // Numbers 9..16 follow the keys 1..8 in the same lookup; here a count of 1 is enough.
    for (int n = 9; n <= 16; ++n) {
        found += count(Constants::getItemTypeForDungeonKey(z, n)) > 0 ? 1 : 0;
    }
    return found;
}

// ---- fire and flasks ----------------------------------------------------------------------

namespace {

// The items that carry fire, in the order they are looked for: the first
// held decides whether fire can be lit.
constexpr ItemType kFieryItems[] = {53, 38, 24, 32, 17};  // lighter, fire sword, bomb, blink, top hat

}  // namespace

ItemType GearComponent::findFieryEquipment() const
{
    // The order of the list decides, not the item number: 53 is found before 17.
    for (ItemType type : kFieryItems) {
        if (count(type) > 0) {
            return type;
        }
    }
    return 0;
}

bool GearComponent::canLightFire() const
{
    // A fire bomb or fire blink would be spent (or thrown) to make the fire,
    // so they light nothing, even when a later item could.
    const ItemType fiery = findFieryEquipment();
    // With 38 and 24 held the answer is true, since 38 is found first; with 24 and 17 it is false.
    return fiery != 0 && fiery != 24 && fiery != 32;
}

bool GearComponent::useFlask(ItemType type)
{
    if (!active) {
        return false;
    }
    ItemType other = 0;
    if (Constants::isEmptyFlask(type)) {
        other = type + 3;
    } else if (Constants::isFullFlask(type)) {
        other = type - 3;
    } else {
        return false;
    }
    // Whether the flask is held is not tested: using 143 sets 143 to 0 and 146 to 1 in either
    // case.
    counts[type] = 0;
    counts[other] = 1;
    return true;
}

namespace {

// Player 0's item first + z of a level that has one (0 or 1..10).
bool holdsLevelItem(ItemType first, int z, bool strict)
{
    // Level 0 is let through and reads the item first itself; level 3 reads first + 3.
    if (z != 0 && !Constants::isLevel(z)) {
        return false;
    }
    const GearComponent& gear = System::Ent::getGear(Game::getMyPlayerEid(0));
    return gear.count(static_cast<ItemType>(first + z)) > (strict ? 1 : 0);
}

}  // namespace

bool GearComponent::hasMap(int z, bool strict)
{
    return holdsLevelItem(kItemMap, z, strict);
}

bool GearComponent::hasCompass(int z, bool strict)
{
    return holdsLevelItem(kItemCompass, z, strict);
}
