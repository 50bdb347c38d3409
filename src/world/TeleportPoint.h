#pragma once
// The teleport return point a save keeps under "tp": the area left and
// where the hero stood in it, whole pixels. The save is a file a player can
// edit, so reading it back checks every number.

#include <string>

#include "base/KitTypes.h"

struct TeleportPoint {
    V3i area;
    int x = 0;
    int y = 0;

    // "x,y,z,px,py" as the save keeps it.
    std::string text() const;
    // Reads what text() writes: exactly five whole numbers (an optional
    // minus sign and digits, within the range of int), the area's first.
    // Anything else answers false and leaves out as it was. Whether the
    // area exists is the caller's question.
    static bool parse(const std::string& text, TeleportPoint& out);
};
