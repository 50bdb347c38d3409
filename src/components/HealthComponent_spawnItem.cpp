// What a creature drops: one draw against a table of item chances.
#include <string>

#include "base/Constants.h"
#include "play/Game.h"
#include "base/Kit_random.h"
#include "look/Profile.h"
#include "entity/System.h"
#include "base/ValTree.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ProfileComponent.h"

namespace {

// Whether the player could take the item at all: containers for the
// consumables, and for a theft the diamonds it would take.
bool canTake(const GearComponent& gear, ItemType item, bool steal)
{
    switch (item) {
    case kItemDiamond:
        return !steal || gear.count(kItemDiamond) >= 1;
    case kItemDiamond5:
        return !steal || gear.count(kItemDiamond) > 4;
    case kItemBomb:
        return gear.countBombContainers() > 0;
    case kItemSuperBomb:
        return gear.countSuperBombContainers() > 0;
    case kItemCactus:
        return gear.countCactusContainers() > 0;
    default:
        return true;
    }
}

}  // namespace

ItemType HealthComponent::getSpawnItem(uint32_t eid, const ValTree& table)
{
    const GearComponent& gear = System::Ent::getGear(Game::getMyPlayerEid(0));
    const ValTree* chosen = &table;
    if (table.isNull()) {
        const ProfileComponent& profile = System::Ent::getProfile(eid);
        if (profile.profile == nullptr) {
            return 0;
        }
        chosen = &profile.profile->getAttribute("health.spawnItem");
    }
    if (gear.empty() || chosen->isNull()) {
        return 0;
    }
    const double chance = chosen->getFloat();
    const double r = drandf01();
    if (chance <= 0 || r > chance) {
        return 0;
    }
    const double x = r / chance;
    const bool steal = chosen->getKey().find("steal") != std::string::npos;
    for (const ValTree& child : *chosen) {
        // Thresholds are cumulative and must exceed the draw strictly.
        if (child.getFloat() <= x) {
            continue;
        }
        const ItemType item = Constants::getItemType(child.getKey());
        if (canTake(gear, item, steal)) {
            return item;
        }
    }
    return 0;
}
