// The world record and the World code's other process-wide objects.
//
// They are built before main in the order below and destroyed in the
// reverse order at exit; lookups that find nothing answer with these blank
// or empty objects.
#include "World.h"

#include "ValTree.h"

namespace {

ValTree worldData;    // "World.txt"
ValTree entityData;   // "Entities.txt"
std::vector<std::string> allDungeonStyles;  // the styles a dungeon may be given
std::map<int, std::map<StyleType, std::vector<gx::Color3B>>> kColorCache;  // per z and style
// The door kinds that still let a secret dungeon room count on the map.
const std::vector<DoorType> kDoorsSecretButCounts = {2, 3, 4, 11};  // regular, locked, unlocked, backtrack
std::vector<FoeKind> kFoes;
WorldInfo world;

int verbosity = 0;

}  // namespace

V3i& World::getPos()
{
    return world.pos;
}

void World::setError(const std::string& text)
{
    world.error = text;
}

const std::string& World::getError()
{
    return world.error;
}

std::string& World::getStyleKey(int z)
{
    std::string& key = world.styleKeys[z];
    if (key.empty()) {
        key = worldData.query("defaults.style").getStr();
    }
    return key;
}

int World::getVerbosity()
{
    return verbosity;
}

void World::setVerbosity(int level)
{
    verbosity = level;
}
