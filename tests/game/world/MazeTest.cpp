/*
 * Builds mazes of a few cells and checks what the storage and the derived queries return for them,
 * including reads and writes outside the grid. Cell (x, y) is split into four sub-squares, in
 * columns 2x and 2x + 1 and rows 2y and 2y + 1, and the calls ending in Sq take those coordinates.
 * Openings, traversal marks and styles are kept per sub-square, flags and sections per cell. setup
 * has to come first, because writes before it are dropped; it also fixes the start cell, from
 * which distances are counted, and copies the random table that sequential and keyed reads share.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/Kit.h"
#include "world/Maze.h"

// The maze's storage and the questions derived from it, on small hand-built
// mazes.

namespace {

TEST(MazeGrid, ABlankMazeIsClosedAndEmpty)
{
    Maze maze;
    for (Dir d : kDirs) {
        EXPECT_FALSE(maze.isOpen(0, 0, d));
        EXPECT_FALSE(maze.isOpen(3, -2, d));
    }
    EXPECT_EQ(maze.getSection(0, 0), 0);
    EXPECT_EQ(maze.getSection(-5, 9), 0) << "no section table, no -1";
    EXPECT_EQ(maze.getFlags(0, 0), 0u);
    EXPECT_EQ(maze.getDominantStyle(0, 0), 0);
    EXPECT_EQ(maze.getDifficulty(0, 0), 0.0f);
    EXPECT_EQ(maze.getPosWeight(0, 0), 0.0f);
    EXPECT_EQ(maze.findFlags(0), V3i::INVALID);
    EXPECT_EQ(maze.getLogText(), "\n");
    // Writes have nowhere to go and change nothing.
    maze.setOpenSq(0, 0, kDirNorth, true);
    maze.setTraversedSq(0, 0, kDirNorth);
    maze.setFlag(0, 0, kFlagGate);
    maze.setGate(0, 0, kDirNorth, 3);
    EXPECT_FALSE(maze.isOpenSq(0, 0));
    EXPECT_EQ(maze.getTraversedSq(0, 0), 0);
    EXPECT_FALSE(maze.hasGates());
    EXPECT_EQ(maze.getGateNum(0, 0), 0);
}

TEST(MazeGrid, SetupFillsTheOwnTableOnceFromTheWorldTable)
{
    seedDrands(7);
    // Starting at 100 and not at 0 shows that setup goes on from the current world index. Draws
    // advance before they read, hence entry 0 is world entry 101, and entry 1023 has wrapped round
    // to world entry 100.
    setDrandIndex(100);
    Maze maze;
    maze.setup(4, 3, 1, 0);
    EXPECT_EQ(maze.getSizeX(), 4);
    EXPECT_EQ(maze.getSizeY(), 3);
    for (int k = 0; k < Maze::kNumRands; ++k) {
        ASSERT_EQ(maze.getRand(0, 0, k), drandAt(101 + k)) << k;
    }
    EXPECT_EQ(getDrandIndex(), 100u) << "1024 draws come round to the same index";

    drandu(0);  // a refill from here on would shift every entry by one
    maze.setup(9, 9, 2, 2);
    EXPECT_EQ(maze.getSizeX(), 4);
    EXPECT_EQ(maze.getSizeY(), 3);
    int x = -1, y = -1;
    maze.getStart(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 0));
    EXPECT_EQ(maze.getRand(0, 0, 0), drandAt(101));
    EXPECT_EQ(getDrandIndex(), 101u) << "the second setup draws nothing";
}

TEST(MazeGrid, DrawsAdvanceFirstAndKeyedReadsStay)
{
    seedDrands(11);
    Maze maze;
    maze.setup(4, 3, 0, 0);
    const auto entry = [&](int k) { return maze.getRand(0, 0, k); };
    EXPECT_EQ(maze.getRand(0), entry(1)) << "the first draw reads entry 1";
    EXPECT_EQ(maze.getRand(10), entry(2) % 10);
    EXPECT_EQ(maze.getRandf(), static_cast<float>(entry(3)) / 4294967295.0f);
    EXPECT_EQ(maze.getRandIndex(), 3);
    // The key is k + 16 * x + 16 * width * y: here 5 + 32 + 64 = 101, and below 3 + 1280 = 1283
    // wraps to 259. Neighbouring cells lie 16 entries apart, so a k of 16 or more reads into the
    // next cell's entries.
    EXPECT_EQ(maze.getRand(2, 1, 5), entry(5 + 16 * 2 + 16 * 4 * 1));
    EXPECT_EQ(maze.getRand(0, 20, 3), entry((3 + 16 * 4 * 20) % 1024)) << "keyed reads wrap";
    EXPECT_EQ(maze.getRandIndex(), 3) << "keyed reads leave the index";
    maze.setRandIndex(1023);
    EXPECT_EQ(maze.getRand(0), entry(0)) << "the index wraps";
}

// Records the sub-square and the opening byte of a call. The callback keeps a pointer to this
// object, so the log must not be moved or destroyed while a maze may still write openings through
// it.
struct CallbackLog {
    std::vector<std::tuple<int, int, int>> calls;
    Maze::GenerateCallback callback()
    {
        return [this](int sx, int sy, int byte) { calls.emplace_back(sx, sy, byte); };
    }
};

TEST(MazeGrid, OpeningWritesTellTheCallback)
{
    seedDrands(1);
    Maze maze;
    maze.setup(2, 2, 0, 0);
    CallbackLog log;
    maze.setGenerateCallback(log.callback());

    // The byte passed is the sub-square's full set of open sides after the write, not the change:
    // on (3, 2) south gives 0x1, adding west gives 0x3, and closing south leaves 0x2.
    maze.setOpen(1, 0, kQuadrantNW, kDirEast, true);  // sub-square (2, 1)
    maze.setOpenSq(3, 2, kDirSouth, true);
    maze.setOpenSq(3, 2, kDirWest, true);
    maze.setOpenSq(3, 2, kDirSouth, false);
    EXPECT_EQ(log.calls, (std::vector<std::tuple<int, int, int>>{{2, 1, 0x8}, {3, 2, 0x1}, {3, 2, 0x3}, {3, 2, 0x2}}));
    EXPECT_TRUE(maze.isQuadOpen(1, 0, kQuadrantNW, kDirEast));
    EXPECT_TRUE(maze.isQuadOpen(1, 1, kQuadrantSE, kDirWest));

    log.calls.clear();
    // The write by index does open the square, as checked below, but it is silent, unlike a write
    // by cell and quadrant. Code that relies on the callback would miss it.
    maze.setOpen(0, kDirNorth, true);    // by index: quadrant se of (0, 0)
    maze.setTraversedSq(0, 0, kDirEast);  // marks are not openings
    maze.setOpen(2, 0, kQuadrantSE, kDirNorth, true);  // a cell outside
    maze.setOpenSq(-1, 0, kDirNorth, true);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(maze.isQuadOpen(0, 0, kQuadrantSE, kDirNorth));
    EXPECT_EQ(maze.getTraversedSq(0, 0), 0x8);
}

TEST(MazeGrid, CellWritesOpenHalvesAndSides)
{
    seedDrands(1);
    Maze maze;
    maze.setup(2, 2, 0, 0);
    maze.setOpenNS(0, 0, true);
    // The last argument picks which half of the side opens, and the other half ends up closed:
    // false leaves the west half here, and the north half for setOpenWE below.
    maze.setOpenNS(0, 0, false);
    EXPECT_TRUE(maze.isQuadOpen(0, 0, kQuadrantNW, kDirNorth));
    EXPECT_TRUE(maze.isQuadOpen(0, 1, kQuadrantSW, kDirSouth));
    EXPECT_FALSE(maze.isQuadOpen(0, 0, kQuadrantNE, kDirNorth)) << "only the west half stays open";
    EXPECT_FALSE(maze.isQuadOpen(0, 1, kQuadrantSE, kDirSouth));

    maze.setOpenWE(0, 1, false);
    EXPECT_TRUE(maze.isQuadOpen(0, 1, kQuadrantNE, kDirEast));
    EXPECT_TRUE(maze.isQuadOpen(1, 1, kQuadrantNW, kDirWest));
    EXPECT_FALSE(maze.isQuadOpen(0, 1, kQuadrantSE, kDirEast));
    EXPECT_TRUE(maze.hasOpening(0, 1, kDirEast));
    EXPECT_TRUE(maze.hasOpening(1, 1, kDirWest));

    // The argument chooses between inside and outside, not between open and closed: true joins the
    // four quadrants with each other, false opens the four outer sides.
    maze.setOpenings(1, 0, true);
    EXPECT_TRUE(maze.isOpenInterior(1, 0));
    EXPECT_EQ(maze.countOpenings(1, 0), 0) << "the inside is no side";
    EXPECT_EQ(maze.getOpeningsInterior(1, 0), (std::vector<bool>{true, true, true, true}));
    maze.setOpenings(1, 0, false);
    EXPECT_EQ(maze.countOpenings(1, 0), 4);
    // The four values go by direction: south, west, north, east.
    maze.setOpenings(1, 0, true, false, true, false);
    EXPECT_TRUE(maze.isOpen(1, 0, kDirSouth));
    EXPECT_FALSE(maze.isOpen(1, 0, kDirWest));
    EXPECT_FALSE(maze.isQuadOpen(1, 0, kQuadrantSE, kDirEast));
    EXPECT_FALSE(maze.hasOpening(1, 0, kDirSouth)) << "a side open out of the grid is no passage";

    maze.setDeadEnd(0, 0, kDirWest);
    EXPECT_TRUE(maze.isOpenInterior(0, 0));
    EXPECT_TRUE(maze.isQuadOpen(0, 0, kQuadrantSW, kDirWest));
    EXPECT_FALSE(maze.isQuadOpen(0, 0, kQuadrantNW, kDirWest));
}

TEST(MazeGrid, CentredPassagesBendTowardsTheMiddle)
{
    for (Dir d : kDirs) {
        seedDrands(1);
        Maze maze;
        maze.setup(3, 3, 1, 1);
        int nx = 1, ny = 1;
        addDir(d, nx, ny);
        maze.setOpenings(1, 1, d, true);
        maze.setOpenings(nx, ny, opposite(d), true);
        EXPECT_FALSE(maze.areOpeningsCentered(1, 1, d)) << toStr(d);
        maze.centerOpenings(1, 1, d);
        EXPECT_TRUE(maze.areOpeningsCentered(1, 1, d)) << toStr(d);
        EXPECT_TRUE(maze.areOpeningsCentered(nx, ny, opposite(d))) << toStr(d);
        // Quadrants are numbered so that side d lies between quadrant d and the next one, wrapping
        // at 4: north is made of nw and ne, east of ne and se. The sum counts the open halves.
        const int halves = maze.isQuadOpen(1, 1, static_cast<Quadrant>(d), d) +
                           maze.isQuadOpen(1, 1, static_cast<Quadrant>((d + 1) & 3), d);
        EXPECT_EQ(halves, 1) << toStr(d) << ": one half of the side stays";
        EXPECT_TRUE(maze.hasOpening(1, 1, d));
    }

    seedDrands(1);
    Maze maze;
    maze.setup(3, 3, 1, 1);
    CallbackLog log;
    maze.setGenerateCallback(log.callback());
    maze.centerOpenings(1, 1, kDirNorth);
    EXPECT_TRUE(log.calls.empty()) << "a closed side stays closed, untold";
    EXPECT_FALSE(maze.isOpen(1, 1, kDirNorth));
}

TEST(MazeGrid, CentredPassageRules)
{
    seedDrands(1);
    Maze maze;
    maze.setup(3, 2, 1, 0);
    // Row 0 has no southern neighbour, so an opening there counts as centred only because (1, 0)
    // is the start cell.
    maze.setOpen(1, 0, kQuadrantSW, kDirSouth, true);
    EXPECT_TRUE(maze.areOpeningsCentered(1, 0, kDirSouth)) << "the start's way in from the south";
    EXPECT_FALSE(maze.areOpeningsCentered(2, 0, kDirSouth));
    maze.setOpen(0, 1, kQuadrantSW, kDirWest, true);
    maze.setOpen(0, 1, kQuadrantSW, kDirNorth, true);
    EXPECT_FALSE(maze.areOpeningsCentered(0, 1, kDirWest)) << "nothing lies west of column 0";
    EXPECT_FALSE(maze.areOpeningsCentered(5, 0, kDirNorth)) << "a cell outside";
}

TEST(MazeGrid, GatesKeepTheirLowestNumber)
{
    seedDrands(1);
    Maze maze;
    maze.setup(3, 3, 0, 0);
    for (int n : {0, 10, -1}) {
        maze.setGate(1, 1, kDirNorth, n);
    }
    EXPECT_EQ(maze.getFlags(1, 1), 0u) << "numbers outside 1..9 set nothing";
    EXPECT_FALSE(maze.hasGates());

    // The numbers belong to the cell and not to a side: with 5 set from the north and 3 from the
    // east both bits are kept, and getGateNum answers 3 for the cell.
    maze.setGate(1, 1, kDirNorth, 5);
    maze.setGate(1, 1, kDirEast, 3);
    EXPECT_TRUE(maze.hasGates());
    EXPECT_EQ(maze.getGateNum(1, 1), 3);
    EXPECT_TRUE(maze.hasGate(1, 1, kDirNorth));
    EXPECT_TRUE(maze.hasGate(1, 1, kDirEast));
    EXPECT_FALSE(maze.hasGate(1, 1, kDirSouth));
    EXPECT_EQ(maze.getFlags(1, 1), kFlagGate | flagNumberBit(5) | flagNumberBit(3) | gateSideBit(kDirNorth) |
                                       gateSideBit(kDirEast));

    maze.setFlag(1, 1, flagNumberBit(12) | kFlagSecret);
    // Numbers are clamped into 1..9 here, whereas setGate ignores those outside. The old 5 and 3
    // are cleared, since a leftover 3 would be read back as the lowest; bit 12 is no gate number
    // and survives.
    maze.resetGateNum(1, 1, 12);
    EXPECT_EQ(maze.getGateNum(1, 1), 9);
    EXPECT_TRUE(maze.hasFlags(1, 1, flagNumberBit(12) | kFlagSecret | kFlagGate)) << "other bits stay";
    maze.resetGateNum(1, 1, -4);
    EXPECT_EQ(maze.getGateNum(1, 1), 1);

    maze.setFlag(0, 0, flagNumberBit(2));
    EXPECT_EQ(maze.getGateNum(0, 0), 0) << "a number without the gate bit is no gate";
    EXPECT_FALSE(maze.hasGate(-1, 0, kDirSouth));
}

TEST(MazeGrid, SectionsStylesAndMarks)
{
    seedDrands(1);
    Maze maze;
    maze.setup(3, 2, 0, 0);
    EXPECT_EQ(maze.getSection(3, 0), -1);
    EXPECT_FALSE(maze.hasSections());
    maze.setSection(1, 0, 2);
    EXPECT_TRUE(maze.hasSections());
    EXPECT_EQ(maze.getSection(0, 0, kDirEast), 2);
    EXPECT_EQ(maze.getSectionSq(3, 1), 2);
    EXPECT_FALSE(maze.isSectionMatchSq(1, 0, kDirEast)) << "sub-square (2, 0) is in section 2";
    EXPECT_TRUE(maze.isSectionMatchSq(2, 0, kDirEast));
    EXPECT_FALSE(maze.isSectionMatchSq(0, 0, kDirWest)) << "nothing out of the grid matches";
    EXPECT_FALSE(maze.isSectionMatch(2, 0, kDirEast)) << "section 0 against -1 beyond the edge";
    EXPECT_TRUE(maze.isSectionMatch(0, 0, kDirNorth));

    // Two quadrants of one style win. Without such a pair Light1 comes before Dark1, Sand and
    // Mountain1, and Dark1 before Mountain1. Two unstyled quadrants do not outvote a style, and
    // the four single styles of the last row give 0.
    const struct {
        std::vector<StyleType> quadrants;
        StyleType dominant;
    } cases[] = {
        {{kStyleLight2, kStyleSand, kStyleSand, kStyleLake}, kStyleSand},
        {{kStyleMountain1, kStyleDark1, kStyleSand, kStyleLight1}, kStyleLight1},
        {{kStyleMountain1, kStyleDark1, 0, 0}, kStyleDark1},
        {{kStyleDark2, kStyleMountain3, kStyleRiver, kStyleSea}, 0},
    };
    for (const auto& c : cases) {
        for (int q = 0; q < 4; ++q) {
            maze.setStyle(2, 1, static_cast<Quadrant>(q), c.quadrants[q]);
        }
        EXPECT_EQ(maze.getDominantStyle(2, 1), c.dominant);
        EXPECT_EQ(maze.getStyles(2, 1), c.quadrants);
    }
    maze.setFourStyles(0, 1, kStyleSea);
    maze.setStyleSq(0, 3, kStyleLake);  // quadrant nw of (0, 1)
    EXPECT_EQ(maze.countStyle(0, 1, kStyleSea), 3);
    EXPECT_TRUE(maze.hasStyles(0, 1, kDirWest, {kStyleLake}));
    EXPECT_FALSE(maze.hasStyles(0, 1, kDirEast, {kStyleLake}));
    EXPECT_TRUE(maze.hasStylesSq(1, 2, {kStyleSea}));
    EXPECT_FALSE(maze.hasStyles(-1, 1, {0})) << "a cell outside has no styles";
    EXPECT_EQ(maze.getStyles(7, 7), (std::vector<StyleType>{0, 0, 0, 0}));

    // A mark on a sub-square without openings means reserved. (2, 3) is quadrant nw of (1, 1) and
    // touches its west side, so that side also reads as marked when asked from (0, 1).
    maze.setTraversedSq(2, 3, kDirNorth);
    EXPECT_TRUE(maze.hasNonTraversableSq(2, 3));
    EXPECT_TRUE(maze.hasNonTraversable(1, 1));
    EXPECT_TRUE(maze.isTraversed(1, 1, kQuadrantNW));
    EXPECT_TRUE(maze.isTraversed(0, 1, kDirEast)) << "the mark sits just across the side";
    EXPECT_FALSE(maze.isTraversed(1, 1, kDirSouth));
    maze.setOpenSq(2, 3, kDirEast, true);
    EXPECT_FALSE(maze.hasNonTraversableSq(2, 3)) << "an opened square is no longer reserved";
}

TEST(MazeGrid, OutsideReadsUseTheFirstSquare)
{
    seedDrands(1);
    Maze maze;
    maze.setup(2, 2, 0, 0);
    maze.setOpen(0, 0, kQuadrantSE, kDirSouth, true);
    maze.setOpen(0, 0, kQuadrantSE, kDirEast, true);
    maze.setTraversedSq(1, 0, kDirWest);
    // Coordinates outside fall back to storage index 0, which is quadrant se of (0, 0), so its
    // south and east openings count as 2 sides. A caller has to check the range before relying on
    // such a read.
    EXPECT_EQ(maze.countOpenings(-1, 0), 2) << "se of (0, 0) answers for every side";
    EXPECT_TRUE(maze.isOpenSq(9, 9, kDirEast));
    EXPECT_EQ(maze.getTraversedSq(-3, 1), 0x2);
    EXPECT_FALSE(maze.isTraversedSq(-3, 1)) << "but a square outside is never marked";
}

TEST(MazeGrid, DistancesGiveDifficulty)
{
    seedDrands(1);
    Maze maze;
    maze.setup(1, 1, 0, 0);
    maze.setOpenInterior(0, 0);
    maze.setDistances();
    EXPECT_EQ(maze.getDistanceSq(0, 0), 1);
    EXPECT_EQ(maze.getDistanceSq(1, 0), 2);
    EXPECT_EQ(maze.getDistanceSq(1, 1), 3);
    // The start square counts as 1, not 0. The cell's value is the mean of its squares over the
    // maximum: (1 + 2 + 2 + 3) / (4 * 3) = 8 / 12.
    EXPECT_FLOAT_EQ(maze.getDifficulty(0, 0), 8.0f / 12.0f);
    EXPECT_FLOAT_EQ(maze.getDifficultySq(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(maze.getPosWeight(0, 0), 0.0f);

    // The pathway points north, but the query only asks whether a quadrant on the given side
    // carries one, so a mark in ne answers for both north and east.
    maze.setPathwaySq(1, 1, kDirNorth);
    EXPECT_TRUE(maze.hasPathwaySq(1, 1));
    EXPECT_TRUE(maze.hasPathway(0, 0, kDirNorth));
    EXPECT_TRUE(maze.hasPathway(0, 0, kDirEast)) << "ne lies on the east side too";
    EXPECT_FALSE(maze.hasPathway(0, 0, kDirSouth));
}

TEST(MazeGrid, TheDumpDrawsEveryCell)
{
    seedDrands(1);
    Maze closed;
    closed.setup(1, 1, 0, 0);
    EXPECT_EQ(closed.getLogText(), "\n/-\\  \n| |  \n\\-/  \n     \n");

    Maze maze;
    maze.setup(3, 2, 0, 0);
    maze.setOpenWE(0, 1, true);
    maze.setOpenNS(2, 0, false);
    maze.setOpen(1, 0, kQuadrantSW, kDirSouth, true);
    // An entrance shows its number when that is one digit: 4 wins over the home flag, while 12
    // gives way to the interest letter. Rows are printed from the north, so y = 1 comes first, and
    // one open half is enough to drop a wall.
    maze.setFlag(0, 1, kFlagEntrance | flagNumberBit(4) | kFlagHome);
    maze.setFlag(1, 1, kFlagCorridor | kFlagStore);
    maze.setFlag(2, 1, kFlagSecret | kFlagRefill);
    maze.setFlag(0, 0, kFlagEntrance | flagNumberBit(12) | kFlagInterest);
    maze.setFlag(1, 0, kFlagRewardItem);
    EXPECT_EQ(maze.getLogText(),
              "\n"
              "/-\\  +-+  /-\\  \n"
              "|4    S+  |R|  \n"
              "\\-/  +-+  \\ /  \n"
              "               \n"
              "/-\\  /-\\  / \\  \n"
              "|i|  |r|  | |  \n"
              "\\-/  \\ /  \\-/  \n"
              "               \n");
}

TEST(MazeQueries, EmptySquaresAndDeadEnds)
{
    seedDrands(1);
    Maze maze;
    maze.setup(3, 3, 0, 0);
    EXPECT_EQ(maze.countEmpty(1, 1), 4);
    maze.setOpenings(1, 1, true);
    maze.setOpen(1, 1, kQuadrantSE, kDirEast, true);
    // A dead end needs its four squares touched and a single open side; that side may lead into a
    // cell that is still empty.
    EXPECT_TRUE(maze.hasDeadEnd(1, 1));
    EXPECT_EQ(maze.countEmpty(1, 1), 0);
    maze.setOpenings(0, 1, true);
    maze.setOpen(0, 1, kQuadrantSE, kDirEast, true);
    maze.setOpen(0, 1, kQuadrantNE, kDirEast, false);
    EXPECT_TRUE(maze.hasDeadEnd(0, 1));
    maze.setOpenNS(2, 1, true);
    EXPECT_EQ(maze.countEmpty(2, 1), 3);
    EXPECT_FALSE(maze.hasDeadEnd(2, 1)) << "one open side, but untouched squares";
    EXPECT_FALSE(maze.hasDeadEnd(-1, 1));

    int x = 2, y = 0;  // in cell (1, 0), which is skipped
    // x and y are sub-square coordinates, read and then overwritten. The cell they lie in is
    // passed over, so the search from (0, 0) below moves on to (2, 0), and (-1, -1) reports that
    // nothing is empty.
    maze.findEmpty(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    x = 0, y = 0;
    maze.findEmpty(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 0));
    for (int cy = 0; cy < 3; ++cy) {
        for (int cx = 0; cx < 3; ++cx) {
            maze.setOpenings(cx, cy, true);
        }
    }
    maze.findEmpty(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1, -1));
}

TEST(MazeQueries, FlagsAndTheirNeighbours)
{
    seedDrands(1);
    Maze maze;
    maze.setup(5, 5, 0, 0);
    const uint64_t dungeon3 = kFlagEntrance | flagNumberBit(3);
    maze.setFlag(4, 1, dungeon3);
    maze.setFlag(2, 3, dungeon3 | kFlagSecret);
    // A cell must hold the whole mask but may hold more: (2, 3) matches too, and loses because its
    // row is further north.
    EXPECT_EQ(maze.findFlags(dungeon3), V3i(4, 1, 0)) << "rows from the south first";
    EXPECT_EQ(maze.findEntrance(3), V3i(4, 1, 0));
    EXPECT_EQ(maze.findFlags(dungeon3 | kFlagSecret), V3i(2, 3, 0));
    for (int n : {0, 33, 2}) {
        EXPECT_EQ(maze.findEntrance(n), V3i::INVALID) << n;
    }

    maze.setOpen(2, 3, kQuadrantSE, kDirSouth, true);
    EXPECT_TRUE(maze.doFlagsOpenTo(2, 2, kDirNorth, dungeon3));
    EXPECT_TRUE(maze.doFlagsOpenTo(2, 2, kFlagSecret));
    EXPECT_FALSE(maze.doFlagsOpenTo(1, 3, kDirEast, dungeon3)) << "open only to the south";

    // The fourth argument selects the shape: from (0, 1) to (2, 3) is 2 + 2 = 4 steps, outside a
    // diamond of radius 2, but inside the square, which allows 2 along either axis.
    EXPECT_TRUE(maze.hasNearbyFlag(2, 1, 2, true, kFlagSecret));
    EXPECT_FALSE(maze.hasNearbyFlag(0, 1, 2, true, kFlagSecret)) << "a corner two away is outside the diamond";
    EXPECT_TRUE(maze.hasNearbyFlag(0, 1, 2, false, kFlagSecret));
    EXPECT_TRUE(maze.hasNearbyFlag(2, 3, 0, true, kFlagSecret));
}

TEST(MazeQueries, SecretOpenings)
{
    seedDrands(1);
    Maze maze;
    maze.setup(3, 3, 0, 0);
    maze.setFlag(1, 1, kFlagSecret);
    maze.setOpenings(1, 1, kDirWest, true);
    maze.setOpenings(0, 1, kDirEast, true);
    EXPECT_FALSE(maze.hasSecretOpenings(1, 1)) << "not centred yet";
    maze.centerOpenings(1, 1, kDirWest);
    // Three conditions meet here: a centred passage, the secret flag on the cell asked about, and
    // no gate on that side.
    EXPECT_TRUE(maze.isSecretOpening(1, 1, kDirWest));
    EXPECT_TRUE(maze.hasSecretOpenings(1, 1));
    EXPECT_FALSE(maze.isSecretOpening(0, 1, kDirEast)) << "the secret flag is on the other cell";
    maze.setGate(1, 1, kDirWest, 2);
    EXPECT_FALSE(maze.isSecretOpening(1, 1, kDirWest)) << "a gate side is no secret";
    EXPECT_FALSE(maze.hasSecretOpenings(1, 1));
}

TEST(MazeQueries, PathsAndTheGatesOnThem)
{
    seedDrands(1);
    Maze maze;
    maze.setup(4, 1, 0, 0);
    for (int x = 0; x < 4; ++x) {
        maze.setOpenInterior(x, 0);
        if (x < 3) {
            maze.setOpenWE(x, 0, true);
        }
    }
    maze.setGate(1, 0, kDirEast, 4);  // on the near side of the step east
    maze.setGate(3, 0, kDirWest, 6);  // on the far side of the step from (2, 0)
    maze.setGate(0, 0, kDirNorth, 9);  // not on the way
    EXPECT_TRUE(maze.isOnPath(2, 0, 0, 0, 3, 0));
    EXPECT_FALSE(maze.isOnPath(3, 0, 0, 0, 2, 0));
    // Gates are read from both cells of a step, so the direction of travel does not matter: going
    // from 3 to 1 passes 6 and then 4, and gives 6. The 9 stands on a side that is not crossed.
    EXPECT_EQ(maze.getMaxGateNum(0, 0, 3, 0), 6);
    EXPECT_EQ(maze.getMaxGateNum(0, 0, 2, 0), 4);
    EXPECT_EQ(maze.getMaxGateNum(3, 0, 1, 0), 6);
    EXPECT_EQ(maze.getMaxGateNum(2, 0, 2, 0), 0) << "no step between areas";
}

TEST(MazeQueries, AWaterfallReservesItsNorthernHalf)
{
    seedDrands(1);
    Maze maze;
    maze.setup(2, 2, 0, 0);
    maze.setWaterfall(1, 1);
    EXPECT_TRUE(maze.hasFlag(1, 1, kFlagWaterfall));
    // Quadrants come in the order se, sw, nw, ne, so the styles lie in the south while the marks
    // lie in the north. A style leaves a square empty and a mark does not, hence the count of 2.
    EXPECT_EQ(maze.getStyles(1, 1), (std::vector<StyleType>{kStyleWaterfall, kStyleRiver, 0, 0}));
    EXPECT_TRUE(maze.hasNonTraversableSq(2, 3));
    EXPECT_TRUE(maze.hasNonTraversableSq(3, 3));
    EXPECT_FALSE(maze.hasNonTraversableSq(2, 2));
    EXPECT_EQ(maze.countEmpty(1, 1), 2);
}

}  // namespace
