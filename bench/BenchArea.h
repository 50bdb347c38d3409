#pragma once
// The current area of a benchmark: a fresh 21 x 20 area of 16-unit tiles at
// (0, 0, 1) over an allocated level, with no entity or other area left from
// before.

#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "world/World_testing.h"

namespace benchsupport {

inline Area& freshArea()
{
    Entity::dealloc();
    World::clearWorld();
    Area::blockSize = V3f(16, 16, 16);
    const V3i at(0, 0, 1);
    if (Blocks::level(at.z).width == 0) {
        Blocks::alloc(at.z, 4, 4, 21, 20);
    }
    Area& area = worldstate::world.areas.emplace(at.hash(), Area()).first;
    area.setup(21, 20, 1, '0', 0, 0, {}, at, V3i::INVALID, 0, 1.0f, 1.0f);
    worldstate::world.pos = at;
    return area;
}

}  // namespace benchsupport
