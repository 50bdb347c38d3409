// The dungeon's records and lookups: doors, rooms, the shared blanks, the
// queries over the room list, the path-finding grid, the critical path and
// the picture the log draws.
#include "world/Dungeon.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "base/Kit.h"
#include "world/World.h"

// Holds the rooms of one dungeon and answers questions about them by cell position. Rooms refer to
// each other only through the cells their doors lead to, so going through a door means another
// lookup, as the critical path, setDoorType and the picture do. Those lookups end in
// findRoomIndex, which reads a grid once indexCells has built one and scans the room list before
// that; appendRoom keeps the two in step. A lookup that finds nothing answers with a blank record
// instead of failing: a shared constant for const callers, a scratch object for the others. The
// log output combines these queries, with verbosity choosing the parts.
int Dungeon::verbosity = 0;

namespace {

bool hasType(const std::vector<DoorType>& types, DoorType type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool isSecretDoor(const DungeonDoor& door)
{
    return door.isTypeMatch(kDoorsSecret);
}

DungeonDoor makeBlankDoor()
{
    DungeonDoor door;
    door.pos = V3i::INVALID;
    return door;
}

DungeonRoom makeBlankRoom()
{
    DungeonRoom room;
    room.pos = V3i::INVALID;
    return room;
}

// The read-only blanks that const lookups answer with.
const DungeonDoor& blankDoor()
{
    static const DungeonDoor door = makeBlankDoor();
    return door;
}

const DungeonRoom& blankRoom()
{
    static const DungeonRoom room = makeBlankRoom();
    return room;
}

// The scratch blanks of the non-const lookups, handed out writable because
// their callers may change what they find. Reset on every miss.
DungeonDoor& scratchDoor()
{
    // One object serves every miss, so references kept from two failed lookups name the same door,
    // and the second miss wipes whatever was written through the first.
    static DungeonDoor door = makeBlankDoor();
    return door;
}

DungeonRoom& scratchRoom()
{
    static DungeonRoom room = makeBlankRoom();
    return room;
}

}  // namespace

// ---- DungeonDoor ------------------------------------------------------------------------

DungeonDoor::DungeonDoor(int condition, DoorType type, const V3i& from, const V3i& to)
    : condition(condition), pos(to), type(type), dir(getCompassDir(from, to))
{
}

bool DungeonDoor::isTypeMatch(const std::vector<DoorType>& types) const
{
    return hasType(types, type);
}

// Room comparison and sharedBlanksIntact both rest on this operator, so a door field left out of
// it can change without either noticing.
bool DungeonDoor::operator==(const DungeonDoor& other) const
{
    return condition == other.condition && pos == other.pos && type == other.type &&
           dir == other.dir && path == other.path && flags == other.flags;
}

const DungeonDoor& DungeonDoor::BLANK()
{
    return blankDoor();
}

// True for a room that turns a corner: exactly two doors, neither secret, whose target cells
// differ in both x and y. From room (3, 3), doors to (2, 3) and (3, 4) qualify; doors to (2, 3)
// and (4, 3) share y and do not.
bool DungeonDoor::isJunction(const std::vector<DungeonDoor>& doors)
{
    if (doors.size() != 2 || isSecretDoor(doors[0]) || isSecretDoor(doors[1])) {
        return false;
    }
    return doors[0].pos.x != doors[1].pos.x && doors[0].pos.y != doors[1].pos.y;
}

// The straight counterpart of isJunction. Two opposite neighbours of a cell lie 2 apart on one
// axis: for room (3, 3), doors to (2, 3) and (4, 3) give |2 - 4| = 2. This presumes that doors
// lead to adjacent cells.
bool DungeonDoor::isCorridor(const std::vector<DungeonDoor>& doors)
{
    if (doors.size() != 2 || isSecretDoor(doors[0]) || isSecretDoor(doors[1])) {
        return false;
    }
    return std::abs(doors[0].pos.x - doors[1].pos.x) == 2 || std::abs(doors[0].pos.y - doors[1].pos.y) == 2;
}

// ---- DungeonRoom ------------------------------------------------------------------------

bool DungeonRoom::hasDoor(const V3i& cell) const
{
    // A door's pos is the cell it leads to, as its constructor stores it, so the argument is the
    // neighbour's cell and not the room's own.
    for (const DungeonDoor& door : doors) {
        if (door.pos == cell) {
            return true;
        }
    }
    return false;
}

const DungeonDoor& DungeonRoom::getDoor(const V3i& cell) const
{
    for (const DungeonDoor& door : doors) {
        if (door.pos == cell) {
            return door;
        }
    }
    return blankDoor();
}

DungeonDoor& DungeonRoom::getDoor(const V3i& cell)
{
    for (DungeonDoor& door : doors) {
        if (door.pos == cell) {
            return door;
        }
    }
    // The assignment resets the scratch door and yields a reference to it, so a caller always
    // receives a fresh blank. Changes made to it reach no room.
    return scratchDoor() = blankDoor();
}

int DungeonRoom::countDoors(const std::vector<DoorType>& types) const
{
    return countDoors(doors, types);
}

int DungeonRoom::countDoors(uint64_t mask) const
{
    return countDoors(doors, mask);
}

int DungeonRoom::countDoors(const std::vector<DungeonDoor>& doors, const std::vector<DoorType>& types)
{
    return static_cast<int>(std::count_if(doors.begin(), doors.end(),
                                          [&](const DungeonDoor& door) { return door.isTypeMatch(types); }));
}

int DungeonRoom::countDoors(const std::vector<DungeonDoor>& doors, uint64_t mask)
{
    // One shared bit is enough here, whereas findRoom wants all bits of its mask. A mask of 0
    // therefore counts no door.
    return static_cast<int>(std::count_if(doors.begin(), doors.end(),
                                          [&](const DungeonDoor& door) { return (door.flags & mask) != 0; }));
}

// Doors are compared in list order, so two rooms with the same doors added in a different sequence
// are unequal.
bool DungeonRoom::operator==(const DungeonRoom& other) const
{
    return keyLevel == other.keyLevel && difficulty == other.difficulty && flags == other.flags &&
           pos == other.pos && item == other.item && doors == other.doors;
}

// ---- Dungeon: state -------------------------------------------------------------------------

Dungeon::Dungeon() = default;

// Assigning a new dungeon also drops the cell grid, so lookups scan the list until indexCells runs
// again. Verbosity is static and survives.
void Dungeon::clear()
{
    *this = Dungeon();
}

void Dungeon::setVerbosity(int level)
{
    verbosity = level;
}

int Dungeon::getVerbosity()
{
    return verbosity;
}

// Compares the blanks with newly made ones to reveal a caller that wrote into the result of a
// failed lookup. For the scratch pair this shows only writes since their last miss, because each
// miss resets them.
bool Dungeon::sharedBlanksIntact()
{
    return blankRoom() == makeBlankRoom() && blankDoor() == makeBlankDoor() &&
           scratchRoom() == makeBlankRoom() && scratchDoor() == makeBlankDoor();
}

// ---- Dungeon: queries -------------------------------------------------------------------

int Dungeon::findRoomIndex(const V3i& cell) const
{
    if (!_index.slots.empty()) {
        const int at = _index.find(cell);
        // A slot holds room index + 1, 0 for an empty cell or -1 for an excluded one. Slot 5 gives
        // index 4, while 0 and -1 are both raised to 0 and give -1, no room.
        return at < 0 ? -1 : std::max(_index.slots[at], 0) - 1;
    }
    for (size_t i = 0; i < _rooms.size(); ++i) {
        if (_rooms[i].pos == cell) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Dungeon::isExcluded(const V3i& cell) const
{
    if (!_index.slots.empty()) {
        const int at = _index.find(cell);
        return at >= 0 && _index.slots[at] < 0;
    }
    return contains(_excluded, cell);
}

// Rebuilds the whole cell grid from the room and excluded lists. Even with both lists empty it
// makes a 5 by 5 grid of zeros, so slots is never empty afterwards and lookups stop scanning the
// lists.
void Dungeon::indexCells()
{
    // Every room and excluded cell lies on one level; the grid covers them
    // all with a margin, so anything outside it is empty.
    constexpr int kMargin = 2;
    CellIndex index;
    index.z = !_rooms.empty() ? _rooms.front().pos.z : !_excluded.empty() ? _excluded.front().z : 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    // The first cell sets all four bounds. Starting from 0 instead would stretch the grid to the
    // origin for a dungeon that lies far from it.
    const auto extend = [&](const V3i& cell) {
        minX = first ? cell.x : std::min(minX, cell.x);
        minY = first ? cell.y : std::min(minY, cell.y);
        maxX = first ? cell.x : std::max(maxX, cell.x);
        maxY = first ? cell.y : std::max(maxY, cell.y);
        first = false;
    };
    for (const DungeonRoom& room : _rooms) {
        extend(room.pos);
    }
    for (const V3i& cell : _excluded) {
        extend(cell);
    }
    // The margin lets appendRoom add rooms up to two cells beyond the present extent without a
    // rebuild. With x from 0 to 4, minX becomes -2 and the width 4 - 0 + 1 + 4 = 9, covering
    // -2..6.
    index.minX = minX - kMargin;
    index.minY = minY - kMargin;
    index.width = maxX - minX + 1 + 2 * kMargin;
    index.height = maxY - minY + 1 + 2 * kMargin;
    index.slots.assign(static_cast<size_t>(index.width) * index.height, 0);
    // A cell on another level than the first would be missing from the
    // grid; generation never makes one.
    for (const V3i& cell : _excluded) {
        const int at = index.find(cell);
        if (at >= 0) {
            index.slots[at] = -1;
        }
    }
    // Rooms are entered after the excluded cells, so a cell in both lists counts as a room. Going
    // backwards leaves the lowest index in the slot, which matches the scan in findRoomIndex; the
    // decrement inside the test lets the unsigned counter stop after 0.
    for (size_t i = _rooms.size(); i-- > 0;) {
        const int at = index.find(_rooms[i].pos);
        if (at >= 0) {
            index.slots[at] = static_cast<int>(i) + 1;  // the first room of a cell wins
        }
    }
    _index = std::move(index);
}

void Dungeon::appendRoom(const DungeonRoom& room)
{
    // The room must be in the list before the grid is touched: a rebuild reads the list, and the
    // slot value below is the new count. The third room has index 2 and is stored as 3.
    _rooms.push_back(room);
    if (_index.slots.empty()) {
        return;
    }
    const int at = _index.find(room.pos);
    if (at < 0) {
        // The cell lies outside the grid, so the grid is made anew around all rooms, this one
        // included.
        indexCells();
    } else if (_index.slots[at] <= 0) {
        // Free and excluded cells are taken over by the new room; a positive slot stays, so an
        // earlier room on the same cell keeps being the one found.
        _index.slots[at] = roomCount();
    }
}

// Null on a miss, for callers that must tell a real room from a blank. The pointer leads into the
// room list, so don't hold it across a change to that list.
DungeonRoom* Dungeon::findRoomPtr(const V3i& cell)
{
    const int i = findRoomIndex(cell);
    return i < 0 ? nullptr : &_rooms[i];
}

bool Dungeon::contains(const std::vector<V3i>& cells, const V3i& cell) const
{
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

bool Dungeon::hasRoom(const V3i& cell) const
{
    return findRoomIndex(cell) >= 0;
}

const DungeonRoom& Dungeon::getRoom(const V3i& cell) const
{
    const int i = findRoomIndex(cell);
    return i < 0 ? blankRoom() : _rooms[i];
}

DungeonRoom& Dungeon::getRoom(const V3i& cell)
{
    const int i = findRoomIndex(cell);
    // After a miss the caller holds the shared scratch room; what it writes there is lost at the
    // next miss and never joins the dungeon.
    return i < 0 ? (scratchRoom() = blankRoom()) : _rooms[i];
}

// The first room in list order that carries every bit of the mask. A mask of 0 matches the first
// room of all.
const DungeonRoom& Dungeon::findRoom(uint64_t mask) const
{
    for (const DungeonRoom& room : _rooms) {
        if ((room.flags & mask) == mask) {
            return room;
        }
    }
    return blankRoom();
}

const DungeonRoom& Dungeon::getLastRoom() const
{
    return _rooms.empty() ? blankRoom() : _rooms.back();
}

V3i Dungeon::getBeforeBossPos() const
{
    // The index is checked against the current list, so a negative or outdated one answers INVALID
    // instead of reading past the rooms.
    if (_beforeBossIndex >= 0 && _beforeBossIndex < roomCount()) {
        return _rooms[_beforeBossIndex].pos;
    }
    return V3i::INVALID;
}

// Tests the rooms around (x, y) on the dungeon's own level, without the centre cell, and stops at
// the first that passes. With r = 2 the square has 24 cells and the manhattan diamond 12; r = 0
// tests nothing and gives false.
bool Dungeon::hasNearby(int x, int y, int r, bool manhattan,
                        const std::function<bool(const DungeonRoom&)>& test) const
{
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            if ((dx == 0 && dy == 0) || (manhattan && std::abs(dx) + std::abs(dy) > r)) {
                continue;
            }
            const int i = findRoomIndex(V3i(x + dx, y + dy, _z));
            if (i >= 0 && test(_rooms[i])) {
                return true;
            }
        }
    }
    return false;
}

float Dungeon::getClosestDistance(const V3i& cell, uint64_t mask) const
{
    // This is also the answer when no other room matches: about 1.8e19, a value whose square is
    // still a finite float.
    float closest = std::sqrt(FLT_MAX);
    const gx::Vec2 from = cell;
    for (const DungeonRoom& room : _rooms) {
        if (room.pos != cell && (room.flags & mask) == mask) {
            closest = std::min(closest, from.distance(room.pos));
        }
    }
    return closest;
}

// The distance is inclusive and the cell itself counts: d = 0 asks whether the cell is reserved, d
// = 1 adds its four straight neighbours.
bool Dungeon::isNearReserved(const V3i& cell, int d) const
{
    for (const V3i& r : _reserved) {
        if (manhattanDist(cell.x, cell.y, r.x, r.y) <= d) {
            return true;
        }
    }
    return false;
}

bool Dungeon::isGoalItem(int k) const
{
    return hasFlag(kDungeonGoal) && k == 0;
}

// A goal takes item slot 0 and the boss item slot 1. Without a goal, a lone item in slot 0 counts
// as the boss item even when the boss flag is not set.
bool Dungeon::isBossItem(int k) const
{
    return (_items.size() == 1 && !hasFlag(kDungeonGoal) && k == 0) || (hasFlag(kDungeonBoss) && k == 1);
}

bool Dungeon::isGateItem(int k) const
{
    // The gate item is the last in the list, slot 2 of three. The size is cast before the
    // subtraction so that an empty list gives -1 and not a huge unsigned number.
    return hasFlag(kDungeonGateItem) && k == static_cast<int>(_items.size()) - 1;
}

// Needs both excluded cells and tunnels. With 2 tunnels and a first tunnel key level of 1, k =
// 0..2 is not filling, while 3 and up, or any negative k, is.
bool Dungeon::isFilling(int k) const
{
    if (_excluded.empty() || _numTunnels <= 0) {
        return false;
    }
    return k < 0 || k >= _numTunnels + _firstTunnelKeyLevel;
}

bool Dungeon::isPotentialCorridor(const DungeonRoom& room) const
{
    // Any flag at all rules a room out, so one already marked kFlagCorridor is no longer a
    // candidate.
    return room.flags == 0 && DungeonDoor::isCorridor(room.doors);
}

// Walks back from the last room through each room's first door until it reaches the first room,
// then reverses the cells. It therefore depends on the first door of a room leading towards the
// entrance. Cells are appended and the whole vector is reversed, so pass an empty one. A room
// without doors ends the walk before it is added, leaving a shorter path or none.
void Dungeon::getCriticalPath(std::vector<V3i>& out) const
{
    if (_rooms.empty()) {
        return;
    }
    const V3i entrance = _rooms.front().pos;
    const DungeonRoom* room = &_rooms.back();
    for (int step = 1;; ++step) {
        if (!room->pos.isValid() || room->doors.empty()) {
            break;
        }
        out.push_back(room->pos);
        if (room->pos == entrance) {
            break;
        }
        room = &getRoom(room->doors.front().pos);
        // First doors that lead in a circle would never reach the entrance, so the walk gives up
        // after 64 cells. A path of exactly 64 rooms still succeeds, because the entrance test
        // comes first.
        if (step == 64) {
            std::string cells;
            for (const V3i& cell : out) {
                cells += std::to_string(cell.x) + "," + std::to_string(cell.y) + " ";
            }
            Kit::log("Failed critical path: %s", cells.c_str());
            break;
        }
    }
    std::reverse(out.begin(), out.end());
}

// A connection is stored twice, once in each room, and both records must agree on the type. Here
// from is the cell of the room that owns the door; the neighbour's door leading back to it gets
// the same type. Without a room on the other side only the given door changes.
void Dungeon::setDoorType(DungeonDoor& door, DoorType type, const V3i& from)
{
    door.type = type;
    if (DungeonRoom* other = findRoomPtr(door.pos)) {
        for (DungeonDoor& back : other->doors) {
            if (back.pos == from) {
                back.type = type;
                break;
            }
        }
    }
}

// ---- path finding ------------------------------------------------------------------------

bool Dungeon::pathfindIsOpen(int x, int y, Dir dir) const
{
    // A cell without a room yields the blank, which has no doors to go through, so every direction
    // is closed.
    const DungeonRoom& room = getRoom(V3i(x, y, _z));
    // A tunnel's far end is left through its secret doors: the player came
    // down the stairs and may bomb the way out.
    const bool tunnelEnd = (room.flags & kFlagDownstairs) && !(room.flags & flagNumberBit(1)) &&
                           getFlagNumber(room.flags) % 2 == 1;
    for (const DungeonDoor& door : room.doors) {
        if (isSecretDoor(door) &&
            !(tunnelEnd && (door.type == kDoorBombable || door.type == kDoorKilobombable ||
                            door.type == kDoorSpirit))) {
            continue;
        }
        // Halving folds two successive compass values into one side, for example 4 and 5 into 2.
        // kCompassNone has no side of its own and is taken as east.
        const int side = door.dir == kCompassNone ? kDirEast : door.dir / 2;
        if (side == dir) {
            return true;
        }
    }
    return false;
}

// ---- the picture ------------------------------------------------------------------------------

namespace {

// A character canvas addressed by (column, row), row 0 at the bottom; it
// grows to whatever is drawn.
class Canvas {
public:
    void set(int col, int row, char c) { _cells[{row, col}] = c; }
    // An insert leaves an existing character alone, unlike set, which overwrites it.
    void setIfEmpty(int col, int row, char c) { _cells.insert({{row, col}, c}); }

    // Rows from the top down, every row as wide as the widest extent.
    std::string text(int minCol, int maxCol, int minRow, int maxRow) const
    {
        std::string out;
        for (int row = maxRow; row >= minRow; --row) {
            for (int col = minCol; col <= maxCol; ++col) {
                auto it = _cells.find({row, col});
                out += it == _cells.end() ? ' ' : it->second;
            }
            if (row != minRow) {
                out += '\n';
            }
        }
        return out;
    }

private:
    std::map<std::pair<int, int>, char> _cells;
};

// The order of the tests is the priority when a room has several roles: an entrance with an item
// shows 'E', and a key outranks the stairs it lies beside. The key level appears only while the
// dungeon is incomplete and nothing else applies.
char centreChar(const DungeonRoom& room, bool incomplete)
{
    const uint64_t f = room.flags;
    const int number = getFlagNumber(f);
    if (f & kFlagEntrance) {
        return 'E';
    }
    if (f & (kFlagBoss | kFlagBeforeBoss)) {
        return 'B';
    }
    if (f & kFlagGoal) {
        return 'G';
    }
    if (Constants::isKey(room.item)) {
        // Item 180 gives '1' and 187 gives '8'; 188 starts again at '1'.
        return static_cast<char>('1' + (room.item - 180) % 8);
    }
    if (Constants::isSwitch(room.item)) {
        return '#';
    }
    if (f & kFlagDownstairs) {
        if (f & flagNumberBit(1)) {
            return 'v';
        }
        if (number >= 2 && number <= 7) {
            // The range test keeps the index within the six letters: 2 gives 'x', 3 gives 'X', 7
            // gives 'Z'. The capitals are the odd numbers, those pathfindIsOpen treats as a
            // tunnel's far end.
            return "xXyYzZ"[number - 2];
        }
    }
    if (f & kFlagUpstairs) {
        return '^';
    }
    if (f & kFlagSecret) {
        return 'S';
    }
    if (f & kFlagPuzzle) {
        return static_cast<char>('a' + number - 1);
    }
    if (room.item) {
        return (f & kFlagChestHidden) ? 'h' : 'i';
    }
    if (f & kFlagRewardItem) {
        return 'r';
    }
    if (f & kFlagLocked) {
        return 'l';
    }
    return incomplete ? static_cast<char>('0' + room.keyLevel) : ' ';
}

}  // namespace

std::string Dungeon::getPicture() const
{
    // Starting at 0 means that only negative coordinates cause a shift: a lowest x of -3 gives sx
    // = 3 and puts that cell in column 0.
    int sx = 0;
    int sy = 0;
    for (const DungeonRoom& room : _rooms) {
        sx = std::min(sx, room.pos.x);
        sy = std::min(sy, room.pos.y);
    }
    sx = std::abs(sx);
    sy = std::abs(sy);

    Canvas canvas;
    bool any = false;
    int minCol = 0, maxCol = 0, minRow = 0, maxRow = 0;
    // Each cell gets a block of 6 columns by 5 rows. The room's box fills columns 3..5 and rows
    // 2..4, leaving columns 0..2 for the link to the west and rows 0..1 for the link to the south.
    const auto origin = [&](const V3i& cell, int& col, int& row) {
        col = 6 * (cell.x + sx);
        row = 5 * (cell.y + sy);
        if (!any) {
            minCol = maxCol = col;
            minRow = maxRow = row;
            any = true;
        }
        minCol = std::min(minCol, col);
        maxCol = std::max(maxCol, col);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
    };

    const bool incomplete = roomCount() < _numRooms;
    for (const DungeonRoom& room : _rooms) {
        int col = 0, row = 0;
        origin(room.pos, col, row);
        const bool corridor = (room.flags & kFlagCorridor) != 0;
        canvas.set(col + 3, row + 4, corridor ? '+' : '/');
        canvas.set(col + 4, row + 4, '-');
        canvas.set(col + 5, row + 4, corridor ? '+' : '\\');
        canvas.set(col + 3, row + 3, '|');
        canvas.set(col + 4, row + 3, centreChar(room, incomplete));
        canvas.set(col + 5, row + 3, '|');
        canvas.set(col + 3, row + 2, corridor ? '+' : '\\');
        canvas.set(col + 4, row + 2, '-');
        canvas.set(col + 5, row + 2, corridor ? '+' : '/');

        const char fill = (room.flags & kFlagDark) ? 'X' : ' ';
        for (const DungeonDoor& door : room.doors) {
            const bool vertical = door.dir == kCompassS || door.dir == kCompassN;
            char c;
            bool gate = door.type == kDoorGate;
            if (!gate && (room.flags & kFlagBossSwitch)) {
                // The gate type may be recorded only on the neighbour's side of the connection, so
                // a boss switch room also looks at the door leading back. A missing neighbour
                // yields a blank door here.
                gate = getRoom(door.pos).getDoor(room.pos).type == kDoorGate;
            }
            if (gate) {
                c = 'g';
            } else if (door.type == kDoorBacktrack) {
                c = 'b';
            } else if (door.type == kDoorRegular && door.condition == 0) {
                c = vertical ? '|' : '-';
            } else if (door.type == kDoorOpenWall) {
                c = 'O';
            } else if (door.type == kDoorBombable) {
                c = ' ';
            } else if (door.type == kDoorKilobombable) {
                c = 'k';
            } else if (door.type == kDoorSpirit) {
                c = 's';
            } else if (door.type == kDoorSecretPath) {
                c = '.';
            } else if (Constants::isSwitch(Constants::getItemTypeForDungeonKey(room.pos.z, door.condition))) {
                c = '#';
            } else {
                // Condition 2 is drawn as '2'. Door types without a mark of their own also end up
                // here.
                c = static_cast<char>('0' + door.condition);
            }
            // Each link is drawn by the room on its east or north end, whose block contains it.
            // West and south doors therefore draw the link and open the wall, while east and north
            // doors open only their own wall.
            switch (door.dir) {
            case kCompassW:
                canvas.set(col + 0, row + 3, c);
                canvas.set(col + 1, row + 3, c);
                canvas.set(col + 2, row + 3, c);
                canvas.set(col + 3, row + 3, fill);
                break;
            case kCompassE:
                canvas.set(col + 5, row + 3, fill);
                break;
            case kCompassS:
                canvas.set(col + 4, row + 0, c);
                canvas.set(col + 4, row + 1, c);
                canvas.set(col + 4, row + 2, fill);
                break;
            case kCompassN:
                canvas.set(col + 4, row + 4, fill);
                break;
            default:
                break;
            }
        }
    }

    for (const std::vector<V3i>* cells : {&_reserved, &_excluded}) {
        for (const V3i& cell : *cells) {
            int col = 0, row = 0;
            origin(cell, col, row);
            // The mark replaces the centre even where a room stands, but the cells below it are
            // filled only if nothing has been drawn there, so walls and links survive.
            canvas.set(col + 4, row + 3, 'x');
            for (int r = 0; r <= 2; ++r) {
                canvas.setIfEmpty(col + 4, row + r, ' ');
            }
        }
    }
    if (!any) {
        return std::string();
    }
    // The bounds hold block origins, so the last block's own extent is added: a single cell gives
    // 6 columns by 5 rows.
    return canvas.text(minCol, maxCol + 5, minRow, maxRow + 4);
}

// Verbosity selects the parts: the level and style line up to 1, the critical path at 2 and 3, the
// room list from 5. The picture is logged at every setting.
void Dungeon::log() const
{
    if (verbosity <= 1 && !_rooms.empty()) {
        Kit::log("%d %s", _rooms.front().pos.z, World::getStyleKey(_z).c_str());
    }
    if (verbosity >= 5) {
        for (const DungeonRoom& room : _rooms) {
            // Only the low 32 flag bits are printed, since %x takes an unsigned int; higher flags
            // don't show.
            std::string line = Kit::format("Room %d,%d, key level %d, difficulty %d, flags %x", room.pos.x,
                                           room.pos.y, room.keyLevel, x100(room.difficulty),
                                           static_cast<unsigned>(room.flags & 0xFFFFFFFFu));
            if (room.item) {
                line += ", item " + Constants::getItemKey(room.item);
                if (room.flags & kFlagChestHidden) {
                    line += " (hidden)";
                }
            }
            for (const DungeonDoor& door : room.doors) {
                line += Kit::format("\n\tDoor to %d,%d, condition %d", door.pos.x, door.pos.y, door.condition);
                switch (door.type) {
                case kDoorBombable: line += ", secret bombable"; break;
                case kDoorKilobombable: line += ", secret kilobombable"; break;
                case kDoorSpirit: line += ", secret spirit"; break;
                case kDoorSecretPath: line += ", secret path"; break;
                default: break;
                }
            }
            line += "\n";
            Kit::log("%s", line.c_str());
        }
    }
    if (verbosity == 2 || verbosity == 3) {
        std::vector<V3i> path;
        getCriticalPath(path);
        std::string text;
        for (const V3i& cell : path) {
            if (!text.empty()) {
                text += " => ";
            }
            text += std::to_string(cell.x) + "," + std::to_string(cell.y);
        }
        Kit::log("Critical path: %s", text.c_str());
    }
    // One message when it fits in a log line, else in pieces of whole rows,
    // so a big dungeon's picture is not cut off.
    const std::string picture = getPicture();
    constexpr size_t kMaxLine = 4000;
    size_t start = 0;
    while (start < picture.size()) {
        size_t end = picture.size();
        if (end - start > kMaxLine) {
            // Finds the last line break within the limit. With rows of 60 characters plus a break,
            // the first piece ends at 3964 and the next starts at 3965.
            end = picture.rfind('\n', start + kMaxLine);
            // A single row longer than the limit has no usable break, so it is cut at the limit;
            // end thus stays beyond start and the loop always advances.
            if (end == std::string::npos || end <= start) {
                end = start + kMaxLine;
            }
        }
        Kit::log("%s", picture.substr(start, end - start).c_str());
        // The break at the cut is skipped because the next piece is a message of its own and would
        // otherwise begin with an empty row.
        start = end < picture.size() && picture[end] == '\n' ? end + 1 : end;
    }
}
