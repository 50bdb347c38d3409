#pragma once
// Enables, disables, locks and unlocks the exits of the current area. A
// locked exit is a wall (category static), or nothing at all for an
// elevator, so its platform can be walked on; an unlocked one is an exit.

#include "base/Constants.h"

struct V3f;

class ExitSystem {
public:
    // Every exit of the flux (0: every exit) whose collision category is not
    // 0 becomes enabled or disabled.
    static void enableExits(bool enable, FluxType flux);
    // Gives every exit with a collision component the category of the lock.
    static void lockExits(bool lock);
    // Whether the last lockExits locked, until the next area's exits are
    // made (forgetLock).
    static bool areExitsLocked();
    // A new area's exits are made open: the lock of the area before (left
    // by a death, a quit to the title or a new game in the middle of a
    // locked fight) says nothing of them, and kept, it would keep the next
    // locked room from ever locking its own.
    static void forgetLock();
    // Whether a disabled exit lies closer than two tiles to pos (x and y).
    static bool isExitDisabled(const V3f& pos);
};
