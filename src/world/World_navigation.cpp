// Where a level starts and what it sounds like, and where play is guided:
// entrances, flagged and named areas, the unexplored map, the companions'
// next steps, teleport targets and their labels, and map pages.
#include "world/World.h"
#include "world/World_local.h"

#include <algorithm>
#include <cstdlib>

#include "world/Blocks.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "world/Maze.h"
#include "world/TeleportPoint.h"
#include "components/GearComponent.h"

using namespace worldstate;

// A maze level answers with the maze's own start cell, another level with its first entrance area
// in map order. When z has neither, the world's start position comes back, so the result can lie
// on a different level than z, and callers must use the z of the result.
V3i World::getStartPos(int z)
{
    const Maze& maze = getMaze(z);
    if (maze.getSizeX() > 0) {
        int x = 0;
        int y = 0;
        maze.getStart(x, y);
        return V3i(x, y, z);
    }
    for (const AreaMap::Entry& entry : world.areas) {
        if (entry.second.pos.z == z && (entry.second.flags & kFlagEntrance)) {
            return entry.second.pos;
        }
    }
    return world.startPos;
}

// The overworld's key is fixed at 4. Elsewhere the key is drawn from the level's start block and
// reduced modulo 12, so it stays below 12 and is the same on each call for an unchanged world.
int World::getRootKey(int z)
{
    if (z == 0) {
        return 4;
    }
    const V3i start = getStartPos(z);
    // The wait is for start.z and not for z, because getStartPos may fall back to a position on
    // another level, and it is that level's tiles that must be finished before the next line reads
    // them.
    awaitLevel(start.z);
    return Blocks::getRand1(start, 0, 1) % 12;
}

namespace {

constexpr FluxType kFluxElevatorUp = 8;
constexpr FluxType kFluxElevatorDown = 9;
constexpr PatternType kPatternBench1 = 152;
constexpr int kShipZ = -2;
constexpr unsigned kMapVisited = 2;
constexpr unsigned kMapKnown = 1;
// Both bits together, 2 | 1 = 3, so that one hasMapPos call can ask about either mark.
constexpr unsigned kMapShown = kMapVisited | kMapKnown;

// The first area of level z (in the map's order) that passes the test.
template <class Test>
V3i findFirst(int z, Test test)
{
    for (const AreaMap::Entry& entry : world.areas) {
        if (entry.second.pos.z == z && test(entry.second)) {
            return entry.second.pos;
        }
    }
    // Callers test isValid on the result; no match is an ordinary outcome here.
    return V3i::INVALID;
}

// The area of the save's teleport return point ("tp"); invalid when the
// value is not five whole numbers or names no area of this world (the save
// is a file a player can edit).
V3i savedTeleportArea()
{
    TeleportPoint point;
    // The order matters: point.area is looked up only after parse has accepted the text.
    if (!TeleportPoint::parse(Game::getSaveGameKeyVal("tp"), point) || !World::hasPos(point.area)) {
        return V3i::INVALID;
    }
    return point.area;
}

// The save's last teleport target; small side levels stand for the place
// their start area leads to.
V3i lastTeleport()
{
    V3i last = savedTeleportArea();
    if (!last.isValid()) {
        return last;
    }
    const Maze& maze = World::getMaze(last.z);
    const int cells = maze.getSizeX() * maze.getSizeY();
    // A level without a maze has 0 cells, so the width test keeps it out of this branch. Mazes of
    // one to three cells are replaced by the exit of their start area, the same limit as in
    // getParentPos. That exit may itself be invalid, so callers check the result again.
    if (last.isValid() && maze.getSizeX() >= 1 && cells <= 3) {
        last = Area::area(World::getStartPos(last.z)).exitDest;
    }
    return last;
}

// The room before the boss on level z itself.
V3i beforeBossOn(int z)
{
    const Dungeon& dungeon = World::getDungeon(z);
    // The dungeon's flag is tested first, so findRoom is asked only when the dungeon says it has
    // such a room. Maze levels carry no such flag and have their areas searched instead.
    if ((dungeon.getFlags() & kDungeonBeforeBoss) != 0) {
        return dungeon.findRoom(kFlagBeforeBoss).pos;
    }
    if (World::getMaze(z).getSizeX() > 1) {
        return findFirst(z, [](const Area& a) { return (a.flags & kFlagBeforeBoss) != 0; });
    }
    return V3i::INVALID;
}

// The overworld counts as well as the levels isLevel accepts; on other levels the map and the
// compass stay unusable.
bool isPlainLevel(int z)
{
    return z == 0 || Constants::isLevel(z);
}

}  // namespace

// Maps a position in a maze of fewer than four cells to the place its start area leads to. Larger
// mazes and levels without a maze give p back unchanged: a 1 by 3 maze is replaced, a 2 by 2 one
// is not.
V3i World::getParentPos(const V3i& p)
{
    const Maze& maze = getMaze(p.z);
    if (maze.getSizeX() > 0 && maze.getSizeX() * maze.getSizeY() < 4) {
        return Area::area(getStartPos(p.z)).exitDest;
    }
    return p;
}

V3i World::getEntrancePos(int z, int n)
{
    return findFirst(z, [n](const Area& a) { return (a.flags & kFlagEntrance) != 0 && a.getFlagNumber() == n; });
}

// An area must carry all the bits asked for, not just one of them. Passing 0 therefore matches the
// first area of the level.
V3i World::findFlag(int z, uint64_t flags)
{
    return findFirst(z, [flags](const Area& a) { return (a.flags & flags) == flags; });
}

V3i World::findName(int z, const std::string& text)
{
    return findFirst(z, [&text](const Area& a) { return a.hasName(text); });
}

V3i World::findPattern(int z, PatternType pattern)
{
    return findFirst(z, [pattern](const Area& a) { return a.pattern == pattern; });
}

// Starts from the main level that z belongs to, so an extra level finds its dungeon's room too. If
// the main level has none, its extra levels 0 to 9 are tried in order until one answers.
V3i World::findBeforeBoss(int z)
{
    const int level = Constants::getLevelZ(z);
    if (!Constants::isLevel(level)) {
        return V3i::INVALID;
    }
    V3i found = beforeBossOn(level);
    for (int extra = 0; extra < 10 && !found.isValid(); ++extra) {
        found = beforeBossOn(Constants::getExtraLevelZ(level, extra));
    }
    return found;
}

// Only the first area with the name is changed. A name held by several areas needs one call for
// each, until the answer is false.
bool World::clearName(int z, const std::string& name)
{
    const V3i at = findName(z, name);
    if (!at.isValid()) {
        return false;
    }
    Area::area(at).clearName(name);
    return true;
}

// Swordless dungeons are passed over here and are reported by getUnfinishedSwordlessZ instead;
// between them the two cover levels 1 to 10. The answer is the lowest such level, or -1 when none
// is left.
int World::getFirstUndefeatedBossZ()
{
    for (int d = 1; d <= 10; ++d) {
        if (getBossStatus(d) != BossStatus::defeated && !isSwordless(d)) {
            return d;
        }
    }
    return -1;
}

int World::getUnfinishedSwordlessZ()
{
    for (int d = 1; d <= 10; ++d) {
        if (isSwordless(d) && getBossStatus(d) != BossStatus::defeated) {
            return d;
        }
    }
    return -1;
}

// Takes the nearest area of p's level that is not yet on the map. In dungeons secret areas are
// skipped, so they neither get pointed out nor keep the level counting as unexplored. On equal
// distances the first in map order wins.
V3i World::getUnexploredMapPos(const V3i& p)
{
    const bool dungeon = Constants::isLevel(Constants::getLevelZ(p.z));
    int best = 9999999;
    V3i found = V3i::INVALID;
    for (const AreaMap::Entry& entry : world.areas) {
        const Area& area = entry.second;
        if (area.pos.z != p.z || GameScene::hasMapPos(area.pos, kMapShown) ||
            (dungeon && (area.flags & kFlagSecret) != 0)) {
            continue;
        }
        const int d = area.pos.distanceSquared(p);
        if (d < best) {
            best = d;
            found = area.pos;
        }
    }
    return found;
}

bool World::canUseMap(int count)
{
    const int z = world.pos.z;
    // Only the validity of the result matters here, so any position on the level will do as the
    // origin.
    if (count <= 1 || !isPlainLevel(z) || !getUnexploredMapPos(V3i(0, 0, z)).isValid()) {
        return false;
    }
    return (Area::area().flags & (kFlagBeforeBoss | kFlagBoss | kFlagGoal)) == 0;
}

bool World::canUseCompass(int count)
{
    const int z = world.pos.z;
    // This asks for the undefeated status itself, which is narrower than the "not defeated" test
    // of getFirstUndefeatedBossZ.
    if (count < 2 || !isPlainLevel(z) || getBossStatus(z) != BossStatus::undefeated) {
        return false;
    }
    return (Area::area().flags & (kFlagBeforeBoss | kFlagBoss | kFlagGoal)) == 0;
}

FluxType World::getElevatorFluxType(const Area& area)
{
    const int n = area.getFlagNumber();
    if (area.pos.z == 0 || Constants::isUndergroundEntrance(area.pos.z)) {
        // This split is the mirror of the one on the last line: number 3 goes down from the
        // overworld and up inside a level, number 9 the other way round.
        return n > 8 ? kFluxElevatorUp : kFluxElevatorDown;
    }
    if (area.styleChar == 'T') {
        if ((area.flags & kFlagEntrance) != 0) {
            return kFluxElevatorDown;
        }
        if ((area.flags & kFlagBoss) != 0) {
            return kFluxElevatorUp;
        }
    }
    // Either end being an extra level is enough. Areas that are neither entrance nor goal fall
    // through to the rule by number.
    if (Constants::isExtraLevel(area.pos.z) || Constants::isExtraLevel(area.exitDest.z)) {
        if ((area.flags & kFlagEntrance) != 0) {
            return kFluxElevatorUp;
        }
        if ((area.flags & kFlagGoal) != 0) {
            return kFluxElevatorDown;
        }
    }
    return n < 9 ? kFluxElevatorUp : kFluxElevatorDown;
}

void World::getIntelligence(const Area& area, float& first, float& second)
{
    const float power = GameScene::hero(0)->gear->getPower();
    const float level = static_cast<float>(Constants::getLevelZ(area.pos.z));
    const bool overworld = area.pos.z == 0;
    const float difficulty = overworld ? getMaze(0).getDifficulty(area.pos.x, area.pos.y) : 0.0f;
    first = clampf((overworld ? difficulty : clampf(level / 7.0f, 0.0f, 1.0f)) + power, 0.0f, 1.0f);
    second = clampf((overworld ? difficulty : clampf((level - 1.0f) / 7.0f, 0.0f, 1.0f)) + power, 0.0f, 1.0f);
}

int World::getWeatherType()
{
    int n = 0;
    for (int i = 0; i <= 9; ++i) {
        n += getBossStatus(i) == BossStatus::defeated ? 1 : 0;
    }
    // Keeps the type within 0 to 5, so it wraps: six defeated bosses give 0 again and seven give
    // 1.
    return n % 6;
}

V3i World::getNextBirdsPos(const V3i& p)
{
    V3i found[4];
    int count = 0;
    for (const V3i& step : {V3i(-1, 0, 0), V3i(1, 0, 0), V3i(0, -1, 0), V3i(0, 1, 0)}) {
        if (hasPos(p + step)) {
            found[count++] = p + step;
        }
    }
    // Leaving here keeps drand from being called with a count of zero, and no random number is
    // used up.
    if (count == 0) {
        return V3i::INVALID;
    }
    return found[drand(static_cast<unsigned long>(count))];
}

V3i World::getNextCrowPos(const V3i& p)
{
    if (world.mazes.empty()) {
        return V3i::INVALID;
    }
    const V3i e = getMaze(0).findEntrance(getFirstUndefeatedBossZ());
    const int dx = e.x - p.x;
    const int dy = e.y - p.y;
    V3i next = p;
    // One step along the axis with the greater distance left, with ties going to x. From (2, 3)
    // towards (5, 4), dx is 3 and dy is 1, so the step leads to (3, 3).
    if (std::abs(dx) < std::abs(dy)) {
        next.y += dy > 0 ? 1 : -1;
    } else {
        next.x += dx > 0 ? 1 : -1;
    }
    return next;
}

// Appends to out without clearing it, and leaves out positions already listed. The fixed targets
// come first: home and the last target when on the ship, otherwise ship, last target and home.
// Visited refill areas follow.
void World::getTeleportDestinations(std::vector<V3i>& out, const V3i& current)
{
    const GearComponent& gear = *GameScene::hero(0)->gear;
    if (gear.count(kItemTeleport) <= 0) {
        return;
    }
    const V3i home = getStartPos(0);
    const V3i ship = getStartPos(kShipZ);
    const V3i last = lastTeleport();
    const auto listed = [&out](const V3i& p) { return std::find(out.begin(), out.end(), p) != out.end(); };
    const auto add = [&](const V3i& p) {
        if (!listed(p)) {
            out.push_back(p);
        }
    };
    if (current.z == kShipZ) {
        add(home);
        if (last.isValid()) {
            add(last);
        }
    } else {
        if (!listed(ship) && gear.count(kItemShipFall) <= 0) {
            out.push_back(ship);
            if (!GameScene::hasMapPos(ship, kMapVisited)) {
                GameScene::addMapPos(ship, true);
            }
        }
        if (last.isValid()) {
            add(last);
        }
        add(home);
    }
    const size_t fixed = out.size();
    for (const AreaMap::Entry& entry : world.areas) {
        const Area& area = entry.second;
        if ((area.flags & kFlagRefill) == 0 || !GameScene::hasMapPos(area.pos, kMapVisited) || listed(area.pos)) {
            continue;
        }
        // Refill areas of level 9 go directly behind the fixed targets, each ahead of those
        // inserted before it. The place is kept as an index because an insertion can invalidate
        // iterators.
        if (Constants::getLevelZ(area.pos.z) == 9 && fixed > 0) {
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(fixed), area.pos);
        } else {
            out.push_back(area.pos);
        }
    }
}

// The first matching branch decides, so the order is part of the result. The special places come
// first, then whatever is still worth a visit, then the plain kinds of area. An area matching
// nothing keeps a blank letter and is labelled by whether it was visited.
void World::describePos(const V3i& p, std::string& label, char& letter)
{
    const Area& area = Area::area(p);
    const uint64_t f = area.flags;
    const int n = area.getFlagNumber();
    const bool dungeonLevel = Constants::isLevel(p.z);
    const bool visited = GameScene::hasMapPos(p, kMapVisited);
    const bool exitValid = area.exitDest.isValid();
    const bool exitVisited = exitValid && GameScene::hasMapPos(area.exitDest, kMapVisited);
    const bool exitRevealed = exitValid && GameScene::hasMapPos(area.exitDest, kMapKnown);
    bool exitItemOwned = false;
    if (exitValid) {
        const Area& far = Area::area(area.exitDest);
        exitItemOwned = far.items.size() == 1 && GameScene::hero(0)->gear->count(far.items[0]) >= 1;
    }
    const bool swordlessEntrance = p.z == 0 && n > 0 && (f & kFlagEntrance) != 0 && isSwordless(n);
    const bool downstairsOne = (f & kFlagDownstairs) != 0 && (f & flagNumberBit(1)) != 0;
    const auto has = [f](uint64_t bits) { return (f & bits) != 0; };

    std::string key;
    letter = ' ';
    if (p == getStartPos(0)) {
        key = "menuTeleportHome", letter = 'H';
    } else if (p == getStartPos(kShipZ)) {
        key = "menuTeleportShip", letter = 'S';
    } else if (p == savedTeleportArea()) {
        // Unvisited stores and refill areas are caught here, so the branches for them further down
        // see visited ones only.
        key = "menuTeleportLast", letter = 'L';
    } else if ((!area.items.empty() && !has(kFlagBossSwitch) && !has(kFlagBoss) &&
                !(has(kFlagSwordless) && has(kFlagChestHidden))) ||
               (has(kFlagBossSwitch) && !visited) || (downstairsOne && !visited) ||
               (swordlessEntrance && getBossStatus(n) != BossStatus::defeated) ||
               (!swordlessEntrance && !dungeonLevel && has(kFlagEntrance) && !(visited && exitVisited)) ||
               (has(kFlagStore) && !visited) || (has(kFlagRefill) && !visited) ||
               (has(kFlagInterest) && area.pattern != kPatternBench1)) {
        key = "menuTeleportInterest", letter = 'X';
    } else if (has(kFlagRefill)) {
        key = "menuTeleportRefill", letter = 'R';
    } else if (has(kFlagStore) && (!has(kFlagWaterfall) || exitVisited)) {
        // A store with the waterfall flag is named only once its exit has been visited; until then
        // it falls through to the later branches.
        key = "menuTeleportStore", letter = '+';
    } else if (has(kFlagEntrance) && dungeonLevel) {
        key = "menuTeleportEntrance", letter = 'E';
    } else if (has(kFlagBossSwitch)) {
        key = "menuTeleportSwitch", letter = '#';
    } else if (has(kFlagBeforeBoss) && dungeonLevel) {
        key = "menuTeleportBeforeBoss", letter = 'B';
    } else if (has(kFlagBoss) && dungeonLevel && (getDungeon(p.z).getFlags() & kDungeonBeforeBoss) == 0) {
        key = "menuTeleportBeforeBoss", letter = 'B';
    } else if (downstairsOne && dungeonLevel) {
        key = "menuTeleportVirlocke", letter = 'v';
    } else if (has(kFlagDownstairs) && dungeonLevel) {
        key = "menuTeleportStairs", letter = 't';
    } else if (has(kFlagSecret) && ((exitVisited && !exitItemOwned) || exitRevealed)) {
        key = "menuTeleportStairs", letter = ':';
    } else if (p.z == 0 && has(kFlagEntrance) && (swordlessEntrance || exitVisited)) {
        key = "menuTeleportLevel", letter = static_cast<char>('0' + n);
    } else {
        key = visited ? "menuTeleportExplored" : "menuTeleportUnknown";
    }
    label = std::string(Kit::format("%s.", Game::getLocalizedString(key).c_str()));
    // The level's text carries a '#' as a placeholder for the digit: for n = 3 the letter is '3'
    // and replaces it.
    if (key == "menuTeleportLevel") {
        std::replace(label.begin(), label.end(), '#', letter);
    }
}

// Folds levels onto shared map pages: level 3 and its extra levels all become -3. The order of the
// tests matters: level 9 must be caught before the general rule would make it -9. Apply it once
// only: level 2 becomes -2, which is the ship's own z, and a second call would turn that into 50.
void World::filterPos(V3i& p)
{
    if (p.z == kShipZ) {
        p.z = 50;
    } else if (Constants::getLevelZ(p.z) == 9) {
        p.z = 10;
    } else if (Constants::isLevel(p.z)) {
        p.z = -p.z;
    } else if (Constants::isExtraLevel(p.z)) {
        p.z = -Constants::getLevelZ(p.z);
    } else if (p.z != 0) {
        // Any other level is placed where its start area leads, if that is in the overworld;
        // otherwise x and y stay and only z becomes 0.
        const V3i dest = Area::area(getStartPos(p.z)).exitDest;
        if (dest.z == 0) {
            p = dest;
        } else {
            p.z = 0;
        }
    }
}
