// The passes over a grown room tree that place doors: tunnels between key
// levels, extra doors between neighbours (regular ones inside a key level,
// secret ones across), the secret door variants, corridor marks, the gate
// into the gate room, the path from every door to the entrance, open walls,
// and the ship's check that the boss can be reached from a tunnel.
#include <algorithm>
#include <cmath>

#include "world/Dungeon.h"
#include "base/Introsort.h"
#include "base/Kit.h"
#include "world/World.h"

namespace {

// Rooms that never start or end a tunnel: entrance, secret, boss switch,
// before-boss, boss, goal, stairs and puzzle rooms.
constexpr uint64_t kTunnelExclusion = 0x2C03A30;

const std::vector<DoorType> kSwitchDoorTypes = {kDoorLocked, kDoorUnlocked};
// Types on a neighbour's side that addGates may replace with a gate. Secret types and gates
// already set are not listed, so a second run of addGates leaves both as they are.
const std::vector<DoorType> kExternalDoorTypes = {kDoorRegular, kDoorLocked, kDoorUnlocked};
const std::vector<DoorType> kTeaseDoorTypes = {kDoorEmpty, kDoorRegular, kDoorOpenWall, kDoorLocked,
                                               kDoorUnlocked};
const std::vector<DoorType> kKilobombableDoorTypes = {kDoorKilobombable};
const std::vector<DoorType> kLastTunnelSecretTypes = {kDoorSecretPath, kDoorBombable, kDoorKilobombable,
                                                      kDoorSpirit};

bool hasLevel(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// A connection is stored twice, once in each room, and door.pos is the cell the door leads to, so
// the two copies swap their positions. Other passes find the partner by comparing that cell with a
// room's own. The pushes can move the door vectors of both rooms, so no pointer or reference to
// one of their doors may be kept across this call.
void Dungeon::addDoorPair(int from, int to, int condition, DoorType type)
{
    DungeonRoom& a = _rooms[from];
    DungeonRoom& b = _rooms[to];
    a.doors.push_back(DungeonDoor(condition, type, a.pos, b.pos));
    b.doors.push_back(DungeonDoor(condition, type, b.pos, a.pos));
}

// ---- tunnels ------------------------------------------------------------------------------------

bool Dungeon::placeTunnel(int t)
{
    // Tunnel t ends in this key level. With 3 keys the first tunnel level is 2, so tunnels 0 and 1
    // end in levels 2 and 3.
    const int level = t + _firstTunnelKeyLevel;
    if (verbosity > 2) {
        Kit::log(" ");
    }
    if (verbosity > 1) {
        Kit::log("Choosing tunnel %d / %d", t + 1, _numTunnels);
    }
    // Logs the reason at high verbosity and returns a negative score, which makes getPossibleRooms
    // leave the room out.
    const auto reject = [](const char* format, auto... args) {
        if (verbosity > 2) {
            Kit::log(format, args...);
        }
        return -1.0f;
    };
    std::vector<RoomSort> starts;
    getPossibleRooms(starts, [&](DungeonRoom& room) {
        const int x = room.pos.x;
        const int y = room.pos.y;
        if (room.flags & kTunnelExclusion) {
            return reject("  Start %d,%d has wrong flags", x, y);
        }
        if (hasLevel(_tunneledKeyLevels, room.keyLevel)) {
            return reject("  %d,%d key level %d already tunneled", x, y, room.keyLevel);
        }
        // Start and end lie on different key levels, so one room can never be both ends of the
        // same tunnel.
        if (room.keyLevel == level) {
            return reject("  Start %d,%d must have key level != %d, has %d", x, y, room.keyLevel, room.keyLevel);
        }
        if (room.keyLevel >= _numKeyLevels - 1) {
            return reject("  Start %d,%d must have key level < %d, has %d", x, y, _numKeyLevels, room.keyLevel);
        }
        // Drawn only after the tests have passed: a rejected room uses up no random number, and
        // moving this line up would change what a seed produces. The constant sets levels before
        // the first tunnel level apart from the others in the sort.
        const float r = drandf01();
        return mixf(room.difficulty, r, 0.5f) + (room.keyLevel < _firstTunnelKeyLevel ? 0.618f : 0.0f);
    });
    std::vector<RoomSort> ends;
    getPossibleRooms(ends, [&](DungeonRoom& room) {
        const int x = room.pos.x;
        const int y = room.pos.y;
        if (room.keyLevel != level) {
            return reject("  End %d,%d must have key level %d, has %d", x, y, level, room.keyLevel);
        }
        if (room.flags & kTunnelExclusion) {
            return reject("  End %d,%d has wrong flags", x, y);
        }
        return mixf(1.0f - room.difficulty, drandf01(), 0.5f);
    });
    if (starts.empty()) {
        World::setError(Kit::format("Not enough start rooms for z %d, tunnel %d / %d", _z, t + 1, _numTunnels));
        return false;
    }
    if (ends.empty()) {
        World::setError(Kit::format("Not enough end rooms for z %d, tunnel %d / %d", _z, t + 1, _numTunnels));
        return false;
    }
    DungeonRoom& start = *starts.back().room;
    DungeonRoom& end = *ends.back().room;
    // The two ends get neighbouring numbers: 2 and 3 for tunnel 0, 4 and 5 for tunnel 1. The
    // downstairs flag they share is what checkLastTunnel searches for.
    start.flags |= kFlagDownstairs | flagNumberBit(2 * t + 2);
    end.flags |= kFlagDownstairs | flagNumberBit(2 * t + 3);
    // Only the start's level is recorded, so no later tunnel starts there. End levels need no
    // entry, since each t has its own.
    _tunneledKeyLevels.push_back(start.keyLevel);
    if (verbosity > 2) {
        Kit::log("  Chose: %d,%d -> %d,%d", start.pos.x, start.pos.y, end.pos.x, end.pos.y);
        Kit::log("  Tunneled from key level %d to %d", start.keyLevel, end.keyLevel);
    }
    return true;
}

// ---- extra doors and their secret variants -------------------------------------------------------

void Dungeon::addDoors()
{
    const Kit::DrandIndexGuard keep;
    const uint64_t undesired = 0x13000 | (hasFlag(kDungeonEntranceStairs) ? uint64_t(kFlagEntrance) : 0);
    if (verbosity > 2) {
        Kit::log("Adding doors");
    }

    // Neighbours without a door between them: same-level ones are joined at
    // once, the others are remembered as candidates for secret doors.
    std::vector<std::pair<int, int>> pairs;
    // Rooms gain doors while this loop runs, as r and as neighbour. The door count and hasDoor
    // therefore see what earlier turns added, and that keeps a connection from getting a second
    // pair of doors.
    for (int r = 0; r < roomCount(); ++r) {
        if (_rooms[r].doors.size() > 3) {
            continue;
        }
        if (_rooms[r].flags & undesired) {
            if (verbosity > 2) {
                Kit::log("  %d,%d has some undesired flags", _rooms[r].pos.x, _rooms[r].pos.y);
            }
            continue;
        }
        const bool corridorShape = isPotentialCorridor(_rooms[r]);
        for (const V3i& step : V3i::ADJACENTS) {
            const DungeonRoom& room = _rooms[r];
            const V3i p = room.pos + step;
            if (room.hasDoor(p)) {
                continue;
            }
            const int o = findRoomIndex(p);
            if (o < 0) {
                continue;
            }
            const DungeonRoom& other = _rooms[o];
            if (other.flags & undesired) {
                if (verbosity > 2) {
                    Kit::log("  %d,%d -> %d,%d has some undesired flags", room.pos.x, room.pos.y, p.x, p.y);
                }
                continue;
            }
            // Within one key level a plain door skips no lock, so it needs no condition. Pairs
            // that differ in level or include a secret room go on to the candidate test.
            if (other.keyLevel == room.keyLevel && !(other.flags & kFlagSecret) && !(room.flags & kFlagSecret)) {
                addDoorPair(r, o, 0, kDoorRegular);
                continue;
            }
            // Only the mirrored pair can be a duplicate. Rooms 2 and 5 are stored as (2, 5) at r =
            // 2, and at r = 5 the pair (5, 2) is recognised as known.
            const bool known = std::find(pairs.begin(), pairs.end(), std::make_pair(o, r)) != pairs.end();
            if (!known && !corridorShape && !isPotentialCorridor(other)) {
                pairs.emplace_back(r, o);
            }
        }
    }

    // About a third of the connections are secret, counting the ones the
    // tree already has (a pair of doors counts once).
    const int target = static_cast<int>(std::lround(roomCount() * 0.333));
    int present = 0;
    for (const DungeonRoom& room : _rooms) {
        present += room.countDoors(kDoorsSecret);
    }
    present /= 2;

    // Every element moves; not a uniform shuffle, but the one worlds use.
    setDrandIndex(static_cast<unsigned>(_z));
    const size_t m = pairs.size();
    // Each element swaps with a strictly later one: with 4 pairs, i = 0 picks from 1 to 3 and i =
    // 2 can only pick 3. The condition adds to i instead of taking 1 from m, because m is unsigned
    // and would wrap round for an empty list.
    for (size_t i = 0; i + 1 < m; ++i) {
        std::swap(pairs[i], pairs[i + 1 + drandu(m - 1 - i)]);
    }
    // Ends at the target or when the candidates run out, so a dungeon with few suitable neighbours
    // may have fewer secret connections than planned.
    for (size_t i = 0; i < m && present < target; ++i) {
        addDoorPair(pairs[i].first, pairs[i].second, 0, kDoorBombable);
        present += 1;
    }

    // Every third bombable door met becomes a secret path or a spirit door.
    int counter = 0;
    for (DungeonRoom& room : _rooms) {
        for (size_t d = 0; d < room.doors.size(); ++d) {
            DungeonDoor& door = room.doors[d];
            if (door.type != kDoorBombable) {
                continue;
            }
            // The index depends on z and the counter alone, so the choice for one door is not
            // shifted by how many numbers earlier doors drew.
            setDrandIndex(static_cast<unsigned>(_z + counter));
            DoorType type = kDoorBombable;
            if (hasFlag(kDungeonSwordless)) {
                type = kDoorSecretPath;
            } else if (counter % 3 == 2) {
                // Counters 2, 5, 8 and so on get here. Up to z 3 the result is a secret path
                // without a draw; deeper down the draw decides between secret path and spirit
                // door.
                type = _z <= 3 || drand(2) == 0 ? kDoorSecretPath : kDoorSpirit;
            }
            if (type != kDoorBombable) {
                setDoorType(door, type, room.pos);
            }
            counter += 1;
        }
    }

    // A room with a kilobombable door has only kilobombable secret doors.
    std::vector<int> kilobombable;
    for (int r = 0; r < roomCount(); ++r) {
        if (_rooms[r].countDoors(kKilobombableDoorTypes) > 0) {
            kilobombable.push_back(r);
        }
    }
    for (int r : kilobombable) {
        DungeonRoom& room = _rooms[r];
        for (DungeonDoor& door : room.doors) {
            if (door.isTypeMatch(kDoorsSecret)) {
                setDoorType(door, kDoorKilobombable, room.pos);
            }
        }
    }
}

// ---- corridors ------------------------------------------------------------------------------------

void Dungeon::addCorridors()
{
    std::vector<RoomSort> candidates;
    getPossibleRooms(candidates, [&](DungeonRoom& room) {
        if (!isPotentialCorridor(room)) {
            return -1.0f;
        }
        if (verbosity > 1) {
            Kit::log("Possible corridor at %d,%d", room.pos.x, room.pos.y);
        }
        return room.difficulty;
    });
    // One corridor is tried for every nine rooms, rounded up: 30 rooms give 4.
    const int count = static_cast<int>(std::ceil(roomCount() / 9.0));
    const int size = static_cast<int>(candidates.size());
    for (int i = 0; i < count; ++i) {
        // Spreads the picks evenly over the sorted candidates. With count 4 and size 10 the
        // indexes are 0, 2, 5 and 7. With size 2 they are 0, 0, 1 and 1, and a repeated pick just
        // sets the same flag again.
        const int index = static_cast<int>(static_cast<float>(i) / static_cast<float>(count) * static_cast<float>(size));
        if (index >= size) {
            continue;
        }
        DungeonRoom& room = *candidates[index].room;
        // Never two corridors in a row.
        bool besideCorridor = false;
        for (const RoomSort& other : candidates) {
            const V3i& p = other.room->pos;
            // Lying side by side is not enough, a door must join the two rooms. The room itself is
            // at distance 0 and so does not block itself.
            if ((other.room->flags & kFlagCorridor) && manhattanDist(p.x, p.y, room.pos.x, room.pos.y) == 1 &&
                room.hasDoor(p)) {
                besideCorridor = true;
                break;
            }
        }
        if (!besideCorridor) {
            room.flags |= kFlagCorridor;
        }
    }
}

// ---- gates ------------------------------------------------------------------------------------

void Dungeon::addGates()
{
    if (hasFlag(kDungeonSwordless)) {
        return;
    }
    // One kind of room gets the gate, by falling priority: boss switch, before-boss room except on
    // ships, boss, goal.
    uint64_t gateFlag = 0;
    if (hasFlag(kDungeonBossSwitch)) {
        gateFlag = kFlagBossSwitch;
    } else if (hasFlag(kDungeonBeforeBoss) && _type != kDungeonShip) {
        gateFlag = kFlagBeforeBoss;
    } else if (hasFlag(kDungeonBoss)) {
        gateFlag = kFlagBoss;
    } else if (hasFlag(kDungeonGoal)) {
        gateFlag = kFlagGoal;
    }
    if (gateFlag == 0) {
        return;
    }
    const int levelZ = Constants::getLevelZ(_z);
    for (DungeonRoom& gateRoom : _rooms) {
        if (!(gateRoom.flags & gateFlag)) {
            continue;
        }
        // The gate room's own side becomes a plain door without a condition, so leaving it asks
        // for no key. The barrier goes on the neighbours' side in the next loop.
        for (DungeonDoor& door : gateRoom.doors) {
            if (door.isTypeMatch(kSwitchDoorTypes)) {
                door.type = kDoorRegular;
                door.condition = 0;
            }
        }
        for (const DungeonDoor& door : gateRoom.doors) {
            DungeonRoom* other = findRoomPtr(door.pos);
            // The boss and goal rooms lie behind the gate room, not in front of it, so their side
            // of the door gets no gate.
            if (!other || (other->flags & (kFlagBoss | kFlagGoal))) {
                continue;
            }
            for (DungeonDoor& back : other->doors) {
                if (back.pos == gateRoom.pos && back.isTypeMatch(kExternalDoorTypes)) {
                    back.type = kDoorGate;
                    back.condition = levelZ;
                    break;
                }
            }
        }
    }
}

// ---- door paths -------------------------------------------------------------------------------

void Dungeon::pathfindDoors()
{
    if (_rooms.empty()) {
        return;
    }
    const Cell entrance(_rooms.front().pos.x, _rooms.front().pos.y);
    for (DungeonRoom& room : _rooms) {
        // The first search starts behind the door and may not pass through this room. In a plain
        // tree a door to the parent finds such a path and a door to a child does not, as the
        // child's only way out leads through here.
        const CellList avoid{Cell(room.pos.x, room.pos.y)};
        for (DungeonDoor& door : room.doors) {
            const Cell from(door.pos.x, door.pos.y);
            CellList path;
            getPath(from, entrance, path, avoid, 2048);
            if (path.empty()) {
                // With no other way round, the path may lead back through this room. If this
                // search finds nothing either, door.path ends up empty.
                getPath(from, entrance, path, 2048);
            } else if (door.isTypeMatch(kTeaseDoorTypes)) {
                // The room behind reaches the entrance another way: a room
                // worth teasing from this side.
                door.flags |= kDoorFlagTease;
            }
            door.path = std::move(path);
        }
    }
}

// ---- open walls -------------------------------------------------------------------------------

void Dungeon::addOpenWalls()
{
    const Kit::DrandIndexGuard keep(getDrandIndex() + 30);
    if (verbosity > 2) {
        Kit::log(" ");
    }
    if (verbosity > 1) {
        Kit::log("Choosing %d open walls", _numOpenWalls);
    }
    const uint64_t exclusion = 0x3240 | (_type == kDungeonShip ? uint64_t(kFlagBeforeBoss) : 0) |
                               (hasFlag(kDungeonSwordless) ? 0 : uint64_t(kFlagPuzzle));
    std::vector<DoorSort> candidates;
    for (auto it = _rooms.rbegin(); it != _rooms.rend(); ++it) {
        DungeonRoom& room = *it;
        if ((room.flags & exclusion) || room.doors.empty()) {
            continue;
        }
        bool first = true;
        // The candidates keep pointers to doors. That works because no room gains a door before
        // the chosen walls are changed below.
        for (DungeonDoor& door : room.doors) {
            // Each connection once, from its north or east room.
            if (door.type != kDoorRegular || (door.dir != kCompassS && door.dir != kCompassW)) {
                continue;
            }
            DungeonRoom* other = findRoomPtr(door.pos);
            if (!other || (other->flags & exclusion)) {
                continue;
            }
            DungeonDoor* partner = nullptr;
            for (DungeonDoor& back : other->doors) {
                if (back.pos == room.pos) {
                    partner = &back;
                    break;
                }
            }
            // The neighbour's side may be the gate into this room: opening
            // the wall would take the gate away.
            if (partner && partner->type != kDoorRegular) {
                continue;
            }
            // A room's first eligible wall keeps the blended score and its further ones get 1
            // added, which sets them apart in the sort.
            const float score = mixf(room.difficulty, drandf01(), 0.707f) + (first ? 0.0f : 1.0f);
            first = false;
            candidates.push_back(DoorSort{&door, partner, score});
        }
    }
    introsort(candidates.begin(), candidates.end());
    std::string chosen;
    // Having fewer candidates than asked for is not an error. Both copies of a door change
    // together, or the two rooms would disagree about the wall.
    for (int i = 0; i < _numOpenWalls && i < static_cast<int>(candidates.size()); ++i) {
        DoorSort& wall = candidates[i];
        wall.door->type = kDoorOpenWall;
        if (wall.otherDoor) {
            wall.otherDoor->type = kDoorOpenWall;
        }
        if (verbosity > 2) {
            const V3i& to = wall.door->pos;
            V3i from = to;
            // The candidate holds no room, so the starting cell is found by stepping back from the
            // target: a south door leading to 4,2 starts at 4,3.
            addCompassDir(oppositeCompassDirection(wall.door->dir), from.x, from.y);
            chosen += Kit::format("%d,%d -> %d,%d  ", from.x, from.y, to.x, to.y);
        }
    }
    if (verbosity > 2) {
        Kit::log("  Chosen walls: %s", chosen.c_str());
    }
}

// ---- the ship's last tunnel -----------------------------------------------------------------------

bool Dungeon::checkLastTunnel() const
{
    if (_rooms.empty() || _type != kDungeonShip || _numTunnels < 1) {
        return true;
    }
    const DungeonRoom& beforeBoss = findRoom(kFlagBeforeBoss);
    const V3i from = beforeBoss.pos;
    V3i to(0, 0, 0);

    // The key levels the before-boss room opens onto without a secret door.
    std::vector<int> levels;
    for (const DungeonDoor& door : beforeBoss.doors) {
        const DungeonRoom& other = getRoom(door.pos);
        if (!other.pos.isValid() || (other.flags & kFlagBoss) || door.isTypeMatch(kLastTunnelSecretTypes)) {
            continue;
        }
        if (!hasLevel(levels, other.keyLevel)) {
            levels.push_back(other.keyLevel);
        }
    }
    int best = 99 * 99;
    // Takes the tunnel room nearest to the before-boss room by grid distance. On a tie the earlier
    // room stays. placeTunnel flags both ends of a tunnel, so either a start or an end can be
    // chosen.
    for (const DungeonRoom& room : _rooms) {
        if (!(room.flags & kFlagDownstairs) || !hasLevel(levels, room.keyLevel)) {
            continue;
        }
        const int distance = manhattanDist(from.x, from.y, room.pos.x, room.pos.y);
        if (distance < best) {
            to = room.pos;
            best = distance;
        }
    }
    if (!from.isValid() || !to.isValid()) {
        World::setError(Kit::format("Dungeon %d cannot find before boss %s or boss key level tunnel %s", _z,
                                    from.desc().c_str(), to.desc().c_str()));
        return false;
    }
    CellList path;
    getPath(Cell(from.x, from.y), Cell(to.x, to.y), path, 2048);
    if (path.size() < 2) {
        World::setError(Kit::format("Dungeon %d no path from before boss %s to boss key level tunnel %s", _z,
                                    from.desc().c_str(), to.desc().c_str()));
        return false;
    }
    // Each step is tested on the door of the room being left. Only this one path is examined, so a
    // secret door on it fails the dungeon whatever other routes exist.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const DungeonRoom& room = getRoom(V3i(path[i].first, path[i].second, _z));
        const V3i next(path[i + 1].first, path[i + 1].second, _z);
        for (const DungeonDoor& door : room.doors) {
            if (door.pos == next && door.isTypeMatch(kLastTunnelSecretTypes)) {
                World::setError(Kit::format(
                    "Dungeon %d path from before boss %s to boss key level tunnel %s crosses a secret door at %d,%d",
                    _z, from.desc().c_str(), to.desc().c_str(), next.x, next.y));
                return false;
            }
        }
    }
    return true;
}
