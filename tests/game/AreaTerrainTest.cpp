// The terrain of generated areas: the per-tile bytes, the base layouts, the
// water, conversion, edge, cliff and height passes, and the ambience.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Area.h"
#include "AreaPatterns.h"
#include "Blocks.h"
#include "Kit_random.h"
#include "Maze.h"
#include "ValTree.h"
#include "World.h"
#include "World_local.h"

namespace {

using worldstate::world;

constexpr int kW = 21;
constexpr int kH = 20;

// With only a position given, as in most tests here, the rest describes a plain light area with no
// items, flags or exit.
struct AreaSpec {
    V3i pos;
    uint64_t flags = 0;
    StyleType style = kStyleLight1;
    PatternType pattern = 0;
    int wallThickness = 1;
    char styleChar = '1';
    std::vector<ItemType> items = {};
    V3i exitDest = V3i::INVALID;
};

class AreaTerrain : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed seed makes any random draws repeat from run to run, whichever test ran before.
        World::clearWorld();
        seedDrands(11);
    }
    void TearDown() override { World::clearWorld(); }

    // Definitions outlive the areas that point at them.
    static const ValTree& definition(const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        // Holding each tree by pointer keeps the returned references valid when the vector grows:
        // only the pointers move.
        static std::vector<std::unique_ptr<ValTree>> kept;
        kept.push_back(std::make_unique<ValTree>());
        for (const auto& a : attributes) {
            kept.back()->addChild("attributes." + a.first, a.second);
        }
        return *kept.back();
    }

    static Area& addArea(const AreaSpec& s, const ValTree& def = ValTree::null())
    {
        Area& area = world.areas.emplace(s.pos.hash(), Area(def)).first;
        area.setup(kW, kH, s.wallThickness, s.styleChar, s.style, s.pattern, s.items, s.pos, s.exitDest, s.flags,
                   1.0f, 1.0f);
        return area;
    }

    // Byte 1..3 of the tile's cell: rand1..rand3.
    static void setRand(const V3i& area, int x, int y, int byte, int value)
    {
        Blocks::Cell& cell = Blocks::raw(area, x, y);
        // Clears the one byte before setting it: byte 1 with value 200 clears bits 8 to 15 and
        // then puts in 200 << 8. The value must be 0 to 255, or it would spill into the next byte.
        cell &= ~(Blocks::Cell(0xFF) << (8 * byte));
        cell |= Blocks::Cell(value) << (8 * byte);
    }

    static void fill(const Area& area, TileType t) { Blocks::rect(area.pos, 0, kW - 1, 0, kH - 1, t); }

    static std::set<std::pair<int, int>> tilesOf(const Area& area, TileType t)
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (Blocks::get(area.pos, x, y) == t) {
                    out.emplace(x, y);
                }
            }
        }
        return out;
    }
};

// ---- generation ---------------------------------------------------------------------------

TEST_F(AreaTerrain, GenerationDrawsThreeBytesPerTileRowByRowFromTheSouth)
{
    Blocks::alloc(-40, 1, 1, kW, kH);
    Area& area = addArea({V3i(0, 0, -40)});
    setDrandIndex(100);
    area.generateTiles();
    // 3 * 21 * 20 = 1260 draws from index 100 reach 1360, which wraps to 336 in the ring of 1024
    // entries.
    EXPECT_EQ(getDrandIndex(), (100u + 3u * kW * kH) % 1024u) << "1260 draws";
    // The index moves on before an entry is read, so draw k takes entry 100 + k and the first tile
    // starts at 101, not 100.
    const auto entry = [](int k) { return static_cast<int>(drandAt(100 + k) % 255); };
    EXPECT_EQ(Blocks::getRand1(area.pos, 0, 0), entry(1));
    EXPECT_EQ(Blocks::getRand2(area.pos, 0, 0), entry(2));
    EXPECT_EQ(Blocks::getRand3(area.pos, 0, 0), entry(3));
    EXPECT_EQ(Blocks::getRand1(area.pos, 1, 0), entry(4)) << "west to east";
    // A row uses 3 * 21 = 63 draws, so the second row starts at draw 64.
    EXPECT_EQ(Blocks::getRand1(area.pos, 0, 1), entry(1 + 3 * kW)) << "then the next row north";
    EXPECT_EQ(Blocks::getRand3(area.pos, kW - 1, kH - 1), entry(3 * kW * kH));
    // A cave with its paths: the open cross stays clear of rock.
    EXPECT_EQ(Blocks::get(area.pos, 10, 0), kTileEmpty);
    EXPECT_EQ(Blocks::get(area.pos, 0, 0), kTileRock);
}

// ---- base layouts ---------------------------------------------------------------------------

TEST_F(AreaTerrain, QuadrantFillShapes)
{
    struct Case {
        const char* name;
        int z;
        uint64_t flags;
        int seed;
        float amount;
        // Size 1 gives rock on rows and columns 0 to 2 plus the single tile (3, 4), which roughens
        // the inner corner. Size 4 gives rows and columns 0 to 5 plus (6, 7).
        int size;  // of the rim shape expected
    };
    const std::vector<Case> cases = {
        {"side level, seed 1, amount 0", -40, 0, 1, 0.0f, 1},
        {"dungeon level: the rim whatever the seed", 3, 0, 2, 0.0f, 1},
        {"amount 2 widens the rim", -40, 0, 1, 2.0f, 4},
        {"a secret area keeps size 1 whatever the amount", -40, kFlagSecret, 1, 3.0f, 1},
    };
    for (const Case& c : cases) {
        // Each case needs empty tiles to start from, as rock left by a wider rim would hide a
        // narrower one.
        World::clearWorld();
        Blocks::alloc(c.z, 1, 1, kW, kH);
        Area& area = addArea({V3i(0, 0, c.z), c.flags});
        area.patternQuadrant(kQuadrantSW, kStyleMountain1, c.seed, c.amount);
        for (int y = 0; y <= 10; ++y) {
            for (int x = 0; x <= 10; ++x) {
                const bool rim = y <= c.size + 1 || x <= c.size + 1 || (x == c.size + 2 && y == c.size + 3);
                EXPECT_EQ(Blocks::get(area.pos, x, y), rim ? kTileRock : kTileEmpty) << c.name << " " << x << "," << y;
            }
        }
        // The south-west quadrant ends at column 10, so column 11 must stay untouched even on the
        // bottom row, where the rim is solid.
        EXPECT_EQ(Blocks::get(area.pos, 11, 0), kTileEmpty) << c.name << ": one quadrant only";
    }
}

TEST_F(AreaTerrain, QuadrantFillMirrorsAndSparesExteriorPathsUnlessTheDoorIsBombable)
{
    // Two areas side by side give the tested one a western neighbour for the door below to lead
    // to.
    Blocks::alloc(-40, 2, 1, kW, kH);
    Area& area = addArea({V3i(1, 0, -40)});
    // Column 2 is the innermost column of the rim, so without the flag this tile would be filled
    // like (2, 6) just north of it.
    Blocks::addFlags(area.pos, 2, 5, Blocks::kFlagOpenPathExterior);
    area.patternQuadrant(kQuadrantSW, kStyleLight1, 1, 0.0f);
    EXPECT_EQ(Blocks::get(area.pos, 2, 5), kTileEmpty) << "a plain side keeps its path";
    EXPECT_EQ(Blocks::get(area.pos, 2, 6), kTileBush);

    area.setDoors({DungeonDoor(0, kDoorBombable, area.pos, V3i(0, 0, -40))});
    // The flag on (2, 5) is still set, so only the new door to the west can make the second fill
    // cover the path.
    area.patternQuadrant(kQuadrantSW, kStyleLight1, 1, 0.0f);
    EXPECT_EQ(Blocks::get(area.pos, 2, 5), kTileBush) << "a bombable side is filled over";

    // The north-east quadrant is the same frame mirrored both ways, with the
    // four north rows as its border.
    area.patternQuadrant(kQuadrantNE, kStyleSand, 1, 0.0f);
    // Mirroring turns (x, y) into (20 - x, 19 - y), so this is the corner tile (3, 4) of the size
    // 1 rim seen from the north-east. Row 16 mirrors row 3, which a south-west rim of that size
    // leaves open.
    EXPECT_EQ(Blocks::get(area.pos, 20 - 3, 19 - 4), kTileRock);
    EXPECT_EQ(Blocks::get(area.pos, 20 - 5, 16), kTileRock) << "row 16 is border";
    EXPECT_EQ(Blocks::get(area.pos, 20 - 5, 19 - 5), kTileEmpty);
}

TEST_F(AreaTerrain, DungeonRoomPillarsTapersAndOpenings)
{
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
        Blocks::alloc(3, 1, 2, kW, kH);
        Area& area = addArea({V3i(0, 0, 3)});
        area.setDoors({DungeonDoor(0, kDoorRegular, area.pos, V3i(0, 1, 3))});
        // This byte alone differs between the cases; the bytes below hold the room's other choices
        // still, so a change at the pillar tiles can only come from the south taper.
        setRand(area.pos, 2, 1, 1, c.southTaperByte);
        setRand(area.pos, 1, 2, 1, 10);    // pillars
        setRand(area.pos, 1, 1, 1, 200);   // no north taper
        setRand(area.pos, 3, 1, 1, 200);   // no alcoves
        setRand(area.pos, 7, 3, 1, 0);     // no side lamps
        area.patternLevelRandom();
        // The room is symmetric about column 10, so column 2 pairs with column 18.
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
    setRand(area.pos, 7, 3, 1, 200);  // side lamps wanted
    setRand(area.pos, 3, 3, 2, 200);  // of kind lamp
    // With g = 6 the lamps stand six columns either side of the centre column 10, at 4 and 16.
    setRand(area.pos, 0, 3, 2, 0);    // g = 6
    // A centre lamp would make the count three, so the area is given an item to keep it away.
    area.items = {1};                 // no centre lamp
    area.patternLevelRandom();
    EXPECT_EQ(area.count(kTileLamp), 2);
    const std::set<std::pair<int, int>> lamps = tilesOf(area, kTileLamp);
    // The set sorts by x first, so its ends are the westmost and eastmost lamps.
    EXPECT_EQ(lamps.begin()->first, 4);
    EXPECT_EQ(lamps.rbegin()->first, 16);

    fill(area, kTileEmpty);
    // Rock on rows 10 to 16 of column 4 is enough to rule out the pair: column 16 was cleared by
    // the fill, yet no single lamp may be placed there.
    Blocks::rect(area.pos, 4, 4, 10, 16, kTileRock);  // column 4 never free
    area.patternLevelRandom();
    EXPECT_EQ(area.count(kTileLamp), 0);
}

TEST_F(AreaTerrain, CaveShapeFollowsTheSwordAndPlacesLightPillars)
{
    // Item 9 is the only difference between the two passes. It must widen the rock as far as (5,
    // 4) without moving the light pillars.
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
    for (const bool river : {false, true}) {
        World::clearWorld();
        Blocks::alloc(0, 3, 2, kW, kH);
        // Taken after clearWorld and again in each pass, so the reference never outlives the maze
        // it names.
        Maze& maze = world.mazes[0];
        maze.setup(3, 2, 0, 0);
        maze.setOpenings(1, 0, true, true, false, false);
        if (river) {
            // One river quadrant is enough to keep the whole area from getting the corridor
            // layout.
            maze.setStyle(1, 0, kQuadrantNE, kStyleRiver);
        }
        Area& area = addArea({V3i(1, 0, 0)});
        // Comes after the maze's openings are set and before the connector is drawn, whose
        // corridors are checked against the exit points below.
        area.setOpenPaths();
        area.patternConnector();
        const int water = area.count(kTileWater);
        if (river) {
            EXPECT_EQ(water, 0) << "no corridor layout in a river cell";
            continue;
        }
        EXPECT_GT(water, 0);
        // The shore test stays inside the area: the window skips tiles beyond it.
        for (int y = 1; y < kH - 1; ++y) {
            for (int x = 1; x < kW - 1; ++x) {
                if (Blocks::is(area.pos, x, y, kTileWater)) {
                    // Water may not touch an empty tile, so some other tile has to lie between a
                    // corridor and the water.
                    EXPECT_FALSE(area.areAnySurroundingTiles(x, y, kTileEmpty)) << "shore at " << x << "," << y;
                }
            }
        }
        // Without this the loop below would pass on an area with no exits, having checked nothing.
        ASSERT_FALSE(area.exitPoints.empty());
        for (const Area::ExitPoint& e : area.exitPoints) {
            EXPECT_EQ(Blocks::get(area.pos, e.opening.x, e.opening.y), kTileEmpty) << "a corridor leaves each exit";
        }
        EXPECT_EQ(Blocks::get(area.pos, 10, 10), kTileEmpty) << "and they meet at the centre";
    }
}

}  // namespace
