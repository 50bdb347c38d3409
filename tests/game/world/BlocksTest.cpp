#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "world/Blocks.h"
#include "world/Blocks_heights.h"
#include "base/Kit_directions.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "support/AllocationCounter.h"

namespace {

// A level of 3 x 2 areas of 7 x 6 tiles (21 x 12), each cell holding its own
// number code(X, Y) = 1 + X + 21 Y in every byte but the ground level, so a
// read tells which cell answered. Level 3 is left unallocated.
constexpr int kZ = 0;
constexpr int kTilesX = 7;
constexpr int kTilesY = 6;
constexpr int kWidth = 3 * kTilesX;
constexpr int kHeight = 2 * kTilesY;

constexpr int code(int X, int Y)
{
    return 1 + X + kWidth * Y;
}

class BlocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Blocks::dealloc();
        Blocks::alloc(kZ, 3, 2, kTilesX, kTilesY);
    }
    void TearDown() override { Blocks::dealloc(); }

    // Every cell numbered; byte 5 (ground level) left unset.
    static void number()
    {
        for (int Y = 0; Y < kHeight; ++Y) {
            for (int X = 0; X < kWidth; ++X) {
                const Blocks::Cell c = Blocks::Cell(code(X, Y));
                Blocks::raw(V3i(0, 0, kZ), X, Y) =
                    c | c << 8 | c << 16 | c << 24 | c << 32 | c << 48 | c << 56;
            }
        }
    }

    static uint64_t levelSum()
    {
        uint64_t sum = 0;
        for (int Y = 0; Y < kHeight; ++Y) {
            for (int X = 0; X < kWidth; ++X) {
                sum = sum * 31 + Blocks::raw(V3i(0, 0, kZ), X, Y);
            }
        }
        return sum;
    }
};

struct ReadCase {
    const char* name;
    V3i area;
    int x, y;
    int clamped;  // Blocks::get
    int wrapped;  // Blocks::getRand1
    int strict;   // Blocks::getHeight
};

TEST_F(BlocksTest, AddressesEachModeAcrossAreaAndLevelEdges)
{
    number();
    const V3i west(0, 0, kZ);
    const V3i inner(1, 1, kZ);
    const V3i east(2, 0, kZ);
    const ReadCase cases[] = {
        {"inside", inner, 2, 3, code(9, 9), code(9, 9), code(9, 9)},
        {"west of the westmost area", west, -1, 5, code(0, 5), code(20, 5), 0},
        {"west of an inner area: its west neighbour", inner, -1, 5, code(6, 11), code(6, 11), code(6, 11)},
        {"north of the level", V3i(0, 1, kZ), 3, 6, code(3, 11), code(3, 0), 0},
        {"south of the level", west, 2, -1, code(2, 0), code(2, 11), 0},
        {"east of the level", east, 7, 0, code(20, 0), code(0, 0), 0},
        {"far west folds over", west, -30, 0, code(0, 0), code(9, 0), 0},
        {"far east", east, 30, 0, code(20, 0), code(2, 0), 0},
        {"area beyond the level", V3i(5, 0, kZ), 0, 0, code(20, 0), code(14, 0), 0},
        {"unallocated level", V3i(0, 0, 3), 1, 1, 0, 0, 0},
        {"level outside the table", V3i(0, 0, 200), 1, 1, 0, 0, 0},
        {"level below the table", V3i(0, 0, -83), 1, 1, 0, 0, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Blocks::get(c.area, c.x, c.y), c.clamped & 255);
        EXPECT_EQ(Blocks::getRand1(c.area, c.x, c.y), c.wrapped & 255);
        EXPECT_EQ(Blocks::getHeight(c.area, c.x, c.y), c.strict & 255);
        EXPECT_EQ(Blocks::getData(c.area, c.x, c.y), unsigned(c.strict & 255));
        EXPECT_EQ(Blocks::getRand1f(c.area, c.x, c.y), float(c.wrapped & 255) / 255.0f);
        EXPECT_EQ(Blocks::isValidBeyond(c.area, c.x, c.y), c.strict != 0);
    }

    // Reads never change a cell, wherever they reach.
    const uint64_t before = levelSum();
    for (const ReadCase& c : cases) {
        Blocks::raw(c.area, c.x, c.y);
        Blocks::rawWrapped(c.area, c.x, c.y);
        Blocks::rawClamped(c.area, c.x, c.y);
    }
    EXPECT_EQ(levelSum(), before);
}

TEST_F(BlocksTest, WritesOutsideTheLevelAreLost)
{
    number();
    const uint64_t before = levelSum();
    const V3i west(0, 0, kZ);
    const V3i unallocated(0, 0, 3);
    const std::vector<std::function<void()>> writes = {
        [&] { Blocks::set(west, -1, 5, kTileWall); },
        [&] { Blocks::set(west, 3, kHeight, kTileWall); },
        [&] { Blocks::set(west, -1, 5, code(0, 5) & 255, kTileWall); },  // reads the edge tile, writes nowhere
        [&] { Blocks::setZ(west, -1, 0, 40); },
        [&] { Blocks::setHeight(west, kWidth, 0, 9); },
        [&] { Blocks::setData(west, 0, -1, 9); },
        [&] { Blocks::setFlags(west, -1, -1, 9); },
        [&] { Blocks::addFlags(west, -1, -1, 9); },
        [&] { Blocks::rect(west, -5, -1, 0, 3, kTileWall); },
        [&] { Blocks::set(unallocated, 0, 0, kTileWall); },
        [&] { Blocks::setZ(unallocated, 0, 0, 3); },
        [&] { Blocks::raw(west, -1, 0) = ~0ull; },  // the scratch cell
        [&] { Blocks::rawWrapped(unallocated, 0, 0) = ~0ull; },
        [&] { Blocks::rawClamped(unallocated, 0, 0) = ~0ull; },
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        writes[i]();
        EXPECT_EQ(levelSum(), before) << "write " << i;
        EXPECT_EQ(Blocks::raw(west, -1, 0), 0u) << "write " << i;
        EXPECT_EQ(Blocks::get(unallocated, 0, 0), kTileEmpty) << "write " << i;
        EXPECT_EQ(Blocks::getRand1(unallocated, 0, 0), 0) << "write " << i;
    }

    // Past an area's edge is the neighbour's tile, and writes land there.
    Blocks::set(V3i(1, 1, kZ), -1, 5, kTileWall);
    EXPECT_EQ(Blocks::get(V3i(0, 1, kZ), kTilesX - 1, 5), kTileWall);
    EXPECT_EQ(Blocks::getRand1(V3i(0, 1, kZ), kTilesX - 1, 5), code(6, 11) & 255) << "one byte only";
}

TEST_F(BlocksTest, AfterDeallocEverythingReadsZeroAndWritesAreLost)
{
    number();
    const V3i area(1, 1, kZ);
    ASSERT_FALSE(Blocks::empty());
    Blocks::dealloc();
    EXPECT_TRUE(Blocks::empty());
    Blocks::set(area, 1, 1, kTileWall);
    Blocks::setZ(area, 1, 1, 5);
    Blocks::rawClamped(area, 1, 1) = ~0ull;
    EXPECT_EQ(Blocks::get(area, 1, 1), kTileEmpty);
    EXPECT_EQ(Blocks::getRand1(area, 1, 1), 0);
    EXPECT_EQ(Blocks::getZ(area, 1, 1), 0);
    EXPECT_EQ(Blocks::getRand(area, 3u, 0u), 0u);
    EXPECT_FALSE(Blocks::isValid(area, 0, 0));
    EXPECT_EQ(Blocks::level(kZ).width, 0);
    int x = -7;
    int y = -7;
    Blocks::findClosest(area, {kTileEmpty}, 0, 0, x, y);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -7);

    // A new alloc starts from zeros.
    Blocks::alloc(kZ, 3, 2, kTilesX, kTilesY);
    EXPECT_FALSE(Blocks::empty());
    EXPECT_EQ(Blocks::get(area, 1, 1), kTileEmpty);
}

TEST_F(BlocksTest, AllocKeepsTheFirstSizesAndBoundsTheCounts)
{
    Blocks::set(V3i(0, 0, kZ), 4, 4, kTileRock);
    Blocks::alloc(kZ, 9, 9, 30, 30);
    const Blocks::Level& level = Blocks::level(kZ);
    EXPECT_EQ(level.areasX, 3);
    EXPECT_EQ(level.width, kWidth);
    EXPECT_EQ(level.height, kHeight);
    EXPECT_EQ(Blocks::get(V3i(0, 0, kZ), 4, 4), kTileRock);

    struct {
        int z, areasX, areasY, tilesX, tilesY;
        int expectAreasX, expectAreasY, expectTilesX, expectTilesY;
    } cases[] = {
        {-82, 0, 300, 21, 20, 1, 256, 21, 20},
        {111, -4, 1, 0, 999, 1, 1, 1, 256},
    };
    for (const auto& c : cases) {
        Blocks::alloc(c.z, c.areasX, c.areasY, c.tilesX, c.tilesY);
        const Blocks::Level& l = Blocks::level(c.z);
        EXPECT_EQ(l.areasX, c.expectAreasX) << c.z;
        EXPECT_EQ(l.areasY, c.expectAreasY) << c.z;
        EXPECT_EQ(l.tilesX, c.expectTilesX) << c.z;
        EXPECT_EQ(l.tilesY, c.expectTilesY) << c.z;
        EXPECT_EQ(l.width, c.expectAreasX * c.expectTilesX) << c.z;
        EXPECT_EQ(l.height, c.expectAreasY * c.expectTilesY) << c.z;
    }

    // Levels outside the table are refused, and nothing else changes.
    Blocks::alloc(112, 2, 2, 4, 4);
    Blocks::alloc(-83, 2, 2, 4, 4);
    EXPECT_EQ(Blocks::level(112).width, 0);
    EXPECT_EQ(Blocks::level(-83).width, 0);
    EXPECT_TRUE(Blocks::isValid(V3i(0, 0, kZ), 6, 5));
    EXPECT_FALSE(Blocks::isValid(V3i(0, 0, kZ), 7, 5));
    EXPECT_FALSE(Blocks::isValid(V3i(0, 0, kZ), 0, -1));
}

TEST_F(BlocksTest, GroundLevelsAndBytes)
{
    const V3i area(1, 0, kZ);
    EXPECT_EQ(Blocks::getZ(area, 2, 2), 0) << "never set";
    EXPECT_EQ(Blocks::getZ(area, 2, 2) + Blocks::getHeight(area, 2, 2), 0) << "its top";

    struct {
        int z;
        int readBack;
    } zs[] = {{-127, 0}, {-126, -126}, {-1, -1}, {0, 0}, {5, 5}, {128, 128}, {200, 128}, {-300, 0}};
    for (const auto& c : zs) {
        Blocks::setZ(area, 2, 2, c.z);
        EXPECT_EQ(Blocks::getZ(area, 2, 2), c.readBack) << c.z;
    }

    // Each byte on its own: writing one leaves the others.
    Blocks::set(area, 3, 3, kTileGloveGate);
    Blocks::setZ(area, 3, 3, -20);
    Blocks::setHeight(area, 3, 3, 256 + 7);
    Blocks::setData(area, 3, 3, 0x1FF);
    Blocks::setFlags(area, 3, 3, Blocks::kFlagOpenPath);
    Blocks::addFlags(area, 3, 3, 0x100 | Blocks::kFlagPathway);
    EXPECT_EQ(Blocks::get(area, 3, 3), kTileGloveGate);
    EXPECT_EQ(Blocks::getZ(area, 3, 3), -20);
    EXPECT_EQ(Blocks::getHeight(area, 3, 3), 7);
    EXPECT_EQ(Blocks::getData(area, 3, 3), 0xFFu);
    EXPECT_EQ(Blocks::getFlags(area, 3, 3), Blocks::kFlagOpenPath | Blocks::kFlagPathway);
    EXPECT_EQ(Blocks::raw(area, 3, 3), 0x05FF6B070000004Eull);
    Blocks::set(area, 3, 3, kTileWall, kTileRock);
    EXPECT_EQ(Blocks::get(area, 3, 3), kTileGloveGate) << "only a wall becomes a rock";
    Blocks::set(area, 3, 3, kTileGloveGate, kTileRock);
    EXPECT_TRUE(Blocks::is(area, 3, 3, kTileRock));
    EXPECT_TRUE(Blocks::is(area, 3, 3, {kTileWall, kTileRock}));
    EXPECT_FALSE(Blocks::is(area, 3, 3, {}));
}

TEST_F(BlocksTest, RandomBytesByIndexAndByName)
{
    const V3i area(1, 1, kZ);
    // Tile 9 of the area is (2, 1).
    Blocks::raw(area, 2, 1) = 0xAABBCCDDull << 8 | kTileRock;
    EXPECT_EQ(Blocks::getRand(area, 9u, 0u), 0xBBCCDDu);
    EXPECT_EQ(Blocks::getRand(area, 9u, 1000u), 0xBBCCDDu % 1000u);
    EXPECT_EQ(Blocks::getRand(area, 9u + kTilesX * kTilesY, 0u), 0xBBCCDDu) << "the index wraps in the area";
    EXPECT_FLOAT_EQ(Blocks::getRandf(area, 9), float(0xBBCCDD) / 16777215.0f);

    struct {
        const char* name;
        int byte;
    } names[] = {{"rand1", 0xDD}, {"rand2", 0xCC}, {"rand3", 0xBB}, {"rand2 > 0.5", 0xCC},
                 {"rand", -1},    {"rand4", -1},   {"rand0", -1},   {"Rand1", -1},
                 {"", -1},        {"r1", -1}};
    for (const auto& c : names) {
        EXPECT_EQ(Blocks::getRand(area, 2, 1, c.name), c.byte) << c.name;
        EXPECT_FLOAT_EQ(Blocks::getRandf(area, 2, 1, c.name), c.byte < 0 ? -1.0f : c.byte / 255.0f)
            << c.name;
    }
    EXPECT_EQ(Blocks::getRand2(area, 2, 1), 0xCC);
    EXPECT_EQ(Blocks::getRand3(area, 2, 1), 0xBB);
    EXPECT_EQ(Blocks::getRand(V3i(0, 0, 3), 9u, 0u), 0u) << "a level without tiles";
}

TEST_F(BlocksTest, TileConditions)
{
    const V3i area(0, 0, kZ);
    // rand1 128 (0.502), rand2 0, rand3 255.
    Blocks::raw(area, 1, 1) = 0xFF0080ull << 8;
    struct {
        const char* condition;
        bool holds;
    } cases[] = {
        {"1", true},           {"rand1 > 0.0", true},  {"rand1 < 0.0", false},
        {"rand1 > 0.5", true}, {"rand1 > 0.51", false}, {"rand1 < 0.51", true},
        {"rand2 < 0.01", true}, {"rand2 > 0.01", false}, {"rand3 > 1.0", true},
        {"rand3 < 1", false},  {"rand1 > x", true},    {"rand1 >  0.9", false},
        {"rand4 > 0.0", false}, {"rand1 = 0.0", false}, {"rand1>0", false},
        {"rand1 >", false},    {"", false},            {"11", false},
        {"Rand1 > 0.0", false}, {"rand", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Blocks::isRandSuccess(area, 1, 1, c.condition), c.holds) << '"' << c.condition << '"';
        // The same condition on the cell at hand.
        EXPECT_EQ(Blocks::RandCondition(c.condition).holds(Blocks::raw(area, 1, 1)), c.holds) << '"' << c.condition << '"';
    }

    // With threshold 0, ">" holds and "<" fails on every tile, unallocated
    // levels included.
    number();
    for (const V3i& a : {V3i(0, 0, kZ), V3i(2, 1, kZ), V3i(0, 0, 3)}) {
        for (int y = -1; y <= kTilesY; ++y) {
            for (int x = -1; x <= kTilesX; ++x) {
                ASSERT_TRUE(Blocks::isRandSuccess(a, x, y, "rand1 > 0.0"));
                ASSERT_FALSE(Blocks::isRandSuccess(a, x, y, "rand2 < 0.0"));
            }
        }
    }
}

TEST_F(BlocksTest, NeighbourhoodQueries)
{
    const V3i area(1, 0, kZ);
    const std::vector<TileType> walls{kTileWall};
    const std::vector<TileType> none;

    // A plus of walls around (3, 3) at distance 1, a diagonal wall at (4, 4).
    const int walled[][2] = {{3, 2}, {2, 3}, {3, 4}, {4, 3}, {4, 4}};
    for (const auto& p : walled) {
        Blocks::set(area, p[0], p[1], kTileWall);
    }
    EXPECT_TRUE(Blocks::areAll(area, 3, 3, 1, 1, walls));
    EXPECT_FALSE(Blocks::areAll(area, 3, 3, 1, 3, walls)) << "three diagonals are open";
    EXPECT_TRUE(Blocks::areAny(area, 3, 3, 1, 2, walls));
    EXPECT_FALSE(Blocks::areAny(area, 3, 3, 2, 3, walls));
    EXPECT_TRUE(Blocks::areAll(area, 3, 3, 1, 0, walls)) << "no tile tested";
    EXPECT_FALSE(Blocks::areAny(area, 3, 3, 1, 0, walls));
    EXPECT_FALSE(Blocks::areAll(area, 3, 3, 1, 1, none));
    EXPECT_EQ(Blocks::getDepth(area, 3, 3, walls, 5, 1), 1);
    EXPECT_EQ(Blocks::getDepth(area, 3, 3, {kTileEmpty}, 5, 2), 0);
    EXPECT_EQ(Blocks::getDepth(area, 0, 0, walls, 0, 1), 0);
    EXPECT_EQ(Blocks::getDepth(area, 0, 0, walls, 4, 0), 4);

    // Windows: the 3 x 3 around (3, 3) holds five walls.
    EXPECT_FALSE(Blocks::areAll(area, V3i(3, 3, 0), 3, 3, walls, 0));
    EXPECT_TRUE(Blocks::areAll(area, V3i(3, 3, 0), 3, 3, {kTileWall, kTileEmpty}, 0));
    EXPECT_FALSE(Blocks::areAll(area, V3i(3, 3, 0), 3, 3, walls, 1)) << "the centre is open";
    EXPECT_TRUE(Blocks::areAll(area, V3i(4, 4, 0), 1, 1, walls, 0)) << "the centre alone";
    EXPECT_TRUE(Blocks::areAny(area, V3i(3, 3, 0), 3, 3, walls, 2));
    EXPECT_FALSE(Blocks::areAny(area, V3i(3, 3, 0), 3, 3, walls, 3)) << "both flags: the centre";
    EXPECT_FALSE(Blocks::areAll(area, V3i(3, 3, 0), 3, 3, none, 0));
    // Offsets outside the area are skipped: only (0, 0) is tested here.
    Blocks::set(area, 0, 0, kTileWall);
    EXPECT_TRUE(Blocks::areAll(area, V3i(-1, -1, 0), 3, 3, walls, 0));
    EXPECT_TRUE(Blocks::areAll(area, V3i(-5, -5, 0), 3, 3, none, 0)) << "nothing tested";

    // Edges: a wall with an open straight neighbour; outside the level no
    // neighbour counts.
    EXPECT_TRUE(Blocks::isEdge(area, 3, 2, walls));
    EXPECT_FALSE(Blocks::isEdge(area, 3, 3, walls)) << "not a wall";
    Blocks::rect(V3i(0, 0, kZ), 0, 1, 0, 1, kTileWall);
    EXPECT_FALSE(Blocks::isEdge(V3i(0, 0, kZ), 0, 0, walls));
    EXPECT_TRUE(Blocks::isEdge(V3i(0, 0, kZ), 1, 1, walls));
    EXPECT_FALSE(Blocks::isEdge(V3i(0, 0, kZ), -1, 0, walls)) << "outside the level";

    EXPECT_TRUE(Blocks::hasAnyAbove(area, 3, 4, walls));
    EXPECT_FALSE(Blocks::hasAnyAbove(area, 3, 5, walls));
    EXPECT_FALSE(Blocks::hasAnyAbove(area, 3, kTilesY, {kTileEmpty}));
}

// A mountain's depth is read straight from the grid where all its rings lie
// inside the level and through the clamped reads near the level's edge:
// both must give the first ring (as areAll tests it) that is not all listed,
// for every tile of the level and a rim beyond it, every mix of ring kinds.
TEST_F(BlocksTest, DepthIsTheFirstRingNotAllListedEverywhere)
{
    // Walls everywhere but a scatter of open tiles, so depths of 0 to 5 occur.
    for (int Y = 0; Y < kHeight; ++Y) {
        for (int X = 0; X < kWidth; ++X) {
            const bool open = (X * 7 + Y * 13) % 17 == 0 || (X == 10 && Y == 6);
            Blocks::set(V3i(0, 0, kZ), X, Y, open ? kTileEmpty : kTileWall);
        }
    }
    const std::vector<TileType> walls{kTileWall, kTileRock};
    int deepest = 0;
    int interior = 0;
    for (const V3i& area : {V3i(0, 0, kZ), V3i(1, 1, kZ), V3i(2, 1, kZ)}) {
        for (int y = -3; y < kTilesY + 3; ++y) {
            for (int x = -3; x < kTilesX + 3; ++x) {
                for (unsigned flags : {1u, 2u, 3u}) {
                    int rings = 0;
                    while (rings < 5 && Blocks::areAll(area, x, y, rings + 1, flags, walls)) {
                        ++rings;
                    }
                    ASSERT_EQ(Blocks::getDepth(area, x, y, walls, 5, flags), rings)
                        << "area " << area.x << "," << area.y << " tile " << x << "," << y << " flags " << flags;
                    deepest = std::max(deepest, rings);
                    const int X = x + area.x * kTilesX;
                    const int Y = y + area.y * kTilesY;
                    interior += X >= 5 && X < kWidth - 5 && Y >= 5 && Y < kHeight - 5;
                }
            }
        }
    }
    EXPECT_GE(deepest, 4) << "the scatter leaves deep tiles";
    EXPECT_GT(interior, 0) << "some tiles have every ring inside the level";

    // The whole area's rings at once (straight and diagonal) match tile by
    // tile, for every area of the level; a ring count beyond 8 is refused.
    const Blocks::TileSet set(walls);
    for (int ay = 0; ay < 2; ++ay) {
        for (int ax = 0; ax < 3; ++ax) {
            const V3i area(ax, ay, kZ);
            for (int maxDepth : {0, 1, 5, 8}) {
                std::vector<unsigned char> all(kTilesX * kTilesY, 99);
                ASSERT_TRUE(blockheights::depths(area, kTilesX, kTilesY, set, maxDepth, all.data()));
                for (int y = 0; y < kTilesY; ++y) {
                    for (int x = 0; x < kTilesX; ++x) {
                        ASSERT_EQ(all[static_cast<size_t>(x + y * kTilesX)], Blocks::getDepth(area, x, y, walls, maxDepth, 3))
                            << "area " << ax << "," << ay << " tile " << x << "," << y << " max " << maxDepth;
                    }
                }
            }
        }
    }
    unsigned char unused[kTilesX * kTilesY];
    EXPECT_FALSE(blockheights::depths(V3i(0, 0, kZ), kTilesX, kTilesY, set, 9, unused));
    EXPECT_FALSE(blockheights::depths(V3i(0, 0, kZ), 60, kTilesY, set, 5, unused)) << "wider than a mask";
}

// The cells of an area for row loops are the cells the strict accessor
// reaches, and there are none where a tile of the block is not in the level.
TEST_F(BlocksTest, AreaCellsAreTheCellsOfTheAreasTiles)
{
    int64_t stride = 0;
    for (const V3i& area : {V3i(0, 0, kZ), V3i(2, 1, kZ)}) {
        Blocks::Cell* cells = Blocks::areaCells(area, kTilesX, kTilesY, stride);
        ASSERT_NE(cells, nullptr);
        for (int y = 0; y < kTilesY; ++y) {
            for (int x = 0; x < kTilesX; ++x) {
                ASSERT_EQ(&cells[x + y * stride], &Blocks::raw(area, x, y)) << x << "," << y;
            }
        }
    }
    // A block reaching past the level's edge, an area beyond it, an empty
    // block, a level without cells.
    EXPECT_EQ(Blocks::areaCells(V3i(2, 1, kZ), kTilesX + 1, kTilesY, stride), nullptr);
    EXPECT_EQ(Blocks::areaCells(V3i(2, 1, kZ), kTilesX, kTilesY + 1, stride), nullptr);
    EXPECT_NE(Blocks::areaCells(V3i(1, 0, kZ), kTilesX + 1, kTilesY + 1, stride), nullptr)
        << "a block spilling into the neighbours inside the level";
    EXPECT_EQ(Blocks::areaCells(V3i(3, 0, kZ), 1, 1, stride), nullptr);
    EXPECT_EQ(Blocks::areaCells(V3i(-1, 0, kZ), 1, 1, stride), nullptr);
    EXPECT_EQ(Blocks::areaCells(V3i(0, 0, kZ), 0, 1, stride), nullptr);
    EXPECT_EQ(Blocks::areaCells(V3i(0, 0, 3), 1, 1, stride), nullptr);
}

TEST_F(BlocksTest, CountsAndClosestTiles)
{
    const V3i area(1, 1, kZ);
    Blocks::rect(area, 6, 0, 0, 0, kTileRock);
    Blocks::set(area, 3, 0, kTileWall);
    EXPECT_EQ(Blocks::count(area, 5, 2, 0, 0, kTileRock), 3) << "tiles 2..5, one a wall";
    EXPECT_EQ(Blocks::count(area, 2, 5, 0, 0, {kTileRock, kTileWall}), 4);
    EXPECT_EQ(Blocks::count(area, 0, 6, 1, 0, kTileEmpty), kTilesX);
    Blocks::rect(area, 0, 6, 0, 0, Blocks::TileList{kTileWall}, kTileBush);
    Blocks::rect(area, 0, 6, 0, 0, kTileRock, kTileEmpty);
    EXPECT_EQ(Blocks::count(area, 0, 6, 0, 0, kTileEmpty), kTilesX - 1);
    EXPECT_EQ(Blocks::get(area, 3, 0), kTileBush);

    // Ties: the lower row first, then the western tile.
    const V3i other(0, 0, kZ);
    Blocks::set(other, 1, 3, kTileStatue);
    Blocks::set(other, 3, 1, kTileStatue);
    int x = -1;
    int y = -1;
    Blocks::findClosest(other, {kTileStatue}, 2, 2, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 1);
    Blocks::set(other, 0, 2, kTileLamp);
    Blocks::set(other, 4, 2, kTileLamp);
    Blocks::findClosest(other, {kTileLamp}, 2, 2, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);
    Blocks::findClosest(other, {kTileLamp, kTileStatue}, 4, 1, x, y);
    EXPECT_EQ(x, 3) << "the lower of two at distance 1";
    EXPECT_EQ(y, 1);
    Blocks::findClosest(other, {kTileMooring}, 2, 2, x, y);
    EXPECT_EQ(x, 3) << "untouched when none";
}

TEST_F(BlocksTest, CornerDepthsAndDepthCasts)
{
    const V3i area(1, 0, kZ);
    // Ground levels around (3, 3), rows from the south:
    //   1   2   3
    //  -4  -5  -6
    //   7   8   9
    const int zs[3][3] = {{7, 8, 9}, {-4, -5, -6}, {1, 2, 3}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Blocks::setZ(area, 2 + col, 2 + row, zs[row][col]);
        }
    }
    float out[4];
    Blocks::getCornerDepths(area, 3, 3, 2.0f, out);
    EXPECT_EQ(out[kQuadrantSE], float((8 + 9 - 5 - 6) >> 2) * 2.0f);   //  6 / 4 -> 1
    EXPECT_EQ(out[kQuadrantSW], float((7 + 8 - 4 - 5) >> 2) * 2.0f);   //  6 / 4 -> 1
    EXPECT_EQ(out[kQuadrantNW], -4.0f) << "-6 / 4 rounds down to -2";
    EXPECT_EQ(out[kQuadrantNE], -4.0f);

    // A rising cast east from (0, 1): 10, then a tile already at 5 keeps it
    // and the walk goes on from 8, then 11; n 5 visits four tiles.
    Blocks::setZ(area, 2, 1, 5);
    Blocks::depthCast(area, 0, 1, 1, 0, 10, 5, 3, true, {kTileWall});
    const int rising[] = {0, 10, 5, 8, 11, 0};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(Blocks::getZ(area, x, 1), rising[x]) << x;
    }
    // A falling cast north keeps a tile already between 0 and its target,
    // overwrites a deeper one, and stops at the first wall.
    Blocks::set(area, 0, 5, kTileWall);
    Blocks::setZ(area, 0, 2, -20);
    Blocks::setZ(area, 0, 3, -3);
    Blocks::depthCast(area, 0, 0, 0, 1, -2, 10, -2, true, {kTileWall});
    const int falling[] = {0, -2, -4, -3, -5, 0};
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(Blocks::getZ(area, 0, y), falling[y]) << y;
    }
    // Walking west while tiles are listed (empty): across the area's edge
    // into its neighbour, until the rock.
    Blocks::set(V3i(0, 0, kZ), 2, 0, kTileRock);
    Blocks::depthCast(area, 1, 0, -1, 0, 50, 100, 0, false, {kTileEmpty});
    const int west[] = {0, 0, 0, 50, 50, 50, 50, 50, 0};  // level columns 0..8
    for (int X = 0; X < 9; ++X) {
        EXPECT_EQ(Blocks::getZ(V3i(0, 0, kZ), X, 0), west[X]) << X;
    }
    Blocks::depthCast(area, 3, 0, 1, 0, 50, 1, 0, false, {kTileEmpty});
    EXPECT_EQ(Blocks::getZ(area, 4, 0), 0) << "n below 2 does nothing";
}

TEST_F(BlocksTest, CastsEndAtTheLevelsEdgeWithoutWrapping)
{
    // Rising casts over an empty level (no wall to stop them), from level
    // tile (19, 10) near the north-east corner unless said otherwise: each
    // writes 1, 2, ... on exactly the tiles of its ray inside the level, so
    // the count of tiles with a level and the level of the farthest one show
    // a walk that stops early, runs on into the next row or wraps around.
    struct Case {
        const char* name;
        int x, y, dx, dy, n;
        int tiles;  // written, the last at (x, y) + tiles * (dx, dy)
    };
    const Case cases[] = {
        {"east", 19, 10, 1, 0, 100, 1},
        {"west", 19, 10, -1, 0, 100, 19},
        {"north", 19, 10, 0, 1, 100, 1},
        {"south", 19, 10, 0, -1, 100, 10},
        {"north-east", 19, 10, 1, 1, 100, 1},
        {"north-west", 19, 10, -1, 1, 100, 1},
        {"south-east", 19, 10, 1, -1, 100, 1},
        {"south-west", 19, 10, -1, -1, 100, 10},
        {"west, n 5", 19, 10, -1, 0, 5, 4},
        {"from outside, entering at once", -1, 3, 1, 0, 100, 21},
        {"from outside, first step outside", -2, 3, 1, 0, 100, 0},
        {"two at a time east", 2, 3, 2, 0, 100, 9},
    };
    const V3i level(0, 0, kZ);
    for (const Case& c : cases) {
        Blocks::dealloc();
        Blocks::alloc(kZ, 3, 2, kTilesX, kTilesY);
        Blocks::depthCast(level, c.x, c.y, c.dx, c.dy, 1, c.n, 1, true, {kTileWall});
        int written = 0;
        for (int Y = 0; Y < kHeight; ++Y) {
            for (int X = 0; X < kWidth; ++X) {
                written += Blocks::getZ(level, X, Y) != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(written, c.tiles) << c.name;
        if (c.tiles > 0) {
            EXPECT_EQ(Blocks::getZ(level, c.x + c.tiles * c.dx, c.y + c.tiles * c.dy), c.tiles) << c.name;
        }
    }
}

// The height pass's casts over a whole area walk the grid directly; they must
// leave every cell as the tile-by-tile edge test, setZ and depthCast calls do
// (the casts keep the lower level, so their order shows in the result too).
// Areas at each side and corner of the level, whose rims reach beyond it,
// over a scatter of boundary tiles and of levels already set either side of 0;
// and areas of a level 240 tiles wide with few boundary tiles or a wall down
// its west side only, whose rising casts run past the 128 steps where the
// stored level stops growing, over tiles that keep their lower level or lose
// a level below 1.
TEST_F(BlocksTest, EdgeCastsOverAnAreaAreTheTileByTileCasts)
{
    const std::vector<TileType> list{kTileWall, kTileWater};
    const Blocks::TileSet set(list);
    const auto byAccessors = [&](const V3i& area, int w, int h, int reach, bool overworld) {
        for (int y = -2; y <= h + 1; ++y) {
            for (int x = -2; x <= w + 1; ++x) {
                if (!Blocks::isEdge(area, x, y, set)) {
                    continue;
                }
                Blocks::setZ(area, x, y, -1);
                for (int k = 0; k < 8; ++k) {
                    const int dx = kCompassSteps[k][0];
                    const int dy = kCompassSteps[k][1];
                    if (k % 2 == 0 && !(overworld && k == kCompassN) && !Blocks::is(area, x - dx, y - dy, set)) {
                        Blocks::depthCast(area, x, y, dx, dy, -2, reach / 2, -1, false, set);
                    }
                    if (!Blocks::is(area, x + dx, y + dy, set)) {
                        Blocks::depthCast(area, x, y, dx, dy, 1, reach, 1, true, set);
                    }
                }
            }
        }
    };
    constexpr int kWideZ = 1;
    constexpr int kWideTilesX = 60;
    constexpr int kWideTilesY = 8;
    Blocks::alloc(kWideZ, 4, 2, kWideTilesX, kWideTilesY);
    struct Case {
        V3i area;
        int reach;
        bool overworld;
        int percentBoundary;  // -1: the level's west column only
    };
    const Case cases[] = {
        {V3i(0, 0, kZ), 14, false, 35},     {V3i(1, 0, kZ), 14, true, 35},      {V3i(2, 1, kZ), 56, true, 20},
        {V3i(1, 1, kZ), 56, false, 20},     {V3i(2, 0, kZ), 3, false, 35},      {V3i(0, 1, kZ), 5, true, 50},
        {V3i(1, 0, kZ), 56, true, 8},       {V3i(1, 1, kZ), 14, true, 65},      {V3i(0, 0, kWideZ), 480, true, 2},
        {V3i(2, 1, kWideZ), 480, false, 1}, {V3i(3, 0, kWideZ), 200, true, 4},  {V3i(0, 1, kWideZ), 480, true, -1},
        {V3i(0, 0, kWideZ), 300, false, -1},
    };
    uint32_t random = 12345;
    const auto next = [&random](uint32_t n) {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % n;
    };
    int longCasts = 0;
    for (const Case& c : cases) {
        const V3i whole(0, 0, c.area.z);
        const Blocks::Level& level = Blocks::level(c.area.z);
        const auto cells = [&]() {
            std::vector<Blocks::Cell> now;
            for (int Y = 0; Y < level.height; ++Y) {
                for (int X = 0; X < level.width; ++X) {
                    now.push_back(Blocks::raw(whole, X, Y));
                }
            }
            return now;
        };
        for (int Y = 0; Y < level.height; ++Y) {
            for (int X = 0; X < level.width; ++X) {
                const bool wall = c.percentBoundary < 0;
                const bool boundary = wall ? X == 0 : next(100) < static_cast<uint32_t>(c.percentBoundary);
                Blocks::raw(whole, X, Y) = 0;
                Blocks::set(whole, X, Y, boundary ? list[next(2)] : kTileEmpty);
                // Beside the wall most tiles start unset, so the casts east
                // rise unhindered; a few keep a low level, a few lose theirs.
                const uint32_t roll = next(100);
                const int z = !wall ? static_cast<int>(next(11)) - 5 : roll < 2 ? 1 + static_cast<int>(next(5)) : roll < 4 ? -3 : 0;
                Blocks::setZ(whole, X, Y, z);
            }
        }
        const std::vector<Blocks::Cell> before = cells();
        const auto restore = [&]() {
            for (int Y = 0; Y < level.height; ++Y) {
                for (int X = 0; X < level.width; ++X) {
                    Blocks::raw(whole, X, Y) = before[static_cast<size_t>(X + Y * level.width)];
                }
            }
        };
        byAccessors(c.area, level.tilesX, level.tilesY, c.reach, c.overworld);
        const std::vector<Blocks::Cell> expected = cells();
        ASSERT_NE(expected, before) << "the casts change levels";
        for (int Y = 0; Y < level.height; ++Y) {
            for (int X = 0; X < level.width; ++X) {
                longCasts += Blocks::getZ(whole, X, Y) > 128 - 5 ? 1 : 0;
            }
        }
        restore();
        blockheights::fromEdges(c.area, level.tilesX, level.tilesY, set, c.reach, c.overworld);
        const std::vector<Blocks::Cell> got = cells();
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i], expected[i]) << "level " << c.area.z << " tile " << i % static_cast<size_t>(level.width)
                                           << "," << i / static_cast<size_t>(level.width) << " from area "
                                           << c.area.x << "," << c.area.y << " reach " << c.reach
                                           << (c.overworld ? " overworld" : "");
        }
    }
    EXPECT_GT(longCasts, 0) << "some casts rise to the highest stored level";
}

// A rectangle fill writes the rectangle's tiles inside the level, as a
// strict write of each tile does, and reads them as the clamped read does:
// rectangles of every corner order, across area and level edges, of each
// kind of fill, over tiles of three kinds.
TEST_F(BlocksTest, RectanglesFillAsTileByTileWrites)
{
    const V3i whole(0, 0, kZ);
    const std::vector<TileType> kinds{kTileWall, kTileRock, kTileEmpty};
    const Blocks::TileList listed{kTileRock, kTileEmpty};
    uint32_t random = 99;
    const auto next = [&random](int n) {
        random = random * 1664525u + 1013904223u;
        return static_cast<int>((random >> 8) % static_cast<uint32_t>(n));
    };
    const auto cells = [&] {
        std::vector<Blocks::Cell> now;
        for (int Y = 0; Y < kHeight; ++Y) {
            for (int X = 0; X < kWidth; ++X) {
                now.push_back(Blocks::raw(whole, X, Y));
            }
        }
        return now;
    };
    int changed = 0;
    for (int round = 0; round < 300; ++round) {
        number();
        for (int Y = 0; Y < kHeight; ++Y) {
            for (int X = 0; X < kWidth; ++X) {
                Blocks::set(whole, X, Y, kinds[static_cast<size_t>(next(3))]);
            }
        }
        const std::vector<Blocks::Cell> before = cells();
        const V3i area(next(3), next(2), kZ);
        const int x1 = next(kTilesX + 8) - 4;
        const int x2 = next(kTilesX + 8) - 4;
        const int y1 = next(kTilesY + 8) - 4;
        const int y2 = next(kTilesY + 8) - 4;
        const int kind = round % 3;
        const auto each = [&](const std::function<void(int, int)>& f) {
            for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
                for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
                    f(x, y);
                }
            }
        };
        if (kind == 0) {
            each([&](int x, int y) { Blocks::set(area, x, y, kTileBush); });
        } else if (kind == 1) {
            each([&](int x, int y) { Blocks::set(area, x, y, kTileRock, kTileBush); });
        } else {
            each([&](int x, int y) {
                if (Blocks::is(area, x, y, listed)) {
                    Blocks::set(area, x, y, kTileBush);
                }
            });
        }
        const std::vector<Blocks::Cell> expected = cells();
        changed += expected != before ? 1 : 0;
        for (int Y = 0; Y < kHeight; ++Y) {
            for (int X = 0; X < kWidth; ++X) {
                Blocks::raw(whole, X, Y) = before[static_cast<size_t>(X + Y * kWidth)];
            }
        }
        if (kind == 0) {
            Blocks::rect(area, x1, x2, y1, y2, kTileBush);
        } else if (kind == 1) {
            Blocks::rect(area, x1, x2, y1, y2, kTileRock, kTileBush);
        } else {
            Blocks::rect(area, x1, x2, y1, y2, listed, kTileBush);
        }
        ASSERT_EQ(cells(), expected) << "round " << round << " area " << area.x << "," << area.y << " x " << x1
                                     << ".." << x2 << " y " << y1 << ".." << y2 << " kind " << kind;
    }
    EXPECT_GT(changed, 200) << "most rectangles reach the level";
}

TEST_F(BlocksTest, ShapesStayInTheirAreaExceptRectangles)
{
    // Two areas of 21 x 20 tiles on level 1.
    Blocks::alloc(1, 2, 1, 21, 20);
    struct {
        const char* name;
        V3i area;
        ShapeType shape;
        int w, h;
        int inLevel;   // tiles written in the whole level
        int inArea;    // of them in the area itself
    } cases[] = {
        {"rectangle from the east area", V3i(1, 0, 1), kShapeRectangle, 9, 7, 63, 49},
        {"rectangle from the westmost", V3i(0, 0, 1), kShapeRectangle, 9, 7, 49, 49},
        {"diamond", V3i(1, 0, 1), kShapeDiamond, 9, 7, 13, 13},   // |dx| + |dy| < 3, x >= 0
        {"ellipse", V3i(1, 0, 1), kShapeEllipse, 5, 5, 21, 21},   // 5 x 5 less its corners
        {"ellipse without size", V3i(1, 0, 1), kShapeEllipse, 0, 0, 1, 1},
        {"unknown shape", V3i(1, 0, 1), ShapeType(3), 9, 7, 0, 0},
    };
    for (const auto& c : cases) {
        Blocks::rect(V3i(0, 0, 1), 0, 41, 0, 19, kTileEmpty);
        Blocks::shape(c.area, V3i(2, 10, 0), c.shape, c.w, c.h, kTileRock);
        EXPECT_EQ(Blocks::count(V3i(0, 0, 1), 0, 41, 0, 19, kTileRock), c.inLevel) << c.name;
        EXPECT_EQ(Blocks::count(c.area, 0, 20, 0, 19, kTileRock), c.inArea) << c.name;
    }

    // The filter sees offsets for rectangles and tiles for ellipses.
    std::vector<std::pair<int, int>> asked;
    const auto record = [&](int a, int b) {
        asked.emplace_back(a, b);
        return a == 0;
    };
    Blocks::rect(V3i(0, 0, 1), 0, 41, 0, 19, kTileEmpty);
    Blocks::shape(V3i(0, 0, 1), V3i(5, 5, 0), kShapeRectangle, 3, 1, kTileRock, record);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{-1, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(Blocks::count(V3i(0, 0, 1), 0, 41, 0, 19, kTileRock), 1);
    EXPECT_TRUE(Blocks::is(V3i(0, 0, 1), 5, 5, kTileRock));
    asked.clear();
    Blocks::shape(V3i(0, 0, 1), V3i(5, 5, 0), kShapeEllipse, 1, 1, kTileRock, record);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{5, 5}}));
}

TEST_F(BlocksTest, AccessorsAllocateNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    number();
    const std::string condition = "rand1 > 0.5";
    const std::vector<TileType> list{kTileWall, kTileRock};
    const V3i area(1, 1, kZ);
    testsupport::AllocationCount count;
    int sum = 0;
    for (int i = -10; i < 10; ++i) {
        sum += Blocks::get(area, i, i) + Blocks::getRand1(area, i, -i) + Blocks::getHeight(area, i, 2);
        Blocks::set(area, i, 0, kTileWall);
        sum += Blocks::isRandSuccess(area, i, 1, condition) + Blocks::is(area, i, 0, list);
        sum += Blocks::areAll(area, i, 2, 1, 3, list) + Blocks::count(area, 0, 6, 0, 5, list);
    }
    EXPECT_EQ(count.allocations(), 0u);
    EXPECT_GT(sum, 0);
}

}  // namespace
