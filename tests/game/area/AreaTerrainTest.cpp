// The terrain of generated areas: the per-tile bytes, the base layouts, the
// water, conversion, edge, cliff and height passes, and the ambience.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/AreaFixture.h"
#include "world/AreaPatterns.h"
#include "world/Maze.h"

namespace {

using worldstate::world;

// Fixture for the terrain tests. Each test allocates a level's blocks, adds an area, plants tiles,
// flags or bytes by hand, runs one pass or a few in order, and reads the tiles back. The world is
// shared state, so tests that loop over cases clear it at the top of each pass. Passes take their
// decisions from stored per-tile bytes, so planting a byte with setRand selects a branch without
// any randomness. The watery helper instead builds a whole area from a seed, for checks of
// properties that must hold whatever the draw.
class AreaTerrain : public AreaFixture {
protected:
    // The middle area of a 3 x 2 overworld whose quadrants take lake, sea,
    // river and plain styles in turn by seed, generated with its water.
    static Area& watery(unsigned seed)
    {
        // Seeds 4 apart give the same turn of the styles and differ just in the drawn bytes. With
        // seed 1 the quadrants 0 to 3 take styles 1, 2, 3 and 0: sea, river, light, lake. The maze
        // styles are set before the area is generated, and the lake pass runs after the river
        // pass, so it works on tiles that may already hold river and bridges.
        World::clearWorld();
        seedDrands(seed);
        Blocks::alloc(0, 3, 2, kW, kH);
        Maze& maze = world.mazes[0];
        maze.setup(3, 2, 0, 0);
        maze.setOpenings(1, 0, true, true, true, true);
        const StyleType styles[4] = {kStyleLake, kStyleSea, kStyleRiver, kStyleLight1};
        for (int q = 0; q < 4; ++q) {
            maze.setStyle(1, 0, static_cast<Quadrant>(q), styles[(q + seed) % 4]);
        }
        Area& area = addArea({V3i(1, 0, 0), 0, kStyleLight1});
        area.generateTiles();
        area.addRiver();
        area.addLake();
        return area;
    }
};

// ---- generation ---------------------------------------------------------------------------

TEST_F(AreaTerrain, GenerationDrawsThreeBytesPerTileRowByRowFromTheSouth)
{
    // The drawing index starts at 100 and 3 * 21 * 20 = 1260 draws follow, so it ends at 1360
    // modulo 1024 = 336. The starting index is set by hand so that the position of each tile's
    // bytes can be computed.
    Blocks::alloc(-40, 1, 1, kW, kH);
    Area& area = addArea({V3i(0, 0, -40)});
    setDrandIndex(100);
    area.generateTiles();
    EXPECT_EQ(getDrandIndex(), (100u + 3u * kW * kH) % 1024u) << "1260 draws";
    // The index moves on before it is read: the first byte comes from entry 101, not 100. Tile (x,
    // y) therefore owns entries 1, 2 and 3 past 3 * (y * 21 + x). For tile (0, 1) the first is 3 *
    // 21 + 1 = 64. The remainder by 255 keeps a byte within 0 to 254. Changing the number or order
    // of draws per tile shifts the layout of each later tile.
    const auto entry = [](int k) { return static_cast<int>(drandAt(100 + k) % 255); };
    EXPECT_EQ(Blocks::getRand1(area.pos, 0, 0), entry(1));
    EXPECT_EQ(Blocks::getRand2(area.pos, 0, 0), entry(2));
    EXPECT_EQ(Blocks::getRand3(area.pos, 0, 0), entry(3));
    EXPECT_EQ(Blocks::getRand1(area.pos, 1, 0), entry(4)) << "west to east";
    EXPECT_EQ(Blocks::getRand1(area.pos, 0, 1), entry(1 + 3 * kW)) << "then the next row north";
    EXPECT_EQ(Blocks::getRand3(area.pos, kW - 1, kH - 1), entry(3 * kW * kH));
    // A cave with its paths: the open cross stays clear of rock.
    EXPECT_EQ(Blocks::get(area.pos, 10, 0), kTileEmpty);
    // The corner lies off the cross, so finding rock here shows that the fill ran and that the
    // empty tile at (10, 0) was really spared by it.
    EXPECT_EQ(Blocks::get(area.pos, 0, 0), kTileRock);
}

// ---- base layouts ---------------------------------------------------------------------------

TEST_F(AreaTerrain, QuadrantFillShapes)
{
    // Each case fills the south-west quadrant of a new level and compares it with a rim computed
    // from the expected size, so the table needs one number per shape.
    struct Case {
        const char* name;
        int z;
        uint64_t flags;
        int seed;
        float amount;
        int size;  // of the rim shape expected
    };
    // The level, the secret flag, the seed and the amount are varied separately. The dungeon case
    // uses seed 2 to show that the rim there doesn't hang on seed 1, and the secret case passes
    // the largest amount, 3, to show that the flag overrules it.
    const std::vector<Case> cases = {
        {"side level, seed 1, amount 0", -40, 0, 1, 0.0f, 1},
        {"dungeon level: the rim whatever the seed", 3, 0, 2, 0.0f, 1},
        {"amount 2 widens the rim", -40, 0, 1, 2.0f, 4},
        {"a secret area keeps size 1 whatever the amount", -40, kFlagSecret, 1, 3.0f, 1},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(c.z, 1, 1, kW, kH);
        Area& area = addArea({V3i(0, 0, c.z), c.flags});
        area.patternQuadrant(kQuadrantSW, kStyleMountain1, c.seed, c.amount);
        for (int y = 0; y <= 10; ++y) {
            for (int x = 0; x <= 10; ++x) {
                // The rim is an L along the south and west sides plus one tile inside its corner.
                // Size 1 fills rows and columns 0 to 2 and tile (3, 4); size 4 fills 0 to 5 and
                // tile (6, 7). The quadrant is 11 by 11, and its last row and column are the
                // middle ones of the area.
                const bool rim = y <= c.size + 1 || x <= c.size + 1 || (x == c.size + 2 && y == c.size + 3);
                EXPECT_EQ(Blocks::get(area.pos, x, y), rim ? kTileRock : kTileEmpty) << c.name << " " << x << "," << y;
            }
        }
        // Column 11 is the first one past the quadrant. Row 0 would be rim if the fill ran on
        // eastwards, so an empty tile here proves the limit.
        EXPECT_EQ(Blocks::get(area.pos, 11, 0), kTileEmpty) << c.name << ": one quadrant only";
    }
}

TEST_F(AreaTerrain, QuadrantFillMirrorsAndSparesExteriorPathsUnlessTheDoorIsBombable)
{
    // Two areas side by side are needed because the bombable door added later must lead to a
    // western neighbour.
    Blocks::alloc(-40, 2, 1, kW, kH);
    Area& area = addArea({V3i(1, 0, -40)});
    // Tile (2, 5) lies in the western rim, which is columns 0 to 2 at size 1, so the flag is the
    // sole reason for it to stay empty. Its unflagged neighbour (2, 6) is the control and becomes
    // a bush.
    Blocks::addFlags(area.pos, 2, 5, Blocks::kFlagOpenPathExterior);
    area.patternQuadrant(kQuadrantSW, kStyleLight1, 1, 0.0f);
    EXPECT_EQ(Blocks::get(area.pos, 2, 5), kTileEmpty) << "a plain side keeps its path";
    EXPECT_EQ(Blocks::get(area.pos, 2, 6), kTileBush);

    // The door is given after the first fill, and the same quadrant is filled again with the same
    // arguments. The path flag is still set, so the change at (2, 5) from empty to bush comes from
    // the door type alone.
    area.setDoors({DungeonDoor(0, kDoorBombable, area.pos, V3i(0, 0, -40))});
    area.patternQuadrant(kQuadrantSW, kStyleLight1, 1, 0.0f);
    EXPECT_EQ(Blocks::get(area.pos, 2, 5), kTileBush) << "a bombable side is filled over";

    // The north-east quadrant is the same frame mirrored both ways, with the
    // four north rows as its border.
    area.patternQuadrant(kQuadrantNE, kStyleSand, 1, 0.0f);
    // Mirroring sends tile (x, y) to (20 - x, 19 - y). The single tile inside the corner, (3, 4),
    // lands on (17, 15).
    EXPECT_EQ(Blocks::get(area.pos, 20 - 3, 19 - 4), kTileRock);
    EXPECT_EQ(Blocks::get(area.pos, 20 - 5, 16), kTileRock) << "row 16 is border";
    // Tile (15, 14) mirrors (5, 5), which is inside the frame. The check on row 16 just above it
    // mirrors (5, 3), which would be open in the south-west quadrant: the north border is four
    // rows deep, 16 to 19, against three in the south.
    EXPECT_EQ(Blocks::get(area.pos, 20 - 5, 19 - 5), kTileEmpty);
}

TEST_F(AreaTerrain, DungeonRoomPillarsTapersAndOpenings)
{
    // The two cases differ in a single byte, 200 or 10, one on each side of the limit of 128. The
    // remaining bytes are pinned below so that no other optional feature of the room can cover the
    // tiles under test.
    struct Case {
        const char* name;
        int southTaperByte;  // rand1 of (2, 1): below 128 tapers
        TileType atPillars;
    };
    const std::vector<Case> cases = {
        {"pillars without the south taper", 200, kTilePillar},
        {"the south taper walls them in", 10, kTileWall},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        // Two rooms are allocated because the door leads to (0, 1, 3). It makes the gap in the
        // north wall, while the other sides, having no door, must come out closed.
        Blocks::alloc(3, 1, 2, kW, kH);
        Area& area = addArea({V3i(0, 0, 3)});
        area.setDoors({DungeonDoor(0, kDoorRegular, area.pos, V3i(0, 1, 3))});
        // The arguments of setRand are the tile's column and row, then which of the tile's three
        // bytes to set, then the value. Each feature of a room reads a tile of its own, so the
        // decisions can be forced one by one.
        setRand(area.pos, 2, 1, 1, c.southTaperByte);
        setRand(area.pos, 1, 2, 1, 10);    // pillars
        setRand(area.pos, 1, 1, 1, 200);   // no north taper
        setRand(area.pos, 3, 1, 1, 200);   // no alcoves
        setRand(area.pos, 7, 3, 1, 0);     // no side lamps
        area.patternLevelRandom();
        // The room is symmetric about column 10, so column 2 pairs with 20 - 2 = 18. The third
        // coordinate of these positions isn't used.
        for (const V3i& p : {V3i(2, 1, 0), V3i(2, 2, 0), V3i(18, 1, 0), V3i(18, 2, 0)}) {
            EXPECT_EQ(Blocks::get(area.pos, p.x, p.y), c.atPillars) << c.name << " " << p.x << "," << p.y;
        }
        EXPECT_EQ(Blocks::get(area.pos, 2, 3), kTileWall) << c.name;
        EXPECT_EQ(Blocks::get(area.pos, 18, 3), kTileWall) << c.name;
        EXPECT_EQ(Blocks::get(area.pos, 10, 0), kTileWall) << c.name << ": no south door";
        EXPECT_EQ(Blocks::get(area.pos, 10, 19), kTileEmpty) << c.name << ": the north door's gap";
        EXPECT_EQ(Blocks::get(area.pos, 8, 19), kTileWall) << c.name;
        EXPECT_EQ(Blocks::get(area.pos, 0, 10), kTileWall) << c.name;
        EXPECT_EQ(Blocks::get(area.pos, 10, 9), kTileLamp) << c.name << ": the centre lamp";
    }
}

TEST_F(AreaTerrain, RoomLampsNeedAFreePairOfColumns)
{
    Blocks::alloc(3, 1, 1, kW, kH);
    Area& area = addArea({V3i(0, 0, 3)});
    // With g = 6 the lamps stand 6 columns on either side of the middle column 10, at 4 and 16.
    // The test then blocks one of the two columns to show that they are placed as a pair or not at
    // all.
    setRand(area.pos, 7, 3, 1, 200);  // side lamps wanted
    setRand(area.pos, 3, 3, 2, 200);  // of kind lamp
    setRand(area.pos, 0, 3, 2, 0);    // g = 6
    area.items = {1};                 // no centre lamp
    area.patternLevelRandom();
    EXPECT_EQ(area.count(kTileLamp), 2);
    // The set is ordered by column first, so its first and last elements are the westernmost and
    // easternmost lamps. The rows are left unchecked.
    const std::set<std::pair<int, int>> lamps = tilesOf(area, kTileLamp);
    EXPECT_EQ(lamps.begin()->first, 4);
    EXPECT_EQ(lamps.rbegin()->first, 16);

    fill(area, kTileEmpty);
    // Rectangles are given as first and last column, then first and last row, all inclusive. This
    // one is column 4, rows 10 to 16. Column 16 stays open, yet no lamp may appear there either,
    // since its partner has no place. The planted bytes are unchanged, so the second run wants the
    // same lamps.
    Blocks::rect(area.pos, 4, 4, 10, 16, kTileRock);  // column 4 never free
    area.patternLevelRandom();
    EXPECT_EQ(area.count(kTileLamp), 0);
}

TEST_F(AreaTerrain, CaveShapeFollowsTheSwordAndPlacesLightPillars)
{
    // The two runs differ just in the area's item list, where item 9 stands for the sword. The
    // cave is wider without it: tile (5, 4) is open then and rock otherwise, while the light
    // pillars at columns 4 and 16, 6 on either side of the middle, appear in both shapes.
    for (const bool sword : {false, true}) {
        World::clearWorld();
        Blocks::alloc(-1, 1, 1, kW, kH);
        AreaSpec s{V3i(0, 0, -1)};
        if (sword) {
            s.items = {9};
        }
        Area& area = addArea(s);
        area.patternCave();
        EXPECT_EQ(Blocks::get(area.pos, 5, 4), sword ? kTileRock : kTileEmpty) << "the slope reaches (5, 4)";
        EXPECT_EQ(Blocks::get(area.pos, 4, 6), kTileLightPillar);
        EXPECT_EQ(Blocks::get(area.pos, 16, 6), kTileLightPillar);
    }
}

TEST_F(AreaTerrain, OverworldConnectorCorridorsAndRiverCells)
{
    // The same area is laid out twice, once with a river style in one of its four quadrants. That
    // single quadrant is enough to suppress the corridor layout.
    for (const bool river : {false, true}) {
        World::clearWorld();
        Blocks::alloc(0, 3, 2, kW, kH);
        Maze& maze = world.mazes[0];
        maze.setup(3, 2, 0, 0);
        maze.setOpenings(1, 0, true, true, false, false);
        if (river) {
            maze.setStyle(1, 0, kQuadrantNE, kStyleRiver);
        }
        Area& area = addArea({V3i(1, 0, 0)});
        // The open paths are marked before the connector pattern runs, and the exit points read
        // further down are those the area holds after both calls.
        area.setOpenPaths();
        area.patternConnector();
        const int water = area.count(kTileWater);
        if (river) {
            EXPECT_EQ(water, 0) << "no corridor layout in a river cell";
            continue;
        }
        // Without this check the shore loop below would pass on an area that has no water at all.
        EXPECT_GT(water, 0);
        // The shore test stays inside the area: the window skips tiles beyond it.
        for (int y = 1; y < kH - 1; ++y) {
            for (int x = 1; x < kW - 1; ++x) {
                // No water tile may have an empty tile next to it, so some other kind of tile must
                // separate the corridors from the water. The outermost rows and columns are left
                // out of the loop.
                if (Blocks::is(area.pos, x, y, kTileWater)) {
                    EXPECT_FALSE(area.areAnySurroundingTiles(x, y, kTileEmpty)) << "shore at " << x << "," << y;
                }
            }
        }
        // An assertion rather than an expectation, because an empty list would let the loop over
        // the exits pass without testing anything.
        ASSERT_FALSE(area.exitPoints.empty());
        for (const Area::ExitPoint& e : area.exitPoints) {
            EXPECT_EQ(Blocks::get(area.pos, e.opening.x, e.opening.y), kTileEmpty) << "a corridor leaves each exit";
        }
        EXPECT_EQ(Blocks::get(area.pos, 10, 10), kTileEmpty) << "and they meet at the centre";
    }
}

// ---- water ------------------------------------------------------------------------------------

class AreaWater : public AreaTerrain {
protected:
    // Area (1, 0) of a 3 x 2 overworld maze, every tile a bush.
    Area& overworldArea(uint64_t flags = 0)
    {
        // The world isn't cleared here, so a loop over cases must do that before each call.
        // Filling with bushes lets the tests tell three results apart: a bush is untouched, an
        // empty tile was cleared by the pass, and water or a bridge was painted. The maze has two
        // squares per area in each direction, so area (1, 0) owns square columns 2 and 3 and rows
        // 0 and 1, and square (2, 0) is its south-west quadrant.
        Blocks::alloc(0, 3, 2, kW, kH);
        world.mazes[0].setup(3, 2, 0, 0);
        Area& area = addArea({V3i(1, 0, 0), flags});
        fill(area, kTileBush);
        return area;
    }
};

TEST_F(AreaWater, RiversAndTheirBridges)
{
    // All limits are inclusive. The expected picture is built in layers for each tile: bush, then
    // the cleared bank, then river or bridge, each overriding the one before.
    struct Case {
        const char* name;
        bool horizontal;
        uint64_t flags;
        int x0, x1, y0, y1;        // the river
        int bx0, bx1, by0, by1;    // its bridge
    };
    const std::vector<Case> cases = {
        {"vertical, south-west", false, 0, 7, 9, 0, 9, 7, 9, 4, 6},
        {"vertical beside a waterfall", false, kFlagWaterfall, 7, 9, 0, 9, 7, 9, 3, 4},
        {"horizontal, north-west", true, 0, 0, 9, 10, 12, 4, 6, 10, 12},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Area& area = overworldArea(c.flags);
        Maze& maze = world.mazes[0];
        // The opening decides that a bridge is needed and must cross the river's direction: east
        // for a river running north and south, south for one running east and west. The flag on
        // the square without an opening would not call for a crossing.
        if (c.horizontal) {
            maze.setStyleSq(2, 1, kStyleRiver);
            maze.setStyleSq(1, 1, kStyleRiver);  // the river runs on west
            maze.setOpenSq(2, 1, kDirSouth, true);
        } else {
            maze.setStyleSq(2, 0, kStyleRiver);
            maze.setOpenSq(2, 0, kDirEast, true);
        }
        area.addRiver();
        const TileType bridge = c.horizontal ? kTileBridgeH : kTileBridgeV;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                TileType want = kTileBush;
                // The bank is the bridge's rectangle grown by one tile on each side, but river
                // tiles win over it. For the first case that is columns 6 to 10 and rows 3 to 7,
                // of which columns 7 to 9 are river, so just columns 6 and 10 end up empty. In the
                // horizontal case rows 9 and 13 are cleared, from column 3 to 7.
                if (x >= c.bx0 - 1 && x <= c.bx1 + 1 && y >= c.by0 - 1 && y <= c.by1 + 1) {
                    want = kTileEmpty;  // the banks of the bridge are cleared first
                }
                if (x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1) {
                    const bool onBridge = x >= c.bx0 && x <= c.bx1 && y >= c.by0 && y <= c.by1;
                    want = onBridge ? bridge : kTileWater;
                }
                ASSERT_EQ(Blocks::get(area.pos, x, y), want) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(AreaWater, BusyAreasGetNoBridgeAndAKeptMiddle)
{
    // The squares are set as in the vertical river case, where columns 7 to 9 and rows 0 to 9 are
    // water, so the entrance flag alone causes the differences.
    Area& area = overworldArea(kFlagEntrance);
    world.mazes[0].setStyleSq(2, 0, kStyleRiver);
    world.mazes[0].setOpenSq(2, 0, kDirEast, true);
    area.addRiver();
    EXPECT_EQ(area.count(kTileBridgeV), 0);
    // Measured from the centre (10, 10), this tile is 2 columns and 5 rows away and is kept. The
    // one at (8, 3), 7 rows away, is flooded. Both would be river in an area without the flag.
    EXPECT_EQ(Blocks::get(area.pos, 8, 5), kTileBush) << "distance 5 from the centre";
    EXPECT_EQ(Blocks::get(area.pos, 8, 3), kTileWater);
}

TEST_F(AreaWater, ALakeQuadrantKeepsAnIslandSizedByAByte)
{
    // Square (3, 0) is the south-east quadrant. An even byte leaves an island of radius 2 around
    // (10, 10), an odd one of radius 3, so (13, 10), exactly 3 columns out, is the tile that tells
    // them apart.
    for (const int parity : {0, 1}) {
        World::clearWorld();
        Area& area = overworldArea();
        world.mazes[0].setStyleSq(3, 0, kStyleSea);
        setRand(area.pos, 0, 1, 1, parity);
        area.addLake();
        EXPECT_EQ(Blocks::get(area.pos, 12, 10), kTileBush) << "radius 2 stays dry";
        EXPECT_EQ(Blocks::get(area.pos, 13, 10), parity ? kTileBush : kTileWater) << "radius 3 by parity";
        EXPECT_EQ(Blocks::get(area.pos, 20, 0), kTileWater);
        EXPECT_EQ(Blocks::get(area.pos, 9, 0), kTileBush) << "one quadrant only";
    }
}

TEST_F(AreaWater, ALakeBridgeEndsAtTheAreaEdgeAndItsEndsAreFree)
{
    // Both southern squares are sea, so the lake spans the whole southern half including the
    // middle row 10. The opening to the south and the flagged run on row 0 call for a bridge
    // across it.
    Area& area = overworldArea();
    Maze& maze = world.mazes[0];
    maze.setStyleSq(2, 0, kStyleSea);
    maze.setStyleSq(3, 0, kStyleSea);
    maze.setOpen(1, 0, kQuadrantSE, kDirSouth, true);
    for (int x = 15; x < kW; ++x) {
        Blocks::addFlags(area.pos, x, 0, Blocks::kFlagOpenPath);  // a run up to the east edge
    }
    const V3i west(0, 0, 0);
    const V3i east(2, 0, 0);
    // Water in the first column of the eastern neighbour means that the lake doesn't end at the
    // edge as far as tiles go. The span must therefore be stopped by the area's width, not by a
    // change of tile.
    Blocks::rect(east, 0, 0, 0, kH - 1, kTileWater);
    area.addLake();

    // The span is columns 15..20 and stops at the edge: nothing of the
    // western neighbour is painted.
    for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(Blocks::get(west, kW - 1, y), kTileEmpty) << y;
        for (int x = 0; x < kW; ++x) {
            // The bridge covers columns 15 to 20 and rows 0 to 9, 60 tiles in all. Comparing each
            // tile of the area with this condition also proves that no bridge tile lies anywhere
            // else.
            const bool bridge = x >= 15 && y <= 9;
            EXPECT_EQ(Blocks::is(area.pos, x, y, kTileBridgeH), bridge) << x << "," << y;
        }
    }
    for (int x = 15; x < kW; ++x) {
        EXPECT_EQ(Blocks::get(area.pos, x, 10), kTileEmpty) << "the bridge's north end";
    }
    for (int x = 6; x <= 14; ++x) {
        // Columns 6 to 14 are those within 4 of the middle column. Column 5 is the first one
        // outside, which the next check finds flooded.
        EXPECT_EQ(Blocks::get(area.pos, x, 10), kTileBush) << "the causeway stays dry";
    }
    EXPECT_EQ(Blocks::get(area.pos, 5, 10), kTileWater);
}

TEST_F(AreaWater, BridgeEndsAreEmptyOverManySeeds)
{
    // Twelve seeds are three full turns of the four styles, so each style falls in each quadrant
    // three times with different bytes.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Area& area = watery(seed);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (Blocks::is(area.pos, x, y, kTilesBridges)) {
                    continue;
                }
                // A bridge of the V kind is entered from the west and east and one of the H kind
                // from the south and north, so a tile counts as an end just in those directions. A
                // blocked end would cut the crossing off. At the rim the queries go one tile
                // beyond the area, to column 21 or row -1 for example, and Blocks::is has to
                // accept such positions.
                const bool end = Blocks::is(area.pos, x + 1, y, kTileBridgeV) || Blocks::is(area.pos, x - 1, y, kTileBridgeV) ||
                                 Blocks::is(area.pos, x, y + 1, kTileBridgeH) || Blocks::is(area.pos, x, y - 1, kTileBridgeH);
                if (end) {
                    EXPECT_EQ(Blocks::get(area.pos, x, y), kTileEmpty) << "seed " << seed << " at " << x << "," << y;
                }
            }
        }
    }
}

// ---- conversions ---------------------------------------------------------------------------------

TEST_F(AreaTerrain, WallMaterials)
{
    // Each case fills the room with walls and expects all 420 tiles to become one kind. Missing
    // and unknown values both fall back to plain wall.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
        TileType walls;
    };
    const std::vector<Case> cases = {
        {"rock", {{"wallType", "rock"}}, kTileRock},
        {"absent", {}, kTileWall},
        {"unknown text", {{"wallType", "marble"}}, kTileWall},
        {"sky without frames", {{"wallType", "sky"}}, kTileSky},
        {"sky turned to water", {{"wallType", "sky"}, {"skyType", "water"}}, kTileWater},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(3, 1, 1, kW, kH);
        Area& area = addArea({V3i(0, 0, 3)}, definition(c.attributes));
        // The bytes start at 0, which is below the limit of 128 for a door frame. That is why a
        // sky room here keeps no wall at all and the count can be exact.
        fill(area, kTileWall);
        area.convertWalls();
        EXPECT_EQ(area.count(c.walls), kW * kH) << c.name;
    }
    // Level 4 is added beside the level left by the last case. A water sky turns the sky bridge's
    // rise into a mooring, and a water type of none removes water that was already there. The two
    // tiles are far apart so that neither result can disturb the other.
    Blocks::alloc(4, 1, 1, kW, kH);
    Area& area = addArea({V3i(0, 0, 4)}, definition({{"waterType", "none"}, {"skyType", "water"}}));
    Blocks::set(area.pos, 5, 5, kTileSkyBridgeRise);
    Blocks::set(area.pos, 15, 15, kTileWater);
    area.convertWalls();
    EXPECT_EQ(Blocks::get(area.pos, 5, 5), kTileMooring);
    EXPECT_EQ(Blocks::get(area.pos, 15, 15), kTileEmpty);
}

TEST_F(AreaTerrain, SkyWallsKeepADoorFrameDecidedByTheAreaSouthOfTheEdge)
{
    // The values 127 and 128 are the two sides of the limit. The byte belongs to the southern
    // area, and both areas must read it from there: if each used its own, a frame could stand on
    // one side of the edge and be missing on the other.
    for (const int byte : {127, 128}) {
        World::clearWorld();
        Blocks::alloc(3, 1, 2, kW, kH);
        const ValTree& def = definition({{"wallType", "sky"}});
        Area& south = addArea({V3i(0, 0, 3)}, def);
        Area& north = addArea({V3i(0, 1, 3)}, def);
        fill(south, kTileWall);
        fill(north, kTileWall);
        setRand(south.pos, 1, kCompassN, 1, byte);  // decides the edge between them
        south.convertWalls();
        north.convertWalls();
        const bool framed = byte >= 128;
        for (int x = 6; x <= 14; ++x) {
            // A frame keeps the walls in columns 7 to 13. Columns 6 and 14 are tested too, as the
            // first ones outside it, and must be sky either way. It is three rows deep in the
            // southern area, 17 to 19, but a single row in the northern one.
            const TileType want = framed && x >= 7 && x <= 13 ? kTileWall : kTileSky;
            EXPECT_EQ(Blocks::get(north.pos, x, 0), want) << byte << ": north area, column " << x;
            for (int y = 17; y < kH; ++y) {
                EXPECT_EQ(Blocks::get(south.pos, x, y), want) << byte << ": south area " << x << "," << y;
            }
        }
        EXPECT_EQ(Blocks::get(north.pos, 10, 1), kTileSky);
    }
}

TEST_F(AreaTerrain, BushColumnsGrowTreesAtTheirFootAwayFromTheStart)
{
    // A tree needs a column of at least five bushes and a foot byte of at most 100, and near the
    // start it must also stay out of the area's middle. Each failing case breaks one of these
    // conditions and meets the others.
    struct Case {
        const char* name;
        int areaX;       // the start is cell (0, 0)
        int x, y, tall;  // the column's foot and height
        int foot;        // rand1 of the foot
        bool tree;
    };
    const std::vector<Case> cases = {
        {"five bushes", 5, 3, 2, 5, 100, true},
        {"four bushes", 5, 3, 2, 4, 0, false},
        {"a foot byte above 100", 5, 3, 2, 5, 101, false},
        {"the middle of an area near the start", 1, 10, 8, 5, 0, false},
        {"the edge of an area near the start", 1, 3, 2, 5, 0, true},
        {"the middle far from the start", 5, 10, 8, 5, 0, true},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(0, 6, 2, kW, kH);
        world.mazes[0].setup(6, 2, 0, 0);
        Area& area = addArea({V3i(c.areaX, 1, 0)});
        Blocks::rect(area.pos, c.x, c.x, c.y, c.y + c.tall - 1, kTileBush);
        setRand(area.pos, c.x, c.y, 1, c.foot);
        // The bushes above the foot get 200, over the limit, because bytes start at 0 and would
        // let them pass the test on the byte. The foot is then the one tile that can turn into a
        // tree, and the count below can be exact.
        for (int k = 1; k < c.tall; ++k) {
            setRand(area.pos, c.x, c.y + k, 1, 200);
        }
        area.bushesToTrees();
        EXPECT_EQ(Blocks::get(area.pos, c.x, c.y), c.tree ? kTileTree : kTileBush) << c.name;
        EXPECT_EQ(area.count(kTileTree), c.tree ? 1 : 0) << c.name;
    }
}

TEST_F(AreaTerrain, RocksToPillarsMountainsAndBushes)
{
    // The order matters: a lone rock becomes a pillar first, and the pass for mountains then takes
    // the rocks that are left. Run the other way round, no rock would remain for the pillars. The
    // mountain count of 2 shows that the pillar isn't converted again.
    Blocks::alloc(0, 1, 1, kW, kH);
    Area& area = addArea({V3i(0, 0, 0), 0, kStyleLight1, 5});
    Blocks::set(area.pos, 3, 3, kTileRock);
    Blocks::rect(area.pos, 8, 9, 3, 3, kTileRock);
    area.rocksToPillars();
    EXPECT_EQ(Blocks::get(area.pos, 3, 3), kTilePillar);
    EXPECT_EQ(Blocks::get(area.pos, 8, 3), kTileRock);
    EXPECT_EQ(Blocks::get(area.pos, 9, 3), kTileRock);
    area.rocksToMountains();
    EXPECT_EQ(area.count(kTileRock), 0);
    EXPECT_EQ(area.count(kTileMountain), 2);

    // The face is 21 tiles wide and two rows high, 42 tiles, so the ordinary case must leave 41
    // mountains and the secret one 37.
    struct Case {
        const char* name;
        uint64_t flags;
        PatternType pattern;
        int byte;  // rand3 of (0, 1)
        int converted;
    };
    const std::vector<Case> cases = {
        {"an ordinary area", 0, 5, 2, 1},
        {"a secret area", kFlagSecret, 5, 2, 5},
        {"pattern none", 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(0, 1, 1, kW, kH);
        Area& cliff = addArea({V3i(0, 0, 0), c.flags, kStyleLight1, c.pattern});
        Blocks::rect(cliff.pos, 0, kW - 1, 5, 6, kTileMountain);  // a face over row 4
        // This byte and the kind of area decide how many tiles of the face are converted. They
        // come out of row 5, the lower one, which has open ground in front of it.
        setRand(cliff.pos, 0, 1, 3, c.byte);
        cliff.rocksToBushes();
        EXPECT_EQ(cliff.count(kTileMountain), 2 * kW - c.converted) << c.name;
        EXPECT_EQ(Blocks::count(cliff.pos, 0, kW - 1, 6, 6, kTileMountain), kW) << c.name << ": the upper row stays";
    }
}

TEST_F(AreaTerrain, BackgroundAndGroundStyles)
{
    // The attributes are the same in each case and ask for a sky background, so the level, the
    // pattern and the presence of a sky tile account for the differences.
    struct Case {
        const char* name;
        int z;
        PatternType pattern;
        bool skyTile;
        BackgroundStyle bg;
        GroundStyle ground;
    };
    const std::vector<Case> cases = {
        {"a sky background needs sky", 3, 5, false, 0, 2},
        {"a sky background with sky", 3, 5, true, 2, 2},
        {"the overworld is fog even without sky", 0, 5, false, 3, 2},
        {"the ship's bridge", -2, 126, false, 1, 4},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(c.z, 1, 1, kW, kH);
        Area& area = addArea({V3i(0, 0, c.z), 0, kStyleLight1, c.pattern},
                             definition({{"background", "sky2"}, {"ground", "tiles1"}}));
        if (c.skyTile) {
            Blocks::set(area.pos, 4, 4, kTileSky);
        }
        // The count must come before the choice of styles: the sky tile set by hand is found
        // through it, and without the count the area would still seem to have no sky.
        area.countTiles();
        area.chooseStyles();
        EXPECT_EQ(area.bgStyle, c.bg) << c.name;
        EXPECT_EQ(area.groundStyle, c.ground) << c.name;
    }
}

TEST_F(AreaTerrain, AmbienceClasses)
{
    // An area has 21 * 20 = 420 tiles and a quarter is 105. The first two cases sit on the two
    // sides of that limit, and exactly a quarter is not enough. The waterfall case has far more
    // water than that, 300 tiles, to show that its flag comes first. The letter Q matches no
    // dungeon, so its last two cases show the level alone deciding.
    struct Case {
        const char* name;
        int z;
        uint64_t flags;
        StyleType style;
        char styleChar;
        int water;
        AmbienceStyle want;
    };
    const std::vector<Case> cases = {
        {"more than a quarter water", 0, 0, kStyleDark1, '1', 106, 1},
        {"exactly a quarter water", 0, 0, kStyleDark1, '1', 105, 4},
        {"plain overworld", 0, 0, kStyleLight1, '1', 0, 3},
        {"waterfall", 0, kFlagWaterfall, kStyleLight1, '1', 300, 8},
        {"dungeon letter 3", 3, 0, kStyleLight1, '3', 0, 11},
        {"dungeon letter 0", 3, 0, kStyleLight1, '0', 0, 9},
        {"tower", 7, 0, kStyleLight1, 'T', 0, 18},
        {"other letters keep 0", 7, 0, kStyleLight1, 'Q', 0, 0},
        {"the ship", -2, 0, kStyleLight1, 'Q', 0, 16},
        {"a secret level", -40, 0, kStyleLight1, 'Q', 0, 7},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(c.z, 1, 1, kW, kH);
        Area& area = addArea({V3i(0, 0, c.z), c.flags, c.style, 5, 1, c.styleChar});
        // Water is laid row by row from the south-west corner: 106 tiles are five full rows and
        // one tile of the sixth.
        for (int i = 0; i < c.water; ++i) {
            Blocks::set(area.pos, i % kW, i / kW, kTileWater);
        }
        // The ambience depends on the water count, so the tiles are counted after painting and
        // before the choice.
        area.countTiles();
        area.setAmbience(0);
        EXPECT_EQ(area.ambienceStyle, c.want) << c.name;
    }
}

TEST_F(AreaTerrain, AmbienceLoopsCarryTheLevelsDrumNote)
{
    // Two levels are kept side by side since the key has a different source on each: fixed on the
    // overworld, read from a byte in the dungeon. The loop's name ends in the drum note, so the
    // name is enough to check the key.
    Blocks::alloc(0, 1, 1, kW, kH);
    Blocks::alloc(3, 1, 1, kW, kH);
    world.mazes[0].setup(1, 1, 0, 0);
    world.mazes[3].setup(1, 1, 0, 0);
    Area& over = addArea({V3i(0, 0, 0)});
    Area& level = addArea({V3i(0, 0, 3)});
    addAmbience(over, "Entrance");
    // The overworld's key is 4 (c sharp major): its drum note is c sharp.
    EXPECT_TRUE(over.getLoopPositions().count("EntranceAmbience0C#.wav"));
    const gx::Vec2 centre = over.getLoopPositions().begin()->second;
    EXPECT_FLOAT_EQ(centre.x, over.size.x / 2);
    EXPECT_FLOAT_EQ(centre.y, over.size.y / 2);

    // Level 3's key is rand1 of its start area's tile (0, 1), modulo 12.
    setRand(level.pos, 0, 1, 1, 12 + 2);  // b major: drum note b
    addAmbience(level, "Entrance");
    EXPECT_TRUE(level.getLoopPositions().count("EntranceAmbienceB.wav"));
    std::set<std::string> names;
    // The loops pile up in the same area under their names, so keys with the same note collapse
    // into one entry. Twelve keys give just three names, which with the entrance loop added above
    // makes four.
    for (int key = 0; key < 12; ++key) {
        setRand(level.pos, 0, 1, 1, key);
        addAmbience(level, "BeforeBoss");
    }
    for (const auto& loop : level.getLoopPositions()) {
        names.insert(loop.first);
    }
    EXPECT_TRUE(names.count("BeforeBossAmbienceC#.wav"));
    EXPECT_TRUE(names.count("BeforeBossAmbienceC.wav"));
    EXPECT_EQ(names.size(), 4u) << "b, c and c sharp, and the entrance loop";
}

// ---- edges, gates, doors and stairs ----------------------------------------------------------------

TEST_F(AreaTerrain, ClosingASideTakesTheFirstFreeDiagonal)
{
    // Closing the side at (5, 3) to the south tries the two diagonal tiles one row further south,
    // (4, 2) and then (6, 2). A candidate is taken if it is empty and the edge tile in its column
    // isn't open.
    struct Case {
        const char* name;
        V3i rock;      // a tile made rock first
        int openEdge;  // a column whose south edge tile is open, or -1
        V3i filled;    // the tile that receives the gate, or x -1 for none
    };
    const std::vector<Case> cases = {
        {"the first candidate", V3i(0, 10, 0), -1, V3i(4, 2, 0)},
        {"the first's edge is open", V3i(0, 10, 0), 4, V3i(6, 2, 0)},
        {"the first is not empty", V3i(4, 2, 0), -1, V3i(6, 2, 0)},
        {"neither", V3i(4, 2, 0), 6, V3i(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(3, 1, 1, kW, kH);
        Area& area = addArea({V3i(0, 0, 3)});
        // In the first two cases the rock is put at (0, 10), away from both candidates, so that it
        // has no effect. In the others it sits on the first candidate.
        Blocks::set(area.pos, c.rock.x, c.rock.y, kTileRock);
        if (c.openEdge >= 0) {
            Blocks::addFlags(area.pos, c.openEdge, 0, Blocks::kFlagOpenPath);
        }
        area.closeSides(5, 3, kTileFirePillar, kDirSouth);
        EXPECT_EQ(area.count(kTileFirePillar), c.filled.x < 0 ? 0 : 1) << c.name;
        if (c.filled.x >= 0) {
            EXPECT_EQ(Blocks::get(area.pos, c.filled.x, c.filled.y), kTileFirePillar) << c.name;
        }
    }
}

TEST_F(AreaTerrain, GateTilesBySideAndLevel)
{
    // On the overworld a gate whose tile is unsuited there gives way to a later number: 8 is a
    // shield tower and moves on to 9. In level 3 a regular door with condition 7 is limited to
    // gate 3, acid, while a gate door takes that of level 3 + 1 = 4, heat.
    struct Case {
        const char* name;
        int z;
        PatternType pattern;
        DoorType type;
        int condition;
        TileType want;
    };
    const std::vector<Case> cases = {
        {"no gate number", 0, 5, kDoorRegular, 0, kTileEmpty},
        {"a tease room's own side", 0, kPatternTeaseS + kDirNorth, kDoorRegular, 2, kTileEmpty},
        {"an overworld water gate moves on", 0, 5, kDoorRegular, 2, kTileFirePillar},
        {"a shield tower moves on to the last", 0, 5, kDoorRegular, 8, kTileBombablePillar},
        {"a dungeon door is clamped to its level", 3, 5, kDoorRegular, 7, kTileAcidPillar},
        {"a gate door opens with the next level", 3, 5, kDoorGate, 7, kTileHeat},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        // Each pass sets the table again after clearing the world. Water stands under both 2 and
        // 5, so the search from gate 2 has to skip more than one unsuited entry.
        world.gateTiles = {{1, kTileGhostPillar}, {2, kTileWater}, {3, kTileAcidPillar},
                           {4, kTileHeat},        {5, kTileWater}, {6, kTileFirePillar},
                           {7, kTileGloveGate},   {8, kTileShieldTower}, {9, kTileBombablePillar}};
        // Gate 2 is water and moves on to 3 (acid, excluded) then 4 (heat,
        // excluded), 5 (water), 6: a fire pillar.
        Blocks::alloc(c.z, 1, 2, kW, kH);
        Area& area = addArea({V3i(0, 0, c.z), 0, kStyleLight1, c.pattern});
        area.setDoors({DungeonDoor(c.condition, c.type, area.pos, V3i(0, 1, c.z))});
        EXPECT_EQ(area.getGateTile(kDirNorth), c.want) << c.name;
        EXPECT_EQ(area.getGateTile(kDirSouth), kTileEmpty) << c.name << ": no door south";
    }
}

TEST_F(AreaTerrain, AGateBandUnderAnOpenPath)
{
    // The tested area is the northern one of two, so its door is in the south wall and the band
    // lies at its low rows. Gate 1 is a fire pillar, a tile that nothing else in the test places.
    Blocks::alloc(3, 1, 2, kW, kH);
    world.gateTiles = {{1, kTileFirePillar}};
    Area& area = addArea({V3i(0, 1, 3)});
    area.setDoors({DungeonDoor(1, kDoorRegular, area.pos, V3i(0, 0, 3))});
    for (int x = 9; x <= 11; ++x) {
        Blocks::addFlags(area.pos, x, 0, Blocks::kFlagOpenPath);
    }
    // This slab lies just behind the band and covers far more columns than the path, which shows
    // both that the way through is cleared and that the clearing stays within columns 9 to 11.
    Blocks::rect(area.pos, 2, 18, 4, 6, kTileRock);
    Blocks::set(area.pos, 9, 5, kTileStairsC);  // a kept kind
    area.addGates();
    // The band under the path, and the gaps beside it closed diagonally.
    const std::set<std::pair<int, int>> gates = {{9, 2}, {10, 2}, {11, 2}, {9, 3}, {10, 3},
                                                 {11, 3}, {8, 1}, {12, 1}, {8, 2}, {12, 2}};
    // Comparing the whole set of pillars, six in the band and four beside it, also rules out stray
    // ones elsewhere in the room.
    EXPECT_EQ(tilesOf(area, kTileFirePillar), gates);
    for (int x = 2; x <= 18; ++x) {
        for (int y = 4; y <= 6; ++y) {
            TileType want = x >= 9 && x <= 11 ? kTileEmpty : kTileRock;  // cleared behind the band
            if (x == 9 && y == 5) {
                want = kTileStairsC;
            }
            EXPECT_EQ(Blocks::get(area.pos, x, y), want) << x << "," << y;
        }
    }
}

TEST_F(AreaTerrain, DoorTilesOnDungeonLevels)
{
    // Each case looks at one tile of a room that starts as solid wall, so an expected wall means
    // that the pass left this tile alone.
    struct Case {
        const char* name;
        uint64_t flags;
        PatternType pattern;
        DoorType type;
        V3i at;
        TileType want;
    };
    // Before the boss the door stands further into the room, at row 11 instead of 17, except in
    // the eighth such room. The two swordless gate cases set no door tile, which leaves the
    // clearing itself to be seen: row 16 is opened and row 18 is not.
    const std::vector<Case> cases = {
        {"a regular door", 0, 5, kDoorRegular, V3i(10, 17, 0), kTileDoor},
        {"before the boss", kFlagBeforeBoss, 5, kDoorRegular, V3i(10, 11, 0), kTileBossDoor},
        {"the eighth before-boss room", kFlagBeforeBoss, kPatternBeforeBoss8, kDoorRegular, V3i(10, 17, 0), kTileDoor},
        {"no door tiles without a sword", kFlagSwordless, 5, kDoorRegular, V3i(10, 17, 0), kTileWall},
        {"a gate door is cleared", kFlagSwordless, 5, kDoorGate, V3i(9, 16, 0), kTileEmpty},
        {"but not on the second row from the top", kFlagSwordless, 5, kDoorGate, V3i(9, 18, 0), kTileWall},
        {"an open wall is no door", 0, 5, kDoorOpenWall, V3i(10, 17, 0), kTileWall},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(3, 1, 2, kW, kH);
        Area& area = addArea({V3i(0, 0, 3), c.flags, kStyleLight1, c.pattern});
        area.setDoors({DungeonDoor(1, c.type, area.pos, V3i(0, 1, 3))});
        fill(area, kTileWall);
        area.placeDoors();
        EXPECT_EQ(Blocks::get(area.pos, c.at.x, c.at.y), c.want) << c.name;
    }
}

TEST_F(AreaTerrain, HiddenStairsOfALevelAreSealedUnderWalls)
{
    // The byte picks the side: up to 127 the stairs go to column 5, above that to column 15, 5
    // columns from the middle either way.
    for (const int byte : {100, 200}) {
        World::clearWorld();
        Blocks::alloc(3, 1, 1, kW, kH);
        AreaSpec s{V3i(0, 0, 3)};
        s.exitDest = V3i(0, 0, 4);
        Area& area = addArea(s);
        setRand(area.pos, 7, 5, 1, byte);
        area.placeStairs();
        const int x = byte <= 127 ? 5 : 15;  // no host tile anywhere: the fallback spot
        EXPECT_EQ(area.hiddenStairs, V3i(x, 12, 0)) << byte;
        // The room was empty, so the total of 12 together with the same count inside the block
        // proves that no wall was put elsewhere. The stairs are at the middle of the block's
        // lowest row.
        EXPECT_EQ(area.count(kTileWall), 12) << byte;
        EXPECT_EQ(Blocks::count(area.pos, x - 1, x + 1, 12, 15, kTileWall), 12) << byte << ": a 3 x 4 block";
    }
}

TEST_F(AreaTerrain, HiddenStairsOfAnOverworldAreaWithoutCandidates)
{
    // The area is empty, with no tile that could hide stairs, so the pass has to build its own
    // mound. The mountain style decides what the mound is made of.
    Blocks::alloc(0, 1, 1, kW, kH);
    world.mazes[0].setup(1, 1, 0, 0);
    AreaSpec s{V3i(0, 0, 0), 0, kStyleMountain1, 5};
    s.exitDest = V3i(0, 0, -8);
    Area& area = addArea(s);
    area.placeStairs();
    EXPECT_EQ(area.hiddenStairs, V3i(10, 8, 0));
    EXPECT_EQ(Blocks::get(area.pos, 10, 8), kTileMountain) << "the stairs sit in the mound's foot";
    EXPECT_EQ(Blocks::get(area.pos, 10, 7), kTileEmpty) << "with cleared ground before them";
    EXPECT_EQ(Blocks::get(area.pos, 10, 5), kTileEmpty);
    EXPECT_EQ(Blocks::get(area.pos, 10, 13), kTileMountain);
    EXPECT_EQ(Blocks::get(area.pos, 7, 12), kTileMountain) << "the wider base";

    // The first call has left mountains where there were none, so a new search could now find a
    // place. The stored position must win, or the stairs would move when the pass is repeated.
    area.placeStairs();  // placed once
    EXPECT_EQ(area.hiddenStairs, V3i(10, 8, 0));
}

TEST_F(AreaTerrain, TheHiddenItemPrefersItsKind)
{
    // Kind 0 is a bush, 2 a pillar and -1 leaves the choice to the byte. In that case the
    // candidates are (5, 5) and then (8, 8), so byte 0 takes the first and byte 1 the second, and
    // hiddenKind is updated to match. With a fixed kind there is one candidate and byte 1 still
    // lands on it.
    struct Case {
        int kind;
        int byte;  // rand3 of (3, 7)
        V3i want;
        int kindAfter;
    };
    const std::vector<Case> cases = {
        {2, 0, V3i(8, 8, 0), 2},   // only pillars
        {0, 1, V3i(5, 5, 0), 0},   // only bushes
        {-1, 1, V3i(8, 8, 0), 2},  // any: the second candidate, and its kind
        {-1, 0, V3i(5, 5, 0), 0},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(0, 1, 1, kW, kH);
        Area& area = addArea({V3i(0, 0, 0), kFlagChestHidden});
        area.hiddenKind = c.kind;
        Blocks::set(area.pos, 5, 5, kTileBush);
        Blocks::set(area.pos, 8, 8, kTilePillar);
        // If the outer ring were searched, this bush would come before (5, 5) in row order and the
        // cases with byte 0 or kind 0 would show it.
        Blocks::set(area.pos, 0, 4, kTileBush);  // on the outer ring: never
        setRand(area.pos, 3, 7, 3, c.byte);
        area.placeHiddenPosition();
        EXPECT_EQ(area.hiddenPos, c.want) << c.kind << "/" << c.byte;
        EXPECT_EQ(area.hiddenKind, c.kindAfter) << c.kind << "/" << c.byte;
    }
}

TEST_F(AreaTerrain, BlendingAcrossTheSouthEdgeAndDarkChasms)
{
    // Water and sky spread north across the edge if the byte of the tile below it is high: 200
    // lets them pass and 0 doesn't. The byte is that of the southern tile, so nothing is planted
    // in the area that is being blended.
    Blocks::alloc(0, 1, 2, kW, kH);
    Area& below = addArea({V3i(0, 0, 0)});
    Area& area = addArea({V3i(0, 1, 0), 0, kStyleDark1});
    Blocks::rect(area.pos, 0, kW - 1, 0, 0, kTileBush);
    Blocks::set(below.pos, 3, kH - 1, kTileWater);
    setRand(below.pos, 3, kH - 1, 1, 200);
    Blocks::set(below.pos, 4, kH - 1, kTileWater);  // its byte stays 0
    Blocks::set(below.pos, 5, kH - 1, kTileSky);
    setRand(below.pos, 5, kH - 1, 1, 200);
    Blocks::rect(area.pos, 10, 14, 8, 12, kTileBush);  // a dark thicket
    area.blendEdges();
    EXPECT_EQ(Blocks::get(area.pos, 3, 0), kTileWater);
    EXPECT_EQ(Blocks::get(area.pos, 4, 0), kTileBush);
    EXPECT_EQ(Blocks::get(area.pos, 5, 0), kTileSky);
    // The thicket is 5 by 5, and a tile turns to sky when no open ground touches it. That leaves
    // the inner 3 by 3, columns 11 to 13 and rows 9 to 11.
    EXPECT_EQ(Blocks::count(area.pos, 11, 13, 9, 11, kTileSky), 9) << "the enclosed middle";
    EXPECT_EQ(Blocks::get(area.pos, 10, 10), kTileBush) << "its rim touches open ground";
}

// ---- cliffs ---------------------------------------------------------------------------------------

TEST_F(AreaTerrain, AStairsAreaCliffAndItsStaircase)
{
    // Two areas in a column are needed because the staircase crosses the edge between them.
    Blocks::alloc(0, 1, 2, kW, kH);
    world.mazes[0].setup(1, 2, 0, 0);
    Area& area = addArea({V3i(0, 0, 0), kFlagStairs});
    for (int x = 8; x <= 11; ++x) {
        Blocks::addFlags(area.pos, x, kH - 1, Blocks::kFlagOpenPath);  // n 4: half-width 2, depth 4
    }
    Blocks::addFlags(area.pos, 0, 12, Blocks::kFlagOpenPath);
    Blocks::addFlags(area.pos, 0, 13, Blocks::kFlagOpenPath);  // lowest open west row: 12
    area.addCliffs();
    // The cliff's row is one below the lowest open row on the west side, 12 - 1 = 11, which keeps
    // that exit above it.
    const int cr = 11;
    EXPECT_EQ(Blocks::get(area.pos, 10, cr), kTileCliffStairs);
    // The path's half-width of 2 around column 10 gives columns 8 to 12, five of them, and rows 12
    // to 19 above the cliff's row, 40 tiles in all. Column 7 beside them is the solid side of the
    // staircase.
    EXPECT_EQ(Blocks::count(area.pos, 8, 12, cr + 1, kH - 1, kTileStairsC), 5 * (kH - 1 - cr));
    EXPECT_EQ(Blocks::get(area.pos, 7, cr + 1), kTileStaticInvincible);
    EXPECT_EQ(Blocks::get(area.pos, 5, cr + 1), kTileTree) << "the cliff's edge, rand1 0";
    EXPECT_EQ(Blocks::get(area.pos, 3, cr + 1), kTileEmpty) << "beyond the edge";
    EXPECT_EQ(Blocks::get(area.pos, 3, cr + 4), kTileStaticInvincible) << "above the cliff's depth";
    EXPECT_EQ(Blocks::get(area.pos, 3, cr), kTileEmpty);
    EXPECT_EQ(Blocks::get(area.pos, 6, 8), kTileGargoyle);
    EXPECT_EQ(Blocks::get(area.pos, 14, 8), kTileGargoyle);

    // The area north of it carries the staircase's foot.
    Area& north = addArea({V3i(0, 1, 0)});
    for (int x = 8; x <= 12; ++x) {
        Blocks::addFlags(north.pos, x, 0, Blocks::kFlagOpenPath);
    }
    // The foot is four rows deep, 5 * 4 = 20 tiles, and ends in the cliff stairs at row 4.
    north.addCliffs();
    EXPECT_EQ(Blocks::count(north.pos, 8, 12, 0, 3, kTileStairsC), 20);
    EXPECT_EQ(Blocks::get(north.pos, 7, 2), kTileStaticInvincible);
    EXPECT_EQ(Blocks::get(north.pos, 10, 4), kTileCliffStairs);
}

TEST_F(AreaTerrain, EdgeStairsAreDecidedAlikeOnBothSides)
{
    // The bytes 10 and 200 lie on either side of both limits used here, 128 for the side edge and
    // 191 for the edge with the door, so two runs cover both outcomes of each.
    for (const int byte : {10, 200}) {
        World::clearWorld();
        Blocks::alloc(0, 2, 2, kW, kH);
        world.mazes[0].setup(2, 2, 0, 0);
        Area& west = addArea({V3i(0, 0, 0)});
        Area& east = addArea({V3i(1, 0, 0)});
        Area& top = addArea({V3i(0, 1, 0)});
        // The same five rows are marked as open on both sides of the edge, and each area has an
        // exit point of width 5 there. The deciding byte is put in the eastern area alone, so the
        // western one must look across the edge to agree.
        for (int y = 8; y <= 12; ++y) {
            Blocks::addFlags(west.pos, kW - 1, y, Blocks::kFlagOpenPath);
            Blocks::addFlags(east.pos, 0, y, Blocks::kFlagOpenPath);
        }
        west.exitPoints.emplace_back(V3i(kW - 1, 10, 0), 5, kDirEast);
        east.exitPoints.emplace_back(V3i(0, 10, 0), 5, kDirWest);
        setRand(east.pos, 10, 0, 1, byte);
        // West and top share an edge with a door.
        west.setDoors({DungeonDoor(0, kDoorRegular, west.pos, top.pos)});
        top.setDoors({DungeonDoor(0, kDoorRegular, top.pos, west.pos)});
        for (int x = 9; x <= 11; ++x) {
            Blocks::addFlags(west.pos, x, kH - 1, Blocks::kFlagOpenPath);
            Blocks::addFlags(top.pos, x, 0, Blocks::kFlagOpenPath);
        }
        // This byte is for the other edge, the one between west and top, and belongs to the lower
        // area of the two.
        setRand(west.pos, 10, 0, 1, byte);
        west.addCliffs();
        east.addCliffs();
        top.addCliffs();
        const bool westLays = byte >= 128;
        // Exactly one side lays the stairs. The strip of two columns and five rows has ten tiles
        // but holds eight stairs, because the closing pieces at the ends of the run take the
        // others.
        EXPECT_EQ(Blocks::count(west.pos, kW - 2, kW - 1, 8, 12, kTileStairsRight), westLays ? 8 : 0) << byte;
        EXPECT_EQ(Blocks::count(east.pos, 0, 1, 8, 12, kTileStairsLeft), westLays ? 0 : 8) << byte;
        // The first row of the run is closed by pillars on both sides of the
        // edge, its last row by a gargoyle.
        EXPECT_EQ(Blocks::get(west.pos, kW - 1, 8), kTilePillar) << byte;
        EXPECT_EQ(Blocks::get(east.pos, 0, 8), kTilePillar) << byte;
        const int topStairs = Blocks::count(west.pos, 9, 11, kH - 2, kH - 1, kTileStairsC);
        const int bottomStairs = Blocks::count(top.pos, 9, 11, 0, 1, kTileStairsC);
        EXPECT_EQ(topStairs, bottomStairs) << byte << ": both or neither";
        // Three columns by two rows make 6 stairs on each side of the edge. Above 191 neither side
        // has any.
        EXPECT_EQ(topStairs, byte <= 191 ? 6 : 0) << byte;
    }
}

TEST_F(AreaTerrain, SwordlessRoomsGetStairsAndStatuesAtRegularDoors)
{
    // A dungeon level and a side level must be treated alike. The stairs fill columns 9 to 11 of
    // rows 0 and 1, six tiles less the rock at (11, 1), and the statues flank them 2 columns from
    // the middle.
    for (const int z : {3, -40}) {
        World::clearWorld();
        Blocks::alloc(z, 1, 2, kW, kH);
        Area& area = addArea({V3i(0, 1, z), kFlagSwordless});
        area.setDoors({DungeonDoor(0, kDoorRegular, area.pos, V3i(0, 0, z))});
        Blocks::set(area.pos, 11, 1, kTileRock);
        area.addCliffs();
        EXPECT_EQ(Blocks::get(area.pos, 8, 1), kTileStatue) << z;
        EXPECT_EQ(Blocks::get(area.pos, 12, 1), kTileStatue) << z;
        EXPECT_EQ(Blocks::count(area.pos, 9, 11, 0, 1, kTileStairsC), 5) << z << ": empty tiles only";
    }
}

// ---- heights --------------------------------------------------------------------------------------

TEST_F(AreaTerrain, MountainHeights)
{
    // The area is in the topmost of eight rows, since the height limit depends on how far north it
    // lies.
    Blocks::alloc(0, 1, 8, kW, kH);
    Area& area = addArea({V3i(0, 7, 0)});
    Blocks::set(area.pos, 2, 2, kTileMountain);        // lone, empty above
    Blocks::rect(area.pos, 5, 5, 10, kH - 1, kTileMountain);  // a column to the top
    area.setTileZs();
    // Heights are stored as whole numbers in the unit of a block's height, so the expected values
    // are multiples of it.
    const int bs = static_cast<int>(Area::blockSize.y);
    EXPECT_EQ(Blocks::getHeight(area.pos, 2, 2), bs);
    // A mountain is one block high plus one for each mountain above it in the column, up to the
    // limit. Row 10 has nine above it and is held to 1 + 3 = 4, row 18 has one above it and gets
    // 2, and row 19 gets 1.
    EXPECT_EQ(Blocks::getHeight(area.pos, 5, 10), 4 * bs) << "three steps in the north row";
    EXPECT_EQ(Blocks::getHeight(area.pos, 5, kH - 2), 2 * bs) << "limited by the top edge";
    EXPECT_EQ(Blocks::getHeight(area.pos, 5, kH - 1), bs);

    Blocks::alloc(-40, 1, 1, kW, kH);
    Area& cave = addArea({V3i(0, 0, -40)});
    Blocks::rect(cave.pos, 0, kW - 1, 10, kH - 1, kTileMountain);
    cave.setTileZs();
    // Here d counts the rows up from the foot at row 10. The foot gets 0 + 4 = 4 blocks, and row
    // 14 would get 4 + 4 = 8 but is held to 6.
    EXPECT_EQ(Blocks::getHeight(cave.pos, 10, 14), 6 * bs) << "d + 4 without a regular north door, capped";
    EXPECT_EQ(Blocks::getHeight(cave.pos, 10, 10), 4 * bs);
}

TEST_F(AreaTerrain, GroundLevelsRiseFromWaterAndSinkIntoIt)
{
    struct Case {
        const char* name;
        int z;
        int north;  // z of the water row just north of the shore
    };
    const std::vector<Case> cases = {
        {"the overworld does not deepen northwards", 0, 1},
        {"a dungeon level does", 3, -2},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(c.z, 1, 1, kW, kH);
        Area& area = addArea({V3i(0, 0, c.z)});
        Blocks::rect(area.pos, 0, kW - 1, 0, 4, kTileWater);    // south water
        Blocks::rect(area.pos, 0, kW - 1, 10, kH - 1, kTileWater);  // north water
        area.countTiles();
        area.setTileZs();
        for (int x = 0; x < kW; ++x) {
            EXPECT_EQ(Blocks::getZ(area.pos, x, 4), -1) << c.name;
            EXPECT_EQ(Blocks::getZ(area.pos, x, 3), -2) << c.name;
            EXPECT_EQ(Blocks::getZ(area.pos, x, 10), -1) << c.name;
            EXPECT_EQ(Blocks::getZ(area.pos, x, 11), c.north) << c.name;
            // Land is rows 5 to 9, and its level is the distance to the nearest water. Rows 5 and
            // 9 touch water and get 1, while row 7 is three tiles from it on both sides and gets
            // 3.
            EXPECT_EQ(Blocks::getZ(area.pos, x, 5), 1) << c.name;
            EXPECT_EQ(Blocks::getZ(area.pos, x, 7), 3) << c.name << ": three tiles in";
            EXPECT_EQ(Blocks::getZ(area.pos, x, 9), 1) << c.name;
        }
    }

    Blocks::alloc(0, 1, 1, kW, kH);
    Area& dry = addArea({V3i(0, 0, 0)});
    dry.setTileZs();
    EXPECT_EQ(Blocks::getZ(dry.pos, 10, 10), 1) << "no boundary: 0, then level 1";
    EXPECT_EQ(Blocks::getZ(dry.pos, 0, 0), 1);
}

TEST_F(AreaTerrain, GeneratedOverworldKeepsLandAndWaterLevelsInRange)
{
    // Ten seeds show each turn of the styles at least twice. The bounds hold for any layout: land
    // is never below level 1, so it can't be taken for water, and never above 6.
    for (unsigned seed = 1; seed <= 10; ++seed) {
        Area& area = watery(seed);
        area.countTiles();
        area.setTileZs();
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int z = Blocks::getZ(area.pos, x, y);
                if (Blocks::is(area.pos, x, y, kTilesWaterDepth)) {
                    EXPECT_LT(z, 0) << "seed " << seed << " water at " << x << "," << y;
                } else {
                    EXPECT_GE(z, 1) << "seed " << seed << " land at " << x << "," << y;
                    EXPECT_LE(z, 6) << "seed " << seed << " land at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(AreaTerrain, OpenWallsAreBulldozedIntoTheNorthernRoom)
{
    // Both rooms start as solid wall, so an empty tile in the checks is one the pass cleared,
    // apart from the strip opened on row 16. The clearing runs north from that strip, through the
    // edge and into the next room.
    Blocks::alloc(3, 1, 2, kW, kH);
    Area& area = addArea({V3i(0, 0, 3)});
    Area& north = addArea({V3i(0, 1, 3)});
    area.setDoors({DungeonDoor(0, kDoorOpenWall, area.pos, north.pos)});
    fill(area, kTileWall);
    fill(north, kTileWall);
    Blocks::rect(area.pos, 5, 15, kH - 4, kH - 4, kTileEmpty);
    // The button and the stairs stand in the way of the clearing as kinds that must survive it.
    // Each takes one tile off the expected counts: 44 - 1 in this room and 33 - 1 in the next.
    Blocks::set(area.pos, 8, kH - 2, kTileButtonUpward);
    Blocks::set(north.pos, 9, 1, kTileStairsC);
    // The item is placed inside solid wall, where it couldn't be reached. The nearest tile of the
    // opening, columns 5 to 15 from row 16 up, is its south-west corner.
    area.itemPos = V3i(3, 3, 0);
    area.bulldozeWalls();
    EXPECT_EQ(Blocks::count(area.pos, 5, 15, kH - 4, kH - 1, kTileEmpty), 11 * 4 - 1);
    EXPECT_EQ(Blocks::get(area.pos, 8, kH - 2), kTileButtonUpward);
    EXPECT_EQ(Blocks::count(north.pos, 5, 15, 0, 2, kTileEmpty), 11 * 3 - 1) << "t + 2 rows of the next room";
    EXPECT_EQ(Blocks::get(north.pos, 9, 1), kTileStairsC);
    EXPECT_EQ(Blocks::count(north.pos, 0, kW - 1, 3, 3, kTileWall), kW);
    EXPECT_EQ(Blocks::get(area.pos, 4, kH - 2), kTileWall);
    EXPECT_EQ(area.itemPos, V3i(5, kH - 4, 0)) << "the item moves to the nearest open tile";
}

TEST_F(AreaTerrain, OpenedSecretsTurnOnlySolidTilesToDebris)
{
    // The tested room is the eastern one, so the opened secret is in its west wall. The tiles
    // planted there try a wall, a mountain and water close to the middle row, and the last two
    // walls lie outside the reach of the pass, one by row and one by side.
    Blocks::alloc(3, 2, 1, kW, kH);
    Area& area = addArea({V3i(1, 0, 3)});
    area.setDoors({DungeonDoor(0, kDoorSecretOpen, area.pos, V3i(0, 0, 3))});
    Blocks::set(area.pos, 2, 10, kTileWall);
    Blocks::set(area.pos, 1, 9, kTileMountain);
    Blocks::set(area.pos, 3, 10, kTileWater);
    Blocks::set(area.pos, 2, 5, kTileWall);   // off the middle cross
    Blocks::set(area.pos, 18, 10, kTileWall); // the east side has no opened secret
    area.secretsToDebris();
    EXPECT_EQ(Blocks::get(area.pos, 2, 10), kTileDebris);
    EXPECT_EQ(Blocks::get(area.pos, 1, 9), kTileDebris);
    EXPECT_EQ(Blocks::get(area.pos, 3, 10), kTileWater);
    EXPECT_EQ(Blocks::get(area.pos, 2, 5), kTileWall);
    EXPECT_EQ(Blocks::get(area.pos, 18, 10), kTileWall);
}

TEST_F(AreaWater, TerrainWaterKeepsPlacesDry)
{
    // Each case floods one area and looks at a few tiles on both sides of a limit, so the table
    // lists a position and whether it must be wet.
    struct Case {
        const char* name;
        int z;
        uint64_t flags;
        StyleType style;
        std::vector<std::pair<V3i, bool>> wet;  // tile of area (0, 0) and whether it is water
    };
    // Distances are taken from the centre (10, 10). To the north (10, 19) is 9 away and dry, while
    // (0, 19) is about 13.5 away and wet. To the south (10, 3) is 7 away and dry, but (10, 2) at
    // exactly 8 is already wet, so that limit itself is not included.
    const std::vector<Case> cases = {
        {"home: dry within 11 to the north", 0, kFlagHome, kStyleLight1,
         {{V3i(10, 19, 0), false}, {V3i(0, 19, 0), true}, {V3i(0, 10, 0), false}}},
        {"home: dry within 8 to the south", 0, kFlagHome, kStyleLight1,
         {{V3i(10, 3, 0), false}, {V3i(10, 2, 0), true}, {V3i(3, 5, 0), true}}},
        {"sand", 0, 0, kStyleSand, {{V3i(0, 0, 0), false}, {V3i(10, 10, 0), false}}},
        {"off the overworld", -40, 0, kStyleLight1, {{V3i(0, 0, 0), false}}},
        {"a plain area floods", 0, 0, kStyleLight1, {{V3i(0, 0, 0), true}, {V3i(10, 10, 0), true}}},
    };
    for (const Case& c : cases) {
        World::clearWorld();
        Blocks::alloc(c.z, 1, 2, kW, kH);
        // A terrain of one level everywhere offers the same ground to each tile, so a dry tile is
        // due to the area's flag, style or level.
        World::getTerrain().generate(1, 2, kW, kH, 1);  // every tile at level 1
        Area& area = addArea({V3i(0, 0, c.z), c.flags, c.style});
        area.addWater();
        for (const auto& tile : c.wet) {
            EXPECT_EQ(Blocks::is(area.pos, tile.first.x, tile.first.y, kTileWater), tile.second)
                << c.name << " at " << tile.first.x << "," << tile.first.y;
        }
    }

    // A bottom-row tile floods only above water in the area below.
    World::clearWorld();
    Blocks::alloc(0, 1, 2, kW, kH);
    World::getTerrain().generate(1, 2, kW, kH, 1);
    Area& below = addArea({V3i(0, 0, 0)});
    Area& above = addArea({V3i(0, 1, 0)});
    // One water tile is set below column 5, so columns 5 and 6 differ just in what lies under
    // them. The rule is for the bottom row alone: (6, 1) floods although the tile beneath it stays
    // dry.
    Blocks::set(below.pos, 5, kH - 1, kTileWater);
    above.addWater();
    EXPECT_EQ(Blocks::get(above.pos, 5, 0), kTileWater);
    EXPECT_EQ(Blocks::get(above.pos, 6, 0), kTileEmpty);
    EXPECT_EQ(Blocks::get(above.pos, 6, 1), kTileWater);
}

}  // namespace
