// Which item does what on its button: the use and release tables, filled
// once before start-up, and what the item handlers share.
#include <map>

#include "area/Area.h"
#include "components/InputComponent.h"
#include "look/Profile.h"
#include "systems/InputSystem_local.h"

namespace {

constexpr ItemType kItemDash = 57;
constexpr ItemType kItemCharge = 58;

// The rows of the item handlers that exist; an item without a row does
// nothing on its button.
std::map<ItemType, InputSystem::ItemHandler> makeUseItemTable()
{
    std::map<ItemType, InputSystem::ItemHandler> table;
    table[kItemSword] = &itemuse::useSword;
    // The bomb and its crafted kinds all drop a plain bomb.
    for (ItemType bomb : {22, 24, 26, 27, 28}) {
        table[bomb] = &itemuse::useBomb;
    }
    table[kItemSuperBomb] = &itemuse::useSuperBomb;
    // Every blink but the poison one, which only crafts.
    for (ItemType blink : {29, 30, 31, 32, 33, 34, 36}) {
        table[blink] = &itemuse::useBlink;
    }
    table[kItemDash] = &itemuse::useDash;
    table[kItemLighter] = &itemuse::useLighter;
    table[kItemCup] = &itemuse::useCup;
    table[kItemTeleport] = &itemuse::useTeleport;
    table[kItemCharge] = &itemuse::useCharge;
    table[kItemMeditate] = &itemuse::useMeditate;
    // The maps and compasses of levels 0..12; those of the last have no use.
    for (ItemType level = 0; level <= 12; ++level) {
        table[static_cast<ItemType>(152 + level)] = &itemuse::useMap;
        table[static_cast<ItemType>(166 + level)] = &itemuse::useCompass;
    }
    table[kItemCactus] = &itemuse::useCactus;
    table[kItemPalm] = &itemuse::usePalm;
    // The top hat and the crafted hats but the fear one, which only crafts.
    for (ItemType hat : {16, 17, 18, 19, 20}) {
        table[hat] = &itemuse::useTophat;
    }
    for (ItemType flask : {146, 147, 148}) {
        table[flask] = &itemuse::useFlask;
    }
    return table;
}

std::map<ItemType, InputSystem::ItemHandler> makeReleaseItemTable()
{
    std::map<ItemType, InputSystem::ItemHandler> table;
    table[kItemPalm] = &itemuse::releasePalm;
    for (ItemType hat : {16, 17, 18, 19, 20}) {
        table[hat] = &itemuse::releaseTophat;
    }
    return table;
}

}  // namespace

// Defined here, with their rows, so that no other file's start-up can see
// them empty.
std::map<ItemType, InputSystem::ItemHandler> InputSystem::kUseItemFuncs = makeUseItemTable();
std::map<ItemType, InputSystem::ItemHandler> InputSystem::kReleaseItemFuncs = makeReleaseItemTable();

namespace itemuse {

bool refuseWeapons(int slot, System::Ent& hero)
{
    if (Area::area().areWeaponsAllowed()) {
        return false;
    }
    hero.input->setCooldown(slot, kRefusalCooldown);
    playCommonSound("invalid");
    return true;
}

void playCommonSound(const std::string& key)
{
    if (const Profile* common = Profile::get("Common")) {
        common->playSound(key, false, 0, false);
    }
}

}  // namespace itemuse

void inputstate::restoreItemTables()
{
    InputSystem::kUseItemFuncs = makeUseItemTable();
    InputSystem::kReleaseItemFuncs = makeReleaseItemTable();
}
