// The world record, the area map and the current position.
//
// The World code's objects are defined here in the order they must be
// built before main (World_local.h and World_testing.h declare them);
// lookups that find nothing answer with the blank or empty ones.
#include "world/World.h"

#include "world/Blocks.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_random.h"
#include "world/World_local.h"

namespace worldstate {

// Static functions here read and change one shared record, `world`: areas are found by the hash of
// their coordinate, mazes and dungeons by level z. Those lookups hold MapsLock only while they
// search; the reference they return is used after the lock is gone. world.pos selects the area
// that Area::area() answers without arguments. setPos moves it only to a coordinate with an area,
// while getPos hands out the position itself, open to writing without that check.
ValTree worldData;
ValTree entityData;
std::vector<std::string> allDungeonStyles;
std::map<int, std::map<StyleType, std::vector<gx::Color3B>>> kColorCache;
Area blankArea;
const std::vector<DoorType> kDoorsSecretButCounts = {kDoorRegular, kDoorLocked, kDoorUnlocked,
                                                     kDoorBacktrack};
std::vector<FoeKind> kFoes;
WorldInfo world;
// From 0 up createWorld logs its attempts; above 1 clearing, the overworld maze and the dungeons
// are logged too, and above 2 also the maze of level -2.
int verbosity = 0;

}  // namespace worldstate

using namespace worldstate;

namespace {

constexpr int kNumBossStatuses = 11;  // the overworld and dungeons 1..10

}  // namespace

// ---- the record ---------------------------------------------------------------------

void WorldInfo::clear()
{
    pos = V3i::ZERO;
    startPos = V3i::ZERO;
    seedText.clear();
    error.clear();
    mazes.clear();
    creationTime = 0.0;
    dungeons.clear();
    areas.clear();
    styleKeys.clear();
    styleChars.clear();
    bossStatuses.assign(kNumBossStatuses, BossStatus::undefeated);
    terrainNoise.clear();
    foeKindCounts.clear();
    foeKindNames.clear();
    usedPatterns.clear();
    gateTiles.clear();
    tunnelPairs.clear();
    overworldItems.clear();
    storeItems.clear();
    interestItems.clear();
    secretItems.clear();
    goalItems.clear();
    extraItems.clear();
    levelItems.clear();
    itemLocations.clear();
    values.clear();
    bossVictoryTimes.clear();
    // The colours are kept outside the record, by level and style; they must go too, since the
    // next world may give the same z another style.
    kColorCache.clear();
    Blocks::dealloc();
}

// ---- the areas and the current position ------------------------------------------------

Area& Area::area()
{
    const MapsLock lock;
    Area* found = world.areas.find(world.pos.hash());
    // One blank area answers for every miss, so write nothing through a reference that may be it:
    // later misses would see the change.
    return found != nullptr ? *found : blankArea;
}

Area& Area::area(const V3i& pos)
{
    const MapsLock lock;
    Area* found = world.areas.find(pos.hash());
    return found != nullptr ? *found : blankArea;
}

V3i& World::getPos()
{
    return world.pos;
}

bool World::hasPos(const V3i& pos)
{
    return Area::area(pos).width > 0;
}

bool World::setPos(const V3i& pos)
{
    // This test comes before the lookup, so it answers true even when no area lies at the current
    // position, as with (0, 0, 0) straight after a clear.
    if (pos == world.pos) {
        return true;
    }
    if (Area::area(pos).width < 1) {
        return false;
    }
    world.pos = pos;
    return true;
}

void World::createArea()
{
    Area::area().create();
}

V3i World::findPos(uint64_t key)
{
    for (const AreaMap::Entry& entry : world.areas) {
        if (entry.second.pos.hash() == key) {
            return entry.second.pos;
        }
    }
    return V3i::INVALID;
}

V3i World::getRandomPos()
{
    if (world.areas.empty()) {
        return V3i::INVALID;
    }
    const size_t n = static_cast<size_t>(drand(world.areas.size()));
    return world.areas.at(n).second.pos;
}

V3i World::getRandomPos(int z)
{
    // Without an area on z the draws below would never end.
    bool any = false;
    for (const AreaMap::Entry& entry : world.areas) {
        if (entry.second.pos.z == z) {
            any = true;
            break;
        }
    }
    if (!any) {
        return V3i::INVALID;
    }
    // Each rejected draw still moves the random sequence on: with 3 of 12 areas on z it takes four
    // draws on average.
    for (;;) {
        const V3i pos = getRandomPos();
        if (pos.z == z) {
            return pos;
        }
    }
}

void World::reset(int z)
{
    for (AreaMap::Entry& entry : world.areas) {
        if (entry.second.pos.z == z) {
            entry.second.reset();
        }
    }
}

Maze& World::getMaze(int z)
{
    const MapsLock lock;
    auto it = world.mazes.find(z);
    if (it != world.mazes.end()) {
        return it->second;
    }
    static Maze blankMaze;
    return blankMaze;
}

bool World::hasMaze(int z)
{
    const MapsLock lock;
    auto it = world.mazes.find(z);
    // createMaze enters a maze in the map before giving it a size, so an entry alone does not
    // count.
    return it != world.mazes.end() && it->second.getSizeX() > 0;
}

Dungeon& World::getDungeon(int z)
{
    const MapsLock lock;
    auto it = world.dungeons.find(z);
    if (it != world.dungeons.end()) {
        return it->second;
    }
    static Dungeon blankDungeon;
    return blankDungeon;
}

bool World::isClear()
{
    return world.areas.empty();
}

void World::clearWorld()
{
    if (verbosity > 1) {
        Kit::log("Clearing world");
    }
    world.clear();
}

void World::init()
{
    world.parse();
}

int World::getVerbosity()
{
    return verbosity;
}

void World::setVerbosity(int level)
{
    verbosity = level;
}

void World::setError(const std::string& text)
{
    world.error = text;
}

const std::string& World::getError()
{
    return world.error;
}

int World::getRetryCount()
{
    return world.retryCount;
}

double World::getCreationDuration()
{
    return world.creationDuration;
}

double World::getUptime()
{
    // 0 marks that no world is finished; without the test the whole clock value would come back as
    // uptime.
    return world.creationTime == 0.0 ? 0.0 : Kit::time() - world.creationTime;
}

PerlinNoise& World::getTerrain()
{
    return world.terrainNoise;
}

void World::setMazeGenCallback(const std::function<void(int, int, int)>& callback)
{
    world.mazeGenCallback = callback;
}
