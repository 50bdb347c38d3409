/*
 * Checks how an area finds the openings in its edges, which tiles lie on the paths leading from
 * them, how doors are looked up by target, and how a random shuffle treats the draw index. Exit
 * points come from edge tiles flagged in Blocks, from the open paths an area draws for itself, or
 * straight from the test; the path queries then answer from those exit points. The area tests
 * share the global world and Blocks storage, which the fixture clears around each one. Where tiles
 * matter, the level is allocated before anything is flagged or drawn.
 */
#include <gtest/gtest.h>

#include <vector>

#include "area/Area.h"
#include "area/Area_testing.h"
#include "world/Blocks.h"
#include "base/Kit_random.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

using worldstate::world;

class AreaPaths : public ::testing::Test {
protected:
    void SetUp() override { World::clearWorld(); }
    void TearDown() override { World::clearWorld(); }

    // The area is 21 by 20 tiles, the same size the tests pass to Blocks::alloc. The reference
    // points at the area stored in world.areas, so changes made through it are what the code under
    // test sees, and it is dead once world.areas is cleared.
    static Area& addArea(const V3i& pos, uint64_t flags = 0)
    {
        Area& area = world.areas.emplace(pos.hash(), Area()).first;
        area.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, flags, 1.0f, 1.0f);
        return area;
    }

    // Both ends are included: 8 to 12 flags five tiles. Flag 1 is the mark that recordExitPoints
    // looks for along an edge.
    static void markRun(const Area& area, int from, int to, int row)
    {
        for (int x = from; x <= to; ++x) {
            Blocks::addFlags(area.pos, x, row, 1);
        }
    }

    // The value goes into bits 8 to 15 of the cell, so 200 (0xC8) adds 0xC800. Anything above 255
    // would spill into the next byte.
    static void setRand1(const V3i& area, int x, int y, int value)
    {
        Blocks::raw(area, x, y) |= static_cast<Blocks::Cell>(value) << 8;
    }
};

// A run is given as its first and last tile, both included, an exit as its centre and its number
// of tiles. An even run has no middle tile and takes the upper one: 8 to 11 gives centre 10, width
// 4.
struct RunCase {
    const char* name;
    std::vector<std::pair<int, int>> runs;  // on the south edge
    std::vector<std::pair<int, int>> exits;  // x and width
};

TEST_F(AreaPaths, EachEdgeRecordsTheFirstRunFromEitherEnd)
{
    // The south edge has positions 0 to 20. One scan starts at each end, so at most two runs are
    // recorded, the forward scan's first, and a run met by both is listed once.
    const std::vector<RunCase> cases = {
        {"one run seen from both ends", {{8, 12}}, {{10, 5}}},
        {"an even run", {{8, 11}}, {{10, 4}}},
        {"two runs", {{2, 4}, {15, 17}}, {{3, 3}, {16, 3}}},
        {"the run between two others is not seen", {{1, 2}, {8, 10}, {15, 17}}, {{2, 2}, {16, 3}}},
        {"a run at the last position: the backward scan only", {{18, 20}}, {{19, 3}}},
        {"a run at the first position: the forward scan only", {{0, 2}}, {{1, 3}}},
        {"second to second-last: neither scan finds an end", {{1, 19}}, {}},
    };
    for (const RunCase& c : cases) {
        // Flags are only ever added here, so each case starts from a cleared world and a new
        // level; otherwise the runs of the previous case would still be on the edge.
        World::clearWorld();
        Blocks::alloc(3, 1, 1, 21, 20);
        Area& area = addArea(V3i(0, 0, 3));
        for (const auto& run : c.runs) {
            markRun(area, run.first, run.second, 0);
        }
        // The exit points are worked out from the flags at this moment, so every run has to be
        // marked before the call.
        area.recordExitPoints();
        std::vector<std::pair<int, int>> found;
        for (const Area::ExitPoint& e : area.exitPoints) {
            EXPECT_EQ(e.side, kDirSouth) << c.name;
            EXPECT_EQ(e.opening.y, 0) << c.name;
            found.emplace_back(e.opening.x, e.openingWidth);
        }
        EXPECT_EQ(found, c.exits) << c.name;
    }
}

TEST_F(AreaPaths, WithoutAMazeACrossJoinsTheEdgesAroundAnEmptyMiddle)
{
    Blocks::alloc(-40, 1, 1, 21, 20);
    Area& area = addArea(V3i(0, 0, -40));
    area.setOpenPaths();
    // The arms of the cross stop short of this 9 by 9 block, which must carry no flags at all.
    for (int y = 6; y <= 14; ++y) {
        for (int x = 6; x <= 14; ++x) {
            EXPECT_EQ(Blocks::getFlags(area.pos, x, y), 0u) << x << "," << y;
        }
    }
    // The arms are three tiles wide around column 10 and row 10, so 9 and 11 are still on them and
    // 8 is not. The value 3 is two flag bits, and such tiles count for both open path queries.
    for (const V3i& tile : {V3i(9, 0, 0), V3i(11, 5, 0), V3i(10, 19, 0), V3i(0, 9, 0), V3i(20, 11, 0)}) {
        EXPECT_EQ(Blocks::getFlags(area.pos, tile.x, tile.y), 3u) << tile.x << "," << tile.y;
        EXPECT_TRUE(area.isOpenPath(tile.x, tile.y));
        EXPECT_TRUE(area.isOpenPathExterior(tile.x, tile.y));
    }
    EXPECT_FALSE(area.isOpenPath(8, 0));
    ASSERT_EQ(area.exitPoints.size(), 4u);
    // The comparison goes by index, so the order south, north, west, east is part of what is
    // checked.
    const V3i expected[] = {V3i(10, 0, 0), V3i(10, 19, 0), V3i(0, 10, 0), V3i(20, 10, 0)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(area.exitPoints[i].opening, expected[i]);
        EXPECT_EQ(area.exitPoints[i].openingWidth, 3);
    }

    // Being in line with an opening is enough here, although tile (10, 7) has no flags. The south
    // opening covers columns 9 to 11, which leaves column 7 out. Side 4 matches none of the four
    // sides, so the answer is no.
    EXPECT_TRUE(area.isExitPath(10, 7, kDirSouth));
    EXPECT_FALSE(area.isExitPath(7, 7, kDirSouth));
    EXPECT_FALSE(area.isExitPath(10, 7, static_cast<Dir>(4)));
    EXPECT_TRUE(area.isExitPath(3, 10)) << "the west edge in line";
    EXPECT_FALSE(area.isExitPath(3, 3));
    EXPECT_TRUE(area.isAnyExitPath(3, 10));
}

TEST_F(AreaPaths, AnOverworldEdgeTakesItsWidthFromTheAreaSouthOrWestOfIt)
{
    Blocks::alloc(0, 2, 1, 21, 20);
    Maze& maze = world.mazes[0];
    maze.setup(2, 1, 0, 0);
    maze.setOpenings(0, 0, false, false, false, true);
    maze.setOpenings(1, 0, false, true, false, false);
    // Row 10 is expected for the opening below, which holds only when the openings between the two
    // areas are centred; the assertion ends the test early if they are not.
    maze.centerOpenings(1, 0, kDirWest);
    ASSERT_TRUE(maze.areOpeningsCentered(1, 0, kDirWest));

    // The flags go to the west area, while the width is read on the west edge of the east one.
    struct Case {
        const char* name;
        uint64_t westFlags;
        int width;
    };
    // rand1 200 of the west area: 200 % 7 = 4, a half-width of 3.
    const std::vector<Case> cases = {
        {"a plain west neighbour", 0, 7},
        {"a home west neighbour", kFlagHome, 3},
        {"a stairs west neighbour", kFlagStairs, 3},
    };
    // Areas and tiles are made anew for each case so that no flags or random bytes carry over. The
    // maze is set up once and kept. The half-width 3 gives 2 * 3 + 1 = 7 tiles; home and stairs
    // neighbours give 3 whatever the random byte.
    for (const Case& c : cases) {
        world.areas.clear();
        Blocks::dealloc();
        Blocks::alloc(0, 2, 1, 21, 20);
        addArea(V3i(0, 0, 0), c.westFlags);
        setRand1(V3i(0, 0, 0), 0, 0, 200);
        Area& east = addArea(V3i(1, 0, 0));
        setRand1(east.pos, 0, 0, 6);  // never read for the west edge
        east.setOpenPaths();
        // Stays null when no west exit was recorded; the assertion after the loop then stops the
        // test before the pointer is used.
        const Area::ExitPoint* west = nullptr;
        for (const Area::ExitPoint& e : east.exitPoints) {
            if (e.side == kDirWest) {
                west = &e;
            }
        }
        ASSERT_NE(west, nullptr) << c.name;
        EXPECT_EQ(west->opening, V3i(0, 10, 0)) << c.name;
        EXPECT_EQ(west->openingWidth, c.width) << c.name;
    }
}

TEST_F(AreaPaths, PathsToATargetLeaveTheEdgeStraightThenHeadForIt)
{
    Blocks::alloc(2, 1, 1, 21, 20);
    Area& area = addArea(V3i(0, 0, 2));
    // The exit points are written by hand, so the expected paths depend on nothing but these two
    // openings and the target.
    area.exitPoints.emplace_back(V3i(4, 0, 0), 3, kDirSouth);
    area.exitPoints.emplace_back(V3i(10, 10, 0), 5, kDirNorth);  // on the target: no band
    // Two rows straight up from the opening, then towards (10, 10).
    EXPECT_TRUE(area.isExitPathTo(4, 1, 10, 10));
    // From (4, 2) a straight line to (10, 10) crosses row 6 at column 7, one tile from (8, 6),
    // while at row 8 it is at column 8.5, far from (4, 8).
    EXPECT_TRUE(area.isExitPathTo(5, 2, 10, 10));
    EXPECT_TRUE(area.isExitPathTo(10, 10, 10, 10));
    EXPECT_TRUE(area.isExitPathTo(8, 6, 10, 10));
    EXPECT_FALSE(area.isExitPathTo(4, 8, 10, 10));
    EXPECT_FALSE(area.isExitPathTo(15, 2, 10, 10));
    EXPECT_FALSE(area.isExitPathTo(11, 12, 10, 10)) << "the exit on the target draws nothing";

    // Beside an open wall the tiles near the middle are off every path.
    area.setDoors({DungeonDoor(0, kDoorOpenWall, area.pos, V3i(0, -1, 2))});
    // The door leads south, to y - 1. The flag added next switches the open wall rule off, so the
    // same tile counts again with the door still in place.
    EXPECT_FALSE(area.isExitPathTo(10, 8, 10, 10));
    area.addFlags(0x8000000);  // next to the home area
    EXPECT_TRUE(area.isExitPathTo(10, 8, 10, 10));
}

TEST_F(AreaPaths, TheLinesDrawnOnceAnswerAsTheWalkDoes)
{
    // Exits of every width on every side (some beyond the area), targets in
    // it, on its edges and beyond it, with and without open walls: the mask
    // must say what isExitPathTo says for every tile and a rim around them.
    Blocks::alloc(2, 1, 1, 21, 20);
    Area& area = addArea(V3i(0, 0, 2));
    uint32_t random = 2024;
    // Unsigned arithmetic wraps, so the fixed seed gives the same sequence on every run and a
    // failing round can be repeated. The low 8 bits are dropped because they repeat soonest in
    // such a generator.
    const auto next = [&random](int n) {
        random = random * 1664525u + 1013904223u;
        return static_cast<int>((random >> 8) % static_cast<uint32_t>(n));
    };
    const V3i towards[4] = {V3i(0, -1, 2), V3i(-1, 0, 2), V3i(0, 1, 2), V3i(1, 0, 2)};
    int onPaths = 0;
    int offByWalls = 0;
    for (int round = 0; round < 40; ++round) {
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 21; ++x) {
                setRand1(area.pos, x, y, next(256));
            }
        }
        area.exitPoints.clear();
        // There is at least one exit in every round, which the use of exitPoints[0] below relies
        // on.
        for (int e = next(5) + 1; e > 0; --e) {
            const Dir side = static_cast<Dir>(next(4));
            // Runs from -2 to 22 on edges of 21 or 20 tiles, so some openings lie past either end.
            const int along = next(25) - 2;
            const V3i opening = side == kDirSouth   ? V3i(along, 0, 0)
                                : side == kDirNorth ? V3i(along, 19, 0)
                                : side == kDirWest  ? V3i(0, along, 0)
                                                    : V3i(20, along, 0);
            area.exitPoints.emplace_back(opening, next(9), side);
        }
        std::vector<DungeonDoor> doors;
        for (int d = 0; d < 4; ++d) {
            if (round % 2 == 1 && next(2) == 0) {
                doors.emplace_back(0, kDoorOpenWall, area.pos, towards[d]);
            }
        }
        area.setDoors(doors);
        // Every fifth round aims at the first exit's own opening, the case in which that exit
        // draws no band. The others pick a target up to four tiles outside the area.
        const int tx = round % 5 == 0 ? area.exitPoints[0].opening.x : next(29) - 4;
        const int ty = round % 5 == 0 ? area.exitPoints[0].opening.y : next(28) - 4;
        // Built once exits and doors are final, and compared before the doors are taken away
        // again, so that both answers come from the same state.
        const ExitPathMask mask(area, tx, ty);
        std::vector<bool> walked;
        for (int y = -3; y <= 22; ++y) {
            for (int x = -3; x <= 23; ++x) {
                walked.push_back(area.isExitPathTo(x, y, tx, ty));
                ASSERT_EQ(mask.has(x, y), walked.back())
                    << "round " << round << " tile " << x << "," << y << " towards " << tx << "," << ty;
                onPaths += walked.back() ? 1 : 0;
            }
        }
        // How many line tiles the open walls took off.
        area.setDoors({});
        // The index steps through the answers in the order they were stored, 27 columns by 26
        // rows, so both pairs of loops must keep the same bounds. A tile counts when it is on a
        // path now but was not with the walls in place.
        size_t i = 0;
        for (int y = -3; y <= 22; ++y) {
            for (int x = -3; x <= 23; ++x, ++i) {
                offByWalls += area.isExitPathTo(x, y, tx, ty) && !walked[i] ? 1 : 0;
            }
        }
    }
    // The comparison is worth something only if both answers occur.
    EXPECT_GT(onPaths, 2000);
    EXPECT_GT(offByWalls, 20);
}

TEST_F(AreaPaths, DoorsAreFoundByWhereTheyLead)
{
    Area& area = addArea(V3i(3, 3, 1));
    // No direction is stored with the door: (3, 2, 1) seen from (3, 3, 1) is south and (4, 3, 1)
    // is east. A direction without a door, or no direction, gives an invalid door.
    area.setDoors({DungeonDoor(0, kDoorOpenWall, area.pos, V3i(3, 2, 1)),
                   DungeonDoor(2, kDoorLocked, area.pos, V3i(4, 3, 1))});
    EXPECT_TRUE(area.hasDoor(kDirSouth, kDoorOpenWall));
    EXPECT_FALSE(area.hasDoor(kDirSouth, kDoorLocked));
    EXPECT_TRUE(area.hasDoor(kCompassE, kDoorLocked));
    EXPECT_FALSE(area.hasDoor(kCompassNone, kDoorLocked));
    EXPECT_EQ(area.getDoor(kCompassE).condition, 2);
    EXPECT_FALSE(area.getDoor(kCompassN).isValid());
    EXPECT_FALSE(area.getDoor(kCompassNone).isValid());
}

TEST(RandomizeElements, SwapsWithTheFirstAndPutsTheIndexBack)
{
    seedDrands(11);
    setDrandIndex(40);
    std::vector<int> none;
    Kit::randomizeElements(none);
    EXPECT_EQ(getDrandIndex(), 40u);
    std::vector<int> one = {7};
    Kit::randomizeElements(one);
    EXPECT_EQ(one, std::vector<int>{7});
    EXPECT_EQ(getDrandIndex(), 40u);

    std::vector<V3i> cells = {V3i(0, 0, 0), V3i(1, 0, 0), V3i(2, 0, 0), V3i(3, 0, 0)};
    std::vector<V3i> expected = cells;
    // The first draw is taken at index 41, one past the current index, and the fourth at 44. Each
    // is reduced modulo the size and its element swapped with the first; a result of 0 leaves the
    // list as it is.
    for (int i = 1; i <= 4; ++i) {
        std::swap(expected[0], expected[drandAt(40 + i) % 4]);
    }
    Kit::randomizeElements(cells);
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(getDrandIndex(), 40u) << "the next draw repeats the shuffle's first";
}

}  // namespace
