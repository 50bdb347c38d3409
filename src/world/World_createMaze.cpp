// Maze levels: the overworld and every side level built on a maze (the
// sword cave, the ship, stores, underground entrances, places of interest,
// secret levels, trips, world tunnels and the extra levels that keep their
// dungeon's style). Cell by cell each area gets its pattern, style, items,
// flags, doors and exit, is set up, given foes and tiles; then the tile
// passes run over the whole level.
//
// Each cell draws drand(256) first, then drand(0) when its pattern is
// chosen, then drandf01() for its wall thickness off the overworld; every
// other choice reads what was drawn. Changing that order changes worlds.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "area/Area.h"
#include "world/Blocks.h"
#include "base/Introsort.h"
#include "base/Kit_directions.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "world/World.h"
#include "world/World_local.h"

using namespace worldstate;

namespace {


// Flags without a name in Constants.h.
constexpr uint64_t kFlagEntranceB = 0x1;
constexpr uint64_t kFlagAdjacentToStore = 0x10000000;

// Some values are bases for sums or ends of ranges, so they cannot be renumbered freely.
// kPatSecret01 takes a counter of 0 to 7, kPatEntrance01 a style of 0 to 9, kPatZeroShipInterior a
// place's number and kPatTrip1 a trip's. choosePattern walks 1 to 9, 18 to 20 and 57 to 63.
enum : PatternType {
    kPatNone = 0,
    kPatConnector = 1,
    kPatDiagonalLines = 9,
    kPatTunnel = 14,
    kPatItem = 15,
    kPatLore = 17,
    kPatChest1 = 18,
    kPatChest3 = 20,
    kPatBeforeBoss3 = 37,
    kPatDots = 57,
    kPatStatues = 63,
    kPatSecret01 = 64,
    kPatSecret02 = 65,
    kPatEntrance01 = 72,
    kPatEntranceU2a = 82,
    kPatEntranceU2b = 83,
    kPatEntranceU3a = 84,
    kPatEntranceU3b = 85,
    kPatSword = 111,
    kPatHome = 112,
    kPatGate = 113,
    kPatRefill = 114,
    kPatStore = 115,
    kPatWaterfall = 116,
    kPatDrobthMiniboss = 117,
    kPatVelleConnector = 118,
    kPatVelleVelle = 119,
    kPatVelleWarrior = 120,
    kPatVelleEmpty = 121,
    kPatVelleSecret = 122,
    kPatMooringGate = 123,
    kPatShipTeleport = 124,
    kPatShipSmith = 125,
    kPatShipBridge = 126,
    kPatShipHangar = 127,
    kPatShipObservation = 128,
    kPatSky = 131,
    kPatFoeCryo = 132,
    kPatWorldTunnel = 133,
    kPatWorldTunnelMiddle = 134,
    kPatBrutusCave = 135,
    kPatOverworldSecret1 = 139,
    kPatZeroShipInterior = 140,
    kPatVelleOverworld = 141,
    kPatRockface1 = 142,
    kPatBrutus = 143,
    kPatSphere1 = 144,
    kPatRockface2 = 146,
    kPatBikeCrash1 = 147,
    kPatSphere2 = 148,
    kPatRockface3 = 150,
    kPatBikeCrash2 = 151,
    kPatBikeCrash3 = 153,
    kPatRockface4 = 154,
    kPatZeroShip1 = 155,
    kPatZeroShip2 = 156,
    kPatTrip1 = 157,
};

// The order in which a cell's doors are added to its list.
const Dir kDoorOrder[] = {kDirSouth, kDirWest, kDirNorth, kDirEast};

// No bounds are checked: south of row 0 gives y -1. Callers test isValidPos or follow a side the
// maze has open.
V3i neighbourOf(const V3i& pos, Dir d)
{
    int x = pos.x;
    int y = pos.y;
    addDir(d, x, y);
    return V3i(x, y, pos.z);
}


bool hasCell(const std::vector<V3i>& cells, const V3i& cell)
{
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// The overworld's secret item of a secret cell: the secret pool's entry for
// its number. Other cells carry numbers too (gates, entrances, stores) and
// have none.
ItemType secretItemOf(uint64_t flags)
{
    if (!(flags & kFlagSecret)) {
        return 0;
    }
    // Numbers count from 1 and the pool from 0, so number 1 is the first entry. A number past the
    // end of the pool has no item, and n < 1 is tested before the cast to an unsigned type.
    const int n = getFlagNumber(flags);
    if (n < 1 || static_cast<size_t>(n) > world.secretItems.size()) {
        return 0;
    }
    return world.secretItems[static_cast<size_t>(n - 1)];
}

// Secret items that get a room of their own behind an open interior.
bool isSecretRoomItem(ItemType item)
{
    return Constants::isLifeContainerQuarter(item) || item == kItemSack2 || item == kItemCactusContainer5 ||
           item == kItemBombContainer12;
}

// This cell's exit leads to there, and the area there leads back.
void link(V3i& exit, const V3i& pos, const V3i& there)
{
    // The area there is created if it does not exist yet, so a cell can link to a level that is
    // built later. That level then finds the way back already in its area.
    exit = there;
    areaGuaranteed(there).setExitDest(pos);
}

// The cells of a candidate list, sorted by their keys with the game's own
// sort so that ties end as they always have.
std::vector<V3i> sortedCells(std::vector<SortedVec2>& list, bool descending, int z)
{
    // Sorting through reverse iterators leaves the largest key first: 3, 1, 2 becomes 3, 2, 1. The
    // caller's list is reordered in place.
    if (descending) {
        introsort(list.rbegin(), list.rend());
    } else {
        introsort(list.begin(), list.end());
    }
    std::vector<V3i> out;
    for (const SortedVec2& entry : list) {
        out.emplace_back(static_cast<int>(entry.pos.x), static_cast<int>(entry.pos.y), z);
    }
    return out;
}

// What the level reads once before its cells.
struct MazeLevelPlan {
    int z = 0;
    int w = 0;
    int h = 0;
    int sx = 0;
    int sy = 0;
    int levelZ = 0;
    Maze* maze = nullptr;
    char styleChar = '0';
    // The style of the main level this one belongs to, where styleChar is that of the level
    // itself.
    char levelStyleChar = '0';
    bool swordless = false;
    bool skipFoes = false;
    V2f outdoorness;
    V2f lightness;
    int wallMin = 1;
    int wallMax = 1;
    V3i entrance5 = V3i::INVALID;
    int firstSwordless = 0;
    // The highest gate number on the overworld, where the mooring gate goes.
    int maxGate = 1;
    V3i minibossCell = V3i::INVALID;
    std::vector<V3i> secretOpeningCells;
    // One draw per cell, row by row, so the front is always the draw of cell 0, 0.
    std::vector<int> cellRandoms;
    // Runs 0 to 7 and around again, giving the secret rooms their patterns in turn.
    int secretCounter = 0;
    // Ensures a single mooring gate; if it is still false after the last overworld cell, the level
    // fails.
    bool mooringPlaced = false;
    DoorType velleDoorType = kDoorBombable;
    bool velleFlip = false;
};

// One cell's values as they are decided.
struct MazeCell {
    V3i pos;
    int r = 0;
    uint64_t flags = 0;
    // Read from the maze's flags before the pattern rules add number bits of their own, so it
    // stays the maze's number.
    int num = 0;
    V3i exit = V3i::INVALID;
    std::vector<ItemType> items;
    ItemType secretItem = 0;
    // Set when the secret item lies in a room of the overworld itself, which keeps applyRules from
    // sending it to a secret level.
    bool secretItemCell = false;
    StyleType style = 0;
    PatternType pattern = 0;
    std::vector<DungeonDoor> doors;
};

// Runs after createMaze and before the first cell. It does not only read: it sets the entrance
// flag of underground entrances and opens interiors for secret items, so the cells' flags must be
// fetched afterwards.
void readLevel(MazeLevelPlan& level)
{
    const int z = level.z;
    Maze& maze = *level.maze;
    level.swordless = World::isSwordless(z);
    level.levelZ = Constants::getLevelZ(z);
    level.styleChar = World::getStyleChar(z);
    level.levelStyleChar = World::getStyleChar(level.levelZ);
    const ValTree& style = World::getData(z);
    // An extra level whose start area has no exitDest has not been linked to by a dungeon, so it
    // is left without foes. The dungeon must be built first for this test to tell the truth.
    level.skipFoes = Constants::isExtraLevel(z) && !Area::area(World::getStartPos(z)).exitDest.isValid();
    const ValTree& attributes = style.getChild("attributes");
    level.outdoorness = V2f(attributes.getChild("outdoorness").getStr(), '-');
    level.lightness = V2f(attributes.getChild("lightness").getStr(), '-');
    level.entrance5 = World::getMaze(0).findEntrance(World::getLevelZForStyleChar('5'));
    getWallThicknessRange(style, level.wallMin, level.wallMax);
    level.firstSwordless = std::max(0, World::getSwordlessZ(0));

    if (z == 0) {
        for (int y = 0; y < level.h; ++y) {
            for (int x = 0; x < level.w; ++x) {
                level.maxGate = std::max(level.maxGate, maze.getGateNum(x, y));
            }
        }
    }
    if (Constants::isUndergroundEntrance(z)) {
        // The level's number is set along with the flag, because applyRules finds the destination
        // by searching for number bits.
        maze.setFlag(0, level.h - 1, kFlagEntrance | flagNumberBit(level.levelZ));
    }
    if (z != 0) {
        return;
    }
    std::vector<SortedVec2> miniboss;
    std::vector<SortedVec2> openings;
    for (int y = 0; y < level.h; ++y) {
        for (int x = 0; x < level.w; ++x) {
            const uint64_t flags = maze.getFlags(x, y);
            if (isSecretRoomItem(secretItemOf(flags))) {
                maze.setOpenInterior(x, y);
            }
        }
    }
    for (int y = 0; y < level.h; ++y) {
        for (int x = 0; x < level.w; ++x) {
            const gx::Vec2 at(static_cast<float>(x), static_cast<float>(y));
            // Candidates are the cells that open to the entrance numbered 1; the one with the
            // lowest difficulty becomes the miniboss cell.
            if (maze.doFlagsOpenTo(x, y, kFlagEntrance | flagNumberBit(1))) {
                miniboss.emplace_back(at, maze.getDifficulty(x, y), 0);
            }
            if (maze.hasSecretOpenings(x, y)) {
                openings.emplace_back(at, static_cast<float>(getFlagNumber(maze.getFlags(x, y))), 0);
            }
        }
    }
    const std::vector<V3i> byDifficulty = sortedCells(miniboss, false, z);
    if (!byDifficulty.empty()) {
        level.minibossCell = byDifficulty.front();
    }
    std::vector<V3i> byNumber = sortedCells(openings, true, z);
    // Only the two cells with the highest numbers keep their secret openings: of 5, 12 and 32, the
    // cells of 32 and 12 stay.
    if (byNumber.size() > 2) {
        byNumber.resize(2);
    }
    level.secretOpeningCells = byNumber;
}

// The velle place of interest: its cells follow from the first cell's draw.
PatternType vellePattern(MazeLevelPlan& level, MazeCell& cell)
{
    // The first cell's draw is stored before its pattern is chosen, so the front exists even for
    // that cell. Each cell works out the same values from it, which keeps the doors and rooms of
    // the whole place consistent.
    const int r0 = level.cellRandoms.front();
    // Below 64 the subtraction wraps to a huge number, which the tests below rely on.
    const uint32_t a = static_cast<uint32_t>(r0 - 64);
    level.velleFlip = r0 > 127;
    // Draws of 0-31, 64-95 and 128-159 give bombable doors, the rest a secret path. For 150 the
    // difference is 86, which without the 64 bit is 22 and so bombable; for 100 it is 36, which is
    // above 31.
    level.velleDoorType = ((a & ~64u) <= 31 || r0 <= 31) ? kDoorBombable : kDoorSecretPath;
    const int x = cell.pos.x;
    const int y = cell.pos.y;
    PatternType pattern = kPatNone;
    if (x == 1 && y == 0) {
        pattern = kPatVelleConnector;
    } else if (x == 1 && y == 1) {
        pattern = kPatVelleVelle;
        cell.flags |= flagNumberBit(1);
    } else if ((x == 0 || x == 2) && y == 0) {
        // The two sides use opposite tests, so exactly one of them is the warrior's: x 0 for draws
        // of 64 to 192, x 2 for the others, including those that wrapped.
        const bool warrior = x == 0 ? a <= 128 : a > 128;
        pattern = warrior ? kPatVelleWarrior : kPatVelleEmpty;
        cell.flags |= flagNumberBit(warrior ? 2 : 3);
        // The item is read and not removed from the list, and 0 there means none.
        if (!warrior && !world.overworldItems.empty() && world.overworldItems.front() != 0) {
            cell.items.push_back(world.overworldItems.front());
        }
    } else if ((x == 0 || x == 2) && y == 1) {
        pattern = kPatVelleSecret;
    }
    return pattern;
}

// The first match wins, so the tests stand in order of priority. Besides returning a pattern this
// may add flags, set the style and advance the level's counters, so it must run exactly once per
// cell and in row order.
PatternType cellPattern(MazeLevelPlan& level, MazeCell& cell)
{
    const int z = level.z;
    const int x = cell.pos.x;
    const int y = cell.pos.y;
    const uint64_t flags = cell.flags;
    Maze& maze = *level.maze;
    if (flags & kFlagHome) {
        return kPatHome;
    }
    if (flags & kFlagInterest) {
        // The place's number is added straight to the base: 1 gives 141, kPatVelleOverworld, and 3
        // gives 143, kPatBrutus.
        return kPatZeroShipInterior + cell.num;
    }
    if (flags & kFlagRefill) {
        return kPatRefill;
    }
    if (flags & kFlagWaterfall) {
        return kPatWaterfall;
    }
    if (cell.pos == V3i(0, 0, -1)) {
        return kPatSword;
    }
    if (Constants::isStore(z)) {
        return kPatStore;
    }
    if (z == -18) {
        return vellePattern(level, cell);
    }
    if (z == -20) {
        return kPatBrutusCave;
    }
    if (z == -32) {
        return kPatZeroShipInterior;
    }
    if (Constants::isExtraLevel(z)) {
        // Extra level 0 is where stairsExit sends stairs number 1, hence the same number on the
        // way up.
        if (z == Constants::getExtraLevelZ(level.levelZ, 0)) {
            cell.flags |= kFlagUpstairs | flagNumberBit(1);
            return kPatItem;
        }
        if (level.levelZ == 1 && Constants::getExtra(z) > 4) {
            return kPatFoeCryo;
        }
        // A valid exitDest means a dungeon's stairs lead to this cell. The other cells of the
        // level stay without a pattern.
        if (areaGuaranteed(cell.pos).exitDest.isValid()) {
            cell.flags |= kFlagUpstairs;
            return kPatTunnel;
        }
        return kPatNone;
    }
    if (Constants::isUndergroundEntrance(z)) {
        if (level.levelStyleChar == '3') {
            return y == 0 ? kPatEntranceU3a : kPatEntranceU3b;
        }
        return y == 0 ? kPatEntranceU2a : kPatEntranceU2b;
    }
    if (z == -2) {
        // The ship's five rooms form a cross around the teleport at 1, 1; the corners of the grid
        // are sky.
        static const std::map<std::pair<int, int>, PatternType> ship = {
            {{1, 2}, kPatShipSmith},  {{1, 1}, kPatShipTeleport}, {{1, 0}, kPatShipObservation},
            {{0, 1}, kPatShipBridge}, {{2, 1}, kPatShipHangar}};
        auto it = ship.find({x, y});
        return it == ship.end() ? kPatSky : it->second;
    }
    if (Constants::isTrip(z)) {
        // Trip levels count down from -66, so -66 gives 157 and -68 gives 159.
        return kPatTrip1 + std::abs(z + 66);
    }
    if (Constants::isWorldTunnel(z)) {
        // The end cells are the ones dungeon and waterfall exits lead to, at x 0 and 2.
        return x == 0 || x == level.w - 1 ? kPatWorldTunnel : kPatWorldTunnelMiddle;
    }
    if (z == 0 && (flags & kFlagEntrance)) {
        // The cell's number is the level it leads to, and that level's style selects the pattern:
        // style 3 gives 74. The tower's T lies far above the digits and is clamped to 9, giving
        // 81.
        return kPatEntrance01 + clampi(World::getStyleChar(cell.num) - '1', 0, 9);
    }
    if (z == 0 && cell.pos == level.minibossCell) {
        return kPatDrobthMiniboss;
    }
    if (z == 0 && isSecretRoomItem(cell.secretItem)) {
        // The counter moves on with each secret room, so eight in a row get patterns 64 to 71
        // before the first comes round again.
        const PatternType pattern = kPatSecret01 + level.secretCounter;
        level.secretCounter = (level.secretCounter + 1) % 8;
        cell.flags |= kFlagChestHidden;
        if (pattern == kPatSecret02) {
            cell.flags |= kFlagRewardItem;
        }
        cell.style = kStyleLight1;
        cell.secretItemCell = true;
        if (verbosity > 4) {
            Kit::log("Area %s has secret item %s, pattern %s", cell.pos.desc().c_str(),
                     Constants::getItemKey(cell.secretItem).c_str(),
                     Words::reverseLookup(*Words::kPatterns, pattern).c_str());
        }
        return pattern;
    }
    if (flags & kFlagGate) {
        // Of the cells with the highest gate number, the first in row order gets the mooring gate;
        // the others fall through to the plain one.
        if (z == 0 && maze.getGateNum(x, y) == level.maxGate && !level.mooringPlaced) {
            level.mooringPlaced = true;
            return kPatMooringGate;
        }
        return kPatGate;
    }
    if (maze.isOpenInterior(x, y) && !(flags & kFlagStairs)) {
        return choosePattern(cell.pos, flags);
    }
    return kPatNone;
}

// Later rules override earlier ones: a secret path replaces an open wall, and the empty door on
// the south edge replaces everything. The cell's pattern must be chosen already, as it is read
// here and in one case changed.
DoorType doorType(const MazeLevelPlan& level, MazeCell& cell, Dir k, const V3i& nb, int gate)
{
    const Maze& maze = *level.maze;
    const int x = cell.pos.x;
    const int y = cell.pos.y;
    const Dir opp = opposite(k);
    DoorType type = kDoorRegular;
    if (gate == 0 && level.z == 0) {
        // These cases keep a real door. The neighbour's side is asked about a gate too, because
        // the gate number passed in covers only this cell's side.
        bool regular = maze.hasGate(nb.x, nb.y, opp) || (cell.flags & kFlagHome) ||
                       maze.hasStyles(x, y, k, {kStyleSea, kStyleLake, kStyleWaterfall}) ||
                       hasCell(level.secretOpeningCells, cell.pos) || hasCell(level.secretOpeningCells, nb);
        if (k == kDirEast) {
            regular = regular || maze.hasFlag(x, y, kFlagStairs) || maze.hasFlag(x + 1, y, kFlagStairs);
        } else if (k == kDirWest) {
            regular = regular || maze.hasFlag(x, y, kFlagStairs) || maze.hasFlag(x - 1, y, kFlagStairs);
        } else if (k == kDirNorth) {
            regular = regular || cell.pattern == kPatBrutus;
        }
        if (!regular) {
            // True in the square of 5 by 5 cells around the start.
            const bool near = std::abs(x - level.sx) <= 2 && std::abs(y - level.sy) <= 2;
            const bool path = maze.hasPathway(x, y, k);
            const bool openSide = (cell.flags & kFlagOpenBlock) && maze.hasFlag(nb.x, nb.y, kFlagOpenBlock);
            // Only north and east sides decide on an open wall. The neighbours to the south and
            // west were made earlier in the row-by-row loop, so those sides copy what the
            // neighbour chose and both halves of the doorway agree.
            if ((k == kDirNorth || k == kDirEast) && !(cell.flags & kFlagEntrance) && (near || path || openSide)) {
                type = kDoorOpenWall;
            } else {
                type = Area::area(nb).hasDoor(opp, kDoorOpenWall) ? kDoorOpenWall : kDoorRegular;
            }
        }
    }
    // The opening is looked for from both cells, so that each of them gets a secret path for the
    // doorway they share.
    if (maze.isSecretOpening(nb.x, nb.y, opp) && hasCell(level.secretOpeningCells, nb)) {
        type = kDoorSecretPath;
    } else if (maze.isSecretOpening(x, y, k) && hasCell(level.secretOpeningCells, cell.pos)) {
        type = kDoorSecretPath;
        if (cell.num == 32) {
            // Changed here, before applyRules runs, because that is where this pattern puts names
            // on the cells around it.
            cell.pattern = kPatOverworldSecret1;
        }
    }
    // South of row 0 there is no cell, so whatever was decided above is dropped.
    if (k == kDirSouth && y == 0) {
        type = kDoorEmpty;
    }
    return type;
}

void addDoors(const MazeLevelPlan& level, MazeCell& cell)
{
    const Maze& maze = *level.maze;
    const int x = cell.pos.x;
    const int y = cell.pos.y;
    for (Dir k : kDoorOrder) {
        if (!maze.isOpen(x, y, k)) {
            continue;
        }
        const V3i nb = neighbourOf(cell.pos, k);
        int gate = maze.hasGate(x, y, k) ? maze.getGateNum(x, y) : 0;
        DoorType type = doorType(level, cell, k, nb, gate);
        if (level.z == -2) {
            // The ship's engine side is locked behind gate 15.
            if (k == kDirWest) {
                // The same doorway is described once from each cell, so the two branches must
                // mirror each other: west of 2, 1 and east of 1, 1 are both locked on gate 15, and
                // the doorway between 0, 1 and 1, 1 is regular on both sides.
                type = x == 1 && y == 1 ? kDoorRegular : x == 2 && y == 1 ? kDoorLocked : kDoorOpenWall;
                gate = x == 2 && y == 1 ? 15 : gate;
            } else if (k == kDirEast) {
                type = x == 0 && y == 1 ? kDoorRegular : x == 1 && y == 1 ? kDoorLocked : kDoorOpenWall;
                gate = x == 1 && y == 1 ? 15 : gate;
            } else {
                type = kDoorOpenWall;
            }
        }
        cell.doors.emplace_back(gate, type, cell.pos, nb);
    }
}

void addNameAround(const MazeLevelPlan& level, const V3i& pos, const std::string& name)
{
    for (Dir k : kDoorOrder) {
        const V3i nb = neighbourOf(pos, k);
        // Neighbours not built yet are created here so that they can carry the name; cells outside
        // the maze are skipped.
        if (level.maze->isValidPos(nb.x, nb.y)) {
            areaGuaranteed(nb).addName(name, 1);
        }
    }
}

// The exit, flag and item rules, in their order.
void applyRules(MazeLevelPlan& level, MazeCell& cell)
{
    // Runs after the pattern and the doors, since many rules test the pattern and doorType may
    // have changed it. Rules further down can replace an exit set above them.
    const int z = level.z;
    const int x = cell.pos.x;
    const int y = cell.pos.y;
    const Maze& maze = *level.maze;
    const V3i& pos = cell.pos;
    if (cell.flags & kFlagHome) {
        cell.exit = V3i(0, 0, -1);
    }
    if (pos == V3i(0, 0, -1)) {
        // The way back from the home cell, whose exit is set just above, so these two need no link
        // call.
        cell.exit = World::getStartPos(0);
        cell.items.push_back(kItemSword);
    }
    // 102 of the 256 possible draws pass, about 40 percent of the cells with two or more openings.
    if (z == 0 && cell.r <= 101 && maze.countOpenings(x, y) >= 2) {
        cell.flags |= kFlagEntranceB;
    }
    if (level.swordless) {
        cell.flags |= kFlagSwordless;
    }
    // A distance of 1 means the four cells that share a side with the start; diagonal ones have 2.
    if (std::abs(x - level.sx) + std::abs(y - level.sy) == 1) {
        cell.flags |= kFlagAdjacentToHome;
    }
    for (Dir k : kDoorOrder) {
        const V3i nb = neighbourOf(pos, k);
        if (maze.isValidPos(nb.x, nb.y) && maze.hasFlag(nb.x, nb.y, kFlagStore)) {
            cell.flags |= kFlagAdjacentToStore;
        }
    }
    if (cell.pattern == kPatWaterfall && cell.num >= 1 && cell.num <= 4 && !(cell.flags & kFlagStore)) {
        // Numbers 1 and 2 share tunnel level -76, numbers 3 and 4 level -77, and the half of the
        // map decides the end. On a map 16 wide, number 3 at x 10 leads to cell 2, 0 on level -77.
        link(cell.exit, pos, V3i(x >= maze.getSizeX() / 2 ? 2 : 0, 0, -76 - (cell.num - 1) / 2));
    }
    if (cell.flags & kFlagInterest) {
        if (cell.pattern == kPatVelleOverworld) {
            link(cell.exit, pos, V3i(1, 0, -18));
        } else if (cell.pattern == kPatBrutus) {
            link(cell.exit, pos, V3i(0, 0, -20));
        } else if (cell.pattern == kPatSphere1) {
            areaGuaranteed(pos).addName("Thief", 1);
            addNameAround(level, pos, "Thief");
        } else if (cell.pattern == kPatZeroShip1) {
            link(cell.exit, pos, V3i(0, 0, -32));
            cell.style = kStyleMountain1;
        } else if (cell.pattern == kPatZeroShip2) {
            cell.style = kStyleMountain1;
        }
    }
    if (cell.flags & kFlagStore) {
        // Store levels begin below the ship's -2: store 1 is level -3, store 2 is -4.
        link(cell.exit, pos, V3i(0, 0, -2 - cell.num));
    }
    if (cell.flags & kFlagEntrance) {
        int n = 0;
        // The bits are searched directly, so if several numbers are set the lowest of 1 to 9 wins.
        for (int i = 1; i <= 9 && n == 0; ++i) {
            if (cell.flags & flagNumberBit(i)) {
                n = i;
            }
        }
        if (n != 0) {
            const bool ug = contains(World::getData(n).query("attributes.flags").getStr(), "entranceUnderground");
            // With an underground entrance the way has two steps. For level 2 the overworld cell
            // leads to level -9, and the entrance cell of -9 leads on to the start of level 2.
            // Without one the overworld leads straight to the start.
            const V3i there = z == 0 && ug ? V3i(0, 0, -(n + 7)) : World::getStartPos(n);
            if (z == 0 || (ug && z == -(n + 7))) {
                link(cell.exit, pos, there);
            } else {
                cell.exit = there;
            }
        }
        // The container goes only into the underground entrance of the first swordless level, in
        // the cell that leads on to it.
        if (Constants::isUndergroundEntrance(z) && level.levelZ == level.firstSwordless) {
            cell.items.push_back(kItemCactusContainer1);
        }
    }
    if ((cell.flags & kFlagSecret) && !cell.secretItemCell) {
        // Number 5 leads to secret level -38. The item stays in this area for now and moves when
        // that level is built, so createMazeZ must have added it to the cell before this rule
        // runs.
        if (cell.num >= 1 && cell.num <= 32 && !cell.items.empty()) {
            link(cell.exit, pos, V3i(0, 0, -33 - cell.num));
        } else if (verbosity > 2) {
            Kit::log("Secret number %d not needed", cell.num);
        }
    }
    if (cell.pattern == kPatOverworldSecret1) {
        addNameAround(level, pos, "ShyDrobth");
    }
    if (Constants::isSecret(z)) {
        Area& area = areaGuaranteed(pos);
        // The overworld's link has set this exitDest, so the overworld must be built before the
        // secret levels. A secret level without one is not reached from anywhere.
        if (area.exitDest.isValid()) {
            Area& partner = areaGuaranteed(area.exitDest);
            const ItemType it = partner.getItem();
            // A sarira is not laid out as an item: the lore pattern stands for it and
            // setSpecialItemLocations records where it is. In both cases the overworld cell is
            // emptied so that nothing exists twice.
            if (it != 0 && Constants::isSarira(it)) {
                cell.pattern = kPatLore;
                partner.setItems({});
            } else if (it != 0) {
                cell.items.push_back(it);
                partner.setItems({});
                if (verbosity > 4) {
                    Kit::log("Secret z %d has item %s", z, Constants::getItemKey(it).c_str());
                }
            } else if (verbosity > 2) {
                Kit::log("Secret z %d has exit dest but no item", z);
            }
        } else if (verbosity > 4) {
            Kit::log("Secret z %d is unused", z);
        }
    }
    if (Constants::isStore(z)) {
        cell.flags |= kFlagStore;
        // Stores take up to three items each from the front of the shared list, so the order in
        // which stores are built decides what they sell, and the last ones may get fewer.
        while (cell.items.size() < 3 && !world.storeItems.empty()) {
            const ItemType item = world.storeItems.front();
            world.storeItems.erase(world.storeItems.begin());
            cell.items.push_back(item);
            if (verbosity >= 5) {
                Kit::log("Store z %d has item %s", z, Constants::getItemKey(item).c_str());
            }
        }
    }
    if (z == -2 && cell.pattern == kPatShipHangar) {
        link(cell.exit, pos, World::getStartPos(World::getLevelZForStyleChar('8')));
    }
    if (z == -18) {
        const bool isWarriorSide = cell.pattern == kPatVelleWarrior || cell.pattern == kPatVelleEmpty;
        // The flip selects one side: x 0 when set, x 2 when not. There the lower and upper rooms
        // get matching doors and the upper one holds the life container quarter. On the other side
        // only the upper room gets a door here.
        if ((x == 0) == level.velleFlip) {
            if (isWarriorSide) {
                cell.doors.emplace_back(0, level.velleDoorType, pos, neighbourOf(pos, kDirNorth));
            } else if (cell.pattern == kPatVelleSecret) {
                cell.items.push_back(kItemLifeContainerQ2);
                cell.doors.emplace_back(0, level.velleDoorType, pos, neighbourOf(pos, kDirSouth));
            }
        } else if (cell.pattern == kPatVelleSecret) {
            cell.doors.emplace_back(0, level.velleDoorType, pos, neighbourOf(pos, kDirSouth));
        }
    }
    if (cell.pattern == kPatBrutusCave) {
        cell.items.push_back(kItemDiamondStash1);
    }
    if (Constants::isExtraLevel(z) && cell.pattern != kPatFoeCryo) {
        // Items can come from two places: this cell's own list, or the area itself, where a
        // dungeon's stairs put them before this level was built. Both are searched, and a room
        // with either of the two excepted items does not become a puzzle room.
        const std::vector<ItemType>& early = areaGuaranteed(pos).items;
        if ((!cell.items.empty() || !early.empty()) && !has(cell.items, kItemFireArmor) &&
            !has(cell.items, kItemBlink3) && !has(early, kItemFireArmor) && !has(early, kItemBlink3)) {
            cell.flags |= kFlagPuzzle | kFlagRewardItem;
        }
    }
}

}  // namespace

// ---- the level -------------------------------------------------------------------------------

bool worldstate::createMazeZ(int z, int w, int h, int sx, int sy)
{
    // The maze has to exist before the plan takes its address below.
    if (!createMaze(z, w, h, sx, sy)) {
        return false;
    }
    Blocks::alloc(z, w, h, kAreaW, kAreaH);
    MazeLevelPlan level;
    level.z = z;
    level.w = w;
    level.h = h;
    level.sx = sx;
    level.sy = sy;
    level.maze = &World::getMaze(z);
    readLevel(level);
    Maze& maze = *level.maze;

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            MazeCell cell;
            cell.pos = V3i(x, y, z);
            cell.r = static_cast<int>(drand(256));
            level.cellRandoms.push_back(cell.r);
            cell.flags = maze.getFlags(x, y);
            cell.num = getFlagNumber(cell.flags);
            const float d = maze.getDifficulty(x, y);
            // The range is mixed by the cell's difficulty, so the light changes across one level
            // and not only between levels.
            const float outdoorness = clampf01(mixf(level.outdoorness.x, level.outdoorness.y, d));
            const float lightness = clampf01(mixf(level.lightness.x, level.lightness.y, d));
            cell.secretItem = z == 0 ? secretItemOf(cell.flags) : 0;
            cell.style = maze.getDominantStyle(x, y);
            cell.pattern = cellPattern(level, cell);
            // The cell of entrance 5 and the four beside it become sand. This comes after
            // cellPattern and so replaces a style set there, while applyRules can still replace
            // the sand.
            if (z == 0 && level.entrance5.isValid() &&
                manhattanDist(x, y, level.entrance5.x, level.entrance5.y) <= 1) {
                cell.style = kStyleSand;
            }
            // This must happen before applyRules, which opens a secret level only for a cell that
            // has an item.
            if (cell.secretItem != 0) {
                cell.items.push_back(cell.secretItem);
            }
            addDoors(level, cell);
            applyRules(level, cell);
            const int wallThickness =
                z == 0 ? 1 : Constants::getWallThickness(cell.pattern, level.wallMin, level.wallMax, drandf01());

            // The area may exist already, created by a link from another level or by a name given
            // to a neighbour; its exitDest was needed by the rules above.
            Area& area = areaGuaranteed(cell.pos);
            area.setDoors(cell.doors);
            area.setup(kAreaW, kAreaH, wallThickness, level.styleChar, cell.style, cell.pattern, cell.items,
                       cell.pos, cell.exit, cell.flags, outdoorness, lightness);
            if (!level.skipFoes) {
                addFoes(area, maze.getDifficulty(x, y));
            }
            setSpecialItemLocations(area);
            area.generateTiles();
            if (z == 0 && Blocks::getRand1(cell.pos, 3, 3) <= 63) {
                area.addFlags(kFlagBirds);
            }
        }
    }
    // This can be told only after the last cell, since any of them may have held the gate.
    if (z == 0 && !level.mooringPlaced) {
        World::setError("Unable to place mooring gate");
        return false;
    }

    // The level's areas row by row, then their passes and heights in that
    // order, here or on the second thread.
    std::vector<Area*> areas;
    areas.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            areas.push_back(&Area::area(V3i(x, y, z)));
        }
    }
    finishLevel(z, [areas = std::move(areas)](CreationStages& stages) {
        const double t0 = Kit::time();
        for (Area* area : areas) {
            area->bushesToTrees();
            area->rocksToPillars();
            area->rocksToMountains();
            area->convertWalls();
            area->addRiver();
            area->addLake();
            area->addCliffs();
            area->blendEdges();
            area->addGates();
            area->placeDoors();
            area->placeStairs();
            area->rocksToBushes();
            area->countTiles();
            area->placeHiddenPosition();
            area->setAmbience(0);
            area->chooseStyles();
        }
        const double t1 = Kit::time();
        // Heights get a loop of their own so that none is set before the passes have run on all of
        // the level's areas.
        for (Area* area : areas) {
            area->setTileZs();
        }
        stages.tilePasses += t1 - t0;
        stages.tileZs += Kit::time() - t1;
    });
    return true;
}

// ---- shared with the dungeon levels ------------------------------------------------------------

PatternType worldstate::choosePattern(const V3i& pos, uint64_t flags)
{
    // Levels that belong to a main level choose from patterns 1 to 9, the overworld and the rest
    // from 57 to 63.
    const bool dungeon = Constants::isLevel(Constants::getLevelZ(pos.z));
    const PatternType low = dungeon ? kPatConnector : kPatDots;
    const PatternType high = dungeon ? kPatDiagonalLines : kPatStatues;
    // Drawn before the lists are made, so the call uses one draw even when no pattern is left to
    // choose.
    const unsigned long r = drandu(0);
    // The lists are kept from one area's draw to the next (an area draws its
    // pattern as it is made).
    thread_local std::vector<PatternType> adjacent;
    thread_local std::vector<PatternType> candidates;
    thread_local std::vector<PatternType> fresh;
    adjacent.clear();
    candidates.clear();
    fresh.clear();
    for (const V3i& offset : V3i::ADJACENTS) {
        const PatternType p = Area::area(pos + offset).pattern;
        // A pattern of 0 means a neighbour that has none or is not made yet, and it rules nothing
        // out.
        if (p != 0) {
            adjacent.push_back(p);
        }
    }
    std::vector<PatternType>& used = world.usedPatterns[pos.z];
    auto isIn = [](const std::vector<PatternType>& list, PatternType p) {
        return std::find(list.begin(), list.end(), p) != list.end();
    };
    // Two lists are filled: candidates are patterns that no neighbour has, and fresh are those of
    // them not yet used on this level.
    for (PatternType j = low; j <= high; ++j) {
        if (!isIn(adjacent, j)) {
            candidates.push_back(j);
            if (!isIn(used, j)) {
                fresh.push_back(j);
            }
        }
    }
    // Chest patterns are offered only while unused, so each is chosen at most once per level here,
    // and never in a swordless room.
    if ((flags & (kFlagChest | kFlagChestHidden)) && !(flags & kFlagSwordless)) {
        for (PatternType j = kPatChest1; j <= kPatChest3; ++j) {
            if (!isIn(used, j)) {
                candidates.push_back(j);
                fresh.push_back(j);
            }
        }
    }
    // Unused patterns go first. Repeats are allowed only when none is left, and even then not next
    // to a neighbour with the same one.
    if (!fresh.empty()) {
        candidates = fresh;
    }
    if (candidates.empty()) {
        return kPatNone;
    }
    // With 5 candidates a draw of 17 selects index 2. The empty case has returned above, so this
    // never divides by zero.
    const PatternType pattern = candidates[static_cast<size_t>(static_cast<uint64_t>(r) % candidates.size())];
    used.push_back(pattern);
    return pattern;
}

// Returns the area at this position and makes an empty one if there is none, so a level can leave
// exits and items in another not built yet. Callers keep the reference while more areas are added,
// so entries must keep their place in the map.
Area& worldstate::areaGuaranteed(const V3i& pos)
{
    {
        const MapsLock lock;
        Area* found = world.areas.find(pos.hash());
        if (found != nullptr) {
            return *found;
        }
    }
    // The new area is made without holding the lock, which is taken again only to insert it.
    Area made(World::getData(pos.z));
    const MapsLock lock;
    Area& area = world.areas.emplace(pos.hash(), std::move(made)).first;
    area.validate();
    return area;
}

// Records where items are that come with a pattern; the area's own item list is not touched. It
// has to follow setup, which gives the area the pattern, style and position read here.
void worldstate::setSpecialItemLocations(Area& area)
{
    auto put = [&area](ItemType item) { World::setItemLocation(item, area.pos); };
    switch (area.pattern) {
    case kPatLore: {
        const ItemType sarira = Constants::getSariraItem(area.styleChar);
        if (sarira != 0) {
            put(sarira);
        }
        break;
    }
    case kPatBeforeBoss3:
        put(kItemMeditate);
        break;
    case kPatSword:
        // The list may be shorter than three, and a 0 in it means that there is no item to record.
        if (world.overworldItems.size() >= 3 && world.overworldItems[2] != 0) {
            put(world.overworldItems[2]);
        }
        break;
    case kPatHome:
        put(kItemCompass);
        put(kItemDiamondStash2);
        break;
    case kPatMooringGate:
        put(kItemBarrel);
        break;
    case kPatShipBridge:
        put(kItemComm);
        break;
    case kPatRockface1:
        put(kItemSarira1);
        break;
    case kPatBrutus:
        put(kItemFlaskEmpty1);
        break;
    case kPatSphere1:
        put(kItemFlaskEmpty2);
        break;
    case kPatRockface2:
        put(kItemSarira2);
        break;
    case kPatBikeCrash1:
        put(kItemPoisonArmor);
        put(kItemDiamondStash3);
        break;
    case kPatSphere2:
        put(kItemDiamondStash6);
        break;
    case kPatRockface3:
        put(kItemSarira3);
        break;
    case kPatBikeCrash2:
        put(kItemDiamondStash4);
        break;
    case kPatBikeCrash3:
        put(kItemDiamondStash5);
        break;
    case kPatRockface4:
        put(kItemSarira4);
        put(kItemFearArmor);
        break;
    default:
        break;
    }
}

void worldstate::getWallThicknessRange(const ValTree& style, int& min, int& max)
{
    const V2f range(style.query("attributes.wallThickness").getStr(), '-');
    // The ends are rounded, then kept within 1 to 7: a range of 2.6-9 gives 3 and 7, and 0 becomes
    // 1. The two are not swapped if the first is larger.
    min = clampi(static_cast<int>(lroundf(range.x)), 1, 7);
    max = clampi(static_cast<int>(lroundf(range.y)), 1, 7);
}
