#pragma once
// Builds small room graphs by hand and runs single generation passes on
// them, for the tests that need a layout the generator would not make on
// purpose.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "world/Dungeon.h"

class DungeonTestAccess {
public:
    // An empty dungeon of level z with this shape and these flags; the room
    // count it expects is what addRoom adds.
    static void setLevel(Dungeon& d, int z, uint64_t flags = 0, DungeonType type = kDungeonRandom)
    {
        d._z = z;
        d._flags = flags;
        d._type = type;
        d._rooms.reserve(64);
    }

    static int addRoom(Dungeon& d, int x, int y, int keyLevel, uint64_t flags = 0, ItemType item = 0)
    {
        DungeonRoom room;
        room.pos = V3i(x, y, d._z);
        room.keyLevel = keyLevel;
        room.flags = flags;
        room.item = item;
        d._rooms.push_back(room);
        d._numRooms = static_cast<int>(d._rooms.size());
        d._width = std::max(d._width, x + 1);
        d._height = std::max(d._height, y + 1);
        return d._numRooms - 1;
    }

    // A door pair with the same type and condition; the first room's door
    // comes first.
    static void link(Dungeon& d, int a, int b, DoorType type, int condition = 0)
    {
        d.addDoorPair(a, b, condition, type);
    }

    static DungeonRoom& room(Dungeon& d, int i) { return d._rooms[i]; }
    static std::vector<V3i>& reserved(Dungeon& d) { return d._reserved; }
    static void addDoors(Dungeon& d) { d.addDoors(); }
    static void pathfindDoors(Dungeon& d) { d.pathfindDoors(); }
};
