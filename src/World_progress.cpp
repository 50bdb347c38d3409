// The world's progress: boss states and where items were placed.
#include "World.h"
#include "World_local.h"

using namespace worldstate;

BossStatus World::getBossStatus(int i)
{
    // An index beyond the list, or any index while the list is still empty, reads as undefeated.
    if (i < 0 || static_cast<size_t>(i) >= world.bossStatuses.size()) {
        return BossStatus::undefeated;
    }
    return world.bossStatuses[static_cast<size_t>(i)];
}

void World::setItemLocation(ItemType item, const V3i& pos)
{
    // Item 0 stands for no item and is not stored; placing an item again replaces its earlier
    // position.
    if (item != 0) {
        world.itemLocations[item] = pos;
    }
}

V3i World::getItemLocation(ItemType item)
{
    auto it = world.itemLocations.find(item);
    return item == 0 || it == world.itemLocations.end() ? V3i::INVALID : it->second;
}
