// What the displays show of an inventory: head-up display quantities, the
// crafted form of an item, and the completion figure of the credits.
#include "area/Area.h"
#include "world/World.h"
#include "base/Kit_log.h"
#include "components/GearComponent.h"

int GearComponent::getDisplayableQuantity(ItemType type) const
{
    if (!active || type == 0) {
        return 0;
    }
    if (type == kItemDiamond || type == kItemRune || type == kItemBomb || type == kItemSuperBomb || type == kItemCactus) {
        return count(type);
    }
    // A family shows what its own count says: a spent quarter, map or key
    // (count 1) is had but no longer counts, so a plain sum of the counts
    // would show a spent one twice over.
    struct Family {
        bool (*member)(ItemType);
        int (GearComponent::*quantity)() const;
    };
    static const Family kFamilies[] = {
        {&Constants::isLifeContainer, &GearComponent::countLifeContainers},
        {&Constants::isLifeContainerQuarter, &GearComponent::countLifeContainerQuarters},
        {&Constants::isBombContainer, &GearComponent::countBombContainers},
        {&Constants::isSuperBombContainer, &GearComponent::countSuperBombContainers},
        {&Constants::isCactusContainer, &GearComponent::countCactusContainers},
        {&Constants::isMap, &GearComponent::countMaps},
        {&Constants::isCompass, &GearComponent::countCompasses},
        {&Constants::isSarira, &GearComponent::countSarira},
        {&Constants::isFullFlask, &GearComponent::countFullFlasks},
        {&Constants::isEmptyFlask, &GearComponent::countEmptyFlasks},
    };
    for (const Family& family : kFamilies) {
        if (family.member(type)) {
            return (this->*family.quantity)();
        }
    }
    if (Constants::isKey(type)) {
        // Keys only count on their own level.
        const int level = Constants::getZForKey(type);
        return level == World::getPos().z ? countKeys(level) : 0;
    }
    return 0;
}

ItemType GearComponent::filterItemType(ItemType type) const
{
    const ItemType f = Constants::filterItemType(type);
    if (Constants::isBombContainer(f) && countBombContainers() == 0) {
        return kItemBomb;
    }
    if (Constants::isSuperBombContainer(f) && countSuperBombContainers() == 0) {
        return kItemSuperBomb;
    }
    if (Constants::isCactusContainer(f) && countCactusContainers() == 0) {
        return kItemCactus;
    }
    // The level the family reached: two blinks held show the second blink.
    struct Level {
        bool (*member)(ItemType);
        int (GearComponent::*held)() const;
        ItemType base;  // the member shown for one held, less one
    };
    static const Level kLevels[] = {
        {&Constants::isBlink, &GearComponent::countBlinks, 28},
        {&Constants::isShield, &GearComponent::countShields, 58},
        {&Constants::isSack, &GearComponent::countSacks, 5},
        {&Constants::isVozLight, &GearComponent::countVozLights, 87},
    };
    for (const Level& level : kLevels) {
        if (level.member(f)) {
            const int n = (this->*level.held)();
            if (n > 0) {
                return level.base + n;
            }
            break;
        }
    }
    return f;
}

ItemType GearComponent::filterBlinkType(ItemType type) const
{
    if (!Constants::isBlink(type)) {
        return type;
    }
    const ItemType held = firstHeld(29, 31);
    return held != 0 ? held : type;
}

ItemType GearComponent::getCraftedItem(ItemType type, const Area& area) const
{
    auto firstHeld = [this](ItemType from, ItemType to, ItemType none) {
        const int step = from <= to ? 1 : -1;
        for (ItemType t = from;; t += step) {
            if (count(t) > 0) {
                return t;
            }
            if (t == to) {
                return none;
            }
        }
    };
    if (type == kItemSword) {
        const ItemType ghost = firstHeld(42, 37, 0);
        return ghost == 0 || area.canCraft() ? kItemSword : ghost;
    }
    if (type == kItemTophat) {
        return firstHeld(17, 21, kItemTophat);
    }
    if (type == kItemBomb) {
        return firstHeld(24, 28, kItemBomb);
    }
    if (Constants::isBlink(type)) {
        return firstHeld(32, 36, type);
    }
    return type;
}

float GearComponent::getPercent() const
{
    if (!active) {
        return 0.0f;
    }
    const int verbosity = World::getVerbosity();
    int total = 0;
    int attained = 0;
    for (ItemType type = 0; type <= kNumItemTypes; ++type) {
        if (!Constants::countsForPercentage(type)) {
            continue;
        }
        const std::string& key = Constants::getItemKey(type);
        const V3i where = World::getItemLocation(type);
        // What the world never placed, or hid where only a kilobomb reaches,
        // cannot be asked of the player.
        if (!where.isValid()) {
            if (verbosity > 0) {
                Kit::log("  World is missing %s (not counted)", key.c_str());
            }
            continue;
        }
        if (World::isBehindKilobombableDoor(where)) {
            if (verbosity > 0) {
                Kit::log("  %s is behind kilobombable door at %s (not counted)", key.c_str(), where.desc().c_str());
            }
            continue;
        }
        ++total;
        // A drunk flask still proves the flask was found.
        const bool had = count(type) > 0 || (Constants::isEmptyFlask(type) && count(static_cast<ItemType>(type + 3)) > 0);
        if (had) {
            ++attained;
            if (verbosity >= 3) {
                Kit::log("  %s attained", key.c_str());
            }
        } else if (verbosity >= 0) {
            Kit::log("  Unattained item %s", key.c_str());
        }
    }
    if (verbosity >= 0) {
        Kit::log("  %d / %d items", attained, total);
    }
    return total == 0 ? 0.0f : static_cast<float>(attained) / static_cast<float>(total);
}
