// Generating a dungeon level: the order of the passes, the room budget, the
// shape's reserved and excluded cells, the occupancy tests, candidate lists,
// the growth of the room tree (key levels, secrets, parent and cell choices,
// the doors between them) and the normalisation of the grid.
//
// Every draw comes from the world's random table, and the order of draws is
// part of what a seed means: scoring functions run once per room, last room
// first, and draw only for the rooms that pass their tests.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "world/Dungeon.h"
#include "base/Introsort.h"
#include "base/Kit.h"
#include "world/World.h"

namespace {

// Returns the buffer of the caller's string, so the pointer is good only while that string lives
// unchanged.
const char* roomCells(const std::vector<DungeonRoom>& rooms, std::string& out)
{
    out.clear();
    for (const DungeonRoom& room : rooms) {
        out += std::to_string(room.pos.x) + "," + std::to_string(room.pos.y) + "  ";
    }
    return out.c_str();
}

}  // namespace

// The room loop's running state (locals of one generation).
struct Dungeon::Growth {
    // Number of rooms between two new key levels, 0 without keys. runPasses lowers it by one when
    // the filling test holds.
    int roomsPerKey = 0;
    // Key level of the before-boss room's parent, noted by growRooms; it stays 0 without such a
    // room. runPasses compares it with the last level to decide on an extra key.
    int bossKeyLevel = 0;
};

// Stores the arguments and what follows from them, rejects a budget that cannot hold the required
// rooms, then lets runPasses build the level. After a false result the rooms built so far stay in
// place, so the caller must not take them for a finished level.
bool Dungeon::generate(DungeonType shape, int shapeWidth, int shapeHeight, int z, int numRooms, int numKeys,
                       int numPuzzles, int numSecrets, int numDarkRooms, int numOpenWalls, int numTunnels,
                       const std::vector<ItemType>& items, uint64_t flags, int tryNumber)
{
    // ---- 1. the arguments and what follows from them ------------------------------
    _type = shape;
    _shapeWidth = shapeWidth;
    _shapeHeight = shapeHeight;
    _z = z;
    _numRooms = numRooms;
    _numKeys = clampi(numKeys, 0, 7);
    _numPuzzles = numPuzzles;
    _numSecrets = numSecrets;
    _numDarkRooms = numDarkRooms;
    _numOpenWalls = numOpenWalls;
    _numTunnels = numTunnels;
    _items = items;
    _flags = flags;
    _numKeyLevels = _numTunnels + _numKeys;
    const int goal = hasFlag(kDungeonGoal) ? 1 : 0;
    const int boss = hasFlag(kDungeonBoss) ? 1 : 0;
    const int beforeBoss = hasFlag(kDungeonBeforeBoss) ? 1 : 0;
    // The end rooms take the last places: with 20 rooms and all three kinds, before-boss is 17,
    // boss 18 and goal 19. They must be consecutive, because chooseNextRoomParent hangs the later
    // ones off the room appended just before.
    if (goal) {
        _goalIndex = _numRooms - 1;
    }
    if (boss) {
        _bossIndex = _numRooms - 1 - goal;
    }
    if (beforeBoss) {
        _beforeBossIndex = _numRooms - 1 - goal - boss;
    }
    if (_numTunnels > 0) {
        // 3 keys give 2 as the first tunnel level; one key or none gives 0.
        _firstTunnelKeyLevel = _numKeys == 0 ? 0 : _numKeys - 1;
    }
    if (!_items.empty()) {
        if (goal) {
            // The first item belongs to the goal and the last to the gate, so the order of the
            // list matters, and a single item can be both.
            _goalItem = _items.front();
        }
        if (hasFlag(kDungeonGateItem)) {
            _gateItem = _items.back();
        }
    }

    // ---- 2. the header -------------------------------------------------------------------
    if (verbosity > 0) {
        const char* prefix = verbosity == 1 ? "\n" : "\n\n";
        if (hasFlag(kDungeonBossSwitch)) {
            Kit::log("%sGenerating dungeon %d, %d rooms, %d-%d keys, 1 boss switch, %d puzzles, %d secrets, %d tunnels",
                     prefix, _z, _numRooms, std::max(_numKeys - 1, 0), _numKeys, _numPuzzles, _numSecrets,
                     _numTunnels);
        } else {
            Kit::log("%sGenerating dungeon %d, %d rooms, %d keys, no boss switch, %d puzzles, %d secrets, %d tunnels",
                     prefix, _z, _numRooms, _numKeys, _numPuzzles, _numSecrets, _numTunnels);
        }
        std::string keys;
        for (ItemType item : _items) {
            keys += (keys.empty() ? "" : ", ") + Constants::getItemKey(item);
        }
        Kit::log("  Items: %s", keys.c_str());
    }

    // ---- 3. the room budget -------------------------------------------------------------
    const int endRooms = (hasFlag(kDungeonGateItem) ? 1 : 0) + beforeBoss + boss + goal + _numSecrets;
    Growth growth;
    // With 30 rooms, 6 of them end or secret rooms, and 4 keys this is 24 / 4 = 6. Any remainder
    // is dropped.
    growth.roomsPerKey = _numKeys == 0 ? 0 : (_numRooms - endRooms) / _numKeys;
    // The goal item needs no room of its own, as endRooms already counts the goal. With 3 items, a
    // goal, 6 end rooms, 4 keys and 2 puzzles, 2 + 6 + 4 + 2 = 14 rooms are needed.
    const int needed = (static_cast<int>(_items.size()) - goal) + endRooms + _numKeys + _numPuzzles + _numTunnels;
    if (needed > _numRooms) {
        World::setError(Kit::format("Not enough rooms for dungeon %d, need %d, have %d", _z, needed, _numRooms));
        return false;
    }

    // ---- 4 to 17. rooms, doors, keys, items and marks ---------------------------------------------
    const bool ok = runPasses(growth, tryNumber);
    // The cell index serves the passes only and is dropped after success and failure alike.
    _index = CellIndex();
    return ok;
}

// Runs the passes in a fixed order, as later ones read what earlier ones left in _rooms: first the
// tree, then the shift to grid coordinates, the connections, the contents, and finally the open
// walls and the check. A failing pass ends the run at once, and nothing done so far is undone.
bool Dungeon::runPasses(Growth& growth, int tryNumber)
{
    // ---- 4 to 7. the room tree -------------------------------------------------------------
    _rooms.clear();
    // Room references stay valid while the tree grows.
    _rooms.reserve(std::max(_numRooms, 1));
    // Tries start ten places apart in the random table, so a repeat draws from elsewhere: z 5
    // starts at 15 on try 1 and at 25 on try 2.
    setDrandIndex(static_cast<unsigned>(tryNumber * 10 + _z));
    reserveShape();
    indexCells();
    // Filling fits one more key level into the same rooms, so each level gets one room less: 6
    // rooms per key and 4 levels become 5 and 5.
    if (isFilling(-1)) {
        growth.roomsPerKey -= 1;
        _numKeyLevels += 1;
    }
    if (!growRooms(growth)) {
        return false;
    }

    // ---- 8, 9. the grid from (0, 0) and the level's z -------------------------------------
    normalize();
    // The tree grows at z 0. Rooms and doors must change together, because lookups compare
    // door.pos with room.pos as whole positions.
    for (DungeonRoom& room : _rooms) {
        room.pos.z = _z;
        for (DungeonDoor& door : room.doors) {
            door.pos.z = _z;
        }
    }
    for (V3i& cell : _excluded) {
        cell.z = _z;
    }
    // Rooms and excluded cells have moved since the first call, so the index is built anew before
    // the passes below look cells up.
    indexCells();

    // ---- 10. the boss switch may need a key of its own ------------------------------------
    int formerNumKeys = -1;
    if (hasFlag(kDungeonBossSwitch)) {
        const int lastLevel = std::max(_numKeyLevels - 1, 0);
        // Key levels beyond the one the boss hangs off call for another key. With 5 levels the
        // last is 4; a boss key level of 3 then raises 4 keys to 5 and keeps 4 as the former
        // count.
        const bool extra = lastLevel > growth.bossKeyLevel && _numKeys > 0;
        if (extra) {
            formerNumKeys = _numKeys;
            _numKeys += 1;
        }
        if (verbosity > 0) {
            Kit::log("  %s because boss key level is %d / %d", extra ? "Placing an extra key" : "No extra key",
                     growth.bossKeyLevel, lastLevel);
        }
    }

    // ---- 11, 12. tunnels and doors -----------------------------------------------------------
    {
        const Kit::DrandIndexGuard keep;
        // The last tunnel goes first. Each one takes its start's key level out of the choice, so
        // the order decides which levels remain for the others.
        for (int t = _numTunnels - 1; t >= 0; --t) {
            if (!placeTunnel(t)) {
                return false;
            }
        }
    }
    // addDoors adds connections, so it runs before the passes that read them: corridors, gates and
    // door paths.
    addDoors();
    addCorridors();
    addGates();
    pathfindDoors();

    // ---- 13, 14. keys, gates again, puzzles, items -----------------------------------------
    for (int j = _numKeys; j >= 1; --j) {
        // With 5 keys and a former count of 4 the calls are (5, 4), (4, 0), (3, 2), (2, 1) and (1,
        // 0): the former last key gets 0 in place of 3.
        if (!placeKey(j, j == formerNumKeys ? 0 : j - 1)) {
            return false;
        }
    }
    // The first call comes before a boss switch room has been marked, so it finds none to gate.
    // Gates that it did set are left alone by this second run.
    addGates();
    for (int p = 0; p < _numPuzzles; ++p) {
        if (!placePuzzle(p)) {
            return false;
        }
    }
    for (int i = static_cast<int>(_items.size()) - 1; i >= 0; --i) {
        if (!placeItem(_items[i], i)) {
            return false;
        }
    }

    // ---- 15 to 17. room marks, open walls, the last check --------------------------------------
    addFlags();
    addDarkRooms();
    // Comes after both gate runs, so that a wall whose far side became a gate is passed over
    // instead of opened.
    addOpenWalls();
    // Has to be last, because it judges the final door types.
    if (!checkLastTunnel()) {
        return false;
    }
    if (verbosity > 1) {
        log();
    }
    // A lookup of an empty cell can answer with a shared blank object. A write into it would show
    // up in later lookups, and this check finds that in builds where assert is active.
    assert(sharedBlanksIntact() &&
           "a caller wrote into a blank dungeon room or door that a lookup handed out: copy it before changing it");
    return true;
}

// ---- the shape ----------------------------------------------------------------------------------

void Dungeon::reserveShape()
{
    const Kit::DrandIndexGuard keep;
    const int c = _shapeWidth >> 1;
    const int w = _shapeWidth;
    const int h = _shapeHeight;
    // Reserved cells are held back until growRooms clears the list for the first end room, while
    // excluded cells never take a room. Shapes without a case here add neither.
    switch (_type) {
    case kDungeonPyramid: {
        const int x = static_cast<int>(drand(-c, c));
        // In column 0 the rows start at 1, which keeps the entrance at 0,0 free. The upper bound
        // leaves the row north of the cell inside the shape for the boss.
        const int y = static_cast<int>(drand(x == 0 ? 1 : 0, h - 2));
        V3i p(x, y);
        if (hasFlag(kDungeonBeforeBoss)) {
            _reserved.push_back(p);
        }
        p.y += 1;
        if (hasFlag(kDungeonBoss)) {
            _reserved.push_back(p);
            if (hasFlag(kDungeonGoal)) {
                const long r = drand(300);
                // The goal goes beside the boss if the boss is in the top row or r is above 99,
                // otherwise north of it. At the left or right edge it moves inward; elsewhere r
                // above 149 means east and the rest west.
                if (p.y >= h - 1 || r > 99) {
                    if (x >= c) {
                        p.x -= 1;
                    } else if (x <= -c) {
                        p.x += 1;
                    } else {
                        p.x += r > 149 ? 1 : -1;
                    }
                } else {
                    p.y += 1;
                }
                _reserved.push_back(p);
            }
        } else if (hasFlag(kDungeonGoal)) {
            _reserved.push_back(p);
        }
        break;
    }
    case kDungeonShip:
        // Cuts an L of three cells from each of the two left corners. At width 7 c is 3, so the
        // lower one is -3,0 and -2,0 and -3,1.
        for (const V3i& cell : {V3i(-c, 0), V3i(1 - c, 0), V3i(-c, 1), V3i(-c, h - 1), V3i(1 - c, h - 1),
                                V3i(-c, h - 2)}) {
            _excluded.push_back(cell);
        }
        _reserved.push_back(V3i(c, h - 1));
        _reserved.push_back(V3i(c, h - 2));
        break;
    case kDungeonTower: {
        // canFitRoom allows half a width on either side of the entrance, which here stands in a
        // corner. With width 2 and the entrance at x 0 it would accept -1, so the columns beside
        // the tower are closed off.
        for (int j = 0; j < h; ++j) {
            _excluded.push_back(V3i(-1, j));
            _excluded.push_back(V3i(w, j));
        }
        const int e = Constants::getExtra(_z) - 5;
        // The main level and every other extra level climb on the left.
        if (_z <= 10 || e % 2 == 1) {
            _startPos = V3i(0, h - 1, 0);
            _reserved.push_back(V3i(w - 1, h - 1));
        } else {
            _startPos = V3i(w - 1, h - 1, 0);
            _reserved.push_back(V3i(0, h - 1));
        }
        break;
    }
    default:
        break;
    }
}

// ---- occupancy ----------------------------------------------------------------------------------

bool Dungeon::canFitRoom(const V3i& cell) const
{
    if (isExcluded(cell)) {
        return false;
    }
    // The first room has nothing to be measured from and a random dungeon has no outline, so
    // excluded cells are their only limit.
    if (_rooms.empty() || _type == kDungeonRandom) {
        return true;
    }
    // Columns count from the entrance and rows from 0: at width 7 a room may lie up to 3 columns
    // to either side.
    return std::abs(cell.x - _rooms.front().pos.x) <= (_shapeWidth >> 1) && cell.y >= 0 && cell.y < _shapeHeight;
}

bool Dungeon::canHaveRoom(const V3i& cell) const
{
    if (hasRoom(cell) || contains(_reserved, cell)) {
        return false;
    }
    return canFitRoom(cell);
}

int Dungeon::countOpenAdjacentRooms(const V3i& cell) const
{
    int count = 0;
    for (const V3i& step : V3i::ADJACENTS) {
        count += canHaveRoom(cell + step) ? 1 : 0;
    }
    return count;
}

int Dungeon::countOpenAdjacentDepthRooms(const V3i& cell) const
{
    // At most one cell for each pair of steps: a table on the stack, asked
    // for every candidate parent of every room.
    constexpr size_t kSteps = std::size(V3i::ADJACENTS);
    std::array<V3i, kSteps * kSteps> found;
    size_t n = 0;
    for (const V3i& step : V3i::ADJACENTS) {
        const V3i q = cell + step;
        if (!canHaveRoom(q)) {
            continue;
        }
        for (const V3i& b : V3i::ADJACENTS) {
            const V3i p = q + b;
            // Only the n entries filled so far are searched. A diagonal cell is reached through
            // two neighbours but counted once, so on an open plane with four side steps the result
            // is 8.
            if (std::find(found.begin(), found.begin() + static_cast<long>(n), p) == found.begin() + static_cast<long>(n) &&
                canHaveRoom(p)) {
                found[n++] = p;
            }
        }
    }
    return static_cast<int>(n);
}

// Tests whether a before-boss room at p, beside this room, would leave space for what follows to
// its north. p can itself be one of the open neighbours of n, so with a boss and a goal the need
// of 2 means p and one more cell for the goal. With neither, one side without a room is enough.
bool Dungeon::isPotentialBeforeBossParent(const DungeonRoom& room) const
{
    const int need = (hasFlag(kDungeonBoss) ? 1 : 0) + (hasFlag(kDungeonGoal) ? 1 : 0);
    for (const V3i& step : V3i::ADJACENTS) {
        const V3i p = room.pos + step;
        if (hasRoom(p)) {
            continue;
        }
        if (need == 0) {
            return true;
        }
        const V3i n = p + V3i(0, 1);
        if (!hasRoom(n) && countOpenAdjacentRooms(n) >= need) {
            return true;
        }
    }
    return false;
}

// Drops rooms that score 0 or less and sorts the rest. Entries are added to out without clearing
// it, and they point into _rooms, so they are valid only while that vector keeps its storage.
void Dungeon::getPossibleRooms(std::vector<RoomSort>& out, const RoomScore& score)
{
    for (auto it = _rooms.rbegin(); it != _rooms.rend(); ++it) {
        const float s = score(*it);
        if (s > 0.0f) {
            out.push_back(RoomSort{&*it, s});
        }
    }
    introsort(out.begin(), out.end());
    if (verbosity > 2 && !out.empty()) {
        std::string text;
        for (const RoomSort& entry : out) {
            text += Kit::format("%d,%d (%d) ", entry.room->pos.x, entry.room->pos.y, x100(entry.score));
        }
        Kit::log("  Sorted possible rooms: %s", text.c_str());
    }
}

// ---- normalisation ----------------------------------------------------------------------------------

void Dungeon::normalize()
{
    if (verbosity > 2) {
        Kit::log("Normalizing");
    }
    const gx::Vec2 origin = _rooms.empty() ? gx::Vec2(0.0f, 0.0f) : gx::Vec2(_rooms.front().pos);
    // Starting at 0 means that only negative cells cause a shift: a lowest x of -3 moves -3 to 0
    // and 2 to 5, while a tree without negative cells stays put.
    int lowestX = 0;
    int lowestY = 0;
    // Both maxima start at 1, which rules out a division by 0 and leaves smaller values unscaled.
    float highestDifficulty = 1.0f;
    float highestDistance = 1.0f;
    for (const DungeonRoom& room : _rooms) {
        highestDifficulty = std::max(highestDifficulty, room.difficulty);
        lowestX = std::min(lowestX, room.pos.x);
        lowestY = std::min(lowestY, room.pos.y);
        highestDistance = std::max(highestDistance, gx::Vec2(room.pos).distance(origin));
    }
    if (verbosity > 2) {
        Kit::log("  Lowest pos %d,%d, highest difficulty %.0f, highest dist %.1f", lowestX, lowestY,
                 highestDifficulty, highestDistance);
    }
    const V3i shift(std::abs(lowestX), std::abs(lowestY), 0);
    _width = 0;
    _height = 0;
    for (DungeonRoom& room : _rooms) {
        room.difficulty /= highestDifficulty;
        // The limit applies to the scaled value: 12 out of 20 gives 0.6, and a distance of 3 out
        // of 10 pulls that to 0.45. This must happen before the position is shifted, because
        // origin is the entrance's old cell.
        if (room.difficulty <= 0.75f) {
            // Easy rooms also count their distance from the entrance.
            room.difficulty = mixf(room.difficulty, gx::Vec2(room.pos).distance(origin) / highestDistance, 0.5f);
        }
        room.pos += shift;
        for (DungeonDoor& door : room.doors) {
            door.pos += shift;
        }
        _width = std::max(_width, room.pos.x + 1);
        _height = std::max(_height, room.pos.y + 1);
    }
    for (V3i& cell : _excluded) {
        cell += shift;
    }
}

// ---- growing the room tree ------------------------------------------------------------------------

bool Dungeon::growRooms(Growth& growth)
{
    const int levelZ = Constants::getLevelZ(_z);
    int previousK = 0;
    float difficulty = 0.0f;
    int secretsPlaced = 0;
    int secretsThisLevel = 0;
    for (int j = 1; j < _numRooms; ++j) {
        // Key level: a new level every roomsPerKey rooms, the last one just
        // before the end.
        int k = previousK;
        // With 30 rooms, 4 key levels and 6 rooms per key, k rises to 1, 2 and 3 at j = 6, 12 and
        // 18, stays at 3, and becomes 4 at j = 28. The test for 0 rooms per key stands before the
        // modulo, which is undefined for 0.
        if (previousK == _numKeyLevels - 1 && j == _numRooms - 2) {
            k = _numKeyLevels;
        } else if (previousK < _numKeyLevels - 1 && growth.roomsPerKey == 0) {
            // Key levels remain but no room is left to open them with.
            World::setError("rooms per key is 0");
            return false;
        } else if (previousK < _numKeyLevels - 1 && j % growth.roomsPerKey == 0) {
            k = previousK + 1;
            // A new level starts slightly easier than the last room: with 6 rooms per key the
            // fifth room has 10, the sixth 9 and the seventh 11.
            difficulty -= 1.0f;
        } else if (previousK < _numKeyLevels) {
            difficulty += 2.0f;
        }

        // The upper bound is exclusive: first level 2 with 2 tunnels covers k 2 and 3.
        const bool inTunnelLevel =
            _numTunnels > 0 && _firstTunnelKeyLevel <= k && k < _firstTunnelKeyLevel + _numTunnels;
        const bool pastTunnels =
            !_excluded.empty() && _numTunnels > 0 && (k < 0 || k >= _firstTunnelKeyLevel + _numTunnels);

        bool isSecret = false;
        if (k == previousK) {
            // Secrets come in the second half, at most two in a row of rooms on one key level, and
            // not among the last three rooms: with 30 rooms j runs from 15 to 26. A room that
            // opens a new level is never secret.
            isSecret = secretsPlaced < _numSecrets && secretsThisLevel <= 1 && j >= (_numRooms >> 1) &&
                       j < _numRooms - 3;
        } else {
            secretsThisLevel = 0;
        }

        if (j == _beforeBossIndex || j == _bossIndex || j == _goalIndex) {
            // The cells were held for the end rooms, so from the first of these on they may be
            // used.
            _reserved.clear();
        }

        const int parentIndex = chooseNextRoomParent(k, previousK, isSecret);
        if (parentIndex < 0) {
            return false;
        }
        const V3i cell = chooseNextDoor(k, previousK, parentIndex);
        if (!cell.isValid()) {
            return false;
        }
        DungeonRoom& parent = _rooms[parentIndex];
        if (verbosity > 1) {
            Kit::log("  Chose %d,%d => %d,%d", parent.pos.x, parent.pos.y, cell.x, cell.y);
        }

        int condition = 0;
        if (j == _bossIndex || j == _goalIndex) {
            // 16 lies outside the range of 1 to 15 tested below, so this door keeps the regular
            // type and only carries the condition.
            condition = (parent.flags & kFlagBeforeBoss) && hasFlag(kDungeonBossSwitch | kDungeonSwordless) ? 16 : 0;
        } else if (j == _beforeBossIndex || isSecret) {
            condition = 0;
        } else if (k != parent.keyLevel) {
            condition = k;
        } else {
            // In the level past the regular ones the condition stays even between two rooms of the
            // same level.
            condition = k == _numKeyLevels ? _numKeyLevels : 0;
        }

        DungeonRoom room;
        room.keyLevel = k;
        room.difficulty = difficulty;
        room.pos = cell;
        if (j == _beforeBossIndex) {
            // The before-boss room joins its parent's key level instead of k, and runPasses
            // measures the need for an extra key against that level.
            room.keyLevel = parent.keyLevel;
            room.flags |= kFlagBeforeBoss;
            growth.bossKeyLevel = parent.keyLevel;
        } else if (j == _bossIndex) {
            room.flags |= kFlagBoss | kFlagLocked;
        } else if (j == _goalIndex) {
            room.flags |= kFlagGoal;
        } else if (j == 1 && hasFlag(kDungeonSwordless)) {
            // The corridor runs straight on: keep the cell beyond it and the
            // one north of that for the rooms to come.
            room.flags |= kFlagCorridor;
            // From 0,0 through a corridor at 1,0 this keeps 2,0 and 2,1. In a swordless dungeon
            // scoreParent accepts a corridor only as parent of the before-boss room, so the cells
            // wait for that room and the boss north of it.
            V3i beyond = cell;
            addCompassDir(getCompassDir(parent.pos, cell), beyond.x, beyond.y);
            _reserved.push_back(beyond);
            _reserved.push_back(beyond + V3i(0, 1));
        } else if (isSecret) {
            room.flags |= kFlagSecret;
            // The number is taken before the count goes up, so the first secret gets 1. Secrets
            // after the 32nd are placed without a number.
            if (secretsPlaced < 32) {
                room.flags |= flagNumberBit(secretsPlaced + 1);
            }
            secretsThisLevel += 1;
            secretsPlaced += 1;
        }

        DoorType type = kDoorRegular;
        if (isSecret) {
            // The count already includes this room, so 1 means the first secret. Up to level 7 it
            // gets a backtrack door with condition levelZ + 2, such as 5 on level 3, and beyond
            // that a kilobombable one. Further secrets are bombable.
            if (levelZ <= 7 && secretsPlaced == 1) {
                type = kDoorBacktrack;
                condition = levelZ + 2;
            } else {
                type = secretsPlaced == 1 ? kDoorKilobombable : kDoorBombable;
                condition = 0;
            }
        } else if (condition >= 1 && condition <= 15) {
            // Entering a tunnel level through the tree takes a bombable door without a condition;
            // other level changes are locked.
            if (inTunnelLevel) {
                type = kDoorBombable;
                condition = 0;
            } else {
                type = kDoorLocked;
            }
        }
        // Must stay behind the choice of type, because it overrides it: past the tunnels a room
        // joins its parent's level through a plain door.
        if (pastTunnels) {
            room.keyLevel = parent.keyLevel;
            type = kDoorRegular;
            condition = 0;
        }

        room.doors.push_back(DungeonDoor(condition, type, cell, parent.pos));
        parent.doors.push_back(DungeonDoor(condition, type, parent.pos, cell));
        appendRoom(room);

        if (verbosity >= 4) {
            log();
        } else if (verbosity == 3) {
            std::string text;
            Kit::log("Rooms now: %s", roomCells(_rooms, text));
        }
        // Keeps the planned level and not room.keyLevel, which may have been replaced by the
        // parent's; otherwise the level count would slip.
        previousK = k;
    }
    return true;
}

// Returns the index in _rooms of the room that the next one hangs off, or -1 with an error set.
// The first call also creates the entrance. n is then the index the new room will get, the same as
// j in growRooms.
int Dungeon::chooseNextRoomParent(int k, int previousK, bool isSecret)
{
    if (_rooms.empty()) {
        DungeonRoom entrance;
        entrance.flags = kFlagEntrance;
        // Levels 1 to 32 give the entrance the numbers 1 to 32, levels 33 to 64 give none, and 65
        // starts again at 1. The lower test covers z 0, where the remainder is -1.
        const int number = (_z - 1) % 64;
        if (number >= 0 && number < 32) {
            entrance.flags |= flagNumberBit(number + 1);
        }
        entrance.pos = _startPos.isValid() ? _startPos : V3i::ZERO;
        appendRoom(entrance);
    }
    const int n = roomCount();
    const bool filling = isFilling(k);

    std::string description;
    if (verbosity > 1) {
        if (n == _goalIndex) {
            description = ", GOAL";
        } else if (n == _bossIndex) {
            description = ", BOSS";
        } else if (n == _beforeBossIndex) {
            description = ", BEFORE BOSS";
        } else if (k != previousK) {
            description = ", KEY LEVEL CHANGE";
        } else if (isSecret) {
            description = ", SECRET";
        }
        Kit::log("Choosing parent for room %d / %d, key level %d, z %d%s%s", n + 1, _numRooms, k, _z,
                 filling ? ", FILLING" : "", description.c_str());
    }

    std::vector<RoomSort> candidates;
    if ((n == _bossIndex && hasFlag(kDungeonBeforeBoss)) ||
        (n == _goalIndex && hasFlag(kDungeonBeforeBoss | kDungeonBoss))) {
        // The end rooms hang off each other in a chain.
        candidates.push_back(RoomSort{&_rooms.back(), 1.0f});
    } else {
        int accepted = 0;
        getPossibleRooms(candidates, [&](DungeonRoom& room) {
            return scoreParent(room, k, previousK, isSecret, filling, accepted);
        });
    }
    if (candidates.empty()) {
        World::setError(Kit::format("No possible parent rooms for room %d, key level %d%s", n + 1, k,
                                    description.c_str()));
        return -1;
    }
    const RoomSort& chosen =
        n == _beforeBossIndex ? candidates.back() : candidates[drandu(candidates.size())];
    return static_cast<int>(chosen.room - _rooms.data());
}

// Returns a positive score if this room can be the parent of the next one, and 0 or less if not.
// The flag tests come first, since counting free cells costs more.
float Dungeon::scoreParent(const DungeonRoom& room, int k, int previousK, bool isSecret, bool filling,
                           int& accepted) const
{
    const int n = roomCount();
    const bool keyChange = k != previousK;
    const bool isBoss = n == _bossIndex;
    const bool isBeforeBoss = n == _beforeBossIndex;
    const int x = room.pos.x;
    const int y = room.pos.y;
    const auto reject = [&](const char* format, auto... args) {
        if (verbosity > 2) {
            Kit::log(format, x, y, args...);
        }
        return -1.0f;
    };
    const bool corridor = (room.flags & kFlagCorridor) != 0;

    // In a swordless dungeon a corridor may be the parent of the before-boss room and of no other,
    // and that room accepts no other parent.
    if (hasFlag(kDungeonSwordless) && (isBeforeBoss ? !corridor : corridor)) {
        return -1.0f;
    }
    // Matters only without a before-boss room; with one, the boss's parent is fixed and no scoring
    // takes place.
    if (isBoss && !canHaveRoom(room.pos + V3i(0, 1))) {
        return reject("    %d,%d must have a free room to north");
    }
    if (isBeforeBoss && !isPotentialBeforeBossParent(room)) {
        return reject("    %d,%d must have a free adjacent room with a another free room to its north");
    }
    // With the other three sides taken only south is left, and chooseNextDoor refuses that side
    // for entrance stairs.
    if ((room.flags & kFlagEntrance) && hasFlag(kDungeonEntranceStairs) && hasRoom(room.pos + V3i(0, 1)) &&
        hasRoom(room.pos + V3i(-1, 0)) && hasRoom(room.pos + V3i(1, 0))) {
        return reject("    %d,%d (entrance stairs) can only go south");
    }
    if (corridor && room.doors.size() > 1) {
        return reject("    %d,%d is a corridor");
    }
    if (!isSecret && (room.flags & kFlagSecret) && !filling) {
        return reject("    %d,%d is secret");
    }
    // Counting free cells is the costly part; only the tests that need it do.
    int open = -1;
    int depth = -1;
    const auto measure = [&] {
        if (open < 0) {
            open = countOpenAdjacentRooms(room.pos);
            depth = countOpenAdjacentDepthRooms(room.pos);
        }
    };
    // Opening a key level needs space to go on. In a shaped dungeon a room without a free
    // neighbour passes this test, but the later test on open still rejects it.
    if (keyChange && !filling && !isSecret) {
        measure();
        const bool passes = _type == kDungeonRandom ? (open > 1 || (isBeforeBoss && !hasFlag(kDungeonBoss)))
                                                    : (open < 1 || depth > 1 || isBeforeBoss);
        if (!passes) {
            return reject("    %d,%d doesn't have enough open adjacent %d or depth %d", open, depth);
        }
    }
    if (isSecret) {
        if (!filling && k > 0 && room.keyLevel == k) {
            return reject("    %d,%d is key level %d", k);
        }
        if (!_excluded.empty() && isNearReserved(room.pos, 2)) {
            return reject("    %d,%d is too close to reserved");
        }
    }
    if (!isSecret && !filling && !isBeforeBoss && !(isBoss && !hasFlag(kDungeonBeforeBoss))) {
        // Without a level change the parent must be on level k. On a change from 2 to 3, levels 0
        // and 1 qualify but 2 does not, so the new level does not branch off the one just left.
        // From 0 to 1, level 0 is allowed, as there is nothing older.
        const bool previous = previousK > 0 && room.keyLevel == k - 1;
        if (room.keyLevel != k && !(keyChange && !previous)) {
            return reject("    %d,%d is wrong key level %d, current %d, previous %d", room.keyLevel, k, previousK);
        }
    }
    measure();
    if (verbosity > 2) {
        Kit::log("    %d,%d has %d adjacent, %d depth", x, y, open, depth);
    }
    if (open <= 0) {
        return -1.0f;
    }
    if (isBeforeBoss && !hasFlag(kDungeonSwordless)) {
        // Far from the entrance and on a late key level is best.
        const float length = gx::Vec2(room.pos).length();
        if (length <= 1.0f && hasFlag(kDungeonBoss)) {
            // getPossibleRooms drops a score of 0, so the way to the boss cannot begin within one
            // step of 0,0.
            return 0.0f;
        }
        // A distance of 5 on key level 3 of 4 gives 1 - (0.5 + 0.75) / 2 = 0.375. Farther and
        // later rooms score lower.
        return 1.0f - mixf(clampf01(length / 10.0f),
                           clampf01(static_cast<float>(room.keyLevel) / static_cast<float>(_numKeyLevels)), 0.5f);
    }
    // The newest rooms first; only the hundred newest can be chosen.
    const float score = static_cast<float>(100 - accepted) / 100.0f;
    if (score > 0.0f) {
        accepted += 1;
    }
    return score;
}

// Picks the cell beside the parent where the next room goes: it collects the sides that pass the
// tests and draws one of them. If none passes it sets an error and returns V3i::INVALID, which
// makes growRooms give up.
V3i Dungeon::chooseNextDoor(int k, int previousK, int parentIndex)
{
    const DungeonRoom& parent = _rooms[parentIndex];
    const bool parentCorridor = (parent.flags & kFlagCorridor) != 0;
    if (parentCorridor && parent.doors.size() != 1) {
        World::setError(Kit::format("Next door must be 2nd for corridor %d,%d", parent.pos.x, parent.pos.y));
        return V3i::INVALID;
    }
    if (verbosity > 2) {
        Kit::log("  Choosing door for %d,%d", parent.pos.x, parent.pos.y);
    }
    const int n = roomCount();
    const bool isBoss = n == _bossIndex;
    const bool isBeforeBoss = n == _beforeBossIndex;
    const bool keyChange = k != previousK;
    const bool filling = isFilling(k);

    struct Side {
        V3i step;
        CompassDir side;
    };
    static const Side kSides[] = {
        {V3i(-1, 0), kCompassW}, {V3i(1, 0), kCompassE}, {V3i(0, -1), kCompassS}, {V3i(0, 1), kCompassN}};
    std::vector<V3i> candidates;
    for (const Side& s : kSides) {
        if (isBoss && s.side != kCompassN) {
            continue;
        }
        if (s.side == kCompassS && (isBeforeBoss || (hasFlag(kDungeonSwordless) && n == 1))) {
            continue;
        }
        const V3i cell = parent.pos + s.step;
        const auto skip = [&](const char* why) {
            if (verbosity > 2) {
                Kit::log("    Not %d,%d because %s", cell.x, cell.y, why);
            }
        };
        // The tests form a chain, so one reason is logged for a refused side. Some look a room
        // ahead: the boss must leave a cell for the goal, and a before-boss room or a new key
        // level must leave one to continue in.
        if (!canHaveRoom(cell)) {
            skip("it exists / is reserved / cannot fit");
        } else if (isBoss && hasFlag(kDungeonGoal) && countOpenAdjacentRooms(cell) < 1) {
            skip("it's going to boss room and has < 1 open adjacent");
        } else if (!filling && (isBeforeBoss || keyChange) && countOpenAdjacentRooms(cell) < 1) {
            skip("before boss or key level change requires open room down the line");
        } else if (isBeforeBoss && !canHaveRoom(cell + V3i(0, 1))) {
            skip("before boss requires open room to the north");
        } else if (parentCorridor && s.side != oppositeCompassDirection(parent.doors.front().dir)) {
            // A corridor's only door so far leads back to its parent, so one entered through its
            // west door may be left only to the east.
            skip("corridor must be opposite direction");
        } else if (s.side == kCompassS && hasFlag(kDungeonEntranceStairs) && (parent.flags & kFlagEntrance)) {
            skip("it is south of stairs");
        } else if (parent.hasDoor(cell)) {
            skip("door already placed");
        } else {
            candidates.push_back(cell);
        }
    }
    if (verbosity > 2) {
        std::string text;
        for (const V3i& cell : candidates) {
            text += std::to_string(cell.x) + "," + std::to_string(cell.y) + " ";
        }
        Kit::log("    Possible doors %s", text.c_str());
    }

    if (_z == 1 && parent.keyLevel == _numKeyLevels - 1) {
        // The first dungeon's last level grows as a tight cluster.
        std::vector<int> connections;
        int most = 0;
        for (const V3i& cell : candidates) {
            int count = 0;
            for (const V3i& step : V3i::ADJACENTS) {
                const DungeonRoom& other = getRoom(cell + step);
                if (other.keyLevel == parent.keyLevel && !(other.flags & kFlagSecret)) {
                    count += 1;
                }
            }
            connections.push_back(count);
            most = std::max(most, count);
        }
        std::vector<V3i> kept;
        for (size_t i = 0; i < candidates.size(); ++i) {
            // Ties stay in: with counts 2, 1 and 2 the first and third cells go on to the draw.
            if (connections[i] == most) {
                kept.push_back(candidates[i]);
            } else if (verbosity > 2) {
                Kit::log("    Removing possible door %d,%d because it has %d of %d connections", candidates[i].x,
                         candidates[i].y, connections[i], most);
            }
        }
        candidates.swap(kept);
    }
    if (candidates.empty()) {
        World::setError(Kit::format("No possible doors for room %d,%d", parent.pos.x, parent.pos.y));
        return V3i::INVALID;
    }
    return candidates[drandu(candidates.size())];
}
