#pragma once
// What every generated world must satisfy, as lists of problems (one line
// each, empty when the world is sound): the world tests report them, and the
// benchmark program's check mode runs them over many more seeds in an
// optimised build.
//
// - doors come in pairs of one type (with the few one-sided kinds the game
//   builds on purpose), and exits lead back where they come from;
// - each goal item lies in exactly one area, the gate tiles follow the
//   dungeon table;
// - every dungeon room is reached from its entrance;
// - every dungeon can be played through with the keys and switches it
//   places, each found before the locked door it opens (keyProblems).

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "world/World.h"
#include "world/World_testing.h"

namespace worldcheck {

// Seeds used by the invariant checks: kTestedSeeds of them in the sanitized
// tests, kCheckedSeeds in the benchmark program's check mode.
inline constexpr int kTestedSeeds = 25;
inline constexpr int kCheckedSeeds = 200;

inline std::string seedFor(int n)
{
    std::string seed = "AAAAAA";
    seed[0] = static_cast<char>('A' + n % 26);
    seed[3] = static_cast<char>('A' + (n * 7) % 26);
    seed[5] = static_cast<char>('A' + (n / 26) % 26);
    return seed;
}

// The title's suggested seeds (the lines of the seeds file) followed by the
// tested invariant seeds; of those, the ones whose place in the list is part
// modulo parts, so a sweep can be cut into suites that run side by side.
inline std::vector<std::string> sweptSeeds(const std::string& seedsFile, size_t part, size_t parts)
{
    std::vector<std::string> seeds;
    std::ifstream offered(seedsFile);
    for (std::string line; std::getline(offered, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            seeds.push_back(line);
        }
    }
    for (int n = 0; n < kTestedSeeds; ++n) {
        seeds.push_back(seedFor(n));
    }
    std::vector<std::string> mine;
    for (size_t i = part; i < seeds.size(); i += parts) {
        mine.push_back(seeds[i]);
    }
    return mine;
}

inline const DungeonDoor* doorTo(const Area& area, const V3i& to)
{
    for (const DungeonDoor& door : area.doors) {
        if (door.pos == to) {
            return &door;
        }
    }
    return nullptr;
}

// The tile that bars the gate after a dungeon of that style.
inline TileType gateOfStyle(const std::string& style)
{
    static const std::map<std::string, TileType> gates = {
        {"psychedelic", 74}, {"ship1", 20},  {"tower1", 0},      {"fear1", 78}, {"fire1", 73},
        {"acid1", 76},       {"ice1", 75},   {"psychedelic2", 77},
    };
    if (style.find("stone") != std::string::npos) {
        return 72;
    }
    if (style.find("harwk") != std::string::npos) {
        return 10;
    }
    auto it = gates.find(style);
    return it == gates.end() ? -1 : it->second;
}

// Every room of dungeon z is reached from its entrance through its doors.
inline std::vector<std::string> reachProblems(int z)
{
    const Dungeon& dungeon = World::getDungeon(z);
    const V3i entrance = dungeon.findRoom(kFlagEntrance).pos;
    if (!entrance.isValid()) {
        return {"dungeon " + std::to_string(z) + " has no entrance"};
    }
    std::set<std::pair<int, int>> reached = {{entrance.x, entrance.y}};
    std::vector<V3i> todo = {entrance};
    while (!todo.empty()) {
        const V3i at = todo.back();
        todo.pop_back();
        for (const DungeonDoor& door : Area::area(at).doors) {
            if (Area::area(door.pos).width > 0 && reached.insert({door.pos.x, door.pos.y}).second) {
                todo.push_back(door.pos);
            }
        }
    }
    std::vector<std::string> problems;
    for (const DungeonRoom& room : dungeon.getRooms()) {
        if (reached.count({room.pos.x, room.pos.y}) == 0) {
            problems.push_back("dungeon " + std::to_string(z) + ": room " + room.pos.desc() + " is not reached");
        }
    }
    return problems;
}

// What a door of dungeon level L asks of the player: nothing, one of the
// level's keys (any of them; it is spent), or one switch item (kept).
struct Lock {
    bool key = false;
    ItemType switchItem = 0;
};

inline Lock lockOf(const Area& area, const DungeonDoor& door, int level)
{
    Lock lock;
    if (area.flags & kFlagSwordless) {
        return lock;  // a swordless room puts no doors in its doorways
    }
    const ItemType item = Constants::getItemTypeForDungeonKey(level, door.condition);
    if (door.type == kDoorLocked && Constants::isKey(item)) {
        lock.key = true;
    } else if ((door.type == kDoorLocked || door.type == kDoorRegular) && Constants::isSwitch(item)) {
        lock.switchItem = item;
    }
    return lock;
}

inline constexpr PatternType kShipSystemsPattern = 129;

using Cell3 = std::tuple<int, int, int>;

inline Cell3 cellOf(const V3i& p)
{
    return Cell3(p.x, p.y, p.z);
}

using Edge = std::pair<Cell3, Cell3>;

// The doors of the room trees of dungeon level L and its dungeon-shaped
// extra levels: each room's first door, to the room it was grown from, both
// ways. They are the level's own way through; the other secret doors are
// shortcuts.
inline std::set<Edge> treeDoors(int level)
{
    std::set<Edge> edges;
    for (const auto& entry : worldstate::world.dungeons) {
        if (Constants::getLevelZ(entry.first) != level) {
            continue;
        }
        for (const DungeonRoom& room : entry.second.getRooms()) {
            if ((room.flags & kFlagEntrance) == 0 && !room.doors.empty()) {
                edges.insert({cellOf(room.pos), cellOf(room.doors.front().pos)});
                edges.insert({cellOf(room.doors.front().pos), cellOf(room.pos)});
            }
        }
    }
    return edges;
}

inline Edge doorway(const V3i& p, const V3i& q)
{
    const Cell3 a = cellOf(p);
    const Cell3 b = cellOf(q);
    return a < b ? Edge(a, b) : Edge(b, a);
}

// The areas of dungeon level L and its extra levels that a player reaches
// from the entrance through doors and exits of that level, keeping to the
// room trees (their secret doors are bombed or found; the other secret doors
// are shortcuts he need not know). Locked doors pass when their doorway is
// in opened, switch doors when the switch lies in the part reached (on the
// ship, which places no switch, when its systems room does); every one of
// them when opened is null.
inline std::set<Cell3> reach(int level, const V3i& entrance, const std::set<Edge>& tree, const std::set<Edge>* opened)
{
    std::set<Cell3> reached;
    std::set<ItemType> held;
    bool systems = false;
    for (size_t before = 0, heldBefore = 0;; before = reached.size(), heldBefore = held.size()) {
        reached = {cellOf(entrance)};
        std::vector<V3i> todo = {entrance};
        while (!todo.empty()) {
            const V3i at = todo.back();
            todo.pop_back();
            const Area& area = Area::area(at);
            held.insert(area.items.begin(), area.items.end());
            systems = systems || (level == 10 && area.pattern == kShipSystemsPattern);
            std::vector<V3i> next;
            for (const DungeonDoor& door : area.doors) {
                const Lock lock = lockOf(area, door, level);
                const bool secret = door.isTypeMatch(kDoorsSecret) && tree.count(Edge(cellOf(at), cellOf(door.pos))) == 0;
                const bool locked = opened != nullptr &&
                                    ((lock.key && opened->count(doorway(at, door.pos)) == 0) ||
                                     (lock.switchItem != 0 && held.count(lock.switchItem) == 0 && !systems));
                const bool shut = secret || locked;
                if (!shut) {
                    next.push_back(door.pos);
                }
            }
            if (area.exitDest.isValid()) {
                next.push_back(area.exitDest);
            }
            for (const V3i& p : next) {
                if (Area::area(p).width > 0 && Constants::getLevelZ(p.z) == level &&
                    !Constants::isUndergroundEntrance(p.z) && reached.insert(cellOf(p)).second) {
                    todo.push_back(p);
                }
            }
        }
        if (reached.size() == before && held.size() == heldBefore) {
            return reached;  // a switch found opens more only on the next walk
        }
    }
}

// Keys of a level open any of its locked doors and are spent; switches
// open their doors and are kept. The level is sound when some order of
// opening locked doors, each with a key found and not yet spent, reaches
// every area that the room trees reach with all doors open. Answers one
// line per area no order reaches.
inline std::vector<std::string> keyProblems(int level)
{
    const V3i entrance = World::getDungeon(level).findRoom(kFlagEntrance).pos;
    if (!entrance.isValid()) {
        return {"dungeon " + std::to_string(level) + " has no entrance"};
    }
    const std::set<Edge> tree = treeDoors(level);
    const std::set<Cell3> all = reach(level, entrance, tree, nullptr);
    // Search the orders: a state is the set of doorways opened so far.
    std::set<std::set<Edge>> seen = {{}};
    std::vector<std::set<Edge>> todo = {{}};
    std::set<Cell3> best;
    while (!todo.empty() && seen.size() < 100000) {
        const std::set<Edge> opened = todo.back();
        todo.pop_back();
        const std::set<Cell3> part = reach(level, entrance, tree, &opened);
        if (part.size() > best.size()) {
            best = part;
        }
        if (part.size() == all.size()) {
            return {};
        }
        int keys = -static_cast<int>(opened.size());
        std::vector<Edge> frontier;
        for (const Cell3& c : part) {
            const V3i at(std::get<0>(c), std::get<1>(c), std::get<2>(c));
            const Area& area = Area::area(at);
            for (ItemType item : area.items) {
                keys += Constants::isKey(item) && Constants::getZForKey(item) == level ? 1 : 0;
            }
            for (const DungeonDoor& door : area.doors) {
                if (lockOf(area, door, level).key && all.count(cellOf(door.pos)) != 0 && part.count(cellOf(door.pos)) == 0) {
                    frontier.push_back(doorway(at, door.pos));
                }
            }
        }
        for (const Edge& door : keys > 0 ? frontier : std::vector<Edge>()) {
            std::set<Edge> next = opened;
            next.insert(door);
            if (seen.insert(next).second) {
                todo.push_back(next);
            }
        }
    }
    std::vector<std::string> problems;
    for (const Cell3& c : all) {
        if (best.count(c) == 0) {
            const V3i at(std::get<0>(c), std::get<1>(c), std::get<2>(c));
            problems.push_back("dungeon " + std::to_string(level) + ": no order of its locked doors reaches " + at.desc());
        }
    }
    return problems;
}

// Everything above for the world just created.
inline std::vector<std::string> worldProblems()
{
    using worldstate::world;
    std::vector<std::string> problems;
    // Doors come in pairs of one type.
    for (const AreaMap::Entry& entry : world.areas) {
        const Area& area = entry.second;
        if (area.width <= 0 || area.pos.z == -18) {
            continue;  // the velle place hides one-sided secret doors
        }
        // Home keeps regular doors where its neighbours open their walls,
        // and the tower's ground floor has no doors of its own.
        const bool ownSides = (area.flags & kFlagHome) || (World::getStyleChar(area.pos.z) == 'T' && area.pos.y <= 1);
        for (const DungeonDoor& door : area.doors) {
            const Area& other = Area::area(door.pos);
            if (other.width <= 0) {
                continue;
            }
            const std::string where = area.pos.desc() + " -> " + door.pos.desc();
            const DungeonDoor* back = doorTo(other, area.pos);
            if (back == nullptr) {
                problems.push_back("door " + where + " has no door back");
                continue;
            }
            // The door into a dungeon's gate room alone is the gate.
            const bool gatePair = (door.type == kDoorGate && back->type == kDoorRegular) ||
                                  (door.type == kDoorRegular && back->type == kDoorGate);
            const bool homeOrTower = ownSides || (other.flags & kFlagHome) ||
                                     (World::getStyleChar(other.pos.z) == 'T' && other.pos.y == 0);
            if (back->type != door.type && !gatePair && !homeOrTower) {
                problems.push_back("door " + where + " is " + std::to_string(door.type) + ", the door back " +
                                   std::to_string(back->type));
            }
        }
    }
    // Exits lead back where they come from, but for the one-way teleports.
    for (const AreaMap::Entry& entry : world.areas) {
        const Area& area = entry.second;
        if (area.width <= 0 || !area.exitDest.isValid() || (area.flags & kFlagGoal)) {
            continue;
        }
        // An underground entrance of a dungeon entered from the overworld
        // leads in one way only.
        if (Constants::isUndergroundEntrance(area.pos.z) &&
            World::getData(Constants::getLevelZ(area.pos.z)).query("attributes.flags").getStr().find("entranceUnderground") ==
                std::string::npos) {
            continue;
        }
        const Area& other = Area::area(area.exitDest);
        if (other.width > 0 && other.exitDest != area.pos) {
            problems.push_back("exit " + area.pos.desc() + " -> " + area.exitDest.desc() + " leads back to " +
                               other.exitDest.desc());
        }
    }
    // Each goal item lies in exactly one area.
    for (ItemType goal : {118, 53, 31, 50, 43, 14, 59, 37, 12}) {
        int count = 0;
        for (const AreaMap::Entry& entry : world.areas) {
            count += static_cast<int>(std::count(entry.second.items.begin(), entry.second.items.end(), goal));
        }
        if (count != 1) {
            problems.push_back("goal item " + std::to_string(goal) + " lies in " + std::to_string(count) + " places");
        }
    }
    // The gate tiles follow the dungeon table.
    if (World::getGateTile(1) != 70) {
        problems.push_back("gate 1 is " + std::to_string(World::getGateTile(1)));
    }
    if (World::getStyleKey(1).find("stone") == std::string::npos || World::getStyleKey(9) != "tower1" ||
        World::getStyleKey(10) != "ship1") {
        problems.push_back("dungeons 1, 9, 10 are " + World::getStyleKey(1) + ", " + World::getStyleKey(9) + ", " +
                           World::getStyleKey(10));
    }
    for (int z = 1; z <= 8; ++z) {
        if (World::getGateTile(z + 1) != gateOfStyle(World::getStyleKey(z))) {
            problems.push_back("gate " + std::to_string(z + 1) + " is " + std::to_string(World::getGateTile(z + 1)) +
                               " after " + World::getStyleKey(z));
        }
    }
    for (int z = 1; z <= 10; ++z) {
        for (std::vector<std::string> found : {reachProblems(z), keyProblems(z)}) {
            problems.insert(problems.end(), found.begin(), found.end());
        }
    }
    return problems;
}

}  // namespace worldcheck
