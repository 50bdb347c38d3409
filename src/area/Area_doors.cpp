// The area's doors: found by the coordinate they lead to, never by the side
// stored in the record.
#include "area/Area.h"

#include <algorithm>
#include <cstdlib>

#include "area/AreaCreation.h"
#include "world/Blocks.h"
#include "play/GameScene.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "world/World.h"
#include "components/GearComponent.h"

namespace {

constexpr PatternType kPatternDungeonGate = 16;
constexpr unsigned kMapVisited = 2;  // GameScene::hasMapPos: the visited form

// The straight side (south, west, north or east) towards a tile seen from the
// area's centre. Layout passes ask it of most tiles of every area, so each
// offset within reach is worked out once, by the same float test, and kept.
CompassDir straightSideOf(int dx, int dy)
{
    // 85 is 1 + 4 + 16 + 64, so bits 0, 2, 4 and 6 are set: the even compass values, which are
    // also what hasDoor(Dir) gets from 2 * d.
    constexpr unsigned kStraight = 85;  // south, west, north and east
    constexpr int kReach = 128;
    // The marker must differ from every side the conversion can return, kCompassNone included; an
    // offset stored as the marker would be worked out again on each call.
    constexpr signed char kUnknown = -2;
    static signed char known[2 * kReach][2 * kReach];
    static bool started = false;
    // The table covers offsets -128 to 127. An offset of 128 would index column 256, one past the
    // end, so anything further out is computed directly and not kept.
    if (dx < -kReach || dx >= kReach || dy < -kReach || dy >= kReach) {
        return compassDirectionFromVector(static_cast<float>(dx), static_cast<float>(dy), kStraight);
    }
    if (!started) {
        // The fill uses sizeof as an element count, which holds only while an element is one byte
        // wide. A wider type would need the real count.
        std::fill(&known[0][0], &known[0][0] + sizeof known, kUnknown);
        started = true;
    }
    signed char& side = known[dy + kReach][dx + kReach];
    if (side == kUnknown) {
        side = static_cast<signed char>(
            compassDirectionFromVector(static_cast<float>(dx), static_cast<float>(dy), kStraight));
    }
    return static_cast<CompassDir>(side);
}

}  // namespace

// Replaces the whole list, so references into it that getDoor handed out earlier must not be used
// afterwards.
void Area::setDoors(const std::vector<DungeonDoor>& list)
{
    doors = list;
}

// Steps from this area's own coordinate to the neighbour on side d and looks for a door leading
// there. The type is part of the match, so a second door to the same neighbour is still found,
// while getDoor(d) stops at the first.
bool Area::hasDoor(CompassDir d, DoorType type) const
{
    if (d == kCompassNone) {
        return false;
    }
    V3i target = pos;
    addCompassDir(d, target.x, target.y);
    for (const DungeonDoor& door : doors) {
        if (door.pos == target && door.type == type) {
            return true;
        }
    }
    return false;
}

bool Area::hasDoor(Dir d, DoorType type) const
{
    // Dir counts the four straight sides and CompassDir has the diagonals in between, so side 1
    // becomes compass value 2 and side 3 becomes 6.
    return hasDoor(static_cast<CompassDir>(2 * d), type);
}

// The first door leading to the neighbour on side d wins. A miss, or kCompassNone, gives the
// shared blank door, so callers test isValid() rather than expect a null.
const DungeonDoor& Area::getDoor(CompassDir d) const
{
    if (d != kCompassNone) {
        V3i target = pos;
        addCompassDir(d, target.x, target.y);
        for (const DungeonDoor& door : doors) {
            if (door.pos == target) {
                return door;
            }
        }
    }
    return DungeonDoor::BLANK();
}

bool Area::hasDoor(CompassDir d) const
{
    return getDoor(d).isValid();
}

const DungeonDoor& Area::getDoor(int x, int y) const
{
    // The tile's offset from the centre picks the side. With the centre at (10, 7), tile (2, 7)
    // gives (-8, 0) and so the west door.
    return getDoor(straightSideOf(x - centerX, y - centerY));
}

// Compares x before y, so a door leading to a diagonal neighbour counts as west or east. A door
// that differs only in z has no side and gives kCompassNone.
CompassDir Area::getDoorDir(const DungeonDoor& door) const
{
    if (door.pos.x < pos.x) {
        return kCompassW;
    }
    if (door.pos.x > pos.x) {
        return kCompassE;
    }
    if (door.pos.y < pos.y) {
        return kCompassS;
    }
    if (door.pos.y > pos.y) {
        return kCompassN;
    }
    return kCompassNone;
}

// Gives the door's tile. In an area 20 wide and 14 high, off the ship, south is (10, 0), west (1,
// 7), north (10, 11) and east (18, 7). For kCompassNone or a diagonal x and y are left untouched,
// so callers must set them beforehand.
void Area::getDoorPos(CompassDir d, int& x, int& y) const
{
    // The ship's side doors stand one row lower.
    const int sideRow = pos.z == -2 ? height / 2 - 1 : height / 2;
    switch (d) {
    case kCompassS:
        x = width / 2;
        y = 0;
        break;
    case kCompassW:
        x = 1;
        y = sideRow;
        break;
    case kCompassN:
        x = width / 2;
        y = height - 3;
        break;
    case kCompassE:
        x = width - 2;
        y = sideRow;
        break;
    default:
        break;
    }
}

bool Area::isSecretDoorOrPath(CompassDir d) const
{
    const DoorType t = getDoor(d).type;
    return t == kDoorBombable || t == kDoorKilobombable || t == kDoorSpirit || t == kDoorSecretPath;
}

// Tells which side's band a tile lies in. The band arguments are clamped, so -1 asks for the
// narrowest band, an eighth of the area. With width 32, centerX 16 and wallThickness 2, -1 gives
// hx = 4: west is x <= 6 and east is x >= 25.
CompassDir Area::getSecretDir(int x, int y, int bandX, int bandY) const
{
    const int hx = clampi(bandX, width / 8, centerX - wallThickness);
    const int hy = clampi(bandY, height / 8, centerY - wallThickness);
    const int cx = pos.z == 0 ? quarterX : width / 8;
    const int cy = pos.z == 0 ? quarterY : height / 8;
    // Tiles far from the centre on both axes are corners and belong to no side. Without this test
    // the west and east checks, which come first, would claim them.
    if (std::abs(x - centerX) >= cx && std::abs(y - centerY) >= cy) {
        return kCompassNone;
    }
    // Capping at centerX - 1, and at centerX + 1 for east, keeps the centre column out of both
    // bands however wide they get, so it can still count as south or north.
    if (x <= std::min(hx + wallThickness, centerX - 1)) {
        return kCompassW;
    }
    if (x >= std::max(width - hx - wallThickness - 1, centerX + 1)) {
        return kCompassE;
    }
    if (y <= std::min(centerY - 1, hy + wallThickness + 1)) {
        return kCompassS;
    }
    if (y >= std::max(height - hy - wallThickness - 1, centerY + 1)) {
        return kCompassN;
    }
    return kCompassNone;
}

// ---- finding doors -------------------------------------------------------------------

bool Area::hasDoor(const V3i& target) const
{
    for (const DungeonDoor& door : doors) {
        if (door.pos == target) {
            return true;
        }
    }
    return false;
}

bool Area::hasDoor(DoorType type) const
{
    for (const DungeonDoor& door : doors) {
        if (door.type == type) {
            return true;
        }
    }
    return false;
}

bool Area::hasDoor(DoorType type, int condition) const
{
    for (const DungeonDoor& door : doors) {
        if (door.type == type && door.condition == condition) {
            return true;
        }
    }
    return false;
}

bool Area::hasDoor(const V3i& target, DoorType type) const
{
    for (const DungeonDoor& door : doors) {
        if (door.pos == target && door.type == type) {
            return true;
        }
    }
    return false;
}

// The writable form: on a hit the reference is the area's own door, and writing to it changes the
// area.
DungeonDoor& Area::getDoor(CompassDir d)
{
    if (d != kCompassNone) {
        V3i target = pos;
        addCompassDir(d, target.x, target.y);
        for (DungeonDoor& door : doors) {
            if (door.pos == target) {
                return door;
            }
        }
    }
    // The blank is handed out for reading; a caller that writes into it
    // finds a fresh one at the next miss. One per thread: world creation
    // finishes levels on two.
    static thread_local DungeonDoor scratch;
    scratch = DungeonDoor::BLANK();
    return scratch;
}

// The same doors in world units instead of tiles. With a size of (320, 160) and blocks of 10 by
// 10, west is (10, 80), east (310, 80), south (160, 10) and north (160, 130).
gx::Vec2 Area::getDoorPos(const DungeonDoor& door) const
{
    const float doorW = blockSize.x;
    const float doorH = 3.0f * blockSize.y;
    switch (getDoorDir(door)) {
    case kCompassW:
        return gx::Vec2(doorW, size.y / 2);
    case kCompassE:
        return gx::Vec2(size.x - doorW, size.y / 2);
    case kCompassS:
        return gx::Vec2(size.x / 2, blockSize.y);
    case kCompassN:
        return gx::Vec2(size.x / 2, size.y - doorH);
    default:
        return gx::Vec2(0, 0);
    }
}

// A door is stored in both areas it joins, so both records are changed together. The result is
// true only if both had another type before; if one already matched, both are still written but
// the result is false.
bool Area::setDoorType(CompassDir d, DoorType type)
{
    if (d == kCompassNone) {
        return false;
    }
    V3i next = pos;
    addCompassDir(d, next.x, next.y);
    Area& neighbour = Area::area(next);
    if (neighbour.width < 1) {
        return false;
    }
    DungeonDoor& mine = getDoor(d);
    DungeonDoor& theirs = neighbour.getDoor(oppositeCompassDirection(d));
    // Two misses would return the same scratch door, so both must prove valid before anything is
    // written.
    if (!mine.isValid() || !theirs.isValid()) {
        return false;
    }
    // Must be worked out before the two assignments, which make both types equal to the new one.
    const bool changed = mine.type != type && theirs.type != type;
    mine.type = type;
    theirs.type = type;
    return changed;
}

// ---- secrets -------------------------------------------------------------------------

namespace {

bool isSecretType(DoorType t)
{
    return t == kDoorBombable || t == kDoorKilobombable || t == kDoorSpirit;
}

}  // namespace

bool Area::isSecretDoor(CompassDir d) const
{
    return isSecretType(getDoor(d).type);
}

bool Area::isSecretDoor(int x, int y) const
{
    const CompassDir s = getSecretDir(x, y, -1, -1);
    return s != kCompassNone && isSecretType(getDoor(s).type);
}

// Only the centre row and centre column can be a secret path. The bands asked for here reach up to
// a quarter of the area, deeper than those of isSecretDoor, and an already opened secret still
// counts.
bool Area::isSecretPath(int x, int y) const
{
    if (x != centerX && y != centerY) {
        return false;
    }
    const CompassDir s = getSecretDir(x, y, quarterX, quarterY);
    if (s == kCompassNone) {
        return false;
    }
    const DoorType t = getDoor(s).type;
    if (t != kDoorBombable && t != kDoorSpirit && t != kDoorSecretOpen && t != kDoorSecretPath) {
        return false;
    }
    if (pos.z == 0) {
        return true;
    }
    // Outside the overworld the tile itself must still be wall; once it has been changed to
    // something else it is no longer reported.
    const TileType tile = Blocks::get(pos, x, y);
    return tile == kTileWall || tile == getWallTile();
}

// An exit path counts only in the outer quarter on its own side, which tells the two ends of a
// straight path apart. With height 16 and quarterY 4, south is y < 4 and north is y > 12.
CompassDir Area::getExitDir(int x, int y) const
{
    if (isExitPath(x, y, kDirSouth) && y < quarterY) {
        return kCompassS;
    }
    if (isExitPath(x, y, kDirNorth) && y > height - quarterY) {
        return kCompassN;
    }
    if (isExitPath(x, y, kDirWest) && x < quarterX) {
        return kCompassW;
    }
    if (isExitPath(x, y, kDirEast) && x > width - quarterX) {
        return kCompassE;
    }
    return kCompassNone;
}

// ---- exits ---------------------------------------------------------------------------

bool Area::isGateOpen(Dir d) const
{
    V3i target = pos;
    // An entrance with a valid exit depends on that exit alone, and d plays no part.
    if ((flags & kFlagEntrance) != 0 && exitDest.isValid()) {
        target = exitDest;
    } else {
        addDir(d, target.x, target.y);
    }
    return GameScene::hasMapPos(target, kMapVisited);
}

// ---- remembered tile state -------------------------------------------------------------

void Area::restoreTileData()
{
    if (width < 1) {
        return;
    }
    // 1. The hidden exit shows once its far side was visited, and an
    // overworld area whose only door is a secret path never hides it.
    if (exitHidden && GameScene::hasMapPos(exitDest, kMapVisited)) {
        exitHidden = false;
    } else if (pos.z == 0 && doors.size() == 1 && doors[0].type == kDoorSecretPath &&
               !Constants::isWorldTunnel(exitDest.z)) {
        exitHidden = false;
    }

    // Only a zero is raised to 1, so a tile that already carries another state keeps it.
    const auto mark = [this](int x, int y) {
        if (Blocks::getData(pos, x, y) == 0) {
            Blocks::setData(pos, x, y, 1);
        }
    };
    const bool swordless = (flags & kFlagSwordless) != 0;

    // 2. Gates outside the middle block open behind a visited far side.
    bool overworldOpen = false;
    if (pos.z == 0) {
        // One flag serves all overworld gates of the area. A visited exit sets it; otherwise a
        // gated side and at least one other side must both be visited. With a gate on side 2,
        // sides 2 and 0 visited open it, side 2 alone does not.
        overworldOpen = exitDest.isValid() && GameScene::hasMapPos(exitDest, kMapVisited);
        if ((flags & kFlagGate) != 0) {
            const Maze& maze = World::getMaze(0);
            for (int m = 0; m < 4; ++m) {
                const Dir side = static_cast<Dir>(m);
                if (!maze.hasGate(pos.x, pos.y, side) || !GameScene::hasMapPos(pos, side, kMapVisited)) {
                    continue;
                }
                for (int f = 0; f < 4; ++f) {
                    if (f != m && GameScene::hasMapPos(pos, static_cast<Dir>(f), kMapVisited)) {
                        overworldOpen = true;
                    }
                }
            }
        }
    }
    const DungeonDoor* lastGate = nullptr;
    if (pattern == kPatternDungeonGate) {
        // There is no break, so the last gate door in the list decides for all gate tiles of this
        // pattern. Without one, lastGate stays null, which is why it is tested below.
        for (const DungeonDoor& door : doors) {
            if (door.type == kDoorGate) {
                lastGate = &door;
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!Blocks::is(pos, x, y, kTilesGates)) {
                continue;
            }
            if (std::abs(x - centerX) < quarterX && std::abs(y - centerY) < quarterX - 1) {
                continue;  // the middle block
            }
            bool opened = false;
            if (pos.z == 0) {
                opened = overworldOpen;
            } else {
                const DungeonDoor* door = pattern == kPatternDungeonGate ? lastGate : &getDoor(x, y);
                opened = door != nullptr && door->isValid() && GameScene::hasMapPos(door->pos, kMapVisited);
            }
            if (opened && !swordless) {
                mark(x, y);
            }
        }
    }

    // 3. A solved puzzle stays solved while its switch item is held.
    const GearComponent& gear = *GameScene::hero(0)->gear;
    // Only the first item is looked at. The gear above is read through hero 0 without a test, so
    // that hero must exist and have gear before this runs.
    const ItemType first = items.empty() ? 0 : items[0];
    if (Constants::isSwitch(first) && (flags & kFlagBossSwitch) == 0 && gear.count(first) >= 1) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (Blocks::is(pos, x, y, kTilesPuzzleRestore)) {
                    mark(x, y);
                }
            }
        }
    }

    // 4. Toggle pillars follow the level's toggle switch item.
    const int k = gear.count(Constants::getItemTypeForZ(kItemFirstSwitch, pos.z) + 6);
    // Pillars of the two kinds get opposite states: holding the item gives kind 0 and the switch 1
    // and kind 1 gets 0. Unlike mark, this overwrites the old value, so it can also lower a tile
    // again.
    const unsigned up = k > 0 ? 1 : 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const TileType t = Blocks::get(pos, x, y);
            if (t == kTileTogglePillar0 || t == kTileToggleSwitch) {
                Blocks::setData(pos, x, y, up);
            } else if (t == kTileTogglePillar1) {
                Blocks::setData(pos, x, y, 1 - up);
            }
        }
    }
}
