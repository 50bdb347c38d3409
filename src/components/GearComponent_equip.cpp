// What goes on the six item buttons and the crafting bench: whether an item
// may be equipped here, the automatic equip with the player's remembered
// buttons, unequipping what can no longer be used, and the recipes.
#include <algorithm>
#include <string>

#include "area/Area.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "world/World.h"
#include "components/GearComponent.h"

namespace {

// The empty slot taken when the preferred one is not free: A, X, B, Y, L, R.
constexpr int kSlotOrder[] = {0, 2, 1, 3, 4, 5};

}  // namespace

bool GearComponent::isEquipped(ItemType type) const
{
    return type != 0 && active && std::find(equipped.begin(), equipped.end(), type) != equipped.end();
}

void GearComponent::setReady(ItemType type, bool isReady)
{
    const int slot = getEquipIndex(type);
    if (active && slot >= 0) {
        ready[static_cast<size_t>(slot)] = isReady;
    }
}

bool GearComponent::canEquip(ItemType type, const Area& area) const
{
    if (area.canCraft()) {
        return Constants::isCraftableItem(type) && canCraft(type, area);
    }
    const int held = count(type);
    if (!Constants::isEquippableItem(type) || held <= 0) {
        return false;  // count() is 0 for item 0 and an inactive inventory
    }
    if (Constants::isMap(type)) {
        return World::canUseMap(held);
    }
    if (Constants::isCompass(type)) {
        return World::canUseCompass(held);
    }
    if (Constants::isDepletableItem(type) && !Constants::isEquippableIfDepleted(type)) {
        return held > 1;
    }
    return true;
}

bool GearComponent::placeOnSlot(ItemType type)
{
    int slot = getDefaultButton(type);
    slot = slot >= 0 ? slot - 4 : -1;
    if (!Constants::isValidEquipIndex(slot) || equipped[static_cast<size_t>(slot)] != 0) {
        const int* free = std::find_if(std::begin(kSlotOrder), std::end(kSlotOrder),
                                       [this](int s) { return equipped[static_cast<size_t>(s)] == 0; });
        if (free == std::end(kSlotOrder)) {
            return false;
        }
        slot = *free;
    }
    equipped[static_cast<size_t>(slot)] = type;
    ready[static_cast<size_t>(slot)] = false;
    GameScene::setItemImage(slot, type);
    setDefaultButton(type, slot + 4);
    return true;
}

bool GearComponent::autoEquipItem(ItemType type)
{
    if (type == kItemCup || !active || !canEquip(type, Area::area()) || getEquipIndex(type) >= 0) {
        return false;
    }
    return placeOnSlot(type);
}

bool GearComponent::increment(ItemType type, int value)
{
    if (!active || type == 0) {
        return false;
    }
    int& held = counts[type];
    if (Constants::isDepletableItem(type)) {
        // Obtained means fully charged, however spent the old one was.
        held = static_cast<int>(Constants::getItemMax(type));
    } else if (type == kItemBomb) {
        held += value > 0 ? 4 : 2;
    } else if (type == kItemSuperBomb || type == kItemCactus) {
        held += value > 0 ? 3 : 1;
    } else {
        held += 1;
    }
    clamp();
    // The cup is drunk from the slot it is put on by hand, never on its own.
    if (type == kItemCup || !autoEquipItem(type)) {
        GameScene::setItemImage(getEquipIndex(type), type);
    }
    refreshHud(type);
    return true;
}

void GearComponent::refreshHud(ItemType type) const
{
    if (!active) {
        return;
    }
    if (type == kItemCactus || Constants::isCactusContainer(type)) {
        GameScene::setCacti(count(kItemCactus));
    } else if (type == kItemBomb || Constants::isBombContainer(type)) {
        GameScene::setBombs(count(kItemBomb));
    } else if (Constants::isCompass(type)) {
        GameScene::drawMap(World::getPos());
    } else if (type >= kItemDiamond && type <= 5) {  // the diamond and its pickups
        GameScene::setDiamonds(count(kItemDiamond));
    }
    for (size_t slot = 0; slot < equipped.size(); ++slot) {
        if (equipped[slot] == type) {
            GameScene::setItemImage(static_cast<int>(slot), type);
        }
    }
    GameScene::pingHud(true);
}

bool GearComponent::unequipItem(ItemType type)
{
    const int slot = type != 0 ? getEquipIndex(type) : -1;
    if (slot < 0) {
        return false;
    }
    equipped[static_cast<size_t>(slot)] = 0;
    GameScene::setItemImage(slot, 0);
    return true;
}

bool GearComponent::autoUnequipItem(int slot)
{
    if (!active || !Constants::isValidEquipIndex(slot)) {
        return false;
    }
    // Where crafting happens only what may go on the bench stays; elsewhere
    // the rules for putting an item on.
    const bool usable = canEquip(equipped[static_cast<size_t>(slot)], Area::area());
    if (!usable) {
        equipped[static_cast<size_t>(slot)] = 0;
        GameScene::setItemImage(slot, 0);
    }
    return true;
}

ButtonType GearComponent::getDefaultButton(ItemType type) const
{
    if (active) {
        for (const auto& choice : buttons) {
            if (choice.first == type && choice.second != kButtonNone) {
                return choice.second;
            }
        }
    }
    return Constants::getDefaultButton(type);
}

void GearComponent::setDefaultButton(ItemType type, ButtonType button)
{
    if (!active || type == 0 || button == kButtonNone) {
        return;
    }
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [type](const std::pair<ItemType, ButtonType>& c) { return c.first == type; }),
                  buttons.end());
    buttons.emplace_back(type, button);
}

ItemType GearComponent::getDefaultItem(ButtonType button, const Area& area,
                                       const std::vector<ItemType>& excluded) const
{
    if (!active) {
        return 0;
    }
    for (auto choice = buttons.rbegin(); choice != buttons.rend(); ++choice) {
        if (choice->second == button && canEquip(choice->first, area) &&
            std::find(excluded.begin(), excluded.end(), choice->first) == excluded.end()) {
            return choice->first;
        }
    }
    return 0;
}

bool GearComponent::canCraft(ItemType type, const Area& area) const
{
    if (!Constants::isCraftableItem(type) || !area.canCraft() || count(type) <= 0) {
        return false;
    }
    // Each crafted family is made once.
    ItemType first = 0;
    if (type == kItemGhostSword) {
        first = 38;
    } else if (type == kItemBomb) {
        first = 24;
    } else if (type == kItemTophat) {
        first = 17;
    } else if (Constants::isBlink(type)) {
        first = 32;
    }
    if (first != 0 && sumCounts(first, first + 4) > 0) {
        return false;
    }
    return !Constants::isDepletableItem(type) || count(type) >= 2;
}

bool GearComponent::isCrafting(ItemType type) const
{
    return active && (crafting[0] == type || crafting[1] == type);
}

ItemType GearComponent::getCraftableItem(bool onlyBench) const
{
    const Area& area = Area::area();
    for (const auto& recipe : Constants::kItemCombinations) {
        const ItemType first = recipe[1];
        const ItemType second = recipe[2];
        if (onlyBench &&
            !(active && ((crafting[0] == first && crafting[1] == second) ||
                         (crafting[0] == second && crafting[1] == first)))) {
            continue;
        }
        if (!canCraft(first, area) || !canCraft(second, area)) {
            continue;  // canCraft also asks for a craftable item and the crafting area
        }
        if (GearComponent::isCraftedBomb(recipe[0]) && findCraftedBomb() != 0) {
            continue;
        }
        return recipe[0];
    }
    return 0;
}

void GearComponent::reEquipCrafting(unsigned entry)
{
    if (entry > 1 || !active) {
        return;
    }
    const ItemType item = crafting[entry];
    const bool placed =
        item != kItemCup && canEquip(item, Area::area()) && getEquipIndex(item) < 0 && placeOnSlot(item);
    if (!placed) {
        GameScene::setItemImage(static_cast<int>(entry), equipped[entry]);
    }
    crafting[entry] = 0;
}

void GearComponent::saveEquipment() const
{
    // At the smith the buttons hold only what the bench takes; the slots in
    // the save are the ones that come back when the hero leaves, so a save
    // there (the crafted item picked up, a teleport in) leaves them as they
    // are, or the sword and the rest would be gone from their buttons.
    if (!active || Area::area().canCraft()) {
        return;
    }
    for (int slot = 0; slot < 6; ++slot) {
        Game::setSaveGameKeyVal(std::string(1, Constants::getEquipableChar(slot)),
                                Constants::getItemKey(equipped[static_cast<size_t>(slot)]));
    }
}

void GearComponent::loadEquipment(const Area& area)
{
    if (!active) {
        return;
    }
    for (int slot = 0; slot < 6; ++slot) {
        const size_t s = static_cast<size_t>(slot);
        ready[s] = false;
        const ItemType type =
            Constants::getItemType(Game::getSaveGameKeyVal(std::string(1, Constants::getEquipableChar(slot))));
        if (type != 0) {
            equipped[s] = canEquip(type, area) ? type : 0;
        }
    }
}
