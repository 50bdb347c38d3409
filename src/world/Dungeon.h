#pragma once
// The room graph of one dungeon level: rooms on an integer grid, one per
// cell, joined by pairs of doors. Each room later becomes one screen-sized
// area; the world copies the room's flags, item and doors into it.
//
// A room carries a key level (0 is reachable from the entrance without a
// key; level k lies behind the door that opens it), a difficulty (0..1 once
// generated), room flags (Words::kFlags bits; the upper half holds the
// numbers "1".."32"), at most one item and its doors. The first door of every
// room but the entrance leads to its parent. Doors come in pairs with the
// same type and condition, except that the door into the gate room alone is
// the gate.
//
// Generation draws from the world's seeded random table in a fixed order;
// any other order makes other worlds from the same seed. Candidate lists are
// sorted with the game's own introsort, since where equal scores end decides
// the draws that follow.
//
// Lookups that find nothing answer a blank room or door whose `pos` is
// invalid. The const forms hand out shared read-only blanks. The non-const
// forms hand out a shared scratch blank that is reset on every miss: copy it
// before changing it (debug builds check after each generated dungeon that
// nobody wrote into it).
//
// Main thread only: generation reads and moves the global random index.
//
// Files: Dungeon.cpp (records, queries, the path-finding grid, the critical
// path, the picture and the log), Dungeon_generate.cpp (generate, the shape,
// occupancy, candidate lists, room growth, normalisation), Dungeon_doors.cpp
// (tunnels, extra and secret doors, corridors, gates, door paths, open walls,
// the last-tunnel check), Dungeon_items.cpp (keys, puzzles, items, reward
// and dark rooms).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "world/Pathfinder.h"

// The shape of a dungeon (Words::kDungeonTypes).
using DungeonType = int;
enum : DungeonType {
    kDungeonRandom = 0,
    kDungeonRect = 1,
    kDungeonPyramid = 2,
    kDungeonShip = 3,
    kDungeonTower = 4,
};

// Bits of a dungeon's flag word (Words::kDungeonFlags).
enum : uint64_t {
    kDungeonGateItem = 0x1,     // the last item is the gate item, in a locked room with stairs down
    kDungeonBossSwitch = 0x2,   // the last key is a switch, and its room is the gate room
    kDungeonBeforeBoss = 0x4,   // a room precedes the boss room
    kDungeonBoss = 0x8,
    kDungeonGoal = 0x10,        // the first item is the goal item
    kDungeonSwordless = 0x20,   // corridor start, no gates or rewards, secret paths
    kDungeonEntranceStairs = 0x40,  // nothing south of the entrance, no extra doors from it
    kDungeonEntranceUnderground = 0x80,
    kDungeonDoubleBossRoom = 0x100,
};

// Door kinds (Words::kDoors).
enum : DoorType {
    kDoorEmpty = 0,
    kDoorOpenWall = 1,
    kDoorRegular = 2,
    kDoorLocked = 3,
    kDoorUnlocked = 4,
    kDoorBombable = 5,
    kDoorKilobombable = 6,
    kDoorSpirit = 7,
    kDoorSecretOpen = 8,
    kDoorSecretPath = 9,
    kDoorGate = 10,
    kDoorBacktrack = 11,
};

// Door flag: the room behind the door reaches the entrance without passing
// through the room the door belongs to.
constexpr uint64_t kDoorFlagTease = 0x1;

// The door of a room towards the neighbouring cell `pos`. Areas of every
// level keep their doors in this record too.
struct DungeonDoor {
    DungeonDoor() = default;
    // The door of the room at from towards to; dir is the side it is on.
    DungeonDoor(int condition, DoorType type, const V3i& from, const V3i& to);

    bool isValid() const { return pos.isValid(); }
    bool isTypeMatch(const std::vector<DoorType>& types) const;
    bool operator==(const DungeonDoor& other) const;
    bool operator!=(const DungeonDoor& other) const { return !(*this == other); }

    // The shared read-only blank door: every field default, pos invalid.
    static const DungeonDoor& BLANK();
    // Two doors, neither secret, on cells that differ in both x and y.
    static bool isJunction(const std::vector<DungeonDoor>& doors);
    // Two doors, neither secret, straight through the room.
    static bool isCorridor(const std::vector<DungeonDoor>& doors);

    // Key 1..15 of a locked door, 16 the boss switch, the dungeon number for
    // a gate, the number + 2 for a backtrack door, 0 for none.
    int condition = 0;
    V3i pos;  // the cell behind the door
    DoorType type = kDoorEmpty;
    CompassDir dir = kCompassNone;
    CellList path;  // from the cell behind the door to the entrance
    uint64_t flags = 0;
};

struct DungeonRoom {
    bool hasDoor(const V3i& cell) const;
    // The first door to the cell; a blank door (pos invalid) when none. The
    // non-const form's blank is the shared scratch one.
    const DungeonDoor& getDoor(const V3i& cell) const;
    DungeonDoor& getDoor(const V3i& cell);
    int countDoors(const std::vector<DoorType>& types) const;
    int countDoors(uint64_t mask) const;  // doors sharing a flag bit with mask
    static int countDoors(const std::vector<DungeonDoor>& doors, const std::vector<DoorType>& types);
    static int countDoors(const std::vector<DungeonDoor>& doors, uint64_t mask);
    bool operator==(const DungeonRoom& other) const;
    bool operator!=(const DungeonRoom& other) const { return !(*this == other); }

    int keyLevel = 0;
    float difficulty = 0.0f;
    uint64_t flags = 0;
    V3i pos;
    ItemType item = 0;
    std::vector<DungeonDoor> doors;
};

class Dungeon : public Pathfinder {
public:
    // A scored candidate room; lists sort by ascending score.
    struct RoomSort {
        DungeonRoom* room;
        float score;
        bool operator<(const RoomSort& other) const { return score < other.score; }
    };
    // A scored door with its partner.
    struct DoorSort {
        DungeonDoor* door;
        DungeonDoor* otherDoor;
        float score;
        bool operator<(const DoorSort& other) const { return score < other.score; }
    };
    using RoomScore = std::function<float(DungeonRoom&)>;

    Dungeon();

    // Back to the constructed state. The world calls it after a failed try.
    void clear();

    // Builds the room graph from a style's numbers. The random index starts
    // at tryNumber * 10 + z, so each try of the same level draws differently.
    // False when the try failed: the reason is stored with World::setError
    // and the dungeon is left as it stood, to be cleared before the next try.
    [[nodiscard]] bool generate(DungeonType shape, int shapeWidth, int shapeHeight, int z, int numRooms,
                                int numKeys, int numPuzzles, int numSecrets, int numDarkRooms,
                                int numOpenWalls, int numTunnels, const std::vector<ItemType>& items,
                                uint64_t flags, int tryNumber);

    static void setVerbosity(int level);
    static int getVerbosity();

    // ---- queries -------------------------------------------------------------------
    const std::vector<DungeonRoom>& getRooms() const { return _rooms; }
    uint64_t getFlags() const { return _flags; }
    DungeonType getType() const { return _type; }
    int getZ() const { return _z; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumRooms() const { return _numRooms; }
    int getNumKeys() const { return _numKeys; }
    int getNumKeyLevels() const { return _numKeyLevels; }
    int getNumTunnels() const { return _numTunnels; }
    int getFirstTunnelKeyLevel() const { return _firstTunnelKeyLevel; }
    int getBeforeBossIndex() const { return _beforeBossIndex; }
    int getBossIndex() const { return _bossIndex; }
    int getGoalIndex() const { return _goalIndex; }
    const V3i& getStartPos() const { return _startPos; }
    const std::vector<V3i>& getReserved() const { return _reserved; }
    const std::vector<V3i>& getExcluded() const { return _excluded; }
    const std::vector<ItemType>& getItems() const { return _items; }

    bool hasRoom(const V3i& cell) const;
    // The first room on the cell (x, y and z compared); a blank room with an
    // invalid pos when none. The non-const form's blank is the scratch one.
    const DungeonRoom& getRoom(const V3i& cell) const;
    DungeonRoom& getRoom(const V3i& cell);
    // The first room whose flags hold every bit of mask.
    const DungeonRoom& findRoom(uint64_t mask) const;
    const DungeonRoom& getLastRoom() const;
    V3i getBeforeBossPos() const;
    // A room within r cells of (x, y) on this level, not (x, y) itself, that
    // the test accepts; manhattan limits the square to a diamond.
    bool hasNearby(int x, int y, int r, bool manhattan,
                   const std::function<bool(const DungeonRoom&)>& test) const;
    // The distance to the nearest room on another cell whose flags hold
    // every bit of mask; sqrt of the largest float when there is none.
    float getClosestDistance(const V3i& cell, uint64_t mask) const;
    bool isNearReserved(const V3i& cell, int d) const;
    // Whether the next room to add is that end room.
    bool isBeforeBossRoom() const { return roomCount() == _beforeBossIndex; }
    bool isBossRoom() const { return roomCount() == _bossIndex; }
    bool isGoalRoom() const { return roomCount() == _goalIndex; }
    bool isGoalItem(int k) const;
    bool isBossItem(int k) const;
    bool isGateItem(int k) const;
    ItemType getGoalItem() const { return _goalItem; }
    ItemType getGateItem() const { return _gateItem; }
    // Whether key level k lies past the tunnel levels of a shape with
    // excluded cells, where rooms fill the shape instead of opening levels.
    bool isFilling(int k) const;
    bool isPotentialCorridor(const DungeonRoom& room) const;
    // The cells from the entrance to the last room along parent doors.
    void getCriticalPath(std::vector<V3i>& out) const;
    // Gives door's partner (the door of the room behind it that leads back
    // to from) the same type as well.
    void setDoorType(DungeonDoor& door, DoorType type, const V3i& from);

    // ---- the path-finding grid: one cell per room, steps through doors ------------
    int pathfindWidth() const override { return _width; }
    int pathfindHeight() const override { return _height; }
    bool pathfindIsOpen(int x, int y, Dir dir) const override;
    int pathfindCost(int, int, Dir) const override { return 1; }

    // ---- the picture and the log ------------------------------------------------------
    // Six columns by five rows per cell, the northern row first.
    std::string getPicture() const;
    // The style line (verbosity 0 and 1), room listings (5 and above), the
    // critical path (2 and 3) and the picture.
    void log() const;

    // Whether the shared blanks still equal fresh defaults with invalid
    // positions.
    static bool sharedBlanksIntact();

    // ---- generation steps, public for the world and the tests --------------------------
    void reserveShape();
    bool canFitRoom(const V3i& cell) const;
    bool canHaveRoom(const V3i& cell) const;
    int countOpenAdjacentRooms(const V3i& cell) const;
    int countOpenAdjacentDepthRooms(const V3i& cell) const;
    bool isPotentialBeforeBossParent(const DungeonRoom& room) const;
    // Appends every room scoring above 0, last room first, and sorts the
    // list by ascending score.
    void getPossibleRooms(std::vector<RoomSort>& out, const RoomScore& score);
    void normalize();

private:
    friend class DungeonTestAccess;  // builds small room graphs for the tests
    struct Growth;

    // While generating, a grid from cell to room (and excluded cells), so
    // the many occupancy and path-finding questions need no scan of the
    // rooms. Empty outside generate, where callers may move rooms through
    // getRoom.
    struct CellIndex {
        int minX = 0;
        int minY = 0;
        int width = 0;
        int height = 0;
        int z = 0;
        std::vector<int> slots;  // room index + 1; 0 empty; -1 excluded

        // Where the cell's slot is, or -1 when the grid does not hold it.
        int find(const V3i& cell) const
        {
            const int x = cell.x - minX;
            const int y = cell.y - minY;
            if (cell.z != z || x < 0 || y < 0 || x >= width || y >= height) {
                return -1;
            }
            return y * width + x;
        }
    };

    int roomCount() const { return static_cast<int>(_rooms.size()); }
    bool hasFlag(uint64_t bit) const { return (_flags & bit) != 0; }
    int findRoomIndex(const V3i& cell) const;
    bool isExcluded(const V3i& cell) const;
    void indexCells();
    void appendRoom(const DungeonRoom& room);
    bool runPasses(Growth& growth, int tryNumber);
    DungeonRoom* findRoomPtr(const V3i& cell);
    bool contains(const std::vector<V3i>& cells, const V3i& cell) const;
    void addDoorPair(int from, int to, int condition, DoorType type);

    // Room growth (Dungeon_generate.cpp).
    bool growRooms(Growth& growth);
    int chooseNextRoomParent(int k, int previousK, bool isSecret);
    float scoreParent(const DungeonRoom& room, int k, int previousK, bool isSecret, bool filling,
                      int& accepted) const;
    V3i chooseNextDoor(int k, int previousK, int parent);

    // Doors and tunnels (Dungeon_doors.cpp).
    bool placeTunnel(int t);
    void addDoors();
    void addCorridors();
    void addGates();
    void pathfindDoors();
    void addOpenWalls();
    bool checkLastTunnel() const;

    // Keys, puzzles, items and room marks (Dungeon_items.cpp).
    bool placeKey(int j, int keyLevel);
    bool placePuzzle(int p);
    bool placeItem(ItemType item, int index);
    void addFlags();
    void addDarkRooms();

    DungeonType _type = kDungeonRandom;
    int _z = 0;
    int _numRooms = 0;
    int _numKeys = 0;
    int _numKeyLevels = 0;
    int _numPuzzles = 0;
    int _numSecrets = 0;
    int _numDarkRooms = 0;
    int _numOpenWalls = 0;
    int _numTunnels = 0;
    uint64_t _flags = 0;
    V3i _startPos = V3i::INVALID;
    int _shapeWidth = 0;
    int _shapeHeight = 0;
    int _width = 0;
    int _height = 0;
    int _beforeBossIndex = -1;
    int _bossIndex = -1;
    int _goalIndex = -1;
    int _firstTunnelKeyLevel = -1;
    std::vector<ItemType> _items;
    std::vector<DungeonRoom> _rooms;
    std::vector<V3i> _reserved;
    std::vector<V3i> _excluded;
    std::vector<int> _tunneledKeyLevels;
    ItemType _goalItem = 0;
    ItemType _gateItem = 0;
    CellIndex _index;

    static int verbosity;
};
