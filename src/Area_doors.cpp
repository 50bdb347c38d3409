// The area's doors: found by the coordinate they lead to, never by the side
// stored in the record.
#include "Area.h"

#include <algorithm>
#include <cstdlib>

#include "Kit_directions.h"
#include "Kit_numbers.h"

void Area::setDoors(const std::vector<DungeonDoor>& list)
{
    doors = list;
}

bool Area::hasDoor(CompassDir d, DoorType type) const
{
    if (d == kCompassNone) {
        return false;
    }
    // A door's pos is the coordinate of the area it leads to, so the neighbour's coordinate on
    // that side is what to look for. Only x and y are moved; z stays that of this level.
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
    // Dir counts the four sides and CompassDir also the diagonals between them, so a side's number
    // doubles: 3 becomes 6.
    return hasDoor(static_cast<CompassDir>(2 * d), type);
}

// The first door in the list that leads there wins. No match gives the shared blank door, so
// callers can read the result without a null test.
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
    // One bit for each allowed direction: 85 = 1 + 4 + 16 + 64, which are bits 0, 2, 4 and 6.
    const unsigned straight = 85;  // south, west, north and east
    return getDoor(compassDirectionFromVector(static_cast<float>(x - centerX),
                                              static_cast<float>(y - centerY), straight));
}

// x is compared before y, so a door leading to a diagonal neighbour counts as west or east. z is
// not compared: a door to the same x and y on another level gives kCompassNone.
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

// For a diagonal or kCompassNone x and y keep the caller's values, so set them beforehand.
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

CompassDir Area::getSecretDir(int x, int y, int bandX, int bandY) const
{
    // The band is at least an eighth of the area and ends a wall's thickness short of the centre.
    // With width 32, centerX 16, wallThickness 2 and bandX 0, hx is 4: columns up to 6 are west
    // and columns from 25 are east.
    const int hx = clampi(bandX, width / 8, centerX - wallThickness);
    const int hy = clampi(bandY, height / 8, centerY - wallThickness);
    const int cx = pos.z == 0 ? quarterX : width / 8;
    const int cy = pos.z == 0 ? quarterY : height / 8;
    // Far from the centre on both axes means a corner, which belongs to no side.
    if (std::abs(x - centerX) >= cx && std::abs(y - centerY) >= cy) {
        return kCompassNone;
    }
    // West and east are tried before south and north, so they win where bands overlap. The limits
    // of one tile beside the centre keep the middle column and row out of all four bands.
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
