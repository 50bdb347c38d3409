#pragma once
// One screen of the world: an area of a level, with its coordinate and the
// destination of its exit. The world keeps one record per area; the one the
// player is in is the current area.

#include "Constants.h"
#include "KitTypes.h"

class Area {
public:
    Area();

    // The current area; the blank area (no coordinate) while the player is
    // in none.
    static Area& area();

    // The size of one tile in world units: x and y for the grid, z for
    // heights. Set from the world data; 16 on every axis until then.
    static V3f blockSize;

    V3i pos;       // x, y on the level's grid, z the level; invalid for the blank area
    V3i exitDest;  // where the area's exit leads, for areas that lead to another level
    uint64_t flags = 0;      // Words::kFlags bits
    PatternType pattern = 0;
};
