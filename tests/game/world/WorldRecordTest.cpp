/*
 * Checks the shared world record: what it answers while empty, what clearing it removes or keeps,
 * and how positions are looked up, moved and drawn at random. Tests write straight into the record
 * and read it back through World and Area. Several of them depend on areas being walked in the
 * order they were added, and on the seeded random sequence, which they replay to predict a result.
 * The clock is replaced where uptime is measured, and a last test checks that the most frequent
 * lookups allocate no memory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "world/Blocks.h"
#include "look/Kit_display.h"
#include "base/Kit_random.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "support/AllocationCounter.h"

namespace {

using worldstate::world;

// An area set up at pos and kept in the world's map.
Area& addArea(const V3i& pos)
{
    // The record becomes an area only through setup, which gives it a width. One without width
    // counts as missing.
    Area& area = world.areas.emplace(pos.hash(), Area()).first;
    area.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, 0, 1.0f, 1.0f);
    return area;
}

// A clock that stands still, so that uptime can be compared exactly.
double fixedNow()
{
    return 1000.0;
}

// Clearing the world keeps the maze callback and does not touch the clock, so TearDown has to take
// both back itself.
class WorldRecord : public ::testing::Test {
protected:
    void SetUp() override { World::clearWorld(); }
    void TearDown() override
    {
        Kit::setTimeSource(nullptr);
        // A test's hook may capture its own locals: no later world may call it.
        World::setMazeGenCallback(nullptr);
        World::clearWorld();
    }
};

TEST_F(WorldRecord, AnEmptyWorldAnswersWithBlanksAndInsertsNothing)
{
    // A known seed and the index noted after it let the test prove later that the failed lookups
    // drew no random number.
    seedDrands(7);
    const unsigned index = getDrandIndex();

    EXPECT_TRUE(World::isClear());
    ASSERT_EQ(world.bossStatuses.size(), 11u);
    // Runs one step past either end of the 11 entries: -1 and 11 must answer undefeated and not
    // read outside the list.
    for (int i = -1; i <= 11; ++i) {
        EXPECT_EQ(World::getBossStatus(i), BossStatus::undefeated) << i;
    }
    EXPECT_EQ(World::getUptime(), 0.0);
    EXPECT_EQ(World::getPos(), V3i::ZERO);

    // A missing area is answered with a shared blank one, so callers always get a reference. They
    // must check its width or isActive before relying on it.
    Area& here = Area::area();
    EXPECT_EQ(here.width, 0);
    EXPECT_FALSE(here.isActive());
    EXPECT_FALSE(here.validate());
    EXPECT_EQ(&Area::area(V3i(3, 4, 5)), &here) << "one shared blank area";
    EXPECT_FALSE(World::hasPos(V3i::ZERO));
    EXPECT_FALSE(World::hasPos(V3i(1, 2, 3)));
    EXPECT_TRUE(World::setPos(V3i::ZERO)) << "the current position needs no area";
    EXPECT_FALSE(World::setPos(V3i(1, 0, 0)));
    EXPECT_EQ(World::getPos(), V3i::ZERO);
    EXPECT_EQ(World::findPos(V3i(1, 0, 0).hash()), V3i::INVALID);
    EXPECT_EQ(World::getRandomPos(), V3i::INVALID);
    EXPECT_EQ(World::getRandomPos(0), V3i::INVALID);
    EXPECT_EQ(World::getRandomPos(-3), V3i::INVALID);
    EXPECT_EQ(getDrandIndex(), index) << "nothing drawn without areas";
    EXPECT_EQ(World::getMaze(2).getSizeX(), 0);
    EXPECT_FALSE(World::hasMaze(2));
    EXPECT_TRUE(World::getDungeon(2).getRooms().empty());
    EXPECT_EQ(World::getGateTile(0), 0);
    EXPECT_EQ(World::getGateTile(10), 0);
    EXPECT_EQ(World::getValue("anything"), 0);
    EXPECT_EQ(World::getItemLocation(5), V3i::INVALID);
    World::reset(0);

    // A lookup written with a map's operator[] would have inserted an entry by now. The containers
    // must still be empty after all the questions above, including the reset of a level that has
    // no areas.
    EXPECT_TRUE(world.areas.empty());
    EXPECT_TRUE(world.mazes.empty());
    EXPECT_TRUE(world.dungeons.empty());
    EXPECT_TRUE(world.gateTiles.empty());
    EXPECT_TRUE(world.values.empty());
    EXPECT_TRUE(world.itemLocations.empty());
}

TEST_F(WorldRecord, ClearingEmptiesOneWorldAndKeepsTheRunsFigures)
{
    int calls = 0;
    World::setMazeGenCallback([&calls](int, int, int) { ++calls; });
    // Gives the fields values that differ from those of a cleared world, so that one forgotten by
    // clearWorld shows up below. A new field that belongs to a single world should be added here
    // and to the checks.
    world.retryCount = 4;
    world.creationDuration = 2.5;
    world.creationTime = 9.0;
    world.pos = V3i(3, 1, 0);
    world.startPos = V3i(7, 0, 0);
    world.seedText = "ABCDEF";
    world.error = "failed";
    world.mazes[0].setup(2, 2, 0, 0);
    world.dungeons[1];
    addArea(V3i(3, 1, 0));
    world.styleKeys[1] = "stone1";
    world.styleChars[1] = '1';
    // Shortened to 3 entries on purpose: clearing must bring back all 11 as well as their value.
    world.bossStatuses.assign(3, BossStatus::defeated);
    world.foeKindCounts[1]["Bats"] = 2;
    world.foeKindNames[0][1][3] = "Bats";
    world.usedPatterns[1].push_back(21);
    world.gateTiles[2] = kTileWater;
    world.tunnelPairs.emplace_back(1, 2);
    world.overworldItems.push_back(16);
    world.secretItems.push_back(112);
    world.goalItems.push_back(53);
    world.itemLocations[16] = V3i(1, 1, 0);
    world.values["keys"] = 3;
    world.bossVictoryTimes.push_back(12.0);
    Blocks::alloc(0, 1, 1, 21, 20);

    World::clearWorld();

    EXPECT_EQ(world.pos, V3i::ZERO);
    EXPECT_EQ(world.startPos, V3i::ZERO);
    EXPECT_TRUE(world.seedText.empty());
    EXPECT_TRUE(world.error.empty());
    EXPECT_EQ(world.creationTime, 0.0);
    EXPECT_TRUE(world.mazes.empty());
    EXPECT_TRUE(world.dungeons.empty());
    EXPECT_TRUE(World::isClear());
    EXPECT_TRUE(world.styleKeys.empty());
    EXPECT_TRUE(world.styleChars.empty());
    EXPECT_EQ(world.bossStatuses, std::vector<BossStatus>(11, BossStatus::undefeated));
    EXPECT_TRUE(world.foeKindCounts.empty());
    EXPECT_TRUE(world.foeKindNames.empty());
    EXPECT_TRUE(world.usedPatterns.empty());
    EXPECT_TRUE(world.gateTiles.empty());
    EXPECT_TRUE(world.tunnelPairs.empty());
    EXPECT_TRUE(world.overworldItems.empty());
    EXPECT_TRUE(world.secretItems.empty());
    EXPECT_TRUE(world.goalItems.empty());
    EXPECT_TRUE(world.itemLocations.empty());
    EXPECT_TRUE(world.values.empty());
    EXPECT_TRUE(world.bossVictoryTimes.empty());
    EXPECT_TRUE(Blocks::empty());

    // The retry count, creation duration and callback outlive the clear, while the creation time
    // above goes back to 0.
    EXPECT_EQ(World::getRetryCount(), 4);
    EXPECT_EQ(World::getCreationDuration(), 2.5);
    ASSERT_TRUE(world.mazeGenCallback);
    // Calling the kept hook proves it is the same one, as it raises this test's own counter. That
    // counter is a local captured by reference, so the hook must be dropped before a later test
    // builds a world.
    world.mazeGenCallback(0, 0, 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(WorldRecord, ThePositionMovesOnlyToAreas)
{
    Area& start = addArea(V3i(7, 0, 0));
    Area& north = addArea(V3i(7, 1, 0));
    EXPECT_TRUE(World::setPos(V3i(7, 0, 0)));
    // Compares addresses, since two areas with equal content would not prove that the position
    // moved.
    EXPECT_EQ(&Area::area(), &start);
    EXPECT_TRUE(World::hasPos(V3i(7, 1, 0)));
    EXPECT_TRUE(World::setPos(V3i(7, 1, 0)));
    EXPECT_EQ(&Area::area(), &north);
    EXPECT_FALSE(World::setPos(V3i(7, 2, 0)));
    EXPECT_EQ(World::getPos(), V3i(7, 1, 0));

    // A record without width is kept but counts as no area.
    world.areas.emplace(V3i(8, 1, 0).hash(), Area());
    EXPECT_FALSE(World::hasPos(V3i(8, 1, 0)));
    EXPECT_FALSE(World::setPos(V3i(8, 1, 0)));
    EXPECT_EQ(World::getPos(), V3i(7, 1, 0));
}

TEST_F(WorldRecord, WalksFollowTheOrderAreasWereAdded)
{
    // Keys far apart and out of order, so a hash table's own order would
    // differ from the order of adding.
    const std::vector<V3i> added = {V3i(5, 0, 3), V3i(0, 0, 0), V3i(2, 7, -20), V3i(9, 9, 0), V3i(1, 0, 3)};
    for (const V3i& pos : added) {
        addArea(pos);
    }
    std::vector<V3i> walked;
    for (const AreaMap::Entry& entry : world.areas) {
        walked.push_back(entry.second.pos);
    }
    EXPECT_EQ(walked, added);

    // A random pick takes one draw and counts that many steps along.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // Finds the expected area from the first draw after seeding, then seeds again so that
        // getRandomPos meets the same draw. With five areas, a first draw of 12 would pick index
        // 2, which is (2, 7, -20).
        seedDrands(seed);
        const V3i expected = added[drandAt(1) % added.size()];
        seedDrands(seed);
        EXPECT_EQ(World::getRandomPos(), expected) << seed;
        EXPECT_EQ(getDrandIndex(), 1u);
    }

    EXPECT_EQ(World::findPos(V3i(2, 7, -20).hash()), V3i(2, 7, -20));
    EXPECT_EQ(World::findPos(V3i(2, 7, -21).hash()), V3i::INVALID);
}

TEST_F(WorldRecord, ARandomPositionOnALevelRedrawsUntilItLiesThere)
{
    // These six take indexes 0 to 5, and the two level 4 areas take 6 and 7. The prediction below
    // relies on that order of adding.
    for (int x = 0; x < 6; ++x) {
        addArea(V3i(x, 0, 0));
    }
    addArea(V3i(0, 0, 4));
    addArea(V3i(1, 0, 4));
    for (unsigned seed = 1; seed <= 30; ++seed) {
        // The draws the rule makes: one drand(8) per try until a level-4 area.
        seedDrands(seed);
        int draws = 0;
        size_t n = 0;
        // Draws below 6 hit level 0 and are thrown away. A sequence of 3, 1, 7 would cost three
        // draws and end at (1, 0, 4).
        do {
            n = static_cast<size_t>(drand(8));
            ++draws;
        } while (n < 6);
        const V3i expected = world.areas.at(n).second.pos;

        // Seeding again replays the same draws, so both the chosen area and the number of draws
        // can be compared.
        seedDrands(seed);
        EXPECT_EQ(World::getRandomPos(4), expected) << seed;
        EXPECT_EQ(getDrandIndex(), static_cast<unsigned>(draws)) << seed;
    }
    seedDrands(3);
    // Redrawing would never end on a level without areas, so the level has to be checked before
    // the first draw.
    EXPECT_EQ(World::getRandomPos(5), V3i::INVALID);
    EXPECT_EQ(getDrandIndex(), 0u) << "a level without areas draws nothing";
}

TEST_F(WorldRecord, ResettingALevelResetsOnlyItsAreas)
{
    Area& a = addArea(V3i(0, 0, 2));
    Area& b = addArea(V3i(0, 0, 3));
    a.visited = b.visited = true;
    // Resetting brings the foe back: its key is cut down to the plain name, without the dead mark
    // and the numbers behind it.
    a.names["Spider,dead,1,2,0"] = 1;
    World::reset(2);
    EXPECT_FALSE(a.visited);
    EXPECT_EQ(a.names.count("Spider"), 1u);
    EXPECT_TRUE(b.visited);
}

TEST_F(WorldRecord, UptimeCountsFromTheFinishedWorld)
{
    Kit::setTimeSource(&fixedNow);
    // A creation time of 0 means no finished world yet, so uptime is 0 although the clock says
    // 1000.
    EXPECT_EQ(World::getUptime(), 0.0);
    world.creationTime = 940.0;
    EXPECT_EQ(World::getUptime(), 60.0);
}

TEST_F(WorldRecord, TheCurrentAreaAndPositionAllocateNothing)
{
    // Without counting, the total would be 0 whatever the code did, and the test would pass
    // without meaning.
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            addArea(V3i(x, y, 0));
        }
    }
    World::setPos(V3i(5, 3, 0));
    int found = 0;
    // Created after the areas are built, so that only the loop below is measured.
    testsupport::AllocationCount count;
    for (int i = 0; i < 1000; ++i) {
        found += Area::area().width > 0 ? 1 : 0;
        found += World::getPos().x == 5 ? 1 : 0;
        // x runs from 0 to 19 but areas end at 15, so the shared blank area is covered too. 1000 /
        // 20 = 50 rounds with 16 hits each make the 800 expected below.
        found += Area::area(V3i(i % 20, 3, 0)).width > 0 ? 1 : 0;
    }
    EXPECT_EQ(count.allocations(), 0u);
    EXPECT_EQ(found, 1000 + 1000 + 800);
}

}  // namespace
