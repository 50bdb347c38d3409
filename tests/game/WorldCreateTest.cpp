/*
 * Creates worlds from fixed seeds with the data files under assets/data and prints the outcome for
 * a person to read. Each test keeps a GameData object for its whole body, since the world and the
 * file search paths are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kit.h"
#include "World.h"
#include "World_local.h"
#include "platform/GXFileUtils.h"

namespace {

class GameData {
public:
    // The old paths are copied before the body replaces them, so the destructor can put them back.
    // The cache is purged before World::init so that no lookup made under the old paths answers
    // for the new ones.
    GameData() : _saved(gx::FileUtils::getInstance()->getSearchPaths())
    {
        gx::FileUtils::getInstance()->setSearchPaths({std::string(HALVARON_SOURCE_DIR) + "/assets/data/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::init();
    }
    ~GameData()
    {
        gx::FileUtils::getInstance()->setSearchPaths(_saved);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::clearWorld();
    }

private:
    std::vector<std::string> _saved;
};

}  // namespace

TEST(WorldCreateExplore, Gates)
{
    GameData data;
    worldstate::createWorldAttempt("ABCDEF", 0);
    printf("err %s\n", World::getError().c_str());
    Maze& maze = World::getMaze(0);
    for (int y = 0; y < 8; ++y) for (int x = 0; x < 16; ++x) {
        uint64_t f = maze.getFlags(x, y);
        if (f & kFlagGate) printf("%d,%d gate %d flags %llx pattern %d\n", x, y, maze.getGateNum(x, y), (unsigned long long)f, Area::area(V3i(x,y,0)).pattern);
    }
}

TEST(WorldCreateExplore, Seeds)
{
    GameData data;
    for (const char* seed : {"ABCDEF", "QWERTY", "HALVAR"}) {
        const double t = World::createWorld(seed);
        printf("%s: %f retries %d error '%s' areas %zu dur %f\n", seed, t, World::getRetryCount(), World::getError().c_str(),
               worldstate::world.areas.size(), World::getCreationDuration());
    }
}
