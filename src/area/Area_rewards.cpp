// What an area gives once it is won, and the tiles its dead sink into.
#include <cmath>

#include "area/Area.h"
#include "world/Blocks.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "look/Profile.h"
#include "components/GearComponent.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"

void Area::createRewardItem()
{
    if ((flags & kFlagRewardItem) == 0 || RenderSystem::hasCountdown() || Flux::is({kFluxEnding, kFluxOutro})) {
        return;
    }
    const GearComponent& gear = System::Ent::getGear(Game::getMyPlayerEid(0));
    const float t = drandf01();
    flags &= ~kFlagRewardItem;
    std::vector<ItemType> candidates;
    if ((flags & kFlagSecret) != 0) {
        // A load rebuilds the world from its seed, so a hidden corner won
        // in an earlier sitting is unwon again; the hero's gear is what
        // remembers its one-off gift, which must not come (and refill) twice.
        if (gear.count(getItem()) > 0 && !Constants::isStockableItem(getItem())) {
            return;
        }
        candidates.push_back(getItem());
    } else {
        if (gear.countBombContainers() > 0) {
            candidates.push_back(kItemBomb);
        }
        if (gear.countCactusContainers() > 0) {
            candidates.push_back(kItemCactus);
        }
        if (gear.countSuperBombContainers() > 0) {
            candidates.push_back(kItemSuperBomb);
        }
        candidates.push_back(kItemDiamond10);
        candidates.push_back(kItemDiamond20);
    }
    const int n = static_cast<int>(candidates.size());
    const ItemType item = candidates[static_cast<size_t>(clampi(static_cast<int>(std::lroundf(n * t)), 0, n - 1))];
    const V3f start(size.x / 2, size.y / 2, 0.0f);
    const float vz = 12.0f + 12.0f * drandf01();
    const float vy = 5.0f * drandf();
    const float vx = 5.0f * drandf();
    const uint32_t eid = createItem(item, start, true, V3f(vx, vy, vz), 0.0f);
    if (eid != 0) {
        MoveSystem::setAnyValidPosition(eid, 0xfffffffffffffffeULL, false, V3f());
    }
    Profile::get(kCommon)->playSound("grass", false, 0, true);
}

bool Area::doesTileSink(const V3f& p, TileType& tile) const
{
    const int x = static_cast<int>(std::lroundf(p.x / Blocks::blockSizeX - 0.5f));
    const int y = static_cast<int>(std::lroundf(p.y / Blocks::blockSizeY));
    tile = Blocks::get(pos, x, y);
    for (TileType sinks : *kTilesSink) {
        if (tile == sinks) {
            return true;
        }
    }
    return false;
}
