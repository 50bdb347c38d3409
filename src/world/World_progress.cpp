// The world's progress on top of its seed: boss states and victory times,
// opened doors, dungeon completion, the share of the map explored, the item
// pools and where items were placed, and the calls that put remembered tile
// state back into the areas. The save keeps the boss list and the opened
// doors as the "bosses" and "doors" texts.
#include "world/World.h"
#include "world/World_local.h"
#include "world/Dungeon.h"

#include <cstdlib>

#include "play/GameScene.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"

using namespace worldstate;

namespace {

// A decimal number at the start of the text; 0 when there is none.
int readInt(const std::string& text)
{
    // strtol accepts a sign and stops at the first character that is no digit, so "-3" reads as -3
    // and "12x" as 12. Door records need the sign for negative levels.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The item pool that level z draws from; null for levels without one.
std::vector<ItemType>* itemPool(int z)
{
    if (z == 0) {
        return &world.overworldItems;
    }
    if (Constants::isSecret(z)) {
        return &world.secretItems;
    }
    if (Constants::isStore(z)) {
        return &world.storeItems;
    }
    if (Constants::isInterest(z)) {
        return &world.interestItems;
    }
    if (Constants::isLevel(z)) {
        return &world.levelItems;
    }
    return nullptr;
}

// The sides a door record is written for, in the order they are written.
constexpr CompassDir kSavedSides[4] = {kCompassN, kCompassS, kCompassE, kCompassW};

}  // namespace

// ---- bosses ---------------------------------------------------------------------------

BossStatus World::getBossStatus(int i)
{
    // An index outside the list reads as undefeated, so callers need no range check of their own.
    if (i < 0 || static_cast<size_t>(i) >= world.bossStatuses.size()) {
        return BossStatus::undefeated;
    }
    return world.bossStatuses[static_cast<size_t>(i)];
}

// Writes outside the list are dropped; the list is not grown to fit.
void World::setBossStatus(BossStatus status, int i)
{
    if (i >= 0 && static_cast<size_t>(i) < world.bossStatuses.size()) {
        world.bossStatuses[static_cast<size_t>(i)] = status;
    }
}

// Counts indices 1 to 10 and skips index 0. Indices the list lacks count as undefeated, because
// getBossStatus answers that for them.
int World::countBosses(BossStatus status)
{
    int n = 0;
    for (int d = 1; d <= 10; ++d) {
        n += getBossStatus(d) == status ? 1 : 0;
    }
    return n;
}

// Writes each status as its number from index 0 on, so three entries 0, 2 and 1 give "0,2,1".
// setBosses relies on this order.
std::string World::getBosses()
{
    std::string text;
    for (size_t i = 0; i < world.bossStatuses.size(); ++i) {
        if (i > 0) {
            text += ",";
        }
        text += std::to_string(static_cast<int>(world.bossStatuses[i]));
    }
    return text;
}

void World::setBosses(const std::string& text)
{
    std::vector<std::string> parts;
    split(text, ',', parts, true);
    // A short text leaves the remaining statuses as they were, and surplus words are ignored. The
    // clamp keeps the number within 0..2: "7" becomes 2, and a word without a number becomes 0.
    for (size_t k = 0; k < parts.size() && k < world.bossStatuses.size(); ++k) {
        world.bossStatuses[k] = static_cast<BossStatus>(clampi(readInt(parts[k]), 0, 2));
    }
}

const std::vector<double>& World::getBossVictoryTimes()
{
    return world.bossVictoryTimes;
}

void World::setBossVictoryTime(double playTime)
{
    world.bossVictoryTimes.push_back(playTime);
}

// ---- doors ----------------------------------------------------------------------------

std::string World::getDoors()
{
    std::string text;
    for (const AreaMap::Entry& entry : world.areas) {
        const Area& area = entry.second;
        for (CompassDir side : kSavedSides) {
            const DungeonDoor& door = area.getDoor(side);
            // Only doors already opened are worth a record. The type is not written, since
            // setDoors works it out from the door it finds.
            if (!door.isValid() || (door.type != kDoorUnlocked && door.type != kDoorSecretOpen)) {
                continue;
            }
            if (!text.empty()) {
                text += " ";
            }
            text += std::to_string(area.pos.x) + "," + std::to_string(area.pos.y) + "," +
                    std::to_string(area.pos.z) + "," + std::to_string(static_cast<int>(side));
        }
    }
    return text;
}

// Applies the records to areas that already exist, so the world has to be built first. Malformed
// records, areas without a width and invalid doors are skipped one by one, and the rest still
// apply.
void World::setDoors(const std::string& text)
{
    if (text.empty()) {
        return;
    }
    std::vector<std::string> records;
    split(text, ' ', records, true);
    for (const std::string& record : records) {
        std::vector<std::string> parts;
        split(record, ',', parts, true);
        if (parts.size() != 4) {
            continue;
        }
        const V3i at(readInt(parts[0]), readInt(parts[1]), readInt(parts[2]));
        // Sides out of range wrap into 0..7 (a remainder of C: -9 stays -1).
        const CompassDir side = static_cast<CompassDir>((readInt(parts[3]) + 8) % 8);
        Area& area = Area::area(at);
        if (area.width < 1) {
            continue;
        }
        DungeonDoor& door = area.getDoor(side);
        if (!door.isValid()) {
            continue;
        }
        // The door's present type decides which open form it takes: locked becomes unlocked, the
        // three hidden kinds become secret-open. Other types stay, so applying the same text twice
        // changes no door type further.
        if (door.type == kDoorLocked) {
            door.type = kDoorUnlocked;
        } else if (door.type == kDoorBombable || door.type == kDoorKilobombable || door.type == kDoorSpirit) {
            door.type = kDoorSecretOpen;
        }
        // Runs for each record that reaches a valid door, even when its type did not change.
        area.secretsToDebris();
    }
}

void World::unlockDoors(int z)
{
    for (AreaMap::Entry& entry : world.areas) {
        Area& area = entry.second;
        if (area.pos.z != z) {
            continue;
        }
        for (CompassDir side : {kCompassS, kCompassW, kCompassN, kCompassE}) {
            if (area.getDoor(side).type == kDoorLocked && area.getDoor(side).isValid()) {
                area.setDoorType(side, kDoorUnlocked);
            }
        }
    }
}

// getLevelZ maps an extra level to its dungeon, so z may be either, and the areas of both must
// reach a factor of 1. Levels that map to 0 or below answer false; a dungeon with no areas at all
// answers true.
bool World::checkDungeonCompletion(int z)
{
    const int d = Constants::getLevelZ(z);
    if (d <= 0) {
        return false;
    }
    for (const AreaMap::Entry& entry : world.areas) {
        const Area& area = entry.second;
        if (Constants::getLevelZ(area.pos.z) == d && area.getCompletionFactor() < 1.0f) {
            return false;
        }
    }
    return true;
}

// ---- remembered tiles -------------------------------------------------------------------

void World::restoreTiles()
{
    for (AreaMap::Entry& entry : world.areas) {
        entry.second.restoreTileData();
    }
}

void World::restoreTiles(int z)
{
    for (AreaMap::Entry& entry : world.areas) {
        if (entry.second.pos.z == z) {
            entry.second.restoreTileData();
        }
    }
}

// Marks the current position on the map first, then restores the neighbours but not the current
// area itself. An invalid position for except leaves no neighbour out.
void World::restoreAdjacentTiles(const V3i& except)
{
    GameScene::addMapPos(world.pos, true);
    for (const V3i& step : V3i::ADJACENTS) {
        const V3i next = world.pos + step;
        if (except.isValid() && except == next) {
            continue;
        }
        Area::area(next).restoreTileData();
    }
}

// ---- the map ----------------------------------------------------------------------------

float World::getMapPercent()
{
    // Gathers what counts as the map: each overworld cell, then the rooms of dungeons 1 to 10. The
    // result is a fraction, not a percentage: 30 visited out of 120 gives 0.25.
    std::vector<V3i> cells;
    const Maze& overworld = getMaze(0);
    for (int y = 0; y < overworld.getSizeY(); ++y) {
        for (int x = 0; x < overworld.getSizeX(); ++x) {
            cells.emplace_back(x, y, 0);
        }
    }
    for (int d = 1; d <= 10; ++d) {
        for (const DungeonRoom& room : getDungeon(d).getRooms()) {
            // A secret room counts only if it has at least one door of the kDoorsSecretButCounts
            // types; otherwise it is left out of both the visited count and the total.
            if ((room.flags & kFlagSecret) != 0 && room.countDoors(kDoorsSecretButCounts) == 0) {
                if (verbosity > 1) {
                    Kit::log("    %s is too secret too be counted", room.pos.desc().c_str());
                }
                continue;
            }
            cells.push_back(room.pos);
        }
    }
    int visited = 0;
    for (const V3i& cell : cells) {
        if (GameScene::hasMapPos(cell, 2)) {
            ++visited;
        } else if (verbosity >= 0) {
            Kit::log("  Unexplored map pos %s", cell.desc().c_str());
        }
    }
    if (verbosity > 0) {
        Kit::log("  %d / %d map locations\n", visited, static_cast<int>(cells.size()));
    }
    // Guards the division when there are no cells.
    return cells.empty() ? 0.0f : static_cast<float>(visited) / static_cast<float>(cells.size());
}

// ---- item pools and locations -------------------------------------------------------------

ItemType World::getItem(int z, int i)
{
    const std::vector<ItemType>* pool = itemPool(z);
    // Item 0 stands for "no item", given for a level without a pool and for an index outside it.
    if (pool == nullptr || i < 0 || static_cast<size_t>(i) >= pool->size()) {
        return 0;
    }
    return (*pool)[static_cast<size_t>(i)];
}

// Takes the front item, so the others move down one index and getItem(z, 0) shows what the next
// call will return. An empty or absent pool gives 0 and changes nothing.
ItemType World::popItem(int z)
{
    std::vector<ItemType>* pool = itemPool(z);
    if (pool == nullptr || pool->empty()) {
        return 0;
    }
    const ItemType item = pool->front();
    pool->erase(pool->begin());
    return item;
}

// Keeps one place per item: a second call for the same item replaces the first. Item 0 is ignored,
// which matches getItemLocation answering INVALID for it.
void World::setItemLocation(ItemType item, const V3i& pos)
{
    if (item != 0) {
        world.itemLocations[item] = pos;
    }
}

V3i World::getItemLocation(ItemType item)
{
    // Uses find because indexing the map would insert an entry for an item that was only asked
    // about.
    auto it = world.itemLocations.find(item);
    return item == 0 || it == world.itemLocations.end() ? V3i::INVALID : it->second;
}

bool World::isBehindKilobombableDoor(const V3i& pos)
{
    static const std::vector<DoorType> kKilobombable{kDoorKilobombable};
    if (!pos.isValid()) {
        return false;
    }
    const Dungeon& dungeon = getDungeon(pos.z);
    // The width is tested first, so getRoom is not called on a dungeon without a size.
    return dungeon.getWidth() > 0 && dungeon.getRoom(pos).countDoors(kKilobombable) > 0;
}

// Appends to out without clearing it, so a caller can gather the items of several places.
void World::getItemsForLocation(const V3i& pos, std::vector<ItemType>& out)
{
    if (!pos.isValid()) {
        return;
    }
    // The map is ordered by item, so the items come in ascending order.
    for (const auto& entry : world.itemLocations) {
        if (entry.second == pos) {
            out.push_back(entry.first);
        }
    }
}
