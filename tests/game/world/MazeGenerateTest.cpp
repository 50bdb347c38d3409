/*
 * Checks the maze carver on sub-squares: a cell is 2 x 2 of them, so sub-square (sx, sy) lies in
 * cell (sx >> 1, sy >> 1), and a cell's south-west one is (2x, 2y). A maze gets its random table
 * from the seeded generator during setup(), so each test seeds first, then sets up, adds gates,
 * styles or reserved squares, and only then carves with generate(). Joining, measuring and style
 * repair follow carving. RegionMaze packs that sequence for the property tests and the golden
 * hashes, and walkDistances() gives an independent measure to hold the maze's own distances
 * against.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "world/Edges.h"
#include "base/Kit.h"
#include "world/Maze.h"

// Carving, joining and measuring mazes: the walk's steps on small
// fixtures, the fixed layouts of the small levels, properties over many
// seeds, and golden hashes that pin what a seed carves.

namespace {

// Marking a sub-square as traversed before generate() makes the walk treat it as taken, so it
// stays uncarved. It has to come after setup() and before carving.
void reserve(Maze& maze, int sx, int sy)
{
    maze.setTraversedSq(sx, sy, kDirNorth);
}

// Packs the four open sides into one number by direction value: south 1, west 2, north 4, east 8.
// A square open to the north and east gives 0x4 | 0x8 = 12.
int openingBits(const Maze& maze, int sx, int sy)
{
    int bits = 0;
    for (Dir d : kDirs) {
        bits |= maze.isOpenSq(sx, sy, d) ? 1 << d : 0;
    }
    return bits;
}

// ---- the walk's steps ------------------------------------------------------------------

TEST(MazeWalk, TheFirstDirectionComesFromEntryOne)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        seedDrands(seed);
        Maze maze;
        maze.setup(8, 4, 3, 2);
        std::vector<int> first;
        // The callback runs for each carve, so only the first report is kept; the later ones would
        // overwrite the step under test.
        maze.setGenerateCallback([&](int sx, int sy, int byte) {
            if (first.empty()) {
                first = {sx, sy, byte};
            }
        });
        // Reads a table entry by cell and index instead of taking the next draw, so looking at it
        // beforehand does not disturb the walk. The low two bits are the direction: an entry of 6
        // gives 6 & 3 = 2, north, and an expected byte of 1 << 2 = 4. The start cell (3, 2) has
        // its south-west sub-square at (6, 4).
        const unsigned entry1 = maze.getRand(0, 0, 1);
        maze.generate();
        // From the start's south-west sub-square every way is free, so the
        // first carve goes exactly where the first draw points.
        EXPECT_EQ(first, (std::vector<int>{6, 4, 1 << (entry1 & 3)})) << "seed " << seed;
    }
}

TEST(MazeWalk, TheSameTableCarvesTheSameMaze)
{
    // All three mazes are set up before any is carved. Equal logs for a and b therefore show that
    // carving depends on the table taken at setup(), not on where the shared generator stands when
    // generate() runs.
    seedDrands(77);
    Maze a;
    a.setup(9, 6, 4, 0);
    seedDrands(77);
    Maze b;
    b.setup(9, 6, 4, 0);
    seedDrands(78);
    Maze c;
    c.setup(9, 6, 4, 0);
    a.generate();
    b.generate();
    c.generate();
    EXPECT_EQ(a.getLogText(), b.getLogText());
    EXPECT_NE(a.getLogText(), c.getLogText());
    // Bounds are in sub-squares, twice the 9 x 6 cells. The comparison covers the traversed marks
    // as well as the log, which catches a difference the log text might leave out.
    for (int sy = 0; sy < 12; ++sy) {
        for (int sx = 0; sx < 18; ++sx) {
            ASSERT_EQ(a.getTraversedSq(sx, sy), b.getTraversedSq(sx, sy));
        }
    }
}

TEST(MazeWalk, AStuckWalkBacktracksToTheStartAndGivesUp)
{
    seedDrands(3);
    Maze maze;
    maze.setup(1, 1, 0, 0);
    // With the upper two sub-squares reserved, only (0, 0) and (1, 0) remain, and the openings
    // below join them by hand. The walk standing at (1, 0) has nowhere new to go and must step
    // back.
    reserve(maze, 0, 1);
    reserve(maze, 1, 1);
    maze.setOpenSq(0, 0, kDirEast, true);
    maze.setOpenSq(1, 0, kDirWest, true);
    maze.setTraversedSq(1, 0, kDirWest);  // came from the start
    // getDirectionSq() takes the position by reference and moves it while backtracking, so the
    // test reads sx and sy again afterwards. Two squares with two draws each make the expected
    // index of 4.
    int sx = 1, sy = 0;
    EXPECT_EQ(maze.getDirectionSq(sx, sy), -1);
    EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(0, 0)) << "stepped back to the start";
    EXPECT_EQ(maze.getRandIndex(), 4) << "a direction draw and a step-back draw at each square";

    sx = -1, sy = 0;
    EXPECT_FALSE(maze.previousPos(sx, sy));
    EXPECT_EQ(maze.getRandIndex(), 4) << "outside: no draw";
}

TEST(MazeWalk, GatesSteerWithoutADraw)
{
    seedDrands(3);
    Maze maze;
    maze.setup(2, 1, 0, 0);
    // The gate is on the east side of cell (0, 0), and sub-square (1, 0) is that cell's south-east
    // quarter, so east leads straight through it. The draw index staying at 0 matters because an
    // extra draw would shift every later choice in a seeded maze.
    maze.setGate(0, 0, kDirEast, 2);
    int sx = 1, sy = 0;
    EXPECT_EQ(maze.getDirectionSq(sx, sy), kDirEast);
    EXPECT_EQ(maze.getRandIndex(), 0);

    // A square just entered opens, one-sided, towards an untouched square
    // whose cell has a gate facing it.
    Maze other;
    other.setup(2, 1, 0, 0);
    // Here the gate belongs to the neighbour: cell (1, 0) faces west, towards sub-square (1, 0) in
    // cell (0, 0). Only the near side opens, so (2, 0) stays closed to the west.
    other.setGate(1, 0, kDirWest, 2);
    other.autoConnectSq(1, 0, kDirEast);
    EXPECT_TRUE(other.isOpenSq(1, 0, kDirEast));
    EXPECT_FALSE(other.isOpenSq(2, 0, kDirWest));
    EXPECT_FALSE(other.isOpenSq(1, 0, kDirNorth));
    // And towards any neighbour that already opens towards it.
    other.setOpenSq(1, 1, kDirSouth, true);
    other.autoConnectSq(1, 0, kDirEast);
    EXPECT_TRUE(other.isOpenSq(1, 0, kDirNorth));
}

// Counts cells whose four sub-squares are all joined inside. Such a cell holds a loop, which makes
// the count a measure of rooms.
int countOpenInteriors(const Maze& maze)
{
    int count = 0;
    for (int y = 0; y < maze.getSizeY(); ++y) {
        for (int x = 0; x < maze.getSizeX(); ++x) {
            count += maze.isOpenInterior(x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST(MazeWalk, RoomsOpenWholeCellsButNeverReservedOnes)
{
    int rooms = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        seedDrands(seed);
        Maze plain;
        plain.setup(16, 8, 7, 0);
        plain.generate();
        EXPECT_EQ(countOpenInteriors(plain), 0) << "a walk alone never closes a loop";

        // Seeding again gives this maze the same table as the plain one, so the two differ only in
        // the reserved squares and the room setting.
        seedDrands(seed);
        Maze maze;
        maze.setup(16, 8, 7, 0);
        // Takes cells 0, 3, 6, 9, 12 and 15 of row 4. Sub-square (2x + 1, 9) is the north-east
        // quarter, and losing that one quarter must be enough to keep the whole cell from opening.
        for (int x = 0; x < 16; x += 3) {
            reserve(maze, 2 * x + 1, 9);  // one quarter of each cell in row 4
        }
        maze.setRoomsEnabled(true);
        maze.generate();
        rooms += countOpenInteriors(maze);
        for (int x = 0; x < 16; x += 3) {
            EXPECT_FALSE(maze.isOpenInterior(x, 4)) << "seed " << seed << ", cell " << x;
        }
    }
    // Summed over the 20 seeds, this asks for more than one room per maze on average. Without it
    // the reserved-cell check would also pass if rooms were never made.
    EXPECT_GT(rooms, 20);
}

// ---- fixed layouts ----------------------------------------------------------------------------

// Each cell's open sides as letters, rows from the north.
std::string sides(const Maze& maze)
{
    std::string out;
    // Rows count upwards from the south, so going down from the last row prints the maze as it
    // looks on a map.
    for (int y = maze.getSizeY() - 1; y >= 0; --y) {
        for (int x = 0; x < maze.getSizeX(); ++x) {
            std::string cell;
            for (Dir d : kDirs) {
                if (maze.isOpen(x, y, d)) {
                    // Indexing the letters by direction relies on the order south 0, west 1, north
                    // 2, east 3. The letters of a cell therefore appear in that order, as in
                    // "SWNE" or "SE".
                    cell += "SWNE"[d];
                }
            }
            out += (cell.empty() ? "-" : cell) + (x + 1 < maze.getSizeX() ? " " : "");
        }
        out += y > 0 ? " / " : "";
    }
    return out;
}

TEST(MazeLayouts, SmallSizesGetTheirFixedShapes)
{
    // Slashes separate rows and "-" is a cell with no open side. In the 3 x 2 case the start (1,
    // 0) is the middle of the lower row, and its S leads out of the grid. Trying several seeds
    // against one text shows that these shapes do not depend on the table.
    const struct {
        int w, h, startX, startY;
        const char* sides;
    } cases[] = {
        {3, 3, 1, 1, "- S - / E SWNE W / - N -"},
        {3, 2, 1, 0, "- S - / E SWNE W"},
        {3, 1, 0, 0, "SE WE SW"},
        {2, 1, 0, 0, "SE SW"},
        {5, 1, 0, 0, "SE WE WE WE SW"},
        {1, 3, 0, 0, "S / SN / SN"},
        {1, 2, 0, 0, "S / SN"},
        {1, 1, 0, 0, "S"},
    };
    for (unsigned seed : {5u, 6u, 7u}) {
        for (const auto& c : cases) {
            seedDrands(seed);
            Maze maze;
            maze.setup(c.w, c.h, c.startX, c.startY);
            maze.generate();
            EXPECT_EQ(sides(maze), c.sides) << c.w << " x " << c.h << ", seed " << seed;
        }
    }
}

TEST(MazeLayouts, PassagesOfTheSmallShapesAreCentred)
{
    seedDrands(9);
    Maze plus;
    plus.setup(3, 3, 1, 1);
    plus.generate();
    for (Dir d : kDirs) {
        EXPECT_TRUE(plus.areOpeningsCentered(1, 1, d)) << toStr(d);
        EXPECT_TRUE(plus.hasOpening(1, 1, d)) << toStr(d);
    }

    Maze cave;
    cave.setup(3, 2, 1, 0);
    cave.generate();
    EXPECT_TRUE(cave.areOpeningsCentered(1, 0, kDirWest));
    EXPECT_TRUE(cave.areOpeningsCentered(2, 0, kDirWest));
    // The upper cell meets the start through the eastern half of their shared side only, so this
    // quarter and the start's north-east one below must both be open while the western half stays
    // shut.
    EXPECT_TRUE(cave.isQuadOpen(1, 1, kQuadrantSE, kDirSouth));
    EXPECT_FALSE(cave.isQuadOpen(1, 1, kQuadrantSW, kDirSouth));
    EXPECT_TRUE(cave.isQuadOpen(1, 0, kQuadrantNE, kDirNorth));
    EXPECT_TRUE(cave.isQuadOpen(1, 0, kQuadrantSE, kDirSouth)) << "the way out";
    EXPECT_FALSE(cave.isQuadOpen(1, 0, kQuadrantSW, kDirSouth));

    Maze row;
    row.setup(4, 1, 0, 0);
    row.generate();
    // The two ends of a row differ: the first cell leaves through both southern halves, the last
    // through the south-east half alone.
    EXPECT_TRUE(row.isQuadOpen(0, 0, kQuadrantSW, kDirSouth) && row.isQuadOpen(0, 0, kQuadrantSE, kDirSouth));
    EXPECT_TRUE(row.isQuadOpen(3, 0, kQuadrantSE, kDirSouth));
    EXPECT_FALSE(row.isQuadOpen(3, 0, kQuadrantSW, kDirSouth));
    // Starts at 1 because each passage is checked from its eastern cell, and cell 0 has no
    // neighbour to the west.
    for (int x = 1; x < 4; ++x) {
        EXPECT_TRUE(row.areOpeningsCentered(x, 0, kDirWest)) << x;
    }

    Maze column;
    column.setup(1, 3, 0, 0);
    column.generate();
    EXPECT_TRUE(column.areOpeningsCentered(0, 1, kDirSouth));
    EXPECT_TRUE(column.areOpeningsCentered(0, 2, kDirSouth));
    EXPECT_TRUE(column.isQuadOpen(0, 0, kQuadrantSE, kDirSouth));
    EXPECT_FALSE(column.isQuadOpen(0, 0, kQuadrantSW, kDirSouth));

    Maze single;
    single.setup(1, 1, 0, 0);
    single.generate();
    EXPECT_EQ(openingBits(single, 1, 0) & 0x1, 0x1) << "se opens south";
    EXPECT_EQ(openingBits(single, 0, 0) & 0x1, 0) << "sw does not";
}

// ---- joining and measuring ---------------------------------------------------------------------

TEST(MazeRepair, AnIsolatedNeighbourIsExtendedOnce)
{
    seedDrands(1);
    Maze maze;
    maze.setup(2, 1, 1, 0);
    // The start is cell (1, 0), sub-squares (2, 0) to (3, 1). Opening its interior makes it a
    // reached area of its own, with the west cell left for connectUnconnected() to deal with.
    maze.setOpenInterior(1, 0);
    maze.connectUnconnected();
    // (0, 0) joins north to the untouched (0, 1), which carries on east;
    // (1, 0) joins west; (1, 1) joins south. Each square stops at its first
    // join, so the west cell ends as a loop of its own.
    EXPECT_EQ(openingBits(maze, 0, 0), 0x4 | 0x8);
    EXPECT_EQ(openingBits(maze, 0, 1), 0x1 | 0x8);
    EXPECT_EQ(openingBits(maze, 1, 1), 0x2 | 0x1);
    EXPECT_EQ(openingBits(maze, 1, 0), 0x2 | 0x4);
    // Distance 0 means not reached, since the start itself counts as 1. The far corner of the
    // start cell is two steps from (2, 0), hence 3.
    EXPECT_EQ(maze.getDistanceSq(0, 0), 0);
    EXPECT_EQ(maze.getDistanceSq(3, 1), 3);
}

TEST(MazeRepair, EntranceCellsAreNeverJoinedInto)
{
    seedDrands(1);
    Maze maze;
    maze.setup(2, 1, 0, 0);
    maze.setOpenInterior(0, 0);
    maze.setFlag(1, 0, kFlagEntrance | flagNumberBit(1));
    maze.connectUnconnected();
    EXPECT_TRUE(maze.isOpenSq(2, 0, kDirWest) && maze.isOpenSq(1, 0, kDirEast)) << "joins out of the entrance";
    EXPECT_TRUE(maze.isOpenSq(2, 1, kDirWest) && maze.isOpenSq(1, 1, kDirEast));
    EXPECT_EQ(openingBits(maze, 3, 0), 0) << "its inner squares may only open outwards";
    EXPECT_EQ(openingBits(maze, 3, 1), 0);
    EXPECT_FALSE(maze.isOpenSq(2, 0, kDirNorth));
    // The inner square was never joined and stays at 0. The outer one is reached over (0, 0) = 1,
    // (1, 0) = 2, (2, 0) = 3.
    EXPECT_EQ(maze.getDistanceSq(3, 0), 0);
    EXPECT_EQ(maze.getDistanceSq(2, 0), 3);
}

TEST(MazeRepair, OrphanedStylesTakeANeighboursStyle)
{
    seedDrands(4);
    Maze maze;
    maze.setup(3, 3, 1, 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            maze.setFourStyles(x, y, kStyleDark1);
        }
    }
    // Neither this cell nor (2, 2) has a neighbour of its own style, which makes them orphans. The
    // lake quarter is there to show that only the sand quarters are repainted: it comes back
    // unchanged as the last entry of getStyles().
    maze.setFourStyles(1, 0, kStyleSand);
    maze.setStyle(1, 0, kQuadrantNE, kStyleLake);
    maze.setFourStyles(2, 2, kStyleLight1);
    maze.setFourStyles(1, 1, kStyleMountain1);  // the start is never repainted
    maze.fixOrphanedStyles();
    EXPECT_EQ(maze.getStyles(1, 0), (std::vector<StyleType>{kStyleDark1, kStyleDark1, kStyleDark1, kStyleLake}));
    EXPECT_EQ(maze.getDominantStyle(2, 2), kStyleDark1);
    EXPECT_EQ(maze.getDominantStyle(1, 1), kStyleMountain1);

    // With only the start as a neighbour inside, the pick is east, and east
    // of the last column lies style 0.
    Maze edge;
    edge.setup(2, 1, 0, 0);
    edge.setFourStyles(0, 0, kStyleSand);
    edge.setFourStyles(1, 0, kStyleLight1);
    edge.fixOrphanedStyles();
    EXPECT_EQ(edge.getStyles(1, 0), (std::vector<StyleType>{0, 0, 0, 0}));
}

// ---- whole mazes ------------------------------------------------------------------------------

// An overworld-like maze made only of the maze's own operations: four
// regions in bands placed by the maze's table, sections from the regions,
// reserved sea along the south-west coast, a waterfall, gates between the
// regions, rooms, carving, joining and measuring.
struct RegionMaze {
    Maze maze;
    // One findGates() result per batch, in the order light, sand, dark. The results are kept
    // rather than asserted, and worldHash() mixes them in so that a batch changing its outcome
    // changes the hash.
    std::vector<bool> gateBatches;
    std::vector<V3i> corridors;

    explicit RegionMaze(unsigned seed)
    {
        seedDrands(seed);
        maze.setup(16, 8, 7, 0);
        // These draws advance the maze's own table, so adding, dropping or swapping one moves the
        // regions and all that is carved after them. Draws of 1, 2, 0 and 4 give west 4, east 11,
        // north 3 and split 9: below row 3 columns 4 to 10 are light and the rest sand, and from
        // row 3 up columns 0 to 8 are dark and 9 to 15 mountain.
        const int west = 3 + static_cast<int>(maze.getRand(3));   // light spans west..east-1
        const int east = 9 + static_cast<int>(maze.getRand(4));
        const int north = 3 + static_cast<int>(maze.getRand(3));  // rows from here are dark or mountain
        const int split = 5 + static_cast<int>(maze.getRand(6));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                StyleType style = kStyleSand;
                if (y < north) {
                    style = x >= west && x < east ? kStyleLight1 : kStyleSand;
                } else {
                    style = x < split ? kStyleDark1 : kStyleMountain1;
                }
                maze.setFourStyles(x, y, style);
                // Sections are 0 light, 1 sand, 2 dark, 3 mountain. Sand on both sides of the
                // light band shares one number, although the two parts do not touch.
                maze.setSection(x, y, style == kStyleLight1 ? 0 : style == kStyleSand ? 1 : style == kStyleDark1 ? 2 : 3);
            }
        }
        // Covers the southern halves of cells 0 and 1. The sections are already set, so these
        // cells stay in the sand section while two quarters of each turn to sea. Reserving them as
        // well keeps the walk off the water.
        for (int sx = 0; sx < 4; ++sx) {
            maze.setStyleSq(sx, 0, kStyleSea);
            reserve(maze, sx, 0);
        }
        maze.setWaterfall(14, 6);
        // Edges hands each gate back through the callback, which stores it on the maze. The lambda
        // captures this, which holds because edges lives only inside the constructor.
        Edges edges(maze, [this](int x, int y, Dir dir, int n) { maze.setGate(x, y, dir, n); });
        const std::vector<StyleType> light = {kStyleLight1}, sand = {kStyleSand}, dark = {kStyleDark1},
                                     mountain = {kStyleMountain1};
        // Each pair of regions appears in exactly one batch: light against the other three, sand
        // against dark and mountain, and dark against mountain.
        const struct {
            std::vector<StyleType> from, to;
            std::vector<int> numbers;
        } batches[] = {
            {light, {kStyleDark1, kStyleMountain1, kStyleSand}, {2, 2, 2, 2}},
            {sand, {kStyleDark1, kStyleMountain1}, {3, 3}},
            {dark, mountain, {4, 4}},
        };
        for (const auto& batch : batches) {
            // One Edges object serves all batches, so it is cleared before the next styles and
            // numbers go in. The gates have to be on the maze before generate(), because the walk
            // steers by them.
            edges.clear();
            edges.fromStyles = batch.from;
            edges.toStyles = batch.to;
            edges.gateNumbers = batch.numbers;
            const bool found = edges.findGates(0, "between regions");
            gateBatches.push_back(found);
            edges.placeGates();
        }
        maze.setRoomsEnabled(true);
        maze.generate();
    }

    // Kept apart from the constructor so that a test can look at the maze as the walk left it.
    // Joining may open a section border without a gate, which would break the check on crossings.
    void finish()
    {
        maze.connectUnconnected();
        maze.setDistances();
        maze.fixOrphanedStyles();
        maze.getPossibleFlagLocations(corridors, 1.0f);
        maze.chooseFlagLocations(corridors, 3, 3.0f);
        // Whatever cells the list holds after both calls get the flag. The flags are part of the
        // hash, so a different choice of corridors shows up there.
        for (const V3i& cell : corridors) {
            maze.setFlag(cell.x, cell.y, kFlagCorridor);
        }
    }
};

// Distances by a plain breadth-first walk over the opening bits.
std::vector<int> walkDistances(const Maze& maze, int startSx, int startSy)
{
    const int w = 2 * maze.getSizeX();
    const int h = 2 * maze.getSizeY();
    // Zero doubles as the mark for a square not yet visited, which is why the start gets 1 and not
    // 0.
    std::vector<int> distance(w * h, 0);
    std::deque<std::pair<int, int>> queue;
    distance[startSx + w * startSy] = 1;
    queue.emplace_back(startSx, startSy);
    while (!queue.empty()) {
        // The pair is copied, not bound by reference, because pop_front() destroys the element on
        // the next line.
        const auto [sx, sy] = queue.front();
        queue.pop_front();
        for (Dir d : kDirs) {
            int nx = sx, ny = sy;
            addDir(d, nx, ny);
            // Only the opening of the square being left is asked for, so a one-sided opening can
            // be walked in one direction only. The bounds come before the array access because an
            // opening may lead out of the grid, as the way out does.
            if (maze.isOpenSq(sx, sy, d) && nx >= 0 && ny >= 0 && nx < w && ny < h && distance[nx + w * ny] == 0) {
                distance[nx + w * ny] = distance[sx + w * sy] + 1;
                queue.emplace_back(nx, ny);
            }
        }
    }
    return distance;
}

void expectSoundMaze(const Maze& maze, const std::string& what)
{
    int startX = 0, startY = 0;
    maze.getStart(startX, startY);
    // Measuring starts at the start cell's south-west sub-square, the same place the walk begins.
    const std::vector<int> expected = walkDistances(maze, 2 * startX, 2 * startY);
    const int w = 2 * maze.getSizeX();
    for (int sy = 0; sy < 2 * maze.getSizeY(); ++sy) {
        for (int sx = 0; sx < w; ++sx) {
            const std::string at = what + " at " + std::to_string(sx) + "," + std::to_string(sy);
            ASSERT_EQ(maze.getDistanceSq(sx, sy), expected[sx + w * sy]) << at;
            // Reserved or otherwise non-traversable squares may stay at 0; every other square must
            // have been reached.
            if (!maze.hasNonTraversableSq(sx, sy)) {
                ASSERT_GT(maze.getDistanceSq(sx, sy), 0) << at << " cannot be reached";
            }
            for (Dir d : kDirs) {
                int nx = sx, ny = sy;
                addDir(d, nx, ny);
                if (maze.isOpenSq(sx, sy, d)) {
                    ASSERT_TRUE(maze.isValidPosSq(nx, ny)) << at << " opens out of the grid";
                }
            }
        }
    }
}

TEST(MazeWholes, EverySquareIsReachedAndMeasured)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        seedDrands(seed);
        Maze plain;
        // Gives widths 4 to 16, heights 2 to 8 and start columns 0 to 3, so the start always fits.
        // Seed 27 makes a 5 x 8 maze starting at column 3.
        plain.setup(4 + seed % 13, 2 + seed % 7, seed % 4, 0);
        plain.generate();
        // The distances are compared right after this call with no setDistances() between, so
        // joining has to leave them up to date.
        plain.connectUnconnected();
        expectSoundMaze(plain, "plain maze " + std::to_string(seed));

        RegionMaze regions(seed);
        regions.finish();
        expectSoundMaze(regions.maze, "region maze " + std::to_string(seed));
        // A failed ASSERT only returns from expectSoundMaze(), not from the test. This check stops
        // the loop at the first bad seed.
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(MazeWholes, GatesLieOnlyBetweenSectionsAndCarryTheCrossings)
{
    int gates = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        RegionMaze regions(seed);
        const Maze& maze = regions.maze;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                for (Dir d : kDirs) {
                    if (maze.hasGate(x, y, d)) {
                        ++gates;
                        EXPECT_NE(maze.getSection(x, y), maze.getSection(x, y, d))
                            << "seed " << seed << ": gate at " << x << "," << y << " " << toStr(d);
                    }
                }
            }
        }
        // Before joining, the walk crosses a section border only through a
        // gate side, from either cell.
        for (int sy = 0; sy < 16; ++sy) {
            for (int sx = 0; sx < 32; ++sx) {
                for (Dir d : kDirs) {
                    int nx = sx, ny = sy;
                    addDir(d, nx, ny);
                    // Closed sides are skipped first, then openings within one section. What
                    // remains is a border crossing, and it needs a gate on the side facing it from
                    // one of the two cells.
                    if (!maze.isOpenSq(sx, sy, d) || maze.getSectionSq(sx, sy) == maze.getSectionSq(nx, ny)) {
                        continue;
                    }
                    EXPECT_TRUE(maze.hasGate(sx >> 1, sy >> 1, d) || maze.hasGate(nx >> 1, ny >> 1, opposite(d)))
                        << "seed " << seed << ": border crossed at " << sx << "," << sy << " " << toStr(d);
                }
            }
        }
    }
    // If no gates were placed, the checks inside the loops would pass without testing anything.
    EXPECT_GT(gates, 200) << "the fixture should place gates";
}

// An FNV-1a hash that takes a running value, so several mazes can be chained into one result.
// Values go in low byte first by shifting, which makes the result independent of the machine's
// byte order.
uint64_t hashMaze(const Maze& maze, uint64_t hash)
{
    const auto mix = [&hash](uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (int sy = 0; sy < 2 * maze.getSizeY(); ++sy) {
        for (int sx = 0; sx < 2 * maze.getSizeX(); ++sx) {
            // The openings fill bits 0 to 3 and the traversed mark starts at bit 4. A square open
            // to the south and east with mark 2 mixes in as 0x29.
            mix(static_cast<uint64_t>(openingBits(maze, sx, sy) | maze.getTraversedSq(sx, sy) << 4));
            mix(static_cast<uint64_t>(maze.getDistanceSq(sx, sy)));
            mix(static_cast<uint64_t>(maze.getStyleSq(sx, sy)));
        }
    }
    for (int y = 0; y < maze.getSizeY(); ++y) {
        for (int x = 0; x < maze.getSizeX(); ++x) {
            mix(maze.getFlags(x, y));
            mix(static_cast<uint64_t>(maze.getSection(x, y)));
        }
    }
    return hash;
}

// One world's worth of mazes from one seed: the region maze, then every
// small level size in the order a world builds them.
uint64_t worldHash(unsigned seed)
{
    RegionMaze regions(seed);
    regions.finish();
    uint64_t hash = hashMaze(regions.maze, 14695981039346656037ull);
    const struct {
        int w, h, x, y;
    } levels[] = {{1, 1, 0, 0}, {1, 2, 0, 0}, {3, 3, 1, 1}, {1, 1, 0, 0}, {3, 2, 1, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}};
    // Nothing seeds again between levels, so each setup() carries on from where the generator was
    // left. The order of the list, with 1 x 1 in it twice, is therefore part of the result.
    for (const auto& level : levels) {
        Maze maze;
        maze.setup(level.w, level.h, level.x, level.y);
        maze.generate();
        maze.setDistances();
        hash = hashMaze(maze, hash);
    }
    // Multiplying before adding makes the order of the batch results count, not just how many
    // succeeded.
    for (bool found : regions.gateBatches) {
        hash = hash * 31 + (found ? 1 : 0);
    }
    return hash;
}

TEST(MazeWholes, GoldenHashesPinWhatASeedCarves)
{
    const struct {
        unsigned seed;
        uint64_t hash;
    } cases[] = {
        {279061952u, 0x01f7aff20ad2584bull},   // "AAAAAA"
        {1075817522u, 0xf2493e312a3e7613ull},  // "ABCDEF"
        {4294967027u, 0xe726abdeda227887ull},  // "ZZZZZZ"
    };
    for (const auto& c : cases) {
        // Building the world twice shows whether anything outside the seed carries over from one
        // run to the next; only then does comparing with a fixed constant mean something.
        const uint64_t hash = worldHash(c.seed);
        EXPECT_EQ(hash, worldHash(c.seed)) << "the same seed twice";
        EXPECT_EQ(hash, c.hash) << "seed " << c.seed << " now hashes to 0x" << std::hex << hash
                                << "ull; update the constant if the change is intended";
    }
}

}  // namespace
