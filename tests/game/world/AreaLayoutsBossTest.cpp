// The layouts at a dungeon's end (boss switch rooms, the rooms before the
// boss, the frozen foe's hall, the boss arenas and the goal) and of the
// special places (velle, the ship, the sky, the world tunnels, the first
// trip). Each fixture area starts empty, or filled where a layout's reach
// over other kinds matters, with the random bytes that matter written
// straight into the tile store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/AreaFixture.h"
#include "world/AreaPatterns.h"
#include "world/Dungeon.h"
#include "game/world/DungeonTestAccess.h"

namespace {

using worldstate::world;
using Tile = std::pair<int, int>;
using TileSet = std::set<Tile>;

// Offsets in the expectations count from this centre tile, so dx 6 means column 4 or 16. Many
// layouts mirror about column 10, which is why pairs such as (4, 13) and (16, 13) recur below.
constexpr int kCX = 10;
constexpr int kCY = 10;

// The helpers are static and take the area as an argument, so they hold no state between runs.
// Each loop iteration below builds its own area before it calls addPattern.
class AreaLayoutsBoss : public AreaFixture {
protected:
    // A door from the area one step along (dx, dy).
    static DungeonDoor doorTo(const Area& a, int dx, int dy, int condition = 0)
    {
        // The far end keeps the area's z, so a door made here joins two areas of one level. East
        // is dx 1 and north is dy 1, since rows count up from the south. A condition of 0 is the
        // plain case; only the mooring gate test passes another value.
        return DungeonDoor(condition, kDoorRegular, a.pos, a.pos + V3i(dx, dy, 0));
    }

    // Every tile whose kind the predicate picks.
    template <class Pick>
    static TileSet tilesWhere(const Area& a, Pick pick)
    {
        // The result is an ordered set, so a comparison with a literal TileSet ignores the scan
        // order and fails on an extra tile as well as on a missing one.
        TileSet out;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (pick(x, y, at(a, x, y))) {
                    out.emplace(x, y);
                }
            }
        }
        return out;
    }
};

// ---- boss switch rooms -------------------------------------------------------------------------

TEST_F(AreaLayoutsBoss, SwitchDiamondWallsTheNorthWingsOverItsSky)
{
    // Both patterns have to give the same tiles, so one set of expectations serves both and the
    // message prints the pattern that broke.
    for (PatternType p : {kPatternBossSwitch1, kPatternBossSwitch9}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, p});
        // The rock must be in place before addPattern runs. Its corner lies at distance 10 + 10 =
        // 20 from the centre, where the layout walls an empty tile, so a rock that survives shows
        // that the sweep skips tiles already taken.
        Blocks::set(a.pos, 0, 0, kTileRock);
        a.addPattern();
        EXPECT_EQ(at(a, 0, 0), kTileRock) << p << ": only empty tiles change";
        EXPECT_EQ(at(a, 20, 0), kTileWall) << p << ": beyond distance 11";
        EXPECT_EQ(at(a, 5, 5), kTileSky) << p << ": distance 10 off the centre lines";
        EXPECT_EQ(at(a, 10, 0), kTileEmpty) << p << ": distance 10 on the centre column";
        EXPECT_EQ(at(a, 0, 10), kTileEmpty) << p << ": distance 10 on the centre row";
        // (6, 16) lies at distance 10 and so turned sky, then the wing rule
        // walled it; (5, 16) at distance 11 likewise; (9, 16) is no wing.
        EXPECT_EQ(at(a, 6, 16), kTileWall) << p;
        // Distance here is 4 + 5 = 9, short of the sky's 10, so the wing rule alone can account
        // for this wall.
        EXPECT_EQ(at(a, 14, 15), kTileWall) << p;
        // One column off the centre on the same row as the walled (6, 16), so the wings have to
        // leave the middle of the room open.
        EXPECT_EQ(at(a, 9, 16), kTileEmpty) << p;
        EXPECT_EQ(at(a, 6, 14), kTileEmpty) << p << ": row 14 is south of the wings";
        EXPECT_EQ(tilesOf(a, kTileBossSwitch), (TileSet{{10, 8}})) << p;
        EXPECT_EQ(tilesOf(a, kTileLightPillar), (TileSet{{7, 13}, {13, 13}})) << p;
    }
}

// The same tiles are read with and without doors. A lane tile may change between the runs, while a
// tile off the lanes has to stay the same.
TEST_F(AreaLayoutsBoss, SwitchSquareKeepsTheLanesOfItsDoorsOnly)
{
    for (bool doors : {false, true}) {
        Area& a = area(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternBossSwitch6}, 3, 3);
        if (doors) {
            // The area stands at (1, 1), so these doors lead to (2, 1) and (1, 0). West and north
            // get no door in either run, which makes the west side the control for the lane
            // checks.
            a.setDoors({doorTo(a, 1, 0), doorTo(a, 0, -1)});
        }
        a.addPattern();
        EXPECT_EQ(at(a, 17, 10), doors ? kTileEmpty : kTileSky) << doors << ": the east lane";
        EXPECT_EQ(at(a, 10, 2), doors ? kTileEmpty : kTileSky) << doors << ": the south lane";
        EXPECT_EQ(at(a, 3, 10), kTileSky) << doors << ": no west door";
        // One row north of the tile read in the east lane. It stays sky even when the door exists,
        // so at this side the lane does not reach row 11.
        EXPECT_EQ(at(a, 17, 11), kTileSky) << doors << ": beside the lane";
        EXPECT_EQ(at(a, 14, 14), kTileEmpty) << doors << ": the open square";
        EXPECT_EQ(at(a, 10, 5), kTileEmpty) << doors << ": five below the centre is inside";
        // Together with (10, 5) this fixes the square's southern edge: five rows below the centre
        // is open, six rows below is sky.
        EXPECT_EQ(at(a, 9, 4), kTileSky) << doors;
        EXPECT_EQ(at(a, 1, 10), kTileEmpty) << doors << ": the wall column is left alone";
        EXPECT_EQ(tilesOf(a, kTileLamp), (TileSet{{7, 15}, {13, 15}})) << doors;
        // This pattern places no switch of its own, unlike the two diamond patterns above, which
        // put one at (10, 8).
        EXPECT_EQ(a.count(kTileBossSwitch), 0) << doors;
    }
}

// ---- rooms before the boss ----------------------------------------------------------------------

TEST_F(AreaLayoutsBoss, ChestHallSinksTheApproachAndWallsOnlyTheSides)
{
    // The three patterns share a floor plan and differ in two points: the kind used for the side
    // bands and whether sky tiles are added.
    struct Case {
        PatternType pattern;
        TileType band;
        bool skyFrame;
    };
    for (const Case& c : {Case{kPatternBeforeBoss1, kTileStaticInvincible, false},
                          Case{kPatternBeforeBossA, kTileStaticInvincible, false},
                          Case{kPatternBeforeBoss8, kTileWall, true}}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, c.pattern});
        // The bytes go only to the rows and columns that are meant to sink. The value x + y
        // differs between neighbours, so a depth read from the wrong tile shows up.
        for (int y = 12; y < kH; ++y) {
            for (int x = 9; x <= 11; ++x) {
                setRand(a.pos, x, y, 1, x + y);
            }
        }
        a.addPattern();
        for (int y = 0; y < kH; ++y) {
            for (int x = 9; x <= 11; ++x) {
                // Depth is one plus the byte modulo 3, downwards. On row 12 the bytes are 21, 22
                // and 23, which give -1, -2 and -3, so a single row already covers every depth.
                // Rows south of 12 stay at height 0.
                const int want = y >= 12 ? -1 - (x + y) % 3 : 0;
                // A fatal assertion ends the test at the first wrong height, instead of printing
                // up to 60 related failures for one mistake in the formula.
                ASSERT_EQ(Blocks::getZ(a.pos, x, y), want) << c.pattern << " " << x << "," << y;
            }
        }
        EXPECT_EQ(Blocks::getZ(a.pos, 8, 15), 0) << c.pattern << ": only the three centre columns sink";
        // Both wall kinds are tested because the band's kind depends on the pattern. The columns
        // covered are 8 to 12, one wider on each side than the sunken approach, and the row plays
        // no part.
        const TileSet walledCentre = tilesWhere(a, [](int x, int, TileType t) {
            return std::abs(x - kCX) <= 2 && (t == kTileWall || t == kTileStaticInvincible);
        });
        EXPECT_TRUE(walledCentre.empty()) << c.pattern;
        EXPECT_EQ(at(a, 7, 11), c.band) << c.pattern;
        EXPECT_EQ(at(a, 15, 19), c.band) << c.pattern;
        EXPECT_EQ(at(a, 7, 10), kTileEmpty) << c.pattern << ": the band starts above row 10";
        // The stepped corners: dx 6 from row 15, dx 9 from row 12.
        EXPECT_EQ(at(a, 16, 15), kTileWall) << c.pattern;
        // Each corner step is read on its first walled row and on the row below. The steps are
        // plain wall in all three patterns, even where the band is invincible.
        EXPECT_EQ(at(a, 16, 14), kTileEmpty) << c.pattern;
        EXPECT_EQ(at(a, 19, 12), kTileWall) << c.pattern;
        EXPECT_EQ(at(a, 19, 11), kTileEmpty) << c.pattern;
        EXPECT_EQ(tilesOf(a, kTileStatue), (TileSet{{4, 5}, {16, 5}, {7, 8}, {13, 8}})) << c.pattern;
        EXPECT_EQ(tilesOf(a, kTileSmallChest), (TileSet{{8, 6}, {12, 6}})) << c.pattern;
        // The nine sky tiles belong to one pattern. The zero for the others makes sure that the
        // choice of frame does not leak into them.
        EXPECT_EQ(a.count(kTileSky), c.skyFrame ? 9 : 0) << c.pattern;
        EXPECT_TRUE(a.hasLoopPosition("BeforeBossAmbience")) << c.pattern;
    }
}

TEST_F(AreaLayoutsBoss, PitWithStairsBelowTheStairStrip)
{
    // The byte at (4, 2) moves the ring south by r rows. The two values put its centre at (10, 10)
    // and at (10, 7), while the stairs, rims and stones have to stay where they are.
    for (int r : {0, 3}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternBeforeBoss3});
        setRand(a.pos, 4, 2, 1, r);
        const int py = kCY - r;  // the ring's centre
        a.addPattern();
        for (int x = 7; x <= 13; ++x) {
            // Columns 7 to 13 are the full width of the stair strip. Row 11 is marked as an
            // invalid position and row 19 holds the stairs, in both runs.
            EXPECT_EQ(at(a, x, 11), kTileInvalidPos) << r << " " << x;
            EXPECT_EQ(at(a, x, 19), kTileStairsC) << r << " " << x;
        }
        // The ring's south half around (10, py): bush on radius 6, pillar
        // beyond, off the columns the later steps clear.
        EXPECT_EQ(at(a, 10, py - 6), kTileBush) << r << ": radius 6, straight south";
        EXPECT_EQ(at(a, 11, py - 6), kTileBush) << r;
        if (py - 7 >= 0) {
            // Row 3 for r 0 and row 0 for r 3, so the tile is inside the area each time. Column 11
            // is read instead of 10 because with r 0 the tile straight south, (10, 3), carries a
            // switch stone.
            EXPECT_EQ(at(a, 11, py - 7), kTilePillar) << r;
        }
        EXPECT_EQ(at(a, 11, py - 1), kTileEmpty) << r << ": inside";
        EXPECT_EQ(at(a, 11, py), kTileEmpty) << r << ": the north half is untouched";
        // The outer stones of the rims and the invincible columns above them.
        for (const Tile& b : {Tile{5, 9}, Tile{4, 10}, Tile{3, 11}, Tile{2, 12}, Tile{15, 9}, Tile{18, 12}}) {
            EXPECT_EQ(at(a, b.first, b.second), kTileBush) << r << " " << b.first << "," << b.second;
            // The same columns are read again at the area's last row: the stone marks the rim's
            // lower end, and the column above it has to reach the top.
            EXPECT_EQ(at(a, b.first, 19), kTileStaticInvincible) << r << " " << b.first;
        }
        EXPECT_EQ(at(a, 6, 9), kTileStaticInvincible) << r << ": the inner rim from its own row";
        EXPECT_EQ(at(a, 14, 19), kTileStaticInvincible) << r;
        // The stones have fixed places, so the set is the same for both ring positions, although
        // the ring passes near them at different rows.
        EXPECT_EQ(tilesOf(a, kTileSwitchStone), (TileSet{{7, 6}, {13, 6}, {10, 3}})) << r;
        // These rows cut through the ring. With r 0 they lie south of its centre, so columns six
        // or more away would hold bush or pillar if they were not cleared. The check names only
        // the two ring kinds, as other steps may put something else there.
        for (int x : {3, 4, 5, 6, 14, 15, 16, 17}) {
            for (int y : {7, 8}) {
                const TileType t = at(a, x, y);
                EXPECT_TRUE(t != kTileBush && t != kTilePillar) << r << " " << x << "," << y;
            }
        }
        EXPECT_TRUE(a.hasLoopPosition("BeforeBossAmbience")) << r;
    }
}

TEST_F(AreaLayoutsBoss, SkyHallWallsPillarsButKeepsOtherKinds)
{
    // The east door is the only difference between the runs. The preset tiles are the same, so any
    // change in a result comes from the door's lane.
    for (bool eastDoor : {false, true}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternBeforeBoss9}, 2, 1);
        if (eastDoor) {
            a.setDoors({doorTo(a, 1, 0)});
        }
        for (const Tile& t : {Tile{2, 4}, Tile{10, 8}, Tile{18, 10}, Tile{19, 9}}) {
            // Four pillars test three places: (2, 4) beyond the sky columns, (10, 8) between them,
            // and (18, 10) and (19, 9) in the lane that an east door keeps. All have to be there
            // before addPattern sweeps the area.
            Blocks::set(a.pos, t.first, t.second, kTilePillar);
        }
        Blocks::set(a.pos, 2, 6, kTileRock);
        Blocks::set(a.pos, 5, 6, kTileRock);
        // Water in the east column and rock in the west one show that the two sky columns replace
        // whatever they meet, unlike the wall rule, which takes empty tiles and pillars but spares
        // rock.
        Blocks::set(a.pos, 15, 12, kTileWater);
        a.addPattern();
        EXPECT_EQ(at(a, 2, 4), kTileWall) << eastDoor << ": a pillar beyond the sky columns";
        EXPECT_EQ(at(a, 10, 8), kTileWall) << eastDoor << ": a pillar between them";
        EXPECT_EQ(at(a, 2, 6), kTileRock) << eastDoor << ": other kinds stay";
        EXPECT_EQ(at(a, 3, 6), kTileWall) << eastDoor << ": empty tiles beyond the columns";
        EXPECT_EQ(at(a, 5, 6), kTileSkySecret) << eastDoor << ": the columns take any kind";
        EXPECT_EQ(at(a, 15, 12), kTileSky) << eastDoor;
        // Row 12 of the east column is still sky, and row 14 of the west one is empty, so the
        // columns stop short of the hall's north end.
        EXPECT_EQ(at(a, 5, 14), kTileEmpty) << eastDoor << ": the columns end below row 14";
        EXPECT_EQ(at(a, 15, 1), kTileSky) << eastDoor << ": the wall row is sky, not secret";
        EXPECT_EQ(at(a, 7, 1), kTileMisc) << eastDoor;
        EXPECT_EQ(at(a, 9, 1), kTileEmpty) << eastDoor << ": dx 1 gets no furniture";
        EXPECT_EQ(tilesOf(a, kTileLamp), (TileSet{{4, 13}, {16, 13}})) << eastDoor;
        // The lane to an east door.
        EXPECT_EQ(at(a, 18, 10), eastDoor ? kTilePillar : kTileWall) << eastDoor;
        // With a door the preset pillar is still there afterwards: the layout skips the lane and
        // does not clear it. Without a door the pillar is walled like those elsewhere.
        EXPECT_EQ(at(a, 19, 9), eastDoor ? kTilePillar : kTileWall) << eastDoor;
        EXPECT_EQ(at(a, 15, 10), eastDoor ? kTileEmpty : kTileSky) << eastDoor;
        EXPECT_EQ(at(a, 17, 12), kTileWall) << eastDoor;
        // The neighbour at dx 7 on this row does become wall, so this pair marks where the walling
        // of empty tiles begins. Row 12 is outside the lane, so the door has no effect on either
        // tile.
        EXPECT_EQ(at(a, 16, 12), kTileEmpty) << eastDoor << ": dx 6 walls only pillars";
        // Counts cannot be negative, so a sum of zero means that neither kind occurs.
        EXPECT_EQ(a.count(kTileStatue) + a.count(kTileSmallChest), 0) << eastDoor;
        EXPECT_TRUE(a.hasLoopPosition("BeforeBossAmbience")) << eastDoor;
    }
}

TEST_F(AreaLayoutsBoss, FoeCryoOverwritesAllButTheSouthernPassage)
{
    for (int r : {0, 1}) {
        Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternFoeCryo});
        // The area starts as solid wall so that overwriting can be seen. A tile that is still wall
        // afterwards is one the layout left alone.
        fill(a, kTileWall);
        setRand(a.pos, 1, 2, 1, r);
        // A made-up position goes in first, so the later check proves that the layout replaces it
        // and does not merely leave some earlier value.
        a.hiddenStairs = V3i(3, 3, 0);
        a.addPattern();
        // The byte at (1, 2) widens the ring. Its centre row is 9, with sky from distance 4 + r to
        // 8 + r: for r 0 along the centre row that is columns 14 to 18, for r 1 columns 15 to 19.
        const int hd = 4 + r;
        EXPECT_EQ(at(a, 0, 0), kTilePillar) << r;
        EXPECT_EQ(at(a, 10, 9 + hd), kTileSky) << r << ": the ring's inner edge";
        EXPECT_EQ(at(a, 10, 8 + hd), kTileWall) << r << ": inside the ring nothing changes";
        EXPECT_EQ(at(a, 10 + 8 + r, 9), kTileSky) << r << ": the ring's outer edge";
        EXPECT_EQ(at(a, 10 + 9 + r, 9), kTilePillar) << r;
        for (int y = 0; y < kCY; ++y) {
            for (int x = 9; x <= 11; ++x) {
                // The figure at (10, 8) stands inside the passage and is the one tile there that
                // changes. It is checked separately below.
                if (!(x == 10 && y == 8)) {
                    ASSERT_EQ(at(a, x, y), kTileWall) << r << " passage " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(at(a, 8, 0), kTilePillar) << r << ": beside the passage";
        // The statues sit on the ring's inner edge and move with it: columns 6 and 14 for r 0,
        // columns 5 and 15 for r 1.
        EXPECT_EQ(tilesOf(a, kTileStatue), (TileSet{{10 - hd, 9}, {10 + hd, 9}})) << r;
        EXPECT_EQ(tilesOf(a, kTileNpc), (TileSet{{10, 8}})) << r;
        EXPECT_EQ(a.hiddenStairs, V3i(10, 0, 0)) << r;
    }
}

// ---- boss arenas --------------------------------------------------------------------------------

TEST_F(AreaLayoutsBoss, PillarArenaKeepsThreeCentreColumnsWhenSwordless)
{
    for (PatternType p : {kPatternBoss1, kPatternBoss7}) {
        for (bool swordless : {false, true}) {
            // The cast makes the conditional yield a 64-bit value before it enters the braced
            // list, where narrowing conversions are not allowed.
            Area& a = area(3, {V3i(0, 0, 0), swordless ? uint64_t(kFlagSwordless) : 0, kStyleLight1, p});
            a.addPattern();
            // The centre column has to be free with and without the flag. The flag only widens
            // that free strip to columns 9 to 11, which the next loop reads on two rows.
            for (int y = 4; y <= kH - 6; ++y) {
                EXPECT_EQ(at(a, 10, y), kTileEmpty) << p << swordless << " centre column, row " << y;
            }
            // Rows 4 and 14 are in the border band.
            for (int y : {4, 14}) {
                EXPECT_EQ(at(a, 9, y), swordless ? kTileEmpty : kTilePillar) << p << swordless << " " << y;
                EXPECT_EQ(at(a, 11, y), swordless ? kTileEmpty : kTilePillar) << p << swordless << " " << y;
            }
            EXPECT_EQ(at(a, 9, 2), kTileEmpty) << p << swordless << ": the south door gap";
            EXPECT_EQ(at(a, 9, 17), kTileEmpty) << p << swordless << ": the north door gap";
            // The neighbour of the gap tile at (9, 2), so the opening in the southern band begins
            // between columns 8 and 9.
            EXPECT_EQ(at(a, 8, 2), kTilePillar) << p << swordless;
            EXPECT_EQ(at(a, 0, 10), kTileEmpty) << p << swordless << ": the centre rows stay open";
            EXPECT_EQ(at(a, 0, 12), kTilePillar) << p << swordless;
            EXPECT_EQ(at(a, 4, 12), kTileEmpty) << p << swordless << ": inside the band";
            EXPECT_EQ(tilesOf(a, kTileLightPillar), (TileSet{{5, 14}, {15, 14}})) << p << swordless;
            EXPECT_EQ(tilesOf(a, kTileSmallChest), (TileSet{{8, 14}, {12, 14}})) << p << swordless;
        }
    }
}

// Each gap is read next to a tile of the band that has to stay water, so a gap that is too wide
// fails as well as one that is missing.
TEST_F(AreaLayoutsBoss, WaterArenaKeepsItsDoorGaps)
{
    Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternBoss5});
    a.addPattern();
    EXPECT_EQ(at(a, 0, 0), kTileWater);
    EXPECT_EQ(at(a, 9, 3), kTileEmpty) << "the south gap";
    EXPECT_EQ(at(a, 12, 3), kTileWater);
    EXPECT_EQ(at(a, 2, 9), kTileEmpty) << "the west gap";
    EXPECT_EQ(at(a, 3, 8), kTileWater);
    EXPECT_EQ(at(a, 5, 7), kTileEmpty) << "inside the band";
    EXPECT_EQ(at(a, 4, 5), kTileWater) << "set beside the sconce";
    EXPECT_EQ(at(a, 15, 5), kTileLightSconce);
    // The single light pillar has no mirror image at (14, 14), while the chests do come as a pair.
    EXPECT_EQ(tilesOf(a, kTileLightPillar), (TileSet{{6, 14}}));
    EXPECT_EQ(tilesOf(a, kTileSmallChest), (TileSet{{8, 14}, {12, 14}}));
}

TEST_F(AreaLayoutsBoss, SkyArenaOpensWallsOnDoorlessSides)
{
    for (bool eastDoor : {false, true}) {
        Area& a = area(3, {V3i(0, 1, 0), 0, kStyleLight1, kPatternBoss6}, 2, 3);
        // Both arms name the vector type because a bare braced list cannot be an operand of the
        // conditional operator. The south door is present in both runs, and the west side has none
        // in either.
        a.setDoors(eastDoor ? std::vector<DungeonDoor>{doorTo(a, 1, 0), doorTo(a, 0, -1)}
                            : std::vector<DungeonDoor>{doorTo(a, 0, -1)});
        // Wall everywhere, then an emptied inside, leaves columns 0, 1, 19 and 20 and rows 0, 1
        // and 16 to 19 as walls. The pattern needs these in place, as its work here is to open
        // some of them to the sky.
        fill(a, kTileWall);
        Blocks::rect(a.pos, 2, 18, 2, 15, kTileEmpty);
        Blocks::set(a.pos, 12, 14, kTileRock);
        a.addPattern();
        EXPECT_EQ(at(a, 1, 8), kTileSky) << eastDoor << ": the wall of the west side, which has no door";
        // The mirror image of (1, 8) on the west side. The wall opens when the side has no door
        // and stays when it has one, along the side and not just in the door's gap.
        EXPECT_EQ(at(a, 19, 8), eastDoor ? kTileWall : kTileSky) << eastDoor;
        EXPECT_EQ(at(a, 19, 10), eastDoor ? kTileWall : kTileSky) << eastDoor << ": the east door gap";
        EXPECT_EQ(at(a, 1, 1), kTileWall) << eastDoor << ": too far south";
        EXPECT_EQ(at(a, 0, 8), kTileWall) << eastDoor << ": the outer column stays";
        EXPECT_EQ(at(a, 15, 16), kTileSky) << eastDoor << ": the wall row H - 4";
        // One row north of the opened wall row and one column further out, still wall. The opening
        // does not spread through the whole thickness of the northern wall.
        EXPECT_EQ(at(a, 16, 17), kTileWall) << eastDoor;
        EXPECT_EQ(at(a, 12, 14), kTileRock) << eastDoor << ": other kinds stay";
        // Bridges from the centre block out to the doors.
        EXPECT_EQ(at(a, 16, 10), eastDoor ? kTileSkyBridgeRise : kTileSky) << eastDoor;
        // The south door is there in both runs, yet no falling bridge is laid, while an east door
        // does bring a rising one at (16, 10).
        EXPECT_EQ(at(a, 10, 3), kTileEmpty) << eastDoor << ": the south door gap, no falling bridge";
        EXPECT_EQ(at(a, 10, 1), kTileWall) << eastDoor << ": the gap keeps its wall";
        EXPECT_EQ(at(a, 10, 5), kTileEmpty) << eastDoor << ": inside the centre block";
        EXPECT_EQ(at(a, 4, 10), kTileSky) << eastDoor;
        // The centre block: open but for its north-west rim.
        EXPECT_EQ(at(a, 12, 10), kTileEmpty) << eastDoor;
        EXPECT_EQ(at(a, 7, 12), kTileSky) << eastDoor;
        // Its mirror image about the centre column, (9, 12), is on the rim's side. Column 11 is
        // open and column 7 is sky on this same row, so the block is not symmetric.
        EXPECT_EQ(at(a, 11, 12), kTileEmpty) << eastDoor;
        EXPECT_EQ(at(a, 6, 15), kTileSky) << eastDoor << ": set after the sweep";
        // The first two lamps mirror each other across the centre column. The other two mirror
        // through the centre point: 2 + 18 = 20 and 8 + 12 = 20.
        EXPECT_EQ(tilesOf(a, kTileLamp), (TileSet{{4, 16}, {16, 16}, {2, 8}, {18, 12}})) << eastDoor;
        EXPECT_EQ(tilesOf(a, kTileSmallChest), (TileSet{{7, 3}, {13, 3}})) << eastDoor;
    }
}

// Several rules overlap in this arena, so most probes come in neighbouring pairs, one on either
// side of the line where one rule gives way to the next.
TEST_F(AreaLayoutsBoss, GridArenaIsSkyWithPosts)
{
    Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternBoss8});
    a.addPattern();
    EXPECT_EQ(at(a, 6, 6), kTilePillar) << "an even-even post";
    EXPECT_EQ(at(a, 5, 6), kTileEmpty) << "a sky tile cleared after the sweep";
    // A post needs both coordinates even. Here x is odd, and in the next probe y is odd, so both
    // tiles are sky.
    EXPECT_EQ(at(a, 7, 6), kTileSky);
    EXPECT_EQ(at(a, 6, 5), kTileSky);
    EXPECT_EQ(at(a, 3, 6), kTileEmpty) << "dx 7 on an even row";
    EXPECT_EQ(at(a, 3, 5), kTileSky) << "dx 7 on an odd row";
    EXPECT_EQ(at(a, 1, 5), kTilePillar) << "beyond the grid";
    EXPECT_EQ(at(a, 1, 10), kTileEmpty) << "the centre row's end";
    EXPECT_EQ(at(a, 5, 10), kTileSky) << "the centre row inside the ends";
    EXPECT_EQ(at(a, 10, 3), kTileEmpty) << "the centre column's end";
    // The centre column's rule has to win over the grid's: 10 and 4 are both even, which would
    // otherwise make a post in the middle of the way.
    EXPECT_EQ(at(a, 10, 4), kTileEmpty) << "an even-even tile of the centre column is no post";
    EXPECT_EQ(at(a, 9, 3), kTileSky) << "dx 1 opens a row earlier";
    EXPECT_EQ(at(a, 11, 9), kTileSky) << "set in the centre";
    // The mirror image of (11, 9) stays empty, so the centre is not symmetric about column 10.
    EXPECT_EQ(at(a, 9, 9), kTileEmpty);
    EXPECT_EQ(at(a, 5, 13), kTileStatue);
    EXPECT_EQ(at(a, 13, 8), kTileEmpty) << "one of the cleared tiles";
    EXPECT_EQ(tilesOf(a, kTileLightSconce), (TileSet{{2, 10}, {18, 10}}));
    EXPECT_EQ(tilesOf(a, kTileLamp), (TileSet{{5, 15}, {15, 15}, {2, 3}, {18, 3}}));
}

TEST_F(AreaLayoutsBoss, WalledSkyArenaWritesItsSkyColumnsOverAnyKind)
{
    for (bool doors : {false, true}) {
        Area& a = area(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternBoss9}, 3, 3);
        if (doors) {
            // East, south and north get doors in the second run and west never does. The west sky
            // column therefore has to be unbroken in both runs, while the east one is crossed by a
            // bridge.
            a.setDoors({doorTo(a, 1, 0), doorTo(a, 0, -1), doorTo(a, 0, 1)});
        }
        fill(a, kTileRock);
        // Rock remains in columns 0, 1, 19 and 20 and in rows 0 and 19. The sky columns at 5 and
        // 15 cross those two rows, which shows that they replace rock as well as empty tiles.
        Blocks::rect(a.pos, 2, 18, 1, 18, kTileEmpty);
        a.addPattern();
        for (int y = 0; y < kH; ++y) {
            EXPECT_EQ(at(a, 5, y), kTileSky) << doors << " west column, row " << y;
            // Row 10 is where the bridge to the east door crosses the column, so one tile differs
            // there and only when the doors exist.
            const TileType east = doors && y == kCY ? kTileSkyBridgeRise : kTileSky;
            EXPECT_EQ(at(a, 15, y), east) << doors << " east column, row " << y;
        }
        EXPECT_EQ(at(a, 0, 10), kTileRock) << doors << ": other kinds stay beyond the columns";
        EXPECT_EQ(at(a, 3, 10), kTileWall) << doors;
        EXPECT_EQ(at(a, 17, 10), doors ? kTileSkyBridgeRise : kTileWall) << doors;
        EXPECT_EQ(at(a, 10, 16), doors ? kTileSkyBridgeRise : kTileEmpty) << doors;
        EXPECT_EQ(at(a, 10, 18), kTileEmpty) << doors << ": the north door gap, or no bridge";
        // The bridge to the south falls, while those to the east and north rise.
        EXPECT_EQ(at(a, 10, 3), doors ? kTileSkyBridgeFall : kTileEmpty) << doors;
        EXPECT_EQ(at(a, 10, 8), kTileEmpty) << doors << ": inside the block";
        EXPECT_EQ(tilesOf(a, kTileLamp), (TileSet{{4, 13}, {16, 13}})) << doors;
    }
}

TEST_F(AreaLayoutsBoss, PillarColumnsArena)
{
    Area& a = area(3, {V3i(0, 0, 0), 0, kStyleLight1, kPatternBossA});
    // The rock stands on a tile that would otherwise take a gargoyle, so the layout has to be seen
    // to step around it.
    Blocks::set(a.pos, 9, 15, kTileRock);
    a.addPattern();
    EXPECT_EQ(at(a, 4, 5), kTilePillar);
    EXPECT_EQ(at(a, 16, 15), kTileSky) << "the columns' tops open to the sky";
    EXPECT_EQ(at(a, 8, 14), kTileLamp);
    EXPECT_EQ(at(a, 9, 14), kTileLightPillar);
    EXPECT_EQ(at(a, 9, 15), kTileRock) << "only empty tiles take gargoyles";
    EXPECT_EQ(at(a, 10, 17), kTileGargoyle);
    EXPECT_EQ(at(a, 2, 10), kTileSky) << "the border band";
    EXPECT_EQ(at(a, 10, 0), kTileEmpty) << "the centre columns";
    EXPECT_EQ(at(a, 9, 16), kTileGargoyle) << "set before the band";
    EXPECT_EQ(tilesOf(a, kTileSmallChest), (TileSet{{8, 13}, {12, 13}}));
    EXPECT_EQ(tilesOf(a, kTileEntrance), (TileSet{{10, 10}}));
}

TEST_F(AreaLayoutsBoss, GoalStairsOrEntranceAndItsFurniture)
{
    // One row of the table is a goal room with its exit. The last four fields are the expected
    // results: hidden stairs, an entrance tile, the furniture, and the kind that fills the outer
    // field.
    struct Case {
        const char* name;
        int z;
        uint64_t flags;
        uint64_t dungeonFlags;
        V3i exitDest;
        bool stairs;
        bool entrance;
        bool furniture;
        TileType field;
    };
    // An exit on the same or a smaller z gives stairs, and one on a greater z an entrance, unless
    // the room is swordless, which then gets neither. An extra level takes stairs, and an area
    // that is no dungeon level takes the entrance. Furniture needs the boss flag and no swordless
    // flag.
    const std::vector<Case> cases = {
        {"up to the surface", 3, 0, kDungeonBoss, V3i(2, 2, 0), true, false, true, kTileSky},
        {"on to its own level", 3, 0, 0, V3i(1, 1, 3), true, false, false, kTileSky},
        {"down a level", 3, 0, kDungeonBoss, V3i(1, 1, 4), false, true, true, kTileSky},
        {"an extra level leads on", 21, 0, kDungeonBoss, V3i(0, 0, 0), true, false, true, kTileSky},
        {"swordless, down", 3, kFlagSwordless, kDungeonBoss, V3i(1, 1, 4), false, false, false, kTileWater},
        {"swordless, up", 3, kFlagSwordless, kDungeonBoss, V3i(2, 2, 0), true, false, false, kTileWater},
        {"no dungeon level", -40, 0, kDungeonBoss, V3i(2, 2, 0), false, true, true, kTileSky},
    };
    for (const Case& c : cases) {
        Area& a = area(c.z, {V3i(0, 0, 0), c.flags, kStyleLight1, kPatternGoal, 1, '1', {}, c.exitDest});
        // The level and its flags have to be in place before addPattern, because the furniture
        // depends on the boss flag: the row without it expects none.
        DungeonTestAccess::setLevel(world.dungeons[c.z], c.z, c.dungeonFlags);
        a.addPattern();
        // A zero vector is expected where no stairs are placed, so the layout must not write the
        // field in those cases.
        EXPECT_EQ(a.hiddenStairs, c.stairs ? V3i(10, 14, 0) : V3i(0, 0, 0)) << c.name;
        EXPECT_EQ(a.count(kTileEntrance), c.entrance ? 1 : 0) << c.name;
        // The lights belong to the entrance, three columns to either side of it, and are missing
        // wherever the way on is by stairs or there is none.
        const TileSet lights = c.entrance ? TileSet{{7, 9}, {13, 9}} : TileSet{};
        EXPECT_EQ(tilesOf(a, kTileLightPillar), lights) << c.name;
        EXPECT_EQ(a.count(kTileMisc), c.furniture ? 4 : 0) << c.name;
        EXPECT_EQ(tilesOf(a, kTileGargoyle), (TileSet{{4, 8}, {16, 8}})) << c.name;
        EXPECT_EQ(at(a, 10, 14), c.stairs ? kTileEmpty : c.field) << c.name << ": distance 5, or the stairs";
        EXPECT_EQ(at(a, 10, 15), c.field) << c.name;
        EXPECT_EQ(at(a, 10, 3), c.field) << c.name << ": the southern half measures from a row lower";
        // North of the centre the distance counts from row 9, so (10, 14) is at 14 - 9 = 5 and
        // belongs to the field. South of it the count starts at row 8: (10, 3) is at 5 and filled,
        // (10, 4) is at 4 and clear.
        EXPECT_EQ(at(a, 10, 4), kTileEmpty) << c.name;
    }
}

TEST_F(AreaLayoutsBoss, GoalKeepsTheCorridorToItsFirstDoor)
{
    Area& a = area(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternGoal}, 3, 3);
    // The order of this list matters. West comes first and gets the corridor; with the two
    // swapped, the expectations for (0, 9) and (10, 19) would no longer hold.
    a.setDoors({doorTo(a, -1, 0), doorTo(a, 0, 1)});
    a.addPattern();
    EXPECT_EQ(at(a, 0, 9), kTileEmpty) << "the west corridor";
    EXPECT_EQ(at(a, 0, 12), kTileSky);
    EXPECT_EQ(at(a, 10, 19), kTileSky) << "only the first door keeps its corridor";
    EXPECT_EQ(at(a, 20, 10), kTileSky);
}

// ---- velle ---------------------------------------------------------------------------------------

TEST_F(AreaLayoutsBoss, VelleRingsAndTheirPillarSprinkle)
{
    // Two rows of the ring's south, five tiles wide; lights stand on the
    // gap's corners (8, 6) and (12, 6).
    const TileSet gap = {{9, 6}, {10, 6}, {11, 6}, {8, 7}, {9, 7}, {10, 7}, {11, 7}, {12, 7}};
    // Three patterns share the sprinkle of pillars but not the ring. The connector has lights and
    // sky of its own, so it branches off in the checks below.
    for (PatternType p : {kPatternVelleWarrior, kPatternVelleEmpty, kPatternVelleConnector}) {
        Area& a = area(-2, {V3i(0, 0, 0), 0, kStyleLight1, p});
        // Mountains over empty tiles near and far from the centre column, one
        // with a high first byte.
        for (int x : {1, 2, 9, 18}) {
            // A pillar is sprinkled on the empty tile just south of a mountain, so mountains on
            // row 17 are judged by what appears on row 16.
            Blocks::set(a.pos, x, 17, kTileMountain);
        }
        // The values 127 and 128 are the two sides of the limit: bytes up to 127 give a pillar,
        // 128 and above give none.
        setRand(a.pos, 18, 17, 1, 128);
        setRand(a.pos, 1, 17, 1, 127);
        a.addPattern();
        if (p != kPatternVelleConnector) {
            for (const Tile& t : gap) {
                // Both ring patterns have the same opening in the south. One fills it with sky and
                // the other leaves it empty.
                EXPECT_EQ(at(a, t.first, t.second), p == kPatternVelleWarrior ? kTileSky : kTileEmpty)
                    << p << " " << t.first << "," << t.second;
            }
        }
        EXPECT_EQ(at(a, 2, 16), kTilePillar) << p;
        EXPECT_EQ(at(a, 1, 16), kTilePillar) << p << ": a byte of 127 still sprinkles";
        EXPECT_EQ(at(a, 18, 16), kTileEmpty) << p << ": 128 does not";
        // Column 9 is next to the centre column. The ring patterns keep the sprinkle away from
        // there, while the connector lets it in.
        EXPECT_EQ(at(a, 9, 16), p == kPatternVelleConnector ? kTilePillar : kTileEmpty) << p;
        if (p == kPatternVelleConnector) {
            EXPECT_EQ(tilesOf(a, kTileLightPillar), (TileSet{{5, 9}, {15, 9}})) << p;
            EXPECT_EQ(at(a, 10, 12), kTileSky) << p;
            // One row beyond the last sky tile on the centre column, which fixes the northern edge
            // of the connector's sky.
            EXPECT_EQ(at(a, 10, 13), kTileEmpty) << p;
        } else {
            EXPECT_EQ(at(a, 10, 8), kTileMisc) << p;
            EXPECT_EQ(at(a, 14, 13), kTileEmpty) << p << ": the ring's cut corners";
            EXPECT_EQ(at(a, 15, 10), kTileSky) << p << ": the ring's east tips";
            EXPECT_EQ(at(a, 15, 8), kTileEmpty) << p;
            EXPECT_EQ(tilesOf(a, kTileLightPillar), (TileSet{{4, 11}, {16, 11}, {8, 6}, {12, 6}})) << p;
            EXPECT_EQ(tilesOf(a, kTileGargoyle), (TileSet{{7, 10}, {13, 10}})) << p;
        }
    }
}

TEST_F(AreaLayoutsBoss, VelleBasinWithMoorings)
{
    Area& a = area(-2, {V3i(0, 0, 0), 0, kStyleLight1, kPatternVelleVelle});
    a.addPattern();
    EXPECT_EQ(at(a, 14, 10), kTileWater) << "the basin beside the centre";
    EXPECT_EQ(at(a, 12, 10), kTileEmpty);
    // Row 5 is read at columns 8, 10 and 14. Column 8 holds the mooring and the other two are
    // plain water, so the mooring must not spread along the row.
    EXPECT_EQ(at(a, 8, 5), kTileMooring) << "south of the stand, column CX - 2";
    EXPECT_EQ(at(a, 10, 5), kTileWater);
    EXPECT_EQ(at(a, 14, 5), kTileWater);
    EXPECT_EQ(at(a, 15, 6), kTileWater) << "the water columns";
    EXPECT_EQ(at(a, 15, 4), kTileEmpty) << "the water column's foot";
    EXPECT_EQ(at(a, 10, 4), kTileWater);
    EXPECT_EQ(at(a, 10, 14), kTileWater) << "north of the centre";
    EXPECT_EQ(tilesOf(a, kTileNpc), (TileSet{{10, 9}}));
    EXPECT_EQ(tilesOf(a, kTileMisc), (TileSet{{10, 8}}));
    EXPECT_EQ(tilesOf(a, kTileStatue), (TileSet{{4, 14}, {16, 14}}));
}

TEST_F(AreaLayoutsBoss, MooringGateFollowsTheGatedSideAndItsExit)
{
    // Besides the inputs, each case names the expected switch tile, one tile that must be part of
    // the mooring lane, and one just outside it.
    struct Case {
        const char* name;
        bool gatedWest;
        bool exitPoint;
        Tile sw;
        Tile mooring;
        Tile notMooring;
    };
    const std::vector<Case> cases = {
        // No gated door: the south is the gate side, and its lane of
        // moorings runs from row 2 (row 3 in the centre column) to row 6.
        {"south, no exit point", false, false, {10, 9}, {9, 2}, {10, 2}},
        {"south, exit point", false, true, {7, 9}, {10, 3}, {9, 7}},  // the opening's x, kept within 5..15
        // A gated west door moves the lane west, x 3..7 (5..7 on row 9).
        {"west, exit point", true, true, {10, 15}, {3, 15}, {2, 15}},
        {"west, no exit point", true, false, {10, 9}, {7, 16}, {8, 16}},
    };
    for (const Case& c : cases) {
        Area& a = area(0, {V3i(1, 1, 0), 0, kStyleLight1, kPatternMooringGate}, 3, 3);
        // The west door is always there. Its condition alone, 4 or 0, decides whether west is the
        // gated side, and the north door is never gated.
        a.setDoors({doorTo(a, 0, 1, 0), doorTo(a, -1, 0, c.gatedWest ? 4 : 0)});
        // Both edges are marked open in every case, three tiles in the south and three in the
        // west, so the side of the lane cannot be explained by which edge happens to be open.
        for (int i = 9; i <= 11; ++i) {
            Blocks::addFlags(a.pos, i, 0, Blocks::kFlagOpenPath);
        }
        for (int i = 14; i <= 16; ++i) {
            Blocks::addFlags(a.pos, 0, i, Blocks::kFlagOpenPath);
        }
        if (c.exitPoint) {
            // The switch follows the exit along the gated edge, held within 5 to 15. The south
            // exit at column 7 gives a switch in column 7, and the west exit at row 17 gives one
            // on row 15.
            a.exitPoints.emplace_back(V3i(c.gatedWest ? 0 : 7, c.gatedWest ? 17 : 0, 0), 3,
                                      c.gatedWest ? kDirWest : kDirSouth);
        }
        // A rock fill shows how far the layout reaches: water and cleared tiles stand out against
        // it, and rock that remains was never touched.
        fill(a, kTileRock);
        a.addPattern();
        EXPECT_EQ(tilesOf(a, kTileTophatSwitch), (TileSet{c.sw})) << c.name;
        EXPECT_EQ(at(a, c.mooring.first, c.mooring.second), kTileMooring) << c.name;
        // Only the mooring kind is ruled out, because the tile beyond the lane may be rock, water
        // or cleared ground depending on the case.
        EXPECT_NE(at(a, c.notMooring.first, c.notMooring.second), kTileMooring) << c.name;
        const int sx = c.sw.first;
        const int sy = c.sw.second;
        EXPECT_EQ(at(a, sx + 4, sy), kTileWater) << c.name;
        EXPECT_EQ(at(a, sx + 5, sy), kTileEmpty) << c.name << ": the clearing around the pool";
        // Measured east of the switch, the pool reaches at least 4 tiles, the clearing takes in
        // the fifth, and the seventh is untouched. For the switch at (10, 9) these are columns 14,
        // 15 and 17.
        EXPECT_EQ(at(a, sx + 7, sy), kTileRock) << c.name;
    }
}

TEST_F(AreaLayoutsBoss, MooringGateClosesTheLaneBanks)
{
    Area& a = area(0, {V3i(1, 1, 0), 0, kStyleLight1, kPatternMooringGate}, 3, 3);
    // A single open tile makes a lane one column wide. No doors are set, so the gate side is the
    // south, as in the ungated cases of the table above.
    Blocks::addFlags(a.pos, 10, 0, Blocks::kFlagOpenPath);
    a.addPattern();
    // The lane is the centre column from row 3 to 6. Each tile next to it,
    // within the bounds grown by one, puts a mooring on its first empty
    // southern diagonal whose column is shut at the south edge.
    for (int y = 3; y <= 6; ++y) {
        EXPECT_EQ(at(a, 10, y), kTileMooring) << y;
    }
    EXPECT_EQ(at(a, 10, 2), kTileEmpty) << "the lane's own column is open at the edge";
    EXPECT_EQ(at(a, 9, 1), kTileMooring) << "closed from (10, 2), a row below the lane";
    EXPECT_EQ(at(a, 8, 0), kTileMooring) << "closed from (9, 1), the grown bounds' first row";
    // From (11, 1) the first choice is (10, 0), but that column is open at the edge, so the
    // mooring goes to the other diagonal, (12, 0).
    EXPECT_EQ(at(a, 12, 0), kTileMooring) << "(11, 1) skips its open west diagonal";
    EXPECT_EQ(at(a, 12, 5), kTileMooring) << "closed from (11, 6) over the pool's clearing";
    EXPECT_EQ(at(a, 8, 6), kTileWater) << "nothing closes from row 7";
    EXPECT_EQ(at(a, 7, 1), kTileEmpty) << "only tiles beside the lane close";
}

// ---- the ship ------------------------------------------------------------------------------------

TEST_F(AreaLayoutsBoss, ShipRoomsPlaceTheirCrewAndFurniture)
{
    // Each room is described by a list of probes, a tile and the kind it must hold. Tiles that are
    // not listed are not checked.
    struct Case {
        const char* name;
        PatternType pattern;
        std::vector<std::pair<Tile, TileType>> tiles;
    };
    // The lists mix furniture with empty and wall tiles close by, so a piece that is shifted by
    // one tile tends to hit a probe that expects something else.
    const std::vector<Case> cases = {
        {"teleport",
         kPatternShipTeleport,
         {{{0, 12}, kTileWall}, {{0, 10}, kTileEmpty}, {{7, 17}, kTileSky}, {{10, 0}, kTileSky}, {{3, 1}, kTileEmpty},
          {{3, 16}, kTileWall}, {{7, 11}, kTileLightSconce}, {{2, 14}, kTileLightPillar}, {{2, 15}, kTileEmpty},
          {{8, 5}, kTileGargoyle}, {{10, 14}, kTileEmpty}}},
        {"smith",
         kPatternShipSmith,
         {{{10, 7}, kTileMisc}, {{10, 6}, kTileNpc}, {{9, 11}, kTileStatic}, {{9, 12}, kTileWall},
          {{9, 6}, kTileEmpty}, {{8, 10}, kTileEmpty}, {{10, 15}, kTileWall}, {{5, 3}, kTileSky}, {{4, 3}, kTileWall},
          {{8, 2}, kTileEmpty}, {{2, 8}, kTileLightPillar}, {{18, 8}, kTileLightPillar}}},
        {"bridge",
         kPatternShipBridge,
         {{{2, 10}, kTileSkyEmpty}, {{7, 14}, kTileSkyEmpty}, {{7, 10}, kTileEmpty}, {{7, 3}, kTileSky}, {{18, 2}, kTileWall},
          {{11, 10}, kTileEmpty}, {{17, 12}, kTileEmpty}, {{9, 0}, kTileSky}, {{8, 0}, kTileSkyEmpty},
          {{9, 7}, kTileStatic}, {{13, 10}, kTileStatic}, {{13, 9}, kTileNpc}, {{11, 9}, kTileMisc}}},
        {"observation",
         kPatternShipObservation,
         {{{10, 12}, kTileNpc}, {{5, 7}, kTileNpc}, {{2, 15}, kTileEmpty}, {{1, 15}, kTileSky},
          {{3, 19}, kTileEmpty}, {{5, 19}, kTileSky}, {{10, 10}, kTileSky}}},
        {"engine",
         kPatternShipEngine,
         {{{13, 9}, kTileSky}, {{9, 12}, kTileStatue}, {{9, 5}, kTilePillar}, {{13, 4}, kTileMisc},
          {{8, 12}, kTileGargoyle}, {{16, 13}, kTileLightSconce}, {{4, 7}, kTileStatue}}},
        {"trip", kPatternTrip1,
         {{{0, 0}, kTileWall}, {{10, 3}, kTileEmpty}, {{10, 0}, kTileDoor}, {{7, 12}, kTileGargoyle},
          {{8, 12}, kTilePillar}, {{14, 14}, kTileEmpty}, {{10, 10}, kTileMisc}, {{13, 10}, kTileLightSconce},
          {{11, 8}, kTileEmpty}, {{12, 8}, kTilePillar}, {{15, 10}, kTileWall}}},
    };
    for (const Case& c : cases) {
        Area& a = area(-2, {V3i(0, 0, 0), 0, kStyleLight1, c.pattern});
        a.addPattern();
        for (const auto& t : c.tiles) {
            // Each entry is a pair of pairs: t.first is the tile with its x and y, and t.second
            // the expected kind.
            EXPECT_EQ(at(a, t.first.first, t.first.second), t.second)
                << c.name << " " << t.first.first << "," << t.first.second;
        }
    }
}

// The stairs tile itself stays empty, while wall closes it off to the west and along three tiles
// to the north. The pillar at (14, 10) stands two columns to its east.
TEST_F(AreaLayoutsBoss, ShipHangarSealsItsWayDown)
{
    Area& a = area(-2, {V3i(0, 0, 0), 0, kStyleLight1, kPatternShipHangar});
    a.addPattern();
    EXPECT_EQ(a.hiddenStairs, V3i(12, 10, 0));
    EXPECT_EQ(at(a, 12, 10), kTileEmpty);
    // Counting the walls among (11, 11), (12, 11) and (13, 11) checks the northern seal in one go:
    // a single gap gives 2 instead of 3.
    EXPECT_EQ(tilesWhere(a, [](int x, int y, TileType t) { return y == 11 && x >= 11 && x <= 13 && t == kTileWall; })
                  .size(),
              3u);
    EXPECT_EQ(at(a, 11, 10), kTileWall);
    EXPECT_EQ(at(a, 14, 10), kTilePillar);
    EXPECT_EQ(tilesOf(a, kTileLightSconce), (TileSet{{9, 9}, {15, 9}}));
    EXPECT_EQ(at(a, 3, 9), kTileEmpty) << "the way in from the west";
    // Two rows north of the way in, the same column is wall, so the opening is limited to the rows
    // around 9.
    EXPECT_EQ(at(a, 3, 11), kTileWall);
    EXPECT_EQ(at(a, 19, 3), kTileSky);
    EXPECT_EQ(at(a, 19, 15), kTileWall);
    EXPECT_TRUE(a.hasLoopPosition("EntranceAmbience"));
}

TEST_F(AreaLayoutsBoss, ShipSystemsClosesTheNorthWithoutADoor)
{
    for (bool north : {false, true}) {
        Area& a = area(-2, {V3i(0, 0, 0), 0, kStyleLight1, kPatternShipSystems}, 1, 2);
        if (north) {
            a.setDoors({doorTo(a, 0, 1)});
        }
        // The west wall has to stand before addPattern runs, because the gargoyles are set into
        // wall that already exists.
        Blocks::rect(a.pos, 0, 1, 0, kH - 1, kTileWall);
        a.addPattern();
        EXPECT_EQ(at(a, 10, 13), north ? kTileGargoyle : kTileWall) << north;
        EXPECT_EQ(at(a, 9, 14), north ? kTileEmpty : kTileWall) << north;
        EXPECT_EQ(at(a, 11, 12), kTileLamp) << north;
        // The total holds with and without the north door, so closing the north must not cost or
        // add one of them.
        EXPECT_EQ(a.count(kTileSystem), 6) << north << ": two of them on the wall blocks";
        EXPECT_EQ(at(a, 7, 8), kTileSystem) << north;
        EXPECT_EQ(at(a, 6, 6), kTileGargoyle) << north;
        // The west wall: gargoyles on the even rows within the walls, facing
        // an empty tile.
        EXPECT_EQ(at(a, 1, 8), kTileGargoyle) << north;
        EXPECT_EQ(at(a, 1, 9), kTileWall) << north;
        // Rows 2 and 8 are even and take gargoyles, row 9 is odd and stays wall. Row 18 is even
        // too but lies outside the allowed stretch.
        EXPECT_EQ(at(a, 1, 2), kTileGargoyle) << north;
        EXPECT_EQ(at(a, 1, 18), kTileWall) << north << ": beyond the walls' inner margin";
        // Column 0 borders on column 1, which is not empty, so this wall tile faces no open floor
        // and stays as it is.
        EXPECT_EQ(at(a, 0, 8), kTileWall) << north;
    }
}

TEST_F(AreaLayoutsBoss, ShipEngineStairsOnlyWithAnExit)
{
    for (bool exit : {false, true}) {
        Area& a = area(-2, {V3i(0, 0, 0), 0, kStyleLight1, kPatternShipEngine, 1, '1', {},
                            exit ? V3i(0, 0, -3) : V3i::INVALID});
        // The preset position tells two outcomes apart: without an exit it must survive unchanged,
        // with one it must be replaced.
        a.hiddenStairs = V3i(3, 3, 0);
        // Rock on the approach to the stairs shows that the tiles are cleared only when there are
        // stairs to reach.
        Blocks::rect(a.pos, 4, 6, 12, 13, kTileRock);
        a.addPattern();
        EXPECT_EQ(a.hiddenStairs, exit ? V3i(5, 14, 0) : V3i(3, 3, 0)) << exit;
        EXPECT_EQ(at(a, 4, 15), exit ? kTileWall : kTileEmpty) << exit;
        EXPECT_EQ(at(a, 6, 12), exit ? kTileEmpty : kTileRock) << exit;
        EXPECT_EQ(a.getLoopPositions().count("Engine1.wav"), 1u) << exit;
        // The sound is tied to tile (13, 9), the same tile that the ship rooms' table expects to
        // be sky in this pattern.
        EXPECT_EQ(a.getLoopPositions().at("Engine1.wav"), Area::getTilePos(13, 9)) << exit;
    }
}

// ---- sky and tunnels -----------------------------------------------------------------------------

TEST_F(AreaLayoutsBoss, SkyTurnsOnlyEmptyTiles)
{
    Area& a = area(-40, {V3i(0, 0, 0), 0, kStyleLight1, kPatternSky});
    Blocks::set(a.pos, 3, 3, kTileWall);
    // Plain sky is a different kind from the empty sky that the pattern writes, so this tile
    // checks that the sweep does not convert one into the other.
    Blocks::set(a.pos, 4, 3, kTileSky);
    a.addPattern();
    EXPECT_EQ(at(a, 3, 3), kTileWall);
    EXPECT_EQ(at(a, 4, 3), kTileSky);
    // All tiles but the two preset ones have to change, which makes the count the whole area less
    // 2.
    EXPECT_EQ(a.count(kTileSkyEmpty), kW * kH - 2);
}

TEST_F(AreaLayoutsBoss, WorldTunnelChestTreeAndSkeleton)
{
    struct Case {
        int z;
        int x;
        bool chest;
    };
    // The chest alternates like a chessboard over x and every second level: in these four cases it
    // is there when x + z / 2 is even. For z -76 and x 0 that is -38, for z -78 and x 1 it is -39
    // + 1 = -38.
    for (const Case& c : {Case{-76, 0, true}, Case{-76, 1, false}, Case{-78, 0, false}, Case{-78, 1, true}}) {
        Area& a = area(c.z, {V3i(c.x, 0, 0), 0, kStyleLight1, kPatternWorldTunnel}, 2, 1);
        a.addPattern();
        EXPECT_EQ(at(a, 15, 10), c.chest ? kTileSmallChest : kTileEmpty) << c.z << " " << c.x;
        EXPECT_EQ(a.hiddenStairs, V3i(10, 0, 0));
    }
    struct Sides {
        bool eastDoor;
        int r;
        int z;
        bool skyWalls;
        bool tree;
        Tile skeleton;
    };
    // The first two rows differ only in z, and the tree is there at -77 and gone at -78. The last
    // two share z and the door but differ in the byte and the wall kind, which moves the skeleton
    // as well.
    for (const Sides& c : {Sides{false, 1, -77, false, true, {8, 14}}, Sides{false, 1, -78, false, false, {8, 14}},
                           Sides{true, 0, -76, false, false, {7, 14}}, Sides{true, 3, -76, true, true, {14, 12}}}) {
        const ValTree& def = definition({{"wallType", c.skyWalls ? "sky" : "wall"}});
        AreaSpec spec{V3i(0, 0, 0), 0, kStyleLight1, kPatternWorldTunnel};
        // The spec holds only a pointer, so the definition has to stay alive until addPattern has
        // finished. The reference above lasts for the whole loop body.
        spec.definition = &def;
        Area& a = area(c.z, spec, 2, 1);
        if (c.eastDoor) {
            a.setDoors({doorTo(a, 1, 0)});
        }
        setRand(a.pos, 0, 1, 1, c.r);
        a.addPattern();
        // The room is mirrored by the side of its door, with s as the sign. With an east door the
        // statue is in column 14 and the way out in column 19; without one they are in columns 6
        // and 1.
        const int s = c.eastDoor ? 1 : -1;
        const TileType wall = c.skyWalls ? kTileSky : kTileWall;
        EXPECT_EQ(tilesOf(a, kTileSkeleton), (TileSet{c.skeleton})) << c.z << c.eastDoor;
        EXPECT_EQ(at(a, 10 - s, 7), c.tree ? kTileTree : kTileEmpty) << c.z << c.eastDoor;
        EXPECT_EQ(at(a, 10 + 4 * s, 13), kTileStatue) << c.z << c.eastDoor;
        EXPECT_EQ(at(a, 10, 16), wall) << c.z << c.eastDoor << ": the north rows";
        EXPECT_EQ(at(a, 10 + 9 * s, 10), kTileEmpty) << c.z << c.eastDoor << ": the way to the door";
        EXPECT_EQ(at(a, 10 + 9 * s, 11), kTileSky) << c.z << c.eastDoor << ": sky on the door's side";
        // The same row on the side away from the door. It takes the level's wall kind, while the
        // door's side is sky whatever that kind is.
        EXPECT_EQ(at(a, 10 - 9 * s, 11), wall) << c.z << c.eastDoor;
        EXPECT_EQ(at(a, 10, 0), kTileEmpty) << c.z << c.eastDoor << ": the way in";
        // The water does not turn with the door: column 7 is used in both layouts.
        EXPECT_EQ(at(a, 7, 10), kTileWater) << c.z << c.eastDoor;
    }
}

TEST_F(AreaLayoutsBoss, WorldTunnelMiddleGateBlock)
{
    struct Case {
        int z;
        const char* skyType;
        TileType gate;  // the tile of the centre block, empty for none
    };
    // The number m is -76 - z, so -79 gives 3. For m 2 and 3 the search starts at gate m and takes
    // the first one that is set, here gate 4. For m 1 and 4 no gate block is built, even though
    // gate 4 has a tile.
    const std::vector<Case> cases = {
        {-77, "sky", kTileEmpty},      // m 1
        {-78, "sky", kTileFirePillar},  // m 2: gates 2 and 3 are unset, 4 is fire
        {-79, "sky", kTileFirePillar},
        {-79, "water", kTileFirePillar},
        {-80, "sky", kTileEmpty},  // m 4
    };
    for (const Case& c : cases) {
        const ValTree& def = definition({{"skyType", c.skyType}});
        AreaSpec spec{V3i(0, 0, 0), 0, kStyleLight1, kPatternWorldTunnelMiddle};
        spec.definition = &def;
        Area& a = area(c.z, spec);
        world.gateTiles[4] = kTileFirePillar;
        // Gate 5 is set as well but must not show, because gate 4 comes first. Gate 3 is given a
        // tile only in the last loop of this test, after these cases have run.
        world.gateTiles[5] = kTileWater;
        setRand(a.pos, 4, 4, 2, 8);
        setRand(a.pos, 4, 5, 2, 9);
        // Bytes of 8 and 9 on neighbouring tiles separate gargoyle from sky. The 0 here sits on
        // row 19, where the tile has to be sky all the same.
        setRand(a.pos, 4, 19, 2, 0);
        a.addPattern();
        // The remainder is compared with 0 and not with 1, because in C++ a negative odd number
        // leaves -1: -77 % 2 is -1.
        const int s = c.z % 2 != 0 ? -1 : 1;
        EXPECT_EQ(at(a, 4, 4), kTileGargoyle) << c.z;
        EXPECT_EQ(at(a, 4, 5), kTileSky) << c.z;
        EXPECT_EQ(at(a, 4, 19), kTileSky) << c.z << ": the north row";
        EXPECT_EQ(at(a, 0, 10), kTileEmpty) << c.z << ": the bridge";
        EXPECT_EQ(tilesOf(a, kTileLightPillar), (TileSet{{10 - 3 * s, 10 - s}, {10 + 3 * s, 10 + s}})) << c.z;
        // Without a gate this tile of the centre block holds a gargoyle and the middle stays
        // empty. With one, both take the gate's kind.
        EXPECT_EQ(at(a, 9, 9), c.gate == kTileEmpty ? kTileGargoyle : c.gate) << c.z;
        EXPECT_EQ(at(a, 10, 10), c.gate) << c.z;
    }
    // Water as the first gate tile turns to sky where the level's sky is
    // water.
    for (const char* skyType : {"sky", "water"}) {
        const ValTree& def = definition({{"skyType", skyType}});
        AreaSpec spec{V3i(0, 0, 0), 0, kStyleLight1, kPatternWorldTunnelMiddle};
        spec.definition = &def;
        Area& a = area(-79, spec);
        // At z -79 the search starts at gate 3, so this water is found first and no later gate
        // matters.
        world.gateTiles[3] = kTileWater;
        a.addPattern();
        // Wrapping the pointer in a std::string compares the text. Comparing two char pointers
        // would compare addresses.
        EXPECT_EQ(at(a, 10, 10), std::string(skyType) == "water" ? kTileSky : kTileWater) << skyType;
    }
}

}  // namespace
