// Where a level starts and what it sounds like.
#include "World.h"
#include "World_local.h"

#include "Blocks.h"
#include "Maze.h"

using namespace worldstate;

V3i World::getStartPos(int z)
{
    // A level with a maze starts where the maze says. Otherwise an area of that level flagged as
    // entrance serves, and failing that the world's start, whose z may differ from the one asked
    // for.
    const Maze& maze = getMaze(z);
    if (maze.getSizeX() > 0) {
        int x = 0;
        int y = 0;
        maze.getStart(x, y);
        return V3i(x, y, z);
    }
    for (const AreaMap::Entry& entry : world.areas) {
        if (entry.second.pos.z == z && (entry.second.flags & kFlagEntrance)) {
            return entry.second.pos;
        }
    }
    return world.startPos;
}

int World::getRootKey(int z)
{
    if (z == 0) {
        return 4;
    }
    // The remainder keeps the key below 12.
    return Blocks::getRand1(getStartPos(z), 0, 1) % 12;
}
