// What the head-up display shows of an inventory: quantities and the
// crafted form of an item.
#include "area/Area.h"
#include "world/World.h"
#include "components/GearComponent.h"

int GearComponent::getDisplayableQuantity(ItemType type) const
{
    if (!active || type == 0) {
        return 0;
    }
    if (type == kItemDiamond || type == kItemRune || type == kItemBomb || type == kItemSuperBomb || type == kItemCactus) {
        return count(type);
    }
    // A family counts as the sum of its members held.
    bool (*family)(ItemType) = nullptr;
    for (bool (*test)(ItemType) :
         {&Constants::isLifeContainer, &Constants::isLifeContainerQuarter, &Constants::isBombContainer,
          &Constants::isSuperBombContainer, &Constants::isCactusContainer, &Constants::isMap, &Constants::isCompass,
          &Constants::isSarira, &Constants::isFullFlask, &Constants::isEmptyFlask}) {
        if (test(type)) {
            family = test;
            break;
        }
    }
    int sum = 0;
    if (family != nullptr) {
        for (const auto& [item, n] : counts) {
            sum += family(item) ? n : 0;
        }
        return sum;
    }
    if (Constants::isKey(type)) {
        // Keys only count on their own level.
        const int level = Constants::getZForKey(type);
        if (level != World::getPos().z) {
            return 0;
        }
        for (const auto& [item, n] : counts) {
            sum += Constants::isKey(item) && Constants::getZForKey(item) == level ? n : 0;
        }
        return sum;
    }
    return 0;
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
