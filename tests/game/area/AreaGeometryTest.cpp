/*
 * Checks the arithmetic of an area: which tile a world point falls on, where walls, margins,
 * quadrants and edges lie, which neighbour a step leads to, and how a position text becomes a
 * point. The fixture gives each test a cleared world with known block size and margins, and
 * addArea stores areas in the world's map under the hash of their position. Tests that depend on
 * tiles call Blocks::alloc before they fill any.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "area/Area.h"
#include "game/AreaTestSupport.h"
#include "world/Blocks.h"
#include "base/Kit_random.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

using worldstate::world;

// Tiles that are not square, so a swapped axis shows.
const V3f kBlock(20.0f, 12.0f, 16.0f);

class AreaGeometry : public ::testing::Test {
protected:
    // Block size and margins belong to the Area class, not to one area, so values set here would
    // reach other suites if TearDown did not undo them. The block size must be saved before it is
    // replaced.
    void SetUp() override
    {
        World::clearWorld();
        _savedBlock = Area::blockSize;
        setBlockSize(kBlock);
        Area::setMargins(15, 15, 7, 17);
    }
    void TearDown() override
    {
        setBlockSize(_savedBlock);
        Area::setMargins(0, 0, 0, 0);
        World::clearWorld();
    }

    // Hides the gametest function of the same name within the fixture, so the qualified call is
    // needed; without it the method would call itself.
    static void setBlockSize(const V3f& size) { gametest::setBlockSize(size); }

    // A 21 x 20 area with walls 1 thick, kept in the world's map.
    static Area& addArea(const V3i& pos)
    {
        Area& area = world.areas.emplace(pos.hash(), Area()).first;
        area.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, 0, 1.0f, 1.0f);
        return area;
    }

private:
    V3f _savedBlock;
};

struct TileCase {
    const char* name;
    float px, py;
    int x, y;
};

TEST_F(AreaGeometry, WorldPointsBelongToTheNearestTileCentre)
{
    // Column centres lie at half blocks and row centres at whole ones: tile 3,2 is at 3.5 * 20 =
    // 70 and 2 * 12 = 24. Column boundaries therefore fall on multiples of 20, row boundaries half
    // a row from a centre.
    EXPECT_EQ(Area::getTilePos(0, 0), gx::Vec2(0.5f * kBlock.x, 0.0f));
    EXPECT_EQ(Area::getTilePos(3, 2), gx::Vec2(3.5f * kBlock.x, 2.0f * kBlock.y));

    // A point on a boundary belongs to the tile farther from 0.
    const std::vector<TileCase> cases = {
        {"a quarter tile in", 0.25f * kBlock.x, 0, 0, 0},
        {"the origin", 0, 0, -1, 0},
        {"the first boundary", kBlock.x, 0, 1, 0},
        {"just short of it", kBlock.x - 0.01f, 0, 0, 0},
        {"half a row up", 0.5f * kBlock.x, 0.5f * kBlock.y, 0, 1},
        {"just under half a row", 0.5f * kBlock.x, 0.49f * kBlock.y, 0, 0},
        {"west of the area", -0.75f * kBlock.x, 0, -1, 0},
        {"south of the area", 0.5f * kBlock.x, -0.6f * kBlock.y, 0, -1},
    };
    for (const TileCase& c : cases) {
        int x = 99;
        int y = 99;
        Area::getTilePos(V3f(c.px, c.py, 5.0f), x, y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
    EXPECT_EQ(Area::snapTilePos(V3f(3.9f * kBlock.x, 1.2f * kBlock.y, 0)), Area::getTilePos(3, 1));
    EXPECT_FLOAT_EQ(Area::getTileDist(1, 1, 4, 5), 5.0f);
}

struct WallCase {
    int x, y, extra;
    bool within;
};

// With walls 1 thick, columns 2 to 18 and rows 1 to 16 are within. An extra of 1 moves the bounds
// in by a tile: 2,1 drops out while 3,2 stays, and row 16 drops out.
TEST_F(AreaGeometry, WallsLeaveAnExtraColumnEachSideAndTwoRowsNorth)
{
    Area& area = addArea(V3i(0, 0, 0));
    const std::vector<WallCase> cases = {
        {1, 1, 0, false}, {2, 1, 0, true},  {2, 0, 0, false}, {2, 16, 0, true},
        {2, 17, 0, false}, {18, 5, 0, true}, {19, 5, 0, false}, {2, 1, 1, false},
        {3, 2, 1, true},   {3, 15, 1, true}, {3, 16, 1, false}, {17, 2, 1, true},
    };
    for (const WallCase& c : cases) {
        EXPECT_EQ(area.isWithinWalls(c.x, c.y, c.extra), c.within) << c.x << "," << c.y << " +" << c.extra;
    }
    // Clamping lands within the walls and keeps what already was.
    for (int extra = 0; extra <= 2; ++extra) {
        for (int y = -3; y < 24; ++y) {
            for (int x = -3; x < 25; ++x) {
                int cx = x;
                int cy = y;
                area.clampWithinWalls(cx, cy, extra);
                EXPECT_TRUE(area.isWithinWalls(cx, cy, extra)) << x << "," << y;
                if (area.isWithinWalls(x, y, extra)) {
                    EXPECT_TRUE(cx == x && cy == y) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(AreaGeometry, WallDepthCountsStepsTowardsTheCentre)
{
    Area& area = addArea(V3i(0, 0, 0));
    Blocks::alloc(0, 1, 1, 21, 20);
    // Both ends of a range are filled, so columns 0 to 2 give a thickness of 3. Column 5 is wall
    // in rows 0 to 4 and meets the wall along row 5, which makes 6 northwards.
    Blocks::rect(area.pos, 0, 2, 0, 19, kTileWall);
    Blocks::rect(area.pos, 18, 20, 0, 19, kTileWall);
    Blocks::rect(area.pos, 0, 20, 5, 5, kTileWall);
    Blocks::rect(area.pos, 5, 5, 0, 4, kTileWall);
    EXPECT_EQ(area.getWallThicknessX(0, 8), 3);
    EXPECT_EQ(area.getWallThicknessX(20, 8), 3) << "from the east side, westwards";
    EXPECT_EQ(area.getWallThicknessX(0, 5), -1) << "walls all the way";
    EXPECT_EQ(area.getWallThicknessY(5, 0), 6) << "northwards from the south edge";
    area.hiddenStairs = V3i(3, 8, 0);
    EXPECT_EQ(area.getWallThicknessX(0, 8), 4) << "the hidden stairs count as wall";
}

TEST_F(AreaGeometry, MarginsReportTheSideLeft)
{
    Area& area = addArea(V3i(0, 0, 0));
    const gx::Rect& m = area.getMargin();
    const float east = m.origin.x + m.size.width;
    const float north = m.origin.y + m.size.height;
    EXPECT_EQ(area.getMarginDir(gx::Vec2(100, 100)), kCompassNone);
    EXPECT_EQ(area.getMarginDir(gx::Vec2(east, 100)), kCompassE) << "the edge itself is beyond";
    EXPECT_EQ(area.getMarginDir(gx::Vec2(14, 100)), kCompassW);
    EXPECT_EQ(area.getMarginDir(gx::Vec2(100, 6)), kCompassS);
    EXPECT_EQ(area.getMarginDir(gx::Vec2(100, north)), kCompassN);
    EXPECT_EQ(area.getMarginDir(gx::Vec2(0, 0)), kCompassW) << "a corner reports its side";
    EXPECT_EQ(area.getMarginDir(gx::Vec2(east + 1, north + 1)), kCompassE);

    // A box centred across and standing on its point.
    EXPECT_TRUE(area.isWithinMargin(V3f(100, 50, 0), V3f(10, 10, 0)));
    EXPECT_FALSE(area.isWithinMargin(V3f(19, 50, 0), V3f(10, 10, 0)));
    // Standing on north - 10 with a height of 10, the box touches the north edge, which already
    // counts as beyond.
    EXPECT_FALSE(area.isWithinMargin(V3f(100, north - 10, 0), V3f(10, 10, 0)));

    EXPECT_TRUE(area.isWithinArea(V3f(area.size.x / 2, 0, 0), 0.0f));
    EXPECT_FALSE(area.isWithinArea(V3f(area.size.x / 2, -1, 0), 0.0f));
    // The last argument is a share of the size: 0.2 rules out a point at 95 percent of the width,
    // which an inset of 0.2 units would let in.
    EXPECT_FALSE(area.isWithinArea(V3f(area.size.x * 0.95f, 10, 0), 0.2f));
    EXPECT_FALSE(Area().isWithinArea(V3f(0, 0, 0), 0.0f)) << "no area, no inside";
}

TEST_F(AreaGeometry, QuadrantsAndSides)
{
    Area& area = addArea(V3i(0, 0, 0));
    EXPECT_EQ(area.getQuadrant(15, 2), kQuadrantSE);
    EXPECT_EQ(area.getQuadrant(2, 2), kQuadrantSW);
    EXPECT_EQ(area.getQuadrant(2, 15), kQuadrantNW);
    EXPECT_EQ(area.getQuadrant(15, 15), kQuadrantNE);
    EXPECT_EQ(area.getQuadrant(10, 10), kQuadrantNW) << "x 10 lies west of 10.5, row 10 is the north half";
    EXPECT_EQ(area.getCompassDir(10, 10, 0xff), kCompassNone);
    EXPECT_EQ(area.getCompassDir(10, 18, 0xff), kCompassN);
    EXPECT_EQ(area.getCompassDir(1, 10, 0xff), kCompassW);

    // Outside the diamond a tile faces the edge it lies nearest.
    EXPECT_EQ(area.getDir(2, 0), kDirSouth);
    EXPECT_EQ(area.getDir(2, 19), kDirNorth);
    EXPECT_EQ(area.getDir(0, 1), kDirWest);
    EXPECT_EQ(area.getDir(20, 18), kDirEast);
}

TEST_F(AreaGeometry, NeighboursAreOneStepAway)
{
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x != 2 || y != 2) {
                addArea(V3i(x, y, 0));
            }
        }
    }
    Area& middle = Area::area(V3i(1, 1, 0));
    Area& west = Area::area(V3i(0, 1, 0));
    EXPECT_EQ(middle.getArea(5, 5), &middle);
    EXPECT_EQ(middle.getArea(-2, 5), &west) << "two columns west is the west neighbour";
    EXPECT_EQ(middle.getArea(-30, 5), &west) << "one step only";
    EXPECT_EQ(middle.getArea(-1, -1), &Area::area(V3i(0, 0, 0)));
    EXPECT_EQ(middle.getArea(21, 20), &middle) << "the missing north-east neighbour";
    EXPECT_EQ(middle.getArea(V3f(-0.75f * kBlock.x, 0, 0)), &west);
    EXPECT_EQ(west.getArea(-1, 5), &west) << "no area at a negative x";

    // The call changes its arguments to the neighbour's own tile: -2 + 21 = 19 and 25 - 20 = 5, in
    // the area one step west and one north.
    int x = -2;
    int y = 25;
    EXPECT_EQ(&middle.area(x, y), &Area::area(V3i(0, 2, 0)));
    EXPECT_EQ(x, 19);
    EXPECT_EQ(y, 5);
    x = 22;
    y = 22;
    EXPECT_EQ(&middle.area(x, y), &middle) << "missing: this area, the tile still moved";
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    // Unlike area(x, y), getAreaXY answers null when there is no neighbour, yet x is still moved:
    // -1 + 21 = 20.
    x = -1;
    y = 0;
    EXPECT_EQ(west.getAreaXY(x, y), nullptr);
    EXPECT_EQ(x, 20);
    x = 3;
    y = -1;
    EXPECT_EQ(middle.getAreaXY(x, y), &Area::area(V3i(1, 0, 0)));
    EXPECT_EQ(y, 19);

    // By direction: a missing neighbour is looked for within the level's maze.
    Area& east = Area::area(V3i(2, 1, 0));
    EXPECT_EQ(middle.getArea(kCompassNone), &middle);
    EXPECT_EQ(middle.getArea(kCompassW), &west);
    EXPECT_EQ(east.getArea(kCompassE), &east) << "no maze: this area";
    // In a 3 x 3 maze the step east from 2,1 is held at column 2. North-east of the middle is 2,2,
    // which the maze covers but the loop left out: the result is not null, so its width has to
    // tell that no area is there.
    world.mazes[0].setup(3, 3, 0, 0);
    EXPECT_EQ(east.getArea(kCompassE), &east) << "clamped back onto itself";
    Area* northEast = middle.getArea(kCompassNE);
    EXPECT_EQ(northEast->width, 0) << "the maze cell exists but its area does not";
}

TEST_F(AreaGeometry, EdgePositionsFindTheOpenTilesOfASide)
{
    Area& area = addArea(V3i(0, 0, 0));
    Blocks::alloc(0, 1, 1, 21, 20);
    Blocks::rect(area.pos, 0, 20, 0, 19, kTileWall);

    // An open middle tile answers at once, without the inset.
    Blocks::set(area.pos, 0, 10, kTileEmpty);
    EXPECT_EQ(area.getEdgePosition(kQuadrantNW, kDirWest, 5, 5, 5, 5), V3f(V2f(Area::getTilePos(0, 10)), 0));

    // Else the first run of open tiles in the quadrant's half, moved in.
    for (int x = 3; x <= 5; ++x) {
        // Tiles 3 to 5 form the run, and the wall left at 6 ends it, so tile 7 does not shift the
        // middle from 4. The south side's own middle tile stays wall, or it would answer first.
        Blocks::set(area.pos, x, 0, kTileEmpty);
    }
    Blocks::set(area.pos, 7, 0, kTileEmpty);
    const V3f south = area.getEdgePosition(kQuadrantSW, kDirSouth, 1, 2, 3, 4);
    EXPECT_FLOAT_EQ(south.x, Area::getTilePos(4, 0).x);
    EXPECT_FLOAT_EQ(south.y, 3.0f);
    EXPECT_EQ(area.getEdgePosition(kQuadrantSE, kDirSouth, 1, 2, 3, 4), V3f(0, 3, 0)) << "nothing open there";
}

TEST_F(AreaGeometry, PositionTextsDrawInTheOrderOfTheirParts)
{
    Area& area = addArea(V3i(0, 0, 0));
    Blocks::alloc(0, 1, 1, 21, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 21; ++x) {
            Blocks::setZ(area.pos, x, y, 3);
            Blocks::setHeight(area.pos, x, y, 2);
        }
    }

    // Seeding restarts the draw count, so getDrandIndex afterwards tells how many draws the text
    // used.
    seedDrands(5);
    V3f out(1, 2, 3);
    area.parsePosition(out, "rand, rand, ground");
    EXPECT_EQ(getDrandIndex(), 2u) << "one draw each for x and y, none for the ground";
    EXPECT_GE(out.x, 0.2f * area.size.x);
    EXPECT_LE(out.x, 0.8f * area.size.x);
    EXPECT_GE(out.y, 0.2f * area.size.y);
    EXPECT_LE(out.y, 0.8f * area.size.y);
    EXPECT_EQ(out.z, 5.0f) << "the top of the tile under the point";

    seedDrands(5);
    out = V3f(0, 0, 1);
    area.parsePosition(out, "rand,rand,rand");
    EXPECT_EQ(getDrandIndex(), 4u) << "z draws twice";
    EXPECT_GE(out.z, 1.0f);
    EXPECT_LE(out.z, 1.0f + area.size.z);

    struct Case {
        const char* text;
        V3f expected;
    };
    const std::vector<Case> cases = {
        {"", V3f(0, 0, 0)},
        {"10,20,30", V3f(10, 20, 30)},
        {",5", V3f(5, 2, 3)},
        {"2b,1b,0", V3f(2 * kBlock.x, kBlock.y, 0)},
        {"2b,7", V3f(2 * kBlock.x, 7, 0)},
    };
    for (const Case& c : cases) {
        seedDrands(5);
        // Starting from 1,2,3 shows which parts are kept. In ",5" the empty part is skipped, so 5
        // becomes x while y and z stay; "2b,7" has two parts and sets z to 0. A b multiplies by
        // the block size of its axis: 2b is 40 in x, 1b is 12 in y.
        out = V3f(1, 2, 3);
        area.parsePosition(out, c.text);
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(getDrandIndex(), 0u) << c.text;
    }

    seedDrands(5);
    out = V3f(100, 100, 0);
    area.parsePosition(out, "target-rand,0");
    // The one draw moves x around its incoming value, by at most 3 * 20 = 60 either way, so from
    // 40 to 160.
    EXPECT_EQ(getDrandIndex(), 1u);
    EXPECT_LE(std::abs(out.x - 100), 3 * kBlock.x);
    EXPECT_EQ(out.y, 0.0f);
}

}  // namespace
