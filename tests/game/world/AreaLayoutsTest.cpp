// The pattern layouts drawn over an area's base terrain: the dispatch, the
// named places, the overworld decorations and secrets, the entrances, the
// arrival halls and the dungeon rooms. Each fixture area starts empty with
// the random bytes that matter written straight into the tile store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/AreaFixture.h"
#include "world/AreaPatterns.h"
#include "world/Dungeon.h"
#include "game/world/DungeonTestAccess.h"
#include "world/Maze.h"

namespace {

using worldstate::world;
using Tiles = std::vector<TileType>;

// Adds two helpers to the common fixture: a varied base, which shows whether a layout overwrites
// or keeps what was there, and a short form for asking an area whether it registered a looping
// sound.
class AreaLayouts : public AreaFixture {
protected:
    // A base with some of every common kind, so that layouts that only
    // change empty tiles still have something to keep.
    static void mixedBase(const Area& a)
    {
        // The index moves one kind per column and three per row, since 7 % 6 is 1. Tile (1, 0) is
        // a rock, (0, 1) is water, and (2, 1) gives 17 % 6 = 5, empty again. Empty is listed
        // twice, so a third of the tiles are empty. Several tests below rely on which kind lands
        // on a certain tile, so changing the order or the factors changes what they prove.
        const TileType kinds[] = {kTileEmpty, kTileRock, kTileBush, kTileWater, kTileWall, kTileEmpty};
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                Blocks::set(a.pos, x, y, kinds[(x * 7 + y * 3) % 6]);
            }
        }
    }

    static bool hasLoop(const Area& a, const std::string& part) { return a.hasLoopPosition(part); }
};

// ---- dispatch ---------------------------------------------------------------------------------------

TEST_F(AreaLayouts, PatternsWithoutALayoutKeepTheBaseAndTheAreasRecord)
{
    // Pattern numbers for which addPattern must do nothing at all. 500 lies far above 166, the
    // highest number the next test walks through, so an unknown number has to fall through quietly
    // too.
    for (PatternType p : {0, 34, 122, 158, 160, 166, 167, 500}) {
        Area& a = area(-40, {V3i(0, 0, 0)});
        a.pattern = p;
        // The base must be in place before the snapshot. With solid and empty tiles mixed, a
        // layout that only fills empty tiles would show up as well as one that clears solid ones.
        mixedBase(a);
        const Tiles before = snapshot(a);
        // Any known index would do. Finding 77 again at the end shows that no random number was
        // drawn, which matters because one extra draw would shift everything generated afterwards.
        setDrandIndex(77);
        a.addPattern();
        EXPECT_EQ(snapshot(a), before) << "pattern " << p;
        EXPECT_EQ(a.hiddenStairs, V3i(0, 0, 0)) << p;
        EXPECT_FALSE(a.itemPos.isValid()) << p;
        EXPECT_EQ(a.hiddenKind, -1) << p;
        EXPECT_TRUE(a.getLoopPositions().empty()) << p;
        EXPECT_EQ(getDrandIndex(), 77u) << p;
    }
}

TEST_F(AreaLayouts, GenerationDrawsOnlyTheTileBytesWhateverThePattern)
{
    // Every pattern on a cave, a dungeon level and the overworld: the layout
    // adds no draw of its own, except the maze room's 1024, which bring the
    // wrapping index back round to the same place.
    for (unsigned seed : {3u, 17u}) {
        for (int z : {-40, 3, 0}) {
            for (PatternType p = 0; p <= 166; ++p) {
                Area& a = area(z, {V3i(0, 0, 0), 0, kStyleLight1, p});
                // Layouts on level 0 look up quadrant styles and gates in maze 0, so a one-cell
                // maze is set up to match the one-area level.
                if (z == 0) {
                    world.mazes[0].setup(1, 1, 0, 0);
                }
                seedDrands(seed);
                // The start differs for each pattern, so the count is checked from many places in
                // the table. Seed 3 with pattern 0 starts at 93 and must end at (93 + 1260) % 1024
                // = 329. The 1260 are three bytes for each of the 21 x 20 tiles.
                const unsigned start = (seed * 31u + static_cast<unsigned>(p)) % 1024u;
                setDrandIndex(start);
                a.generateTiles();
                const unsigned extra = p == kPatternMaze ? 1024u : 0u;
                // An assert rather than an expect: one stray draw in shared code would otherwise
                // repeat the same failure for about a thousand combinations.
                ASSERT_EQ(getDrandIndex(), (start + 1260u + extra) % 1024u) << "z " << z << " pattern " << p;
            }
        }
    }
}

TEST_F(AreaLayouts, TheMazeRoomIsTheLocalMazeDrawnFromTheTable)
{
    // Builds the same room each time with the same seed; only the starting index differs. Any
    // difference between two results therefore comes from the place in the table alone.
    const auto build = [&](unsigned index) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternMaze});
        setRand(a.pos, 8, 7, 3, 0);  // water
        seedDrands(5);
        // Set after the seeding, so that the starting place is the one asked for whatever the
        // seeding does to the index.
        setDrandIndex(index);
        a.addPattern();
        EXPECT_EQ(getDrandIndex(), index) << "1024 draws go once round the table";
        return snapshot(a);
    };
    const Tiles first = build(40);
    EXPECT_EQ(build(40), first) << "the same place in the table, the same maze";
    EXPECT_NE(build(41), first) << "another place, another maze";

    // The table and index are put back to what build(40) started from, since the last build used
    // 41. The local maze then consumes the very numbers the room consumed, and the two can be
    // compared tile by tile.
    seedDrands(5);
    setDrandIndex(40);
    Maze local;
    local.setup(10, 10, 5, 0);
    local.generate();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The 3 x 3 block around (10, 10) is open whatever the maze says, so it is taken out
            // before the maze is asked.
            const bool centre = std::abs(x - 10) <= 1 && std::abs(y - 10) <= 1;
            // Each maze cell covers 2 x 2 tiles, and each of the four stands for one direction: it
            // is a wall where the cell is closed that way. Tile (5, 4) asks cell (2, 2) about
            // direction 1, and tile (5, 5) asks the same cell about direction 3. Column 20 asks
            // for cell column 10, one past the ten columns, so the answer for a place outside the
            // maze counts here too.
            const bool wall = !centre && !local.isOpen(x >> 1, y >> 1, static_cast<Dir>(x % 2 + 2 * (y % 2)));
            ASSERT_EQ(first[y * kW + x], wall ? kTileWater : kTileEmpty) << x << "," << y;
        }
    }
}

TEST_F(AreaLayouts, WritesBeyondTheEdgeReachTheNeighbourOfTheSameLevel)
{
    // The beached ship writes column 21: column 0 of its eastern neighbour.
    Area& a = area(-2, {V3i(0, 0, 0), 0, kStyleLight1, kPatternZeroShip1}, 2, 1);
    // The neighbour has to exist before the pattern is drawn, because the writes past column 20
    // land directly in its tiles.
    const Area& east = addArea({V3i(1, 0, -2)});
    // Rock is not among the tiles expected in column 0, so every checked write there is visible,
    // and rock left in column 1 shows that the spill stops after one column.
    fill(east, kTileRock);
    a.addPattern();
    EXPECT_EQ(at(east, 0, 0), kTileMountain);
    EXPECT_EQ(at(east, 0, 5), kTileEmpty);
    EXPECT_EQ(at(east, 0, 10), kTileMountain);
    EXPECT_EQ(at(east, 0, 19), kTileWater);
    EXPECT_EQ(at(east, 1, 5), kTileRock) << "one column only";
    EXPECT_EQ(a.hiddenStairs, V3i(18, 10, 0));

    // Alone on its level the same writes are lost, and nothing else moves.
    Area& alone = area(-2, {V3i(0, 0, 0), 0, kStyleLight1, kPatternZeroShip1});
    alone.addPattern();
    for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(at(alone, 20, y), at(a, 20, y)) << y;
    }
}

// ---- named places ------------------------------------------------------------------------------------

TEST_F(AreaLayouts, HomeMirrorsUnderAMountainNorthEast)
{
    struct Case {
        bool mountain;
        int r1;
        int stairsX;
        int growbackX;
        V3i crash;
    };
    // Mirroring turns x into 20 - x. The stairs at 5 or 6 move to 15 or 14, the growback column
    // from 14 to 6 and the crash from 11 to 9, while the rows stay the same.
    const std::vector<Case> cases = {
        {true, 0, 15, 6, V3i(9, 5, 0)},
        {true, 1, 14, 6, V3i(9, 5, 0)},
        {false, 0, 5, 14, V3i(11, 5, 0)},
        {false, 1, 6, 14, V3i(11, 5, 0)},
    };
    for (const Case& c : cases) {
        Area& a = area(0, {V3i(0, 0, 0), kFlagHome, kStyleLight1, kPatternHome});
        Maze& maze = world.mazes[0];
        maze.setup(1, 1, 0, 0);
        maze.setFourStyles(0, 0, kStyleDark1);
        // Has to follow setFourStyles, which would otherwise replace this quadrant's style again.
        // Only the north-east quadrant decides the mirroring; the other three stay dark in every
        // case.
        maze.setStyle(0, 0, kQuadrantNE, c.mountain ? kStyleMountain1 : kStyleLight1);
        // This byte shifts the stairs by one column before any mirroring: 1 gives column 6, or 14
        // when mirrored.
        setRand(a.pos, 0, 0, 1, c.r1);
        a.addPattern();
        EXPECT_EQ(a.hiddenStairs, V3i(c.stairsX, 15, 0)) << c.mountain << c.r1;
        EXPECT_EQ(a.hiddenPos, c.crash);
        EXPECT_EQ(at(a, c.crash.x, c.crash.y), kTileBikeCrash);
        for (int y = 4; y <= 6; ++y) {
            EXPECT_EQ(at(a, c.growbackX, y), kTileGrowback) << y;
        }
        EXPECT_EQ(at(a, 11, 8), kTileNpc) << "the character stands at (11, 8) either way";
        // The light spots flank the stairs' column three rows down; the tile
        // below each keeps the base.
        const int px = c.mountain ? kW - 1 - (5 + c.r1) : 5 + c.r1;
        // The same column as c.stairsX, worked out from the width: with a mountain and r1 = 1 it
        // is 21 - 1 - 6 = 14, so the lights stand at 13 and 15.
        EXPECT_EQ(at(a, px - 1, 12), kTileLightPillar);
        EXPECT_EQ(at(a, px + 1, 12), kTileLightPillar);
        EXPECT_EQ(at(a, px - 1, 10), kTileEmpty) << "two rows below a light";
        EXPECT_EQ(at(a, c.stairsX, 15), kTileEmpty) << "the stairs' tile";
        EXPECT_EQ(at(a, 0, 10), kTileBush) << "the centre row takes its quadrant's style";
        EXPECT_EQ(at(a, 10, 2), kTileWater) << "the far south is sea";
    }
}

TEST_F(AreaLayouts, GateGargoylesFlankASouthGate)
{
    struct Case {
        const char* name;
        std::vector<V3i> blocked;
        std::vector<V3i> gargoyles;
    };
    // The outer pair stands at 7 and 13, three columns either side of the centre column 10. The
    // inner pair at 8 and 12 is a fallback for when both outer tiles are taken; a single blocked
    // corner just loses its gargoyle.
    const std::vector<Case> cases = {
        {"both corners free", {}, {V3i(7, 7), V3i(13, 7)}},
        {"west corner blocked", {V3i(7, 7)}, {V3i(13, 7)}},
        {"east corner blocked: one gargoyle, no closer pair", {V3i(13, 7)}, {V3i(7, 7)}},
        {"both blocked: one step in", {V3i(7, 7), V3i(13, 7)}, {V3i(8, 8), V3i(12, 8)}},
    };
    for (const Case& c : cases) {
        Area& a = area(0, {V3i(0, 0, 0), kFlagGate, kStyleLight1, kPatternGate});
        world.mazes[0].setup(1, 1, 0, 0);
        world.mazes[0].setGate(0, 0, kDirSouth, 1);
        for (const V3i& b : c.blocked) {
            // The obstacles go in before the pattern, because a gargoyle is only placed where the
            // tile is still free.
            Blocks::set(a.pos, b.x, b.y, kTileRock);
        }
        a.addPattern();
        // Compared as a whole set, so a gargoyle in an unexpected place fails the case just as a
        // missing one does.
        const auto found = tilesOf(a, kTileGargoyle);
        std::set<std::pair<int, int>> want;
        for (const V3i& g : c.gargoyles) {
            want.emplace(g.x, g.y);
        }
        EXPECT_EQ(found, want) << c.name;
    }

    Area& stairs = area(0, {V3i(0, 0, 0), kFlagGate | kFlagStairs, kStyleLight1, kPatternGate});
    world.mazes[0].setup(1, 1, 0, 0);
    world.mazes[0].setGate(0, 0, kDirSouth, 1);
    // On this base both outer corners are walls, but (12, 8) is empty: 12 * 7 + 8 * 3 = 108, and
    // 108 % 6 is 0. A gargoyle of the inner pair would have room there, so an unchanged snapshot
    // really shows that the stairs flag stopped the layout.
    mixedBase(stairs);
    const Tiles before = snapshot(stairs);
    stairs.addPattern();
    EXPECT_EQ(snapshot(stairs), before) << "a gate area with stairs is left alone";
}

TEST_F(AreaLayouts, StoreBandsVendingAndLights)
{
    // The two sides of the threshold: the four lights appear up to 163 and are absent from 164 on.
    // Everything else in the store is the same for both values.
    for (int r : {163, 164}) {
        Area& a = area(-3, {V3i(0, 0, 0), kFlagStore, kStyleLight1, kPatternStore, 1, '1', {}, V3i(0, 0, 0)});
        mixedBase(a);
        const Tiles before = snapshot(a);
        setRand(a.pos, 0, 2, 1, r);
        // Starts from a dim value so that the pattern has to raise it to 1 for the check to pass.
        a.lightness = 0.2f;
        a.addPattern();
        EXPECT_FLOAT_EQ(a.lightness, 1.0f);
        EXPECT_EQ(a.hiddenStairs, V3i(10, 0, 0));
        EXPECT_EQ(at(a, 10, 1), kTileVending);
        const bool lights = r <= 163;
        EXPECT_EQ(at(a, 3, 15) == kTileLight, lights) << r;
        EXPECT_EQ(at(a, 17, 15) == kTileLight, lights) << r;
        EXPECT_EQ(at(a, 4, 4) == kTileLightPillar, lights) << r;
        EXPECT_EQ(at(a, 16, 4) == kTileLightPillar, lights) << r;
        // These five tiles are checked one by one above and depend partly on the byte, so the
        // sweep over the rest of the area skips them.
        const std::set<std::pair<int, int>> placed = {{3, 15}, {17, 15}, {4, 4}, {16, 4}, {10, 1}};
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (placed.count({x, y})) {
                    continue;
                }
                // The expectation starts from the base and is replaced only where a band covers
                // the tile. Tiles outside all the bands, such as (10, 4), must therefore keep what
                // mixedBase put there.
                TileType want = before[y * kW + x];
                // The side bands, four columns each, come first and so win over the rules below.
                // They change from static to invincible at row 7, the row where the solid northern
                // part begins.
                if (x < 4 || x > 16) {
                    want = y < 7 ? kTileStatic : kTileStaticInvincible;
                } else if (y >= 7) {
                    want = kTileStaticInvincible;
                } else if ((y <= 2 && (x < 9 || x > 11)) || (y == 6 && (x == 4 || x == 16))) {
                    want = kTileStatic;
                }
                ASSERT_EQ(at(a, x, y), want) << x << "," << y;
            }
        }
    }
}

TEST_F(AreaLayouts, WaterfallWidths)
{
    // The width of the fall shows in the top row of water.
    const auto topWater = [](const Area& a) {
        // Counts over the whole top row instead of measuring one run, so a gap in the fall would
        // lower the number.
        int n = 0;
        for (int x = 0; x < kW; ++x) {
            n += at(a, x, kH - 1) == kTileWater ? 1 : 0;
        }
        return n;
    };
    // The shift is done on a 64-bit value, since bit 34 does not fit into a 32-bit int.
    const uint64_t number3 = uint64_t(1) << 34;
    for (int r2 = 0; r2 < 3; ++r2) {
        // The area lies at y = 3 of a level four areas high, and the maze below is set up just as
        // high so that it has a cell for it. The lower fall further down carries the same flags at
        // y = 0, which leaves the position to account for the growback row.
        Area& upper = area(0, {V3i(0, 3, 0), kFlagWaterfall | number3, kStyleLight1, kPatternWaterfall}, 1, 4);
        world.mazes[0].setup(1, 4, 0, 0);
        setRand(upper.pos, 0, 0, 2, r2);
        upper.addPattern();
        EXPECT_EQ(topWater(upper), r2 == 0 ? 9 : 11) << r2;
        EXPECT_EQ(upper.count(kTileGrowback), 0) << "an upper fall has no growback row";
        EXPECT_EQ(upper.hiddenStairs, V3i(0, 0, 0)) << "number 3 hides no stairs";
        EXPECT_TRUE(hasLoop(upper, "Waterfall"));
    }
    // A store keeps the fall to five columns or fewer whatever the byte says, so more values are
    // tried here than the three used for the upper fall.
    for (int r2 = 0; r2 < 5; ++r2) {
        Area& store = area(0, {V3i(0, 0, 0), kFlagWaterfall | kFlagStore, kStyleLight1, kPatternWaterfall});
        world.mazes[0].setup(1, 1, 0, 0);
        setRand(store.pos, 0, 0, 2, r2);
        store.addPattern();
        EXPECT_LE(topWater(store), 5) << r2;
        EXPECT_EQ(store.hiddenStairs, V3i(10, 15, 0)) << "a store's stairs six rows above the fall's foot";
    }
    Area& lower = area(0, {V3i(0, 0, 0), kFlagWaterfall | number3, kStyleLight1, kPatternWaterfall}, 1, 4);
    world.mazes[0].setup(1, 4, 0, 0);
    lower.addPattern();
    EXPECT_GT(lower.count(kTileGrowback), 0) << "a lower numbered fall has its growback row";
}

TEST_F(AreaLayouts, TeaseRoomsShowTheItemAcrossSky)
{
    struct Case {
        PatternType pattern;
        V3i item;
        V3i sky;   // inside the gap
        V3i rock;  // a rock inside the gap stays
    };
    // East and west are one layout turned by half around (10, 10), and south and north likewise
    // around (10, 8). The item at (16, 10) corresponds to (4, 10), and the rock at (7, 1) to (13,
    // 15).
    const std::vector<Case> cases = {
        {kPatternTeaseE, V3i(16, 10), V3i(14, 10), V3i(17, 13)},
        {kPatternTeaseS, V3i(10, 2), V3i(10, 4), V3i(7, 1)},
        {kPatternTeaseN, V3i(10, 14), V3i(10, 12), V3i(13, 15)},
        {kPatternTeaseW, V3i(4, 10), V3i(6, 10), V3i(3, 7)},
    };
    for (const Case& c : cases) {
        Area& a = area(3, {V3i(0, 0, 0), kFlagSwordless | kFlagChestHidden, kStyleLight1, c.pattern});
        // The rock lies inside the gap before the pattern is drawn; it would turn to sky if the
        // gap were filled without looking at what is there.
        Blocks::set(a.pos, c.rock.x, c.rock.y, kTileRock);
        a.addPattern();
        EXPECT_EQ(a.itemPos, c.item) << c.pattern;
        EXPECT_EQ(at(a, c.sky.x, c.sky.y), kTileSky) << c.pattern;
        EXPECT_EQ(at(a, c.rock.x, c.rock.y), kTileRock) << c.pattern << ": only empty tiles become sky";
        EXPECT_EQ(at(a, c.item.x, c.item.y), kTileEmpty) << c.pattern;
        // Both flags are checked because the hidden chest has to be exchanged for a visible one;
        // setting the one without clearing the other is not enough.
        EXPECT_TRUE(a.flags & kFlagChest) << "a swordless tease shows its chest";
        EXPECT_FALSE(a.flags & kFlagChestHidden);
    }
}

TEST_F(AreaLayouts, SphereTwoHidesUnderTheSphereItsByteNames)
{
    // In the order of the byte modulo 4, so the order of this array matters. For r = 5 the byte is
    // 105, 105 % 4 is 1, and the place is (7, 7).
    const V3i spheres[4] = {V3i(13, 7), V3i(7, 7), V3i(7, 11), V3i(13, 11)};
    for (int r = 0; r < 8; ++r) {
        Area& a = area(-20, {V3i(0, 0, 0), 0, kStyleLight1, kPatternSphere2});
        setRand(a.pos, 0, 3, 1, 100 + r);
        a.addPattern();
        EXPECT_EQ(a.hiddenPos, spheres[(100 + r) % 4]) << r;
        // All four spheres are drawn every time; the byte only moves the hidden position among
        // them.
        EXPECT_EQ(a.count(kTileSphere), 4);
        EXPECT_TRUE(hasLoop(a, "Sphere2.wav"));
    }
}

TEST_F(AreaLayouts, LoreButtonsByLevel)
{
    struct Case {
        int z;
        uint64_t flags;
        std::vector<ItemType> items;
        TileType button;  // at (8, 7); empty for none
    };
    // The level picks the kind of button for the first three. The last two give the reasons for
    // having none: a swordless area, even with an item, and a room with no item to reveal.
    const std::vector<Case> cases = {
        {3, 0, {5}, kTileButtonDownward},
        {6, 0, {5}, kTileButtonUpward},
        {8, 0, {5}, kTileSpiritButtonDownward},
        {9, kFlagSwordless, {5}, kTileEmpty},
        {8, 0, {}, kTileEmpty},
    };
    for (const Case& c : cases) {
        Area& a = area(c.z, {V3i(0, 0, 0), c.flags, kStyleLight1, kPatternLore, 1, '1', c.items});
        Blocks::set(a.pos, 1, 1, kTileRock);
        a.addPattern();
        EXPECT_EQ(at(a, 8, 7), c.button) << c.z;
        // Button and item position go together: a room without a button must not leave a valid
        // position behind.
        EXPECT_EQ(a.itemPos.isValid(), c.button != kTileEmpty) << c.z;
        if (c.button != kTileEmpty) {
            EXPECT_EQ(a.itemPos, V3i(12, 7, 0));
        }
        EXPECT_EQ(at(a, 10, 9), kTileMisc);
        EXPECT_EQ(at(a, 10, 10), kTileStaticInvincible);
        EXPECT_EQ(at(a, 1, 1), kTileMountain) << "rocks become mountains";
        EXPECT_EQ(at(a, 0, 0), kTileWall) << "without openings the room is walled";
    }
}

TEST_F(AreaLayouts, LoreInATowerMarksTheRoomBeforeTheBoss)
{
    for (bool boss : {false, true}) {
        Area& a = area(5, {V3i(0, 0, 0), 0, kStyleLight1, kPatternLore, 1, 'T'});
        Dungeon& d = world.dungeons[5];
        DungeonTestAccess::setLevel(d, 5);
        DungeonTestAccess::addRoom(d, 0, 0, 0);
        // The room to the north of the area's own, which is at (0, 0). Only its boss flag differs
        // between the two runs, so the sound must come from looking at the neighbour and not at
        // the area itself.
        DungeonTestAccess::addRoom(d, 0, 1, 0, boss ? uint64_t(kFlagBoss) : uint64_t(0));
        a.addPattern();
        EXPECT_EQ(hasLoop(a, "BeforeBoss"), boss);
    }
}

TEST_F(AreaLayouts, BigTreeStaysOutOfRivers)
{
    for (bool river : {false, true}) {
        Area& a = area(0, {V3i(0, 0, 0), 0, kStyleDark1, kPatternBigTree});
        world.mazes[0].setup(1, 1, 0, 0);
        // Only this quadrant becomes a river, while the area's own style stays dark. One river
        // quadrant is enough to keep the tree away.
        world.mazes[0].setStyle(0, 0, kQuadrantSW, river ? kStyleRiver : kStyleDark1);
        mixedBase(a);
        const Tiles before = snapshot(a);
        a.addPattern();
        if (river) {
            EXPECT_EQ(snapshot(a), before);
        } else {
            EXPECT_EQ(at(a, 10, 5), kTileTreeInterest) << "a dark style puts the tree low";
            // The mixed base has a bush here, since (8 * 7 + 4 * 3) % 6 is 2. Finding it empty
            // shows that the tree clears the ground around it and does not merely use free tiles.
            EXPECT_EQ(at(a, 8, 4), kTileEmpty);
        }
    }
}

TEST_F(AreaLayouts, TowerJunctionWallsTheFarSide)
{
    for (bool eastDoor : {true, false}) {
        // The middle area of three in a row, so that a door can lead to a real neighbour on either
        // side.
        Area& a = area(7, {V3i(1, 0, 0), 0, kStyleLight1, kPatternTowerJunction}, 3, 1);
        a.setDoors({DungeonDoor(0, kDoorRegular, a.pos, a.pos + V3i(eastDoor ? 1 : -1, 0, 0))});
        a.addPattern();
        // Seven columns on the side away from the door: 0 to 6 for an east door, 14 to 20 for a
        // west one. The drop mirrors in the same way, 16 against 4.
        const int wallFrom = eastDoor ? 0 : 14;
        for (int x = wallFrom; x <= wallFrom + 6; ++x) {
            EXPECT_EQ(at(a, x, 2), kTileWall) << eastDoor << " " << x;
        }
        EXPECT_EQ(at(a, eastDoor ? 16 : 4, 15), kTileSky) << "the drop on the door's side";
    }
}

TEST_F(AreaLayouts, RockfaceFootFollowsTheDoors)
{
    // No doors and no north exits: the foot stands on row 6 or 7, x 8..13.
    std::set<int> xs;
    // Both bytes get the same value. The row is checked against it directly, 6 for even and 7 for
    // odd, while the columns are only collected; twelve values are enough to meet all six.
    for (int r = 0; r < 12; ++r) {
        Area& a = area(0, {V3i(0, 0, 0), 0, kStyleLight1, kPatternRockface1});
        setRand(a.pos, 4, 0, 1, r);
        setRand(a.pos, 5, 0, 1, r);
        a.addPattern();
        const auto npc = tilesOf(a, kTileNpc);
        // Must stop the test on failure, because the next lines read the first element, which an
        // empty set does not have.
        ASSERT_EQ(npc.size(), 1u);
        EXPECT_EQ(npc.begin()->second, 6 + r % 2);
        xs.insert(npc.begin()->first);
    }
    EXPECT_EQ(xs, (std::set<int>{8, 9, 10, 11, 12, 13}));

    // A north door alone: x 13 or 7 by rand1 of (1, 0).
    for (int r : {127, 128}) {
        Area& a = area(0, {V3i(0, 0, 0), 0, kStyleLight1, kPatternRockface3}, 1, 2);
        a.setDoors({DungeonDoor(0, kDoorRegular, a.pos, a.pos + V3i(0, 1, 0))});
        setRand(a.pos, 1, 0, 1, r);
        a.addPattern();
        const auto npc = tilesOf(a, kTileNpc);
        ASSERT_EQ(npc.size(), 1u);
        EXPECT_EQ(npc.begin()->first, r <= 127 ? 13 : 7) << r;
    }
}

// ---- decorations and secrets ------------------------------------------------------------------------

TEST_F(AreaLayouts, DotsTouchNothingAndKeepTheirKind)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Area& a = area(0, {V3i(0, 0, 0), kFlagSecret, kStyleLake, kPatternSecret01});
        world.mazes[0].setup(1, 1, 0, 0);
        seedDrands(seed);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                for (int b = 1; b <= 3; ++b) {
                    setRand(a.pos, x, y, b, static_cast<int>(drandu(255)));
                }
            }
        }
        // These two bytes are set after the random fill, which would overwrite them otherwise.
        // They hold the tile kind and the band fixed while the positions vary with the seed.
        setRand(a.pos, 1, 0, 1, 200);  // the style's own tile: water
        setRand(a.pos, 0, 0, 2, 6);    // a wide band
        // A few rocks of the base, which dots keep clear of too.
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // About one tile in thirteen, shifted by the seed so that each run has its rocks
                // elsewhere. With seed 1 there is one at (5, 0), as 25 + 0 + 1 = 26.
                if ((x * 5 + y * 3 + static_cast<int>(seed)) % 13 == 0) {
                    Blocks::set(a.pos, x, y, kTileRock);
                }
            }
        }
        // Counted before the pattern runs, and on purpose: if a dot replaced a rock, that tile
        // would be counted both as water and as rock, and the sum below would exceed the 420
        // tiles. A tile of any other kind would make it fall short.
        const size_t rocks = tilesOf(a, kTileRock).size();
        a.addPattern();
        const auto dots = tilesOf(a, kTileWater);
        EXPECT_FALSE(dots.empty()) << seed;
        EXPECT_EQ(dots.size() + rocks + tilesOf(a, kTileEmpty).size(), size_t(kW * kH)) << "only water is drawn";
        for (const auto& d : dots) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // Diagonal neighbours count as touching too. Tiles beyond the edge are
                    // skipped, so a dot may stand on the border.
                    if ((dx != 0 || dy != 0) && a.isValidPos(d.first + dx, d.second + dy)) {
                        EXPECT_EQ(at(a, d.first + dx, d.second + dy), kTileEmpty)
                            << seed << ": a dot at " << d.first << "," << d.second << " touches a tile";
                    }
                }
            }
        }
        EXPECT_EQ(a.hiddenKind, -1) << "water hides nothing";
    }
}

TEST_F(AreaLayouts, SecretKinds)
{
    struct Case {
        const char* name;
        PatternType pattern;
        StyleType mazeStyle;
        int r1at10;  // rand1 of (1, 0)
        int r1at20;  // rand1 of (2, 0)
        int kind;
    };
    // A low byte at (1, 0) gives bushes and 100 gives rocks or pillars. For bushes the byte at (2,
    // 0) then chooses between kinds 0 and 1, and dots and rows read it in opposite ways: 100 means
    // 0 for dots but 1 for rows. Kind 2 is a rock or pillar, 3 a pond, 4 a tree and -1 nothing
    // hidden.
    const std::vector<Case> cases = {
        {"bush dots, high byte", kPatternSecret05, kStyleLight1, 10, 200, 1},
        {"bush dots, low byte", kPatternSecret01, kStyleLight1, 10, 100, 0},
        {"rock dots", kPatternSecret01, kStyleLight1, 100, 0, 2},
        {"bush rows take the opposite test", kPatternSecret06, kStyleLight1, 10, 100, 1},
        {"pillar rows", kPatternSecret06, kStyleLight1, 100, 100, 2},
        {"rows by a lake hide nothing", kPatternSecret06, kStyleLake, 10, 100, -1},
        {"fire pillars hide nothing", kPatternSecret02, kStyleLight1, 10, 100, -1},
        {"a pond", kPatternSecret03, kStyleLight1, 10, 100, 3},
        {"a tree", kPatternSecret07, kStyleLight1, 10, 100, 4},
        {"plain dots are no secret", kPatternDots, kStyleLight1, 10, 100, -1},
    };
    for (const Case& c : cases) {
        Area& a = area(0, {V3i(0, 0, 0), kFlagSecret, kStyleLight1, c.pattern});
        world.mazes[0].setup(1, 1, 0, 0);
        // Only the north-west quadrant is changed, after setup. The area's own style stays light
        // in every case, so the lake case shows that rows take their style from the maze.
        world.mazes[0].setStyle(0, 0, kQuadrantNW, c.mazeStyle);
        setRand(a.pos, 1, 0, 1, c.r1at10);
        setRand(a.pos, 2, 0, 1, c.r1at20);
        a.addPattern();
        EXPECT_EQ(a.hiddenKind, c.kind) << c.name;
    }
    Area& fire = area(0, {V3i(0, 0, 0), kFlagSecret, kStyleLight1, kPatternSecret02});
    fire.addPattern();
    // Two columns and two rows either side of (10, 9), and nowhere else.
    EXPECT_EQ(tilesOf(fire, kTileFirePillar), (std::set<std::pair<int, int>>{{8, 7}, {12, 7}, {8, 11}, {12, 11}}));
}

TEST_F(AreaLayouts, RockPileShrinksToItsClearing)
{
    struct Case {
        const char* name;
        PatternType pattern;
        std::vector<V3i> blocked;
        size_t pile;  // pillar tiles
        int kind;
    };
    // rand2 and rand3 of (0, 0) are 0: the large window is 7 x 5 around
    // (10, 9), the large pile an ellipse 5 wide over rows 7..10.
    const std::vector<Case> cases = {
        {"all clear", kPatternSecret04, {}, 18, 2},
        {"only the small window clear", kPatternSecret08, {V3i(7, 9)}, 9, 2},
        {"nothing clear", kPatternSecret04, {V3i(9, 8)}, 0, 2},
        {"not a secret", kPatternRockPile, {V3i(7, 9)}, 9, -1},
    };
    for (const Case& c : cases) {
        Area& a = area(0, {V3i(0, 0, 0), 0, kStyleLight1, c.pattern});
        for (const V3i& b : c.blocked) {
            Blocks::set(a.pos, b.x, b.y, kTileBush);
        }
        a.addPattern();
        const auto pile = tilesOf(a, kTilePillar);
        EXPECT_EQ(pile.size(), c.pile) << c.name;
        // The size is tested again because the expect above does not stop the test, and an empty
        // set has no first element. Pairs sort by x and then y, so the first and last are the
        // south-west and north-east corners.
        if (c.pile == 9 && pile.size() == 9) {
            EXPECT_EQ(*pile.begin(), std::make_pair(9, 8)) << c.name << ": 3 x 3 around (10, 9)";
            EXPECT_EQ(*pile.rbegin(), std::make_pair(11, 10)) << c.name;
        }
        EXPECT_EQ(a.hiddenKind, c.kind) << c.name;
    }
}

// ---- entrances --------------------------------------------------------------------------------------

TEST_F(AreaLayouts, EntranceStatuesQuadrantsAndAmbience)
{
    struct Case {
        const char* name;
        PatternType pattern;
        int r3at31;  // rand3 of (3, 1)
        int statues;
        bool entranceTile;
        bool ambience;
    };
    // 127 and 128 are the two sides of the threshold for entrance 01, which costs two of the eight
    // statues. The remaining rows show that the entrance tile and the sound are independent: each
    // occurs without the other, and U3b has neither.
    const std::vector<Case> cases = {
        {"01, low byte", kPatternEntrance01, 127, 8, true, true},
        {"01, high byte", kPatternEntrance01, 128, 6, true, true},
        {"08", kPatternEntrance01 + 7, 0, 0, false, true},
        {"U2b", kPatternEntranceU2b, 0, 0, true, false},
        // rand3 of (0, 1 - H) wraps to (0, 1), which is 0: the four lights
        // and the one statue trade places.
        {"U3b", kPatternEntranceU3b, 0, 4, false, false},
        {"U3a", kPatternEntranceU3a, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        Area& a = area(0, {V3i(0, 0, 0), kFlagEntrance, kStyleLight1, c.pattern});
        world.mazes[0].setup(1, 1, 0, 0);
        setRand(a.pos, 3, 1, 3, c.r3at31);
        a.addPattern();
        EXPECT_EQ(a.count(kTileStatue), c.statues) << c.name;
        EXPECT_EQ(a.count(kTileEntrance) > 0, c.entranceTile) << c.name;
        EXPECT_EQ(hasLoop(a, "EntranceAmbience"), c.ambience) << c.name;
    }
    // The four mountain quadrants of entrance01 come only with the high byte.
    Area& low = area(0, {V3i(0, 0, 0), kFlagEntrance, kStyleLight1, kPatternEntrance01});
    world.mazes[0].setup(1, 1, 0, 0);
    setRand(low.pos, 3, 1, 3, 127);
    low.addPattern();
    // The area starts empty, so every rock counted here or in the high case was drawn by the
    // pattern.
    EXPECT_EQ(low.count(kTileRock), 0);
    Area& high = area(0, {V3i(0, 0, 0), kFlagEntrance, kStyleLight1, kPatternEntrance01});
    world.mazes[0].setup(1, 1, 0, 0);
    setRand(high.pos, 3, 1, 3, 128);
    high.addPattern();
    EXPECT_GT(high.count(kTileRock), 20);
}

TEST_F(AreaLayouts, EntranceTwoRingLeavesAngleZeroDry)
{
    Area& a = area(0, {V3i(0, 0, 0), kFlagEntrance, kStyleLight1, kPatternEntrance01 + 1});
    world.mazes[0].setup(1, 1, 0, 0);
    a.addPattern();
    EXPECT_NE(at(a, 11, 11), kTileWater) << "the point at angle 0";
    // The two wet points show that the ring was drawn at all; without them the dry tile above
    // would prove nothing.
    EXPECT_EQ(at(a, 13, 10), kTileWater) << "a quarter round";
    EXPECT_EQ(at(a, 7, 10), kTileWater) << "three quarters round";
    EXPECT_EQ(a.hiddenStairs, V3i(10, 6, 0));
    EXPECT_EQ(at(a, 15, 10), kTileStatue);
    EXPECT_EQ(at(a, 9, 9), kTileMountain);
}

// ---- arrival halls ------------------------------------------------------------------------------------

TEST_F(AreaLayouts, ArrivalHallLightsAndSkeleton)
{
    struct Case {
        const char* name;
        uint64_t flags;
        int r1;  // rand1 of the centre
        std::set<std::pair<int, int>> lights;
        std::pair<int, int> skeleton;
    };
    // 0 and 250 lie on either side of the 195 threshold, yet the swordless hall ignores the byte
    // and keeps its single light. With two lights the byte picks the one the skeleton lies under,
    // always one row below it: the eastern up to 195, the western from 196.
    const std::vector<Case> cases = {
        {"swordless, low byte", kFlagSwordless, 0, {{13, 7}}, {13, 6}},
        {"swordless, high byte", kFlagSwordless, 250, {{13, 7}}, {13, 6}},
        {"two lights, 195", 0, 195, {{8, 7}, {12, 7}}, {12, 6}},
        {"two lights, 196", 0, 196, {{8, 7}, {12, 7}}, {8, 6}},
    };
    for (const Case& c : cases) {
        Area& a = area(2, {V3i(0, 0, 0), c.flags, kStyleLight1, kPatternEntrance1});
        setRand(a.pos, 10, 10, 1, c.r1);
        a.addPattern();
        EXPECT_EQ(tilesOf(a, kTileLightPillar), c.lights) << c.name;
        EXPECT_EQ(tilesOf(a, kTileSkeleton), (std::set<std::pair<int, int>>{c.skeleton})) << c.name;
        EXPECT_EQ(at(a, 10, 10), kTileEntrance) << c.name;
        EXPECT_EQ(a.count(kTileStatue), 8) << c.name;
    }
}

TEST_F(AreaLayouts, ArrivalHallStairsAndStyleEight)
{
    Area& a = area(2, {V3i(0, 0, 0), 0, kStyleLight1, kPatternEntrance5});
    DungeonTestAccess::setLevel(world.dungeons[2], 2, kDungeonEntranceStairs);
    fill(a, kTileWall);
    // Leaves an open room over x 3 to 17 and y 3 to 16 with solid wall around it. The corridor
    // from row 0 and the space beside the statue on the room's western edge must then be cut out
    // of the wall, which an empty base would not show.
    Blocks::rect(a.pos, 3, 17, 3, 16, kTileEmpty);
    a.addPattern();
    EXPECT_EQ(a.hiddenStairs, V3i(10, 0, 0));
    EXPECT_EQ(a.count(kTileEntrance), 0);
    for (int y = 0; y <= 9; ++y) {
        EXPECT_EQ(at(a, 9, y), kTileEmpty) << "the corridor from the south edge, row " << y;
    }
    // The offset is taken from the centre (10, 10), giving (10 - 7, 10 - 5).
    EXPECT_EQ(at(a, 3, 5), kTileStatue) << "(-7, -5) is not mirrored";
    EXPECT_EQ(at(a, 2, 5), kTileEmpty) << "the wall beside a statue is cleared";
    EXPECT_EQ(at(a, 1, 5), kTileWall);
    EXPECT_EQ(at(a, 2, 8), kTileWall) << "walls are cleared only around statues";

    Area& eight = area(2, {V3i(0, 0, 0), 0, kStyleLight1, kPatternEntrance5, 1, '8'});
    eight.addPattern();
    EXPECT_EQ(tilesOf(eight, kTileStatue),
              (std::set<std::pair<int, int>>{{5, 7}, {3, 5}, {15, 7}, {17, 7}}))
        << "no statues on the row above the centre";
}

// ---- dungeon rooms ------------------------------------------------------------------------------------

TEST_F(AreaLayouts, ConnectorClearsAPlus)
{
    // One value on either side of 128, the limit for the pair of gargoyles. The plus itself must
    // look the same for both.
    for (int r3 : {0, 200}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternConnector});
        setRand(a.pos, 2, 0, 2, 0);    // k = 1
        setRand(a.pos, 0, 0, 1, 200);  // water
        setRand(a.pos, 3, 0, 3, r3);   // the pair only below 128
        a.addPattern();
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // With k = 1 the upright arm is three columns wide and the level arm four rows, so
                // the plus is not symmetrical about row 10.
                const bool band = (x >= 9 && x <= 11) || (y >= 8 && y <= 11);
                const bool pair = r3 < 128 && (x == 9 || x == 11) && y == 10;
                // The pair is tested first because (9, 10) and (11, 10) lie inside the band and
                // would otherwise be expected empty.
                const TileType want = pair ? kTileGargoyle : (band ? kTileEmpty : kTileWater);
                ASSERT_EQ(at(a, x, y), want) << r3 << " " << x << "," << y;
            }
        }
    }
}

TEST_F(AreaLayouts, RoomCentresStayReachable)
{
    // fourDots draws no pool where an item lies; x keeps its centre rows.
    for (bool item : {false, true}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternFourDots, 1, '1',
                           item ? std::vector<ItemType>{4} : std::vector<ItemType>{}});
        setRand(a.pos, 1, 4, 3, 0);  // a water pool
        setRand(a.pos, 1, 4, 2, 0);  // pillar dots
        a.addPattern();
        // The pool must be there without an item as well as missing with one, so the check cannot
        // pass on a layout that never draws it. The four pillars stay in both cases.
        EXPECT_EQ(a.count(kTileWater) > 0, !item) << item;
        EXPECT_EQ(a.count(kTilePillar), 4) << item;
    }
    for (int m : {0, 1}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternX});
        setRand(a.pos, 0, 4, 1, m);
        a.addPattern();
        // Makes sure that something was drawn; otherwise the empty rows below would pass on an
        // untouched area.
        EXPECT_GT(a.count(kTilePillar) + a.count(kTileWater), 0);
        // An even number of rows, one fewer above row 10 than below it: 8 to 11 for m = 0 and 7 to
        // 12 for m = 1.
        for (int y = 10 - (m + 2); y <= 10 + (m + 2) - 1; ++y) {
            for (int x = 0; x < kW; ++x) {
                ASSERT_EQ(at(a, x, y), kTileEmpty) << m << " " << x << "," << y;
            }
        }
    }
}

TEST_F(AreaLayouts, StairsRoomsAndTheirDoors)
{
    // Without doors the ring at distance 5 closes the centre in water.
    Area& closed = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternStairs}, 1, 2);
    closed.addPattern();
    EXPECT_EQ(closed.hiddenStairs, V3i(10, 8, 0));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The cast drops the fraction, so the ring takes in every tile from distance 5 up to
            // but not including 6 around (10, 9). Together they leave no gap at the centre.
            if (static_cast<int>(Area::getTileDist(10, 9, x, y)) == 5) {
                ASSERT_EQ(at(closed, x, y), kTileWater) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(hasLoop(closed, "GateItem"));
    Area& open = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternStairs}, 1, 2);
    // The door leads from this area to the one north of it, which is why the level is two areas
    // high. It has to be set before the pattern, which cuts its corridor from the doors it finds.
    open.setDoors({DungeonDoor(0, kDoorRegular, open.pos, V3i(0, 1, 3))});
    open.addPattern();
    EXPECT_EQ(at(open, 10, 15), kTileEmpty) << "the corridor to the north door";
    EXPECT_EQ(at(open, 8, 15), kTilePillar) << "beside the corridor";

    // With a north door the walled room's stairs move three tiles aside.
    for (int r : {127, 128}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternStairs2}, 1, 2);
        a.setDoors({DungeonDoor(0, kDoorRegular, a.pos, V3i(0, 1, 3))});
        setRand(a.pos, 1, 1, 1, r);
        a.addPattern();
        // Three columns either side of the centre: east up to 127, west from 128.
        const int sx = r <= 127 ? 13 : 7;
        EXPECT_EQ(a.hiddenStairs, V3i(sx, 12, 0)) << r;
        for (int y = 8; y <= 11; ++y) {
            for (int x = 9; x <= 11; ++x) {
                EXPECT_EQ(at(a, x, y), kTileEmpty) << "the block below the centre " << x << "," << y;
            }
            // Column 13 or 7 lies outside the central block of columns 9 to 11, so it is checked
            // separately over the same rows. Both blocks must be open for the moved stairs to be
            // reached.
            EXPECT_EQ(at(a, sx, y), kTileEmpty) << "the block below the stairs";
        }
        EXPECT_EQ(at(a, 3, 3), kTileWall);
    }
}

TEST_F(AreaLayouts, CorridorWithoutDoorsRunsNorthToSouth)
{
    for (bool eastDoor : {false, true}) {
        // Two areas wide, so that the east door has a neighbour to lead to. Without the door the
        // corridor falls back to running north and south.
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternCorridor}, 2, 1);
        if (eastDoor) {
            a.setDoors({DungeonDoor(0, kDoorRegular, a.pos, V3i(1, 0, 3))});
        }
        setRand(a.pos, 2, 0, 1, 1);    // walls
        setRand(a.pos, 3, 3, 2, 0);    // no notches
        a.addPattern();
        // Vertical: bands along the west and east sides; horizontal: along
        // the south and north.
        EXPECT_EQ(at(a, 0, 10), eastDoor ? kTileEmpty : kTileWall) << eastDoor;
        // The middle of the south side, the counterpart of the western tile checked before it.
        // Exactly one of the two is wall in each run, which tells the corridor's direction; the
        // centre is open both ways.
        EXPECT_EQ(at(a, 10, 0), eastDoor ? kTileWall : kTileEmpty) << eastDoor;
        EXPECT_EQ(at(a, 10, 10), kTileEmpty);
    }
}

}  // namespace
