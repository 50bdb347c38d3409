/*
 * Runs the maze's placement steps one by one on small hand-built grids and checks flags, gate
 * numbers and the random index against values worked out by hand. Tests that build a maze seed the
 * world's random table before setup, since setup fills the maze's own table from it and later
 * picks read that copy. Openings are carved next, and distances are measured where a score needs
 * them, before the step under test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Kit.h"
#include "world/Maze.h"

// Placing flags, entrances, stores and border gates on a carved maze.

namespace {

// A row of cells joined through their south halves, each open inside.
void openRow(Maze& maze, int y)
{
    for (int x = 0; x < maze.getSizeX(); ++x) {
        maze.setOpenInterior(x, y);
        if (x + 1 < maze.getSizeX()) {
            maze.setOpenWE(x, y, true);
        }
    }
}

TEST(MazePlacement, FlagCandidatesKeepAwayFromTheStartBestFirst)
{
    seedDrands(3);
    Maze maze;
    maze.setup(5, 3, 2, 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            maze.setOpen(x, y, kQuadrantSW, kDirSouth, true);  // an outer side open
        }
    }
    maze.setOpen(1, 2, kQuadrantSW, kDirSouth, false);  // closed all round
    maze.setFlag(3, 2, kFlagSecret);
    maze.setStyle(4, 0, kQuadrantNE, kStyleRiver);

    std::vector<V3i> straight = {V3i(9, 9, 9)};
    maze.getPossibleFlagLocations(straight, 1.0f);
    EXPECT_EQ(straight, (std::vector<V3i>{{9, 9, 9}, {0, 0}, {2, 2}, {0, 1}, {4, 1}, {0, 2}, {4, 2}}))
        << "appended; by distance over the larger side, then by position";

    std::vector<V3i> rowsCheap;
    // The weight changes the order, not the choice: (2, 2) is two rows away and now counts 2 *
    // 0.25 = 0.5 against 2 for (0, 0), so it moves to the front, yet the same six cells qualify.
    maze.getPossibleFlagLocations(rowsCheap, 0.25f);
    EXPECT_EQ(rowsCheap, (std::vector<V3i>{{2, 2}, {0, 0}, {0, 1}, {4, 1}, {0, 2}, {4, 2}}))
        << "rows away count a quarter";

    // Difficulty adds to the score: reaching (0, 0) far from the start
    // pushes it back.
    for (int x = 0; x < 5; ++x) {
        maze.setOpenInterior(x, 0);
    }
    for (int x = 0; x < 4; ++x) {
        maze.setOpenWE(x, 0, true);
    }
    // Before this call no difficulty was added: (0, 0) and (2, 2) tied at 2 / 5 = 0.4 and position
    // decided. Now row 0 has a difficulty, while (2, 2), not linked to the start, still has none.
    maze.setDistances();
    std::vector<V3i> measured;
    maze.getPossibleFlagLocations(measured, 1.0f);
    EXPECT_EQ(measured.front(), V3i(2, 2));
}

TEST(MazePlacement, ChoosingDrawsOncePerCellExamined)
{
    seedDrands(3);
    Maze maze;
    maze.setup(16, 1, 0, 0);
    const std::vector<V3i> spread = {{0, 0}, {5, 0}, {10, 0}, {15, 0}};

    std::vector<V3i> none = spread;
    maze.chooseFlagLocations(none, 0, 3.0f);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(maze.getRandIndex(), 0) << "count 0 draws nothing";

    std::vector<V3i> two = spread;
    maze.chooseFlagLocations(two, 2, -1.0f);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(maze.getRandIndex(), 2);
    EXPECT_NE(two[0], two[1]);
    // The first pick is entry 1 of the table modulo the pool.
    EXPECT_EQ(two[0], spread[maze.getRand(0, 0, 1) % 4]);

    std::vector<V3i> same = {{4, 0}, {4, 0}, {4, 0}, {4, 0}};
    maze.setRandIndex(0);
    // The first copy is kept and the other three are rejected, so the pool runs dry after 4 draws
    // with 1 of the 3 wanted cells found.
    maze.chooseFlagLocations(same, 3, 0.0f);
    EXPECT_EQ(same, std::vector<V3i>{V3i(4, 0)}) << "equal cells are not more than 0 apart";
    EXPECT_EQ(maze.getRandIndex(), 4) << "rejected cells draw too";

    std::vector<V3i> apart = spread;
    // Neighbouring entries are exactly 5 apart, which is not more than 5, so at most two of the
    // four can stay, for example x = 0 and x = 10, although 4 are asked for.
    maze.chooseFlagLocations(apart, 4, 5.0f);
    for (size_t i = 0; i < apart.size(); ++i) {
        for (size_t j = i + 1; j < apart.size(); ++j) {
            EXPECT_GT(std::abs(apart[i].x - apart[j].x), 5);
        }
    }
}

TEST(MazePlacement, AnEntranceTakesItsNumberInPlaceOfTheLowest)
{
    seedDrands(3);
    Maze maze;
    maze.setup(3, 3, 1, 0);
    maze.setFlag(1, 1, kFlagEntrance | kFlagGate | flagNumberBit(4) | flagNumberBit(7));
    std::vector<int> assigned = {8};
    // Dungeons count from 0 in the call but from 1 in the flags, so 2 is stored as number bit 3.
    // It replaces 4, the lowest number in the cell, while the list receives the zero-based 2.
    maze.assignIngress(1, 1, 2, assigned);
    EXPECT_EQ(assigned, (std::vector<int>{8, 2}));
    EXPECT_EQ(maze.getFlags(1, 1), kFlagEntrance | kFlagGate | flagNumberBit(3) | flagNumberBit(7));
    maze.assignIngress(0, 0, 0, assigned);
    EXPECT_EQ(maze.getFlags(0, 0), flagNumberBit(1));
}

// Dungeon 1's entrance at (1, 0) with a centred passage north into (1, 1).
Maze& centredEntrance(Maze& maze)
{
    seedDrands(3);
    maze.setup(3, 3, 1, 0);
    maze.setOpenInterior(1, 0);
    maze.setOpenings(1, 0, kDirNorth, true);
    maze.setOpenings(1, 1, kDirSouth, true);
    maze.centerOpenings(1, 0, kDirNorth);
    maze.setFlag(1, 0, kFlagEntrance | flagNumberBit(5));
    return maze;
}

TEST(MazePlacement, UncenteringKeepsTheEntranceReachable)
{
    // Entry n holds the words for zero-based dungeon n. The list outlives the test, so it is
    // cleared at the end.
    kIngressOptions = {"uncenterNorth southOnly", "", "southOnly"};
    std::vector<int> assigned;
    {
        Maze maze;
        centredEntrance(maze);
        ASSERT_TRUE(maze.areOpeningsCentered(1, 0, kDirNorth));
        maze.assignIngress(1, 0, 0, assigned);
        EXPECT_FALSE(maze.areOpeningsCentered(1, 0, kDirNorth)) << "the bend is gone";
        EXPECT_TRUE(maze.hasOpening(1, 0, kDirNorth)) << "the passage is still there";
        EXPECT_FALSE(maze.isQuadOpen(1, 1, kQuadrantSE, kDirWest));
        EXPECT_TRUE(maze.isQuadOpen(1, 1, kQuadrantSW, kDirEast)) << "one-sided: the west half keeps its way";
        EXPECT_TRUE(maze.isQuadOpen(1, 1, kQuadrantSE, kDirNorth));
        maze.setDistances();
        EXPECT_GT(maze.getDistanceSq(2, 3), 0) << "the north cell's far corner is reached from the entrance";
    }
    // Index 2 has an entry without uncenterNorth and index 20 lies beyond the three entries; both
    // leave the passage centred.
    for (int n : {1, 2, 20}) {
        Maze maze;
        centredEntrance(maze);
        maze.assignIngress(1, 0, n, assigned);
        EXPECT_TRUE(maze.areOpeningsCentered(1, 0, kDirNorth)) << "dungeon " << n + 1 << " keeps its bend";
        EXPECT_FALSE(maze.isOpenInterior(1, 1));
    }
    {
        Maze maze;
        centredEntrance(maze);
        maze.setOpen(1, 0, kQuadrantNE, kDirWest, false);  // no longer centred
        maze.assignIngress(1, 0, 0, assigned);
        EXPECT_FALSE(maze.isOpenInterior(1, 1));
    }
    kIngressOptions.clear();
}

TEST(MazePlacement, StoresAlternateAndKeepTheirDistance)
{
    seedDrands(3);
    Maze maze;
    maze.setup(16, 8, 7, 0);
    int left = 2, right = 0;
    // The grid is 16 wide, so x = 3 is west and x = 10 east. The result is true while fewer than 5
    // stores stand, even if this cell was refused.
    EXPECT_TRUE(maze.placeStore(3, 5, 5, left, right));
    EXPECT_EQ(maze.getFlags(3, 5), 0u) << "the west half has more stores";
    // A placed store is numbered by the new total: 2 + 1 = 3.
    EXPECT_TRUE(maze.placeStore(10, 5, 5, left, right));
    EXPECT_EQ(maze.getFlags(10, 5), kFlagStore | flagNumberBit(3));
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(2, 1));

    EXPECT_TRUE(maze.placeStore(12, 7, 5, left, right));
    EXPECT_EQ(maze.getFlags(12, 7), 0u) << "Manhattan 4 from the last store";
    maze.setFlag(13, 2, kFlagSecret | flagNumberBit(7));
    EXPECT_TRUE(maze.placeStore(13, 2, 5, left, right));
    EXPECT_EQ(maze.getFlags(13, 2), kFlagSecret | flagNumberBit(7)) << "a numbered cell is taken";
    EXPECT_TRUE(maze.placeStore(14, 1, 5, left, right));
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(2, 2));

    left = 1, right = 3;  // the last store may go anywhere
    // With 1 + 3 = 4 stores standing this is the fifth. The east already leads, which would refuse
    // an earlier store, but the last one is exempt, and false reports that the count is reached.
    EXPECT_FALSE(maze.placeStore(15, 6, 5, left, right));
    EXPECT_EQ(maze.getFlags(15, 6), kFlagStore | flagNumberBit(5));
    EXPECT_EQ(right, 4);
}

TEST(MazePlacement, BorderGatesAreNumberedByTheWay)
{
    const auto row = [](Maze& maze) -> Maze& {
        seedDrands(3);
        maze.setup(4, 1, 0, 0);
        openRow(maze, 0);
        maze.setSection(2, 0, 1);
        maze.setSection(3, 0, 1);
        return maze;
    };
    {
        Maze maze;
        row(maze);
        maze.gateSectionBorder(0, 0, kDirEast, {});
        EXPECT_TRUE(maze.hasGate(0, 0, kDirEast));
        EXPECT_EQ(maze.getGateNum(0, 0), 1) << "inside one section";
        maze.gateSectionBorder(1, 0, kDirEast, {});
        EXPECT_EQ(maze.getGateNum(1, 0), 2) << "across sections, off the way";
        // With (3, 0) as a key cell a fresh gate here would get 1, so reading 2 shows that the
        // existing gate was not renumbered.
        maze.gateSectionBorder(1, 0, kDirEast, {V3i(3, 0)});
        EXPECT_EQ(maze.getGateNum(1, 0), 2) << "a side with a gate is left alone";
    }
    {
        Maze maze;
        row(maze);
        maze.gateSectionBorder(1, 0, kDirEast, {V3i(0, 0), V3i(3, 0)});
        EXPECT_EQ(maze.getGateNum(1, 0), 1) << "on the way to a key cell";
    }
    {
        Maze maze;
        row(maze);
        // This gate gives the cell the number 1. The border alone would ask for 2, and the check
        // masks both bits to see that 2 was not added beside it.
        maze.setGate(1, 0, kDirNorth, 1);
        maze.gateSectionBorder(1, 0, kDirEast, {});
        EXPECT_TRUE(maze.hasGate(1, 0, kDirEast));
        EXPECT_EQ(maze.getFlags(1, 0) & (flagNumberBit(1) | flagNumberBit(2)), flagNumberBit(1))
            << "a lower number the cell has wins";
    }
    {
        Maze maze;
        row(maze);
        // A passage needs both facing sides open: (2, 0) still opens west, but (1, 0) no longer
        // answers it.
        maze.setOpen(1, 0, kQuadrantSE, kDirEast, false);  // open from the east only
        maze.gateSectionBorder(2, 0, kDirWest, {});
        maze.gateSectionBorder(0, 0, kDirNorth, {});
        EXPECT_FALSE(maze.hasGates()) << "no passage, no gate";
    }
}

TEST(MazePlacement, StyleBleedRules)
{
    const std::vector<StyleBleed>& rules = kStyleBleeds;
    ASSERT_EQ(rules.size(), 6u);
    const unsigned thresholds[] = {3221225472u, 2147483648u, 2147483648u, 1288490240u, 1288490240u, 1717986944u};
    for (size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].keyOffset, static_cast<int>(i));
        EXPECT_EQ(rules[i].threshold, thresholds[i]) << i;
        EXPECT_EQ(rules[i].step, V3i(i == 5 ? -1 : 1, 1, 0)) << i;
    }
    // The chance is scaled by 2^32 from its float value: 0.9f is slightly below 0.9, which gives
    // 3865470464, where a double would give 3865470566. Changing the precision would change the
    // thresholds.
    EXPECT_EQ(StyleBleed::thresholdFor(0.9f), 3865470464u);
    const std::vector<StyleType> light = {kStyleLight1, kStyleLight2, kStyleLight3};
    const std::vector<StyleType> dark = {kStyleDark1, kStyleDark2, kStyleDark3};
    EXPECT_EQ(rules[0].sourceStyles, (std::vector<StyleType>{kStyleMountain1, kStyleMountain2, kStyleMountain3}));
    EXPECT_EQ(rules[0].targetStyles, dark);
    EXPECT_EQ(rules[1].sourceStyles, std::vector<StyleType>{kStyleSand});
    EXPECT_EQ(rules[1].targetStyles, light);
    EXPECT_EQ(rules[5].sourceStyles, light);
    EXPECT_EQ(rules[5].targetStyles, dark);
}

}  // namespace
