#pragma once
// Doors: they slide open (eased over their duration) when the player comes
// nearer than their opening distance and shut when it walks away; key doors
// spend one of the level's keys, switch doors need their switch, and room
// challenges lock and unlock the ordinary doors of a room.
// Main thread only.

#include <cstdint>

class Area;
class GearComponent;

class DoorSystem {
public:
    // Moves the doors that are opening or closing and shuts an open door
    // that became locked.
    static void tick(double step);
    // For the player, once a step: opens the doors it comes near (with a key
    // when locked), closes those it left, and on a new area opens at once
    // the doors it stands by.
    static void openDoors(uint32_t openerEid);
    // Opens the door whatever the distance (locks still hold).
    static void openDoorManually(uint32_t openerEid, uint32_t doorEid);
    // Closes the door as if the entity were far away.
    static void closeDoorManually(uint32_t entityEid, uint32_t doorEid);
    // Some door is locked.
    static bool isLocked();
    // Locks or unlocks the room's doors; a locked doorway is blocked at once
    // for 0.3 s while its door shuts.
    static void lockDoors(Area& area, bool lock);
    // The level whose keys open the doors of dungeon level z (the ship's
    // z -2 is level 10).
    static int keyLevel(int z);
    // The holder's first unspent key of that level, from the lowest item up;
    // 0 when it holds none. Any of them opens any keyed door of the level.
    static int findKey(const GearComponent& gear, int level);
};
