// The area's doors: found by the coordinate they lead to, never by the side
// stored in the record.
#include "Area.h"

#include "Kit_directions.h"

void Area::setDoors(const std::vector<DungeonDoor>& list)
{
    doors = list;
}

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
    return hasDoor(static_cast<CompassDir>(2 * d), type);
}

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
