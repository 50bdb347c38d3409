// The layouts of the dungeon rooms that frame a reward (item, gate and chest
// rooms) and of the puzzle rooms. Each fixture area starts empty, with the
// random bytes that matter written straight into the tile store; a fixture
// area has no exit paths, so the quarter rings reach every tile.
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
using Tiles = std::set<std::pair<int, int>>;

// Fixture whose static helpers each do one part of the setup. A case first calls room(), which
// starts a fresh world, then adds doors, random bytes, preset tiles or a room graph, then runs
// addPattern() and reads single tiles back with at(). Anything set before room() belongs to the
// world it replaces, and anything set after addPattern() comes too late for the layout. The tests
// run many cases through one body, so the case name is streamed into the messages to tell which
// row failed.
class RewardRoomLayouts : public AreaFixture {
protected:
    // A fresh world with a dungeon level z of areasX x areasY rooms and the
    // area at spec.pos of it, its pattern drawn by the caller.
    static Area& room(int z, const AreaSpec& spec, int areasX = 3, int areasY = 3)
    {
        // Each call starts over, so an Area reference from an earlier call is not to be used after
        // the next one. The tests take a new reference in every pass of their loops.
        World::clearWorld();
        // With the default 3 x 3 rooms, the area at (1, 1) has a neighbour on all four sides, so a
        // door to any side leads to a cell of the level.
        Blocks::alloc(z, areasX, areasY, kW, kH);
        // The level comes from the argument z alone: the copy's pos.z is overwritten, which is why
        // the callers can write V3i(1, 1, 0) for every level.
        AreaSpec s = spec;
        s.pos.z = z;
        return addArea(s);
    }

    // Coordinates are local to the area. x grows to the east and y to the north, so row 0 is the
    // southern edge and a smaller y in a case table means further south.
    static TileType at(const Area& a, int x, int y) { return Blocks::get(a.pos, x, y); }

    // A door of the type towards each of the sides, then one of the secret
    // type towards each of the secret sides.
    static void doors(Area& a, const std::vector<CompassDir>& sides, DoorType type = kDoorRegular,
                      const std::vector<CompassDir>& secretSides = {}, DoorType secretType = kDoorBombable)
    {
        // Both kinds of door are gathered in one list and handed over in a single setDoors() call,
        // the secret ones last. Each door gets the number 0, so a test that needs a numbered gate
        // builds its doors itself.
        std::vector<DungeonDoor> list;
        for (CompassDir d : sides) {
            // The direction converts to a step of one cell: from (1, 1), kCompassS leads to (1, 0)
            // and kCompassE to (2, 1), on the same level.
            list.emplace_back(0, type, a.pos, a.pos + V3i(d));
        }
        for (CompassDir d : secretSides) {
            list.emplace_back(0, secretType, a.pos, a.pos + V3i(d));
        }
        a.setDoors(list);
    }

    // The room graph of level z: the rooms in order, each joined to the one
    // before by regular doors, and the last one the level's start.
    static void buildWayBack(int z, const std::vector<V3i>& rooms)
    {
        // A reference into the shared world state, so the rooms are added to the level the pattern
        // will look at. Call this after room(), which would otherwise replace the world, and
        // before addPattern().
        Dungeon& d = world.dungeons[z];
        DungeonTestAccess::setLevel(d, z);
        for (const V3i& r : rooms) {
            DungeonTestAccess::addRoom(d, r.x, r.y, 0);
        }
        // Rooms are linked by their place in the list. Three rooms give the links 0-1 and 1-2; a
        // single room gives none.
        for (size_t i = 1; i < rooms.size(); ++i) {
            DungeonTestAccess::link(d, static_cast<int>(i - 1), static_cast<int>(i), kDoorRegular);
        }
        // Needs at least one room, as back() of an empty vector is undefined; a caller that may
        // have an empty route has to check first. Only x and y are taken from the list, the level
        // comes from z.
        addArea({V3i(rooms.back().x, rooms.back().y, z), kFlagEntrance});
    }

    // Both ends are included and the order is x1, x2, y1, y2, as with Blocks::rect. square(6, 14,
    // 13, 13) is thus the nine tiles of row 13, and a range with x1 above x2 gives an empty set.
    static Tiles square(int x1, int x2, int y1, int y2)
    {
        Tiles out;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                out.emplace(x, y);
            }
        }
        return out;
    }
};

// ---- item rooms ---------------------------------------------------------------------------------

TEST_F(RewardRoomLayouts, ItemRoomFramesTheItemWithTheTileItsPowerClears)
{
    // One row fixes the item and the byte f, then names the tile expected at each part of the
    // frame. The parts are told apart by their distance from (10, 9), counted as steps in x plus
    // steps in y.
    struct Case {
        const char* name;
        ItemType item;
        int f;  // rand3 of (9, 8)
        TileType centre;
        bool plus;  // a plus of five centre tiles around (CX, CY + 1)
        TileType side;
        TileType ring;
        TileType field;
        bool statues;
        int hiddenKind;
    };
    // The first three rows change only the byte: 10 gives water within water, 120 water within
    // pillars, 200 sky within sky. The two ice rows show the opposite, as 10 and 200 give the same
    // room there. The other rows change the item, whose number picks the centre tile and in some
    // cases the side, ring and field too.
    const std::vector<Case> cases = {
        {"plain, low byte", 5, 10, kTileLightPillar, false, kTileGargoyle, kTileWater, kTileWater, true, -1},
        {"plain, middle byte", 5, 120, kTileLightPillar, false, kTileGargoyle, kTileWater, kTilePillar, true, -1},
        {"plain, high byte", 5, 200, kTileLightPillar, false, kTileGargoyle, kTileSky, kTileSky, true, -1},
        {"bomb container", 118, 200, kTileLightPillar, false, kTileBombablePillar, kTileSky, kTilePillar, true, -1},
        {"lighter", 53, 10, kTileFirePillar, false, kTileGargoyle, kTileWater, kTileWater, true, -1},
        {"ghost sword", 37, 10, kTileGhostPillar, false, kTileGargoyle, kTileWater, kTileWater, true, -1},
        {"poison", 14, 10, kTileAcidPillar, false, kTileGargoyle, kTileWater, kTileWater, true, -1},
        {"glove", 50, 10, kTileGloveGate, true, kTileGargoyle, kTileWater, kTileWater, true, -1},
        {"shield", 60, 10, kTileShieldTower, false, kTileGargoyle, kTileWater, kTileWater, true, -1},
        {"ice, low byte", 12, 10, kTileWater, true, kTileLamp, kTilePillar, kTileSky, true, 3},
        {"ice, high byte", 12, 200, kTileWater, true, kTileLamp, kTilePillar, kTileSky, true, 3},
        {"fire armour", 43, 120, kTileHeat, false, kTileLightPillar, kTileHeat, kTileHeat, false, -1},
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternItem, 1, '1', {c.item}});
        // The arguments are tile x, tile y, which random byte of that tile, and its value, so this
        // sets rand3 of (9, 8). It has to precede addPattern(), which reads the byte.
        setRand(a.pos, 9, 8, 3, c.f);
        // The outer sweep overwrites whatever it finds but walls.
        Blocks::set(a.pos, 10, 17, kTileRock);
        Blocks::set(a.pos, 0, 0, kTileWall);
        a.addPattern();
        EXPECT_EQ(at(a, 10, 11), c.centre) << c.name;
        // The four direct neighbours of the centre (10, 11). With plus set they hold the centre
        // tile as well, which makes five in all; otherwise they have to stay empty.
        for (const auto& t : {std::make_pair(9, 11), std::make_pair(11, 11), std::make_pair(10, 10),
                              std::make_pair(10, 12)}) {
            EXPECT_EQ(at(a, t.first, t.second), c.plus ? c.centre : kTileEmpty) << c.name;
        }
        EXPECT_EQ(at(a, 8, 8), c.side) << c.name;
        EXPECT_EQ(at(a, 12, 8), c.side) << c.name;
        EXPECT_EQ(at(a, 10, 16), c.ring) << c.name << ": distance 7 from (10, 9)";
        // An off-axis tile of the same ring: 3 steps in x and 4 in y make 7. A straight-line
        // measure would give 5 and put this tile inside.
        EXPECT_EQ(at(a, 13, 5), c.ring) << c.name;
        EXPECT_EQ(at(a, 10, 17), c.field) << c.name << ": the rock is overwritten";
        EXPECT_EQ(at(a, 20, 19), c.field) << c.name;
        EXPECT_EQ(at(a, 0, 0), kTileWall) << c.name;
        // (3, 9) and (17, 9) also lie at distance 7, so statues stand in place of two ring tiles.
        // A row without statues expects the ring unbroken there.
        EXPECT_EQ(at(a, 3, 9), c.statues ? kTileStatue : c.ring) << c.name;
        EXPECT_EQ(at(a, 17, 9), c.statues ? kTileStatue : c.ring) << c.name;
        EXPECT_EQ(at(a, 13, 12), kTileEmpty) << c.name << ": distance 6 stays";
        // The passage has to cut through both ring and field: (9, 3) is at distance 1 + 6 = 7 and
        // (9, 0) at 10, yet both are empty. Columns 9 and 11 are its two edges, and column 8
        // already belongs to the field.
        for (int y = 0; y <= 9; ++y) {
            EXPECT_EQ(at(a, 9, y), kTileEmpty) << c.name << ": the passage from the south, row " << y;
            EXPECT_EQ(at(a, 11, y), kTileEmpty) << c.name;
        }
        EXPECT_EQ(at(a, 8, 0), c.field) << c.name << ": beside the passage";
        EXPECT_EQ(a.hiddenStairs, V3i(10, 0, 0)) << c.name;
        EXPECT_EQ(a.hiddenKind, c.hiddenKind) << c.name;
    }
}

TEST_F(RewardRoomLayouts, GateRoomBlocksTheCentreTowardsTheGateOnly)
{
    // A gate to the north and plain doors south and west.
    Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternDungeonGate});
    // Set after room(), which starts a fresh world, and before addPattern(), so that the centre is
    // built from this tile.
    world.gateTiles[4] = kTileFirePillar;  // level 3's gate: number 4
    // Built by hand since the gate carries the number 3, while doors() numbers every door 0.
    a.setDoors({DungeonDoor(3, kDoorGate, a.pos, V3i(1, 2, 3)), DungeonDoor(0, kDoorRegular, a.pos, V3i(1, 0, 3)),
                DungeonDoor(0, kDoorRegular, a.pos, V3i(0, 1, 3))});
    a.addPattern();
    // The union of a 5 x 3 and a 3 x 5 block around (10, 10): 15 + 15 - 9 = 21 tiles, a 5 x 5
    // square without its corners.
    Tiles plus = square(8, 12, 9, 11);
    const Tiles upright = square(9, 11, 8, 12);
    plus.insert(upright.begin(), upright.end());
    // The centre and two tiles each to the south and to the west, the sides with plain doors.
    // These five stay open, and the other 16 tiles of the plus hold the gate's tile, so the way
    // north is barred.
    const Tiles joined = {{10, 10}, {10, 9}, {10, 8}, {9, 10}, {8, 10}};
    for (const auto& t : plus) {
        EXPECT_EQ(at(a, t.first, t.second), joined.count(t) ? kTileEmpty : kTileFirePillar)
            << t.first << "," << t.second;
    }
    EXPECT_EQ(at(a, 10, 15), kTileEmpty) << "the lane to the gate";
    EXPECT_EQ(at(a, 12, 15), kTileWall) << "beside the lane";
    EXPECT_EQ(at(a, 2, 11), kTileEmpty) << "the west lane, one row off the centre";
    EXPECT_EQ(at(a, 15, 10), kTileWall) << "no east door";

    // Without a gate door the centre stays empty.
    Area& none = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternDungeonGate});
    doors(none, {kCompassS, kCompassE});
    none.addPattern();
    // The same 21 tiles as above, now all empty, which shows that the blocking comes from the gate
    // door and not from the pattern alone.
    for (const auto& t : plus) {
        EXPECT_EQ(at(none, t.first, t.second), kTileEmpty) << t.first << "," << t.second;
    }
    EXPECT_EQ(at(none, 5, 10), kTileWall) << "no west door";
    // The same tile was wall in the first room; the only change on this side is the east door.
    EXPECT_EQ(at(none, 15, 10), kTileEmpty);
}

// ---- chest rooms -----------------------------------------------------------------------------------

TEST_F(RewardRoomLayouts, ChestSquareOpensAwayFromADoor)
{
    struct Case {
        const char* name;
        std::vector<DungeonDoor> doors;  // towards cells of level 3 from (1, 1)
        uint64_t flags;
        int r1;  // rand1 of (0, 1)
        Tiles open;
        TileType openTile;
        Tiles lights;
        V3i item;
    };
    // The doors are built before any room exists, so they can't take a.pos. This position has to
    // match the one passed to room() below, level 3 included.
    const V3i self(1, 1, 3);
    const auto door = [&](int x, int y, DoorType t) { return DungeonDoor(0, t, self, V3i(x, y, 3)); };
    // The square opens on the side opposite the chosen door and the item lies outside it on the
    // door's side: an east door opens column 6 and puts the item at (16, 9). Secret doors don't
    // count, a locked one does, and without any door the opening is north. With two doors the byte
    // 3 picks the second, in keeping with 3 mod 2 = 1.
    const std::vector<Case> cases = {
        {"only secret doors: north", {door(1, 0, kDoorBombable), door(2, 1, kDoorSecretOpen)}, 0, 0,
         square(6, 14, 13, 13), kTileEmpty, {{6, 13}, {14, 13}}, V3i(10, 3, 0)},
        {"no doors: north", {}, kFlagDark, 0, square(6, 14, 13, 13), kTileEmpty, {{6, 13}, {14, 13}}, V3i(10, 3, 0)},
        {"an east door: west", {door(2, 1, kDoorRegular)}, 0, 0, square(6, 6, 6, 12), kTileEmpty,
         {{6, 13}, {6, 5}}, V3i(16, 9, 0)},
        {"a north door: south stairs", {door(1, 2, kDoorLocked)}, 0, 0, square(7, 13, 5, 5), kTileStairsC,
         {{6, 5}, {14, 5}}, V3i(10, 15, 0)},
        {"two doors, second picked", {door(2, 1, kDoorRegular), door(1, 2, kDoorRegular)}, 0, 3,
         square(7, 13, 5, 5), kTileStairsC, {{6, 5}, {14, 5}}, V3i(10, 15, 0)},
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), c.flags, kStyleLight1, kPatternChest1});
        a.setDoors(c.doors);
        setRand(a.pos, 0, 1, 1, c.r1);
        a.addPattern();
        // The dark flag changes only the kind of light; its row expects the same opening, light
        // positions and item position as the row before it.
        const TileType light = (c.flags & kFlagDark) ? kTileGargoyle : kTileLightPillar;
        for (const auto& t : square(6, 14, 5, 13)) {
            // The border of the 9 x 9 square x 6..14, y 5..13. Tiles within it are expected to be
            // empty except for the button in the middle.
            const bool outline = t.first == 6 || t.first == 14 || t.second == 5 || t.second == 13;
            TileType want = kTileEmpty;
            if (t == std::make_pair(10, 9)) {
                want = kTileButtonDownward;
            } else if (c.lights.count(t)) {
                // Lights are tested before the opening because the two sets can share tiles: with
                // a north opening, (6, 13) and (14, 13) are in both and the light wins.
                want = light;
            } else if (c.open.count(t)) {
                want = c.openTile;
            } else if (outline) {
                want = kTileSky;
            }
            // A mismatch ends the whole test here, so the remaining tiles and cases don't add a
            // long run of follow-up failures.
            ASSERT_EQ(at(a, t.first, t.second), want) << c.name << " " << t.first << "," << t.second;
        }
        EXPECT_EQ(at(a, 10, 9), kTileButtonDownward) << c.name;
        EXPECT_EQ(a.itemPos, c.item) << c.name;
    }
}

// Chest and button sit at mirrored corners around (10, 9): with the chest at (2, 1) the button is
// at (20 - 2, 18 - 1) = (18, 17). The chest takes the side of the door and the button the far
// side, while the byte decides between left and right.
TEST_F(RewardRoomLayouts, ChestPitPutsButtonAndChestAtOppositeCorners)
{
    struct Case {
        const char* name;
        std::vector<CompassDir> doors;
        int r1;  // rand1 of (0, 4)
        V3i item;
        V3i button;
        // The lane tiles in the button's column that must have turned from rock to empty, so that
        // the button can be reached.
        Tiles cleared;
    };
    // The pit is (3..17, 2..16) around (10, 9); the corners lie 8 out.
    const std::vector<Case> cases = {
        {"south door, first", {kCompassS}, 0, V3i(2, 1, 0), V3i(18, 17, 0), {{18, 15}, {18, 16}}},
        {"south door, second", {kCompassS}, 1, V3i(18, 1, 0), V3i(2, 17, 0), {{2, 15}, {2, 16}}},
        {"no door", {}, 7, V3i(2, 1, 0), V3i(18, 17, 0), {{18, 15}, {18, 16}}},
        {"north door: the button south", {kCompassN}, 0, V3i(2, 17, 0), V3i(18, 1, 0),
         {{18, 0}, {18, 2}, {18, 3}}},
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternChest2});
        doors(a, c.doors);
        setRand(a.pos, 0, 4, 1, c.r1);
        // Outside tiles the clearing reaches.
        Blocks::rect(a.pos, 0, 20, 17, 19, kTileRock);
        // The four bands together cover everything outside the pit and overlap at the corners. The
        // preset rock makes clearing visible: an empty tile out here can only come from the
        // pattern.
        Blocks::rect(a.pos, 0, 20, 0, 1, kTileRock);
        Blocks::rect(a.pos, 18, 20, 0, 19, kTileRock);
        Blocks::rect(a.pos, 0, 2, 0, 19, kTileRock);
        a.addPattern();
        EXPECT_EQ(a.itemPos, c.item) << c.name;
        EXPECT_EQ(at(a, c.button.x, c.button.y), kTileButtonDownward) << c.name;
        for (const auto& t : c.cleared) {
            EXPECT_EQ(at(a, t.first, t.second), kTileEmpty) << c.name << " " << t.first << "," << t.second;
        }
        EXPECT_EQ(at(a, c.item.x, c.item.y), kTileRock) << c.name << ": the chest's corner is not cleared";
        // Opposite corners of the pit, (3, 2) and (17, 16). With the button at 18 and the chest at
        // 2 or the reverse, they show that the pit keeps its full extent.
        EXPECT_EQ(at(a, 3, 2), kTileSky) << c.name;
        EXPECT_EQ(at(a, 17, 16), kTileSky) << c.name;
    }
}

TEST_F(RewardRoomLayouts, ChestRingOfPushOrFirePillars)
{
    struct Case {
        const char* name;
        int z;
        int r;  // rand1 of (2, 1): parity picks diamond or square, and the radius
        DoorType door;
        Tiles ring;  // around (10, 9)
        TileType south;
        TileType north;
    };
    // The tiles at exactly rad steps from (10, 9), counted in x plus y. A radius of 3 gives 12
    // tiles, such as (13, 9) and (12, 10).
    const auto diamond = [](int rad) {
        Tiles out;
        for (const auto& t : square(10 - rad, 10 + rad, 9 - rad, 9 + rad)) {
            if (std::abs(t.first - 10) + std::abs(t.second - 9) == rad) {
                out.insert(t);
            }
        }
        return out;
    };
    // The outline of a square whose edge lies rad - 1 tiles out, not rad. box(4) spans x 7..13 and
    // y 6..12 and has 24 tiles; box(3) spans five by five and has 16.
    const auto box = [](int rad) {
        Tiles out;
        for (const auto& t : square(10 - rad + 1, 10 + rad - 1, 9 - rad + 1, 9 + rad - 1)) {
            if (std::abs(t.first - 10) == rad - 1 || std::abs(t.second - 9) == rad - 1) {
                out.insert(t);
            }
        }
        return out;
    };
    // An even byte gives the diamond and an odd one the square. The byte 3 yields radius 4 behind
    // a regular door but 3 behind a gate. Levels 2 and 3 use push pillars throughout, while levels
    // 4, 6 and 8 use fire pillars, with the permanent kind from row 9 upwards.
    const std::vector<Case> cases = {
        {"level 2, diamond 3", 2, 2, kDoorRegular, diamond(3), kTilePushPillar, kTilePushPillar},
        {"level 3, square 4", 3, 1, kDoorRegular, box(4), kTilePushPillar, kTilePushPillar},
        {"level 4, square 4", 4, 3, kDoorRegular, box(4), kTileFirePillar, kTileFirePermanentPillar},
        {"level 8, locked: diamond 3", 8, 2, kDoorLocked, diamond(3), kTileFirePillar, kTileFirePermanentPillar},
        {"level 6, gate: square 3", 6, 3, kDoorGate, box(3), kTileFirePillar, kTileFirePermanentPillar},
    };
    for (const Case& c : cases) {
        Area& a = room(c.z, {V3i(1, 1, 0), kFlagChest, kStyleLight1, kPatternChest3});
        doors(a, {kCompassS}, c.door);
        setRand(a.pos, 2, 1, 1, c.r);
        a.addPattern();
        std::set<TileType> kinds;
        for (const auto& t : square(3, 17, 2, 16)) {
            const TileType got = at(a, t.first, t.second);
            if (t == std::make_pair(10, 9)) {
                EXPECT_EQ(got, kTileButtonDownward) << c.name;
            } else if (c.ring.count(t)) {
                // The centre row 9 counts as north, so a ring tile level with the button already
                // has the northern kind.
                EXPECT_EQ(got, t.second >= 9 ? c.north : c.south) << c.name << " " << t.first << "," << t.second;
            } else {
                // Every kind found off the ring is collected first and checked once after the
                // loop, so floor and decoration may be anything as long as no pillar is among
                // them.
                kinds.insert(got);
            }
        }
        EXPECT_EQ(kinds.count(kTilePushPillar) + kinds.count(kTileFirePillar) + kinds.count(kTileFirePermanentPillar),
                  0u)
            << c.name << ": no pillar off the ring";
        EXPECT_EQ(a.itemPos, V3i(10, 8, 0)) << c.name;
        // The pattern swaps the flags: the room came in with kFlagChest and must leave with
        // kFlagChestHidden alone. The item spot is directly south of the button.
        EXPECT_FALSE(a.flags & kFlagChest) << c.name;
        EXPECT_TRUE(a.flags & kFlagChestHidden) << c.name;
    }
}

// ---- puzzles ---------------------------------------------------------------------------------------

TEST_F(RewardRoomLayouts, OneDotPieceBySwordAndStyle)
{
    struct Case {
        uint64_t flags;
        char style;
        TileType piece;
        TileType ring;
    };
    // The swordless flag changes both tiles, push to fire pillar and pillar ring to bushes. Style
    // '4' overrides the piece but not the ring, so the flag still shows there in the ring.
    const std::vector<Case> cases = {
        {0, '1', kTilePushPillar, kTilePillar},
        {kFlagSwordless, '1', kTileFirePillar, kTileBush},
        {kFlagSwordless, '4', kTileShieldTower, kTileBush},
        {0, '4', kTileShieldTower, kTilePillar},
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), c.flags, kStyleLight1, kPatternPuzzleOneDot, 1, c.style});
        setRand(a.pos, 1, 1, 1, 2);  // c.x = 10
        setRand(a.pos, 1, 1, 2, 4);  // c.y = 10
        setRand(a.pos, 2, 3, 2, 1);  // radius 4
        for (int q = 1; q <= 4; ++q) {
            // The two values sit on either side of the limit: 191 still gives water and 192 gives
            // pillars. Each quarter reads its own byte, so q = 3 alone differs.
            setRand(a.pos, 0, q, 1, q == 3 ? 192 : 191);  // north-west outside pillars, the rest water
        }
        a.addPattern();
        EXPECT_EQ(at(a, 10, 11), c.piece) << c.style << c.flags;
        EXPECT_EQ(at(a, 10, 10), kTileSkeleton);
        EXPECT_EQ(at(a, 14, 10), c.ring) << "distance 4 east";
        EXPECT_EQ(at(a, 10, 6), c.ring) << "distance 4 south";
        // Distance 2 + 1 = 3 from the centre (10, 10), just inside the ring of radius 4.
        EXPECT_EQ(at(a, 12, 11), kTileEmpty) << "inside";
        EXPECT_EQ(at(a, 2, 18), kTilePillar) << "outside, north-west";
        EXPECT_EQ(at(a, 18, 18), kTileWater) << "outside, north-east";
        EXPECT_EQ(at(a, 2, 2), kTileWater) << "outside, south-west";
    }
}

TEST_F(RewardRoomLayouts, DotShufflesPutTheTableIndexBack)
{
    // The first piece lands where the shuffle at the table's current index
    // puts the first offset; the index is the same afterwards.
    struct Case {
        PatternType pattern;
        std::vector<V3i> offsets;  // from (10, 8), before the shuffle
        TileType first;
        TileType other;
    };
    // rand1 of (1, 2) and rand2 of (2, 1) are 0: offsets (-2, 2) and (2, 0).
    const std::vector<Case> cases = {
        {kPatternPuzzleTwoDots, {V3i(-2, 2, 0), V3i(2, 0, 0)}, kTilePushPillar, kTilePillar},
        {kPatternPuzzleFourDots, {V3i(-3, 3, 0), V3i(3, 3, 0), V3i(-3, -1, 0), V3i(3, -1, 0)}, kTilePushPillar,
         kTilePillar},
    };
    for (const Case& c : cases) {
        Tiles firsts;
        for (unsigned index = 0; index < 12; ++index) {
            Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, c.pattern});
            // Seeded after room() and again for each index, so every pass works on the same table
            // and only the starting index differs.
            seedDrands(9);
            setDrandIndex(index);
            std::vector<V3i> shuffled = c.offsets;
            // The test predicts the order by running the same shuffle from the same index. The
            // index isn't set again before addPattern(), so the prediction depends on this call
            // leaving it where it was.
            Kit::randomizeElements(shuffled);
            a.addPattern();
            EXPECT_EQ(getDrandIndex(), index) << c.pattern;
            // Without a swap the first of the two dots would be at (10 - 2, 8 + 2) = (8, 10), and
            // the first of the four at (7, 11).
            const V3i first = V3i(10, 8, 0) + shuffled[0];
            firsts.emplace(first.x, first.y);
            EXPECT_EQ(at(a, first.x, first.y), c.first) << c.pattern << " index " << index;
            for (size_t i = 1; i < shuffled.size(); ++i) {
                const V3i o = V3i(10, 8, 0) + shuffled[i];
                EXPECT_EQ(at(a, o.x, o.y), c.other) << c.pattern << " index " << index;
            }
            // Counted over the area, so the checks on single positions can't pass while extra
            // pieces stand elsewhere.
            EXPECT_EQ(a.count(c.first), 1) << c.pattern;
            EXPECT_EQ(a.count(c.other), static_cast<int>(c.offsets.size()) - 1) << c.pattern;
        }
        // Guards the test itself. If the shuffle gave the same order for each index, all checks
        // above would still pass without showing any dependence on the table.
        EXPECT_GT(firsts.size(), 1u) << c.pattern << ": the table decides where the first piece goes";
    }
}

TEST_F(RewardRoomLayouts, DiamondFigures)
{
    struct Case {
        char style;
        int v;  // rand3 of (3, 2)
        TileType piece;
        int count;
    };
    // For the same byte, style '4' gives the smaller figure: 13 for 25, 5 for 9, 9 for 13. A
    // filled diamond of radius 3 has 1 + 3 + 5 + 7 + 5 + 3 + 1 = 25 tiles and one of radius 2 has
    // 13. The byte 1 picks a figure that leaves the tile below its centre empty.
    const std::vector<Case> cases = {
        {'1', 0, kTileFirePillar, 25}, {'1', 1, kTileFirePillar, 9}, {'1', 2, kTileFirePillar, 13},
        {'4', 0, kTileShieldTower, 13}, {'4', 1, kTileShieldTower, 5}, {'4', 2, kTileShieldTower, 9},
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzleDiamond, 1, c.style});
        setRand(a.pos, 0, 2, 1, 1);  // the ring around (10, 8), the figure around (10, 9)
        setRand(a.pos, 3, 2, 3, c.v);
        a.addPattern();
        EXPECT_EQ(a.count(c.piece), c.count) << c.style << " " << c.v;
        EXPECT_EQ(at(a, 10, 9), c.piece) << c.style << c.v;
        EXPECT_EQ(at(a, 10, 8), c.v == 1 ? kTileEmpty : c.piece) << "one below the centre, " << c.style << c.v;
    }
}

TEST_F(RewardRoomLayouts, BridgeButtonsByDepthAndTheWayBack)
{
    struct Case {
        const char* name;
        int z;
        bool wayEast;  // the start room lies east, else there is no way
        TileType button;
        Tiles buttons;
        Tiles lights;
    };
    // Doors west and south; xL 3, xR 17, yB 2 with walls of one.
    const std::vector<Case> cases = {
        {"z 5: down buttons at both doors", 5, false, kTileButtonDownward, {{9, 2}, {3, 9}}, {{11, 2}, {3, 11}}},
        {"z 6: up buttons", 6, true, kTileButtonUpward, {{9, 2}, {3, 9}}, {{11, 2}, {3, 11}}},
        {"z 7 without a way: every door", 7, false, kTileButtonUpward, {{9, 2}, {3, 9}}, {{11, 2}, {3, 11}}},
        {"z 7: only the side back", 7, true, kTileButtonUpward, {{17, 11}}, {{17, 9}}},
    };
    for (const Case& c : cases) {
        Area& a = room(c.z, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzleBridge});
        doors(a, {kCompassW, kCompassS});
        // The way back is built on level 6 too, where both doors still get their buttons. On level
        // 7 the same route leaves a single button, on the east side, although the room has no door
        // there.
        if (c.wayEast) {
            buildWayBack(c.z, {V3i(1, 1, 0), V3i(2, 1, 0)});
        }
        a.addPattern();
        // The whole set is compared, so a button at a wrong or additional place fails as well.
        // Each button has its light on the other side of the lane: columns 9 and 11, or rows 9 and
        // 11.
        const auto buttons = tilesOf(a, c.button);
        EXPECT_EQ(buttons, c.buttons) << c.name;
        EXPECT_EQ(tilesOf(a, kTileLightPillar), c.lights) << c.name;
        EXPECT_EQ(at(a, 10, 5), kTileSkyBridgeRise) << c.name << ": the bridge from the south";
        EXPECT_EQ(at(a, 6, 10), kTileSkyBridgeRise) << c.name << ": from the west";
        EXPECT_EQ(at(a, 14, 10), kTileSky) << c.name << ": no east door";
        // The landings lie in the one-tile wall around the pit, row 1 below yB 2 and column 2
        // beside xL 3. One tile further out, at (1, 10), the floor is plain again.
        EXPECT_EQ(at(a, 10, 1), kTileInvalidPos) << c.name << ": the southern landing";
        EXPECT_EQ(at(a, 2, 10), kTileInvalidPos) << c.name << ": the western landing";
        EXPECT_EQ(at(a, 1, 10), kTileEmpty) << c.name << ": outside the walls";
    }
}

TEST_F(RewardRoomLayouts, OneWayCentrePillar)
{
    struct Case {
        const char* name;
        std::vector<CompassDir> real;
        std::vector<CompassDir> secret;
        TileType centre;
    };
    // The centre is a fixed pillar only when the regular doors are exactly two and opposite each
    // other. Secret doors are left out of the count, so a third, secret one changes nothing and a
    // secret one opposite a single regular door doesn't complete a pair.
    const std::vector<Case> cases = {
        {"north and south", {kCompassN, kCompassS}, {}, kTilePillar},
        {"east and west", {kCompassE, kCompassW}, {}, kTilePillar},
        {"north and east", {kCompassN, kCompassE}, {}, kTilePushPillar},
        {"three", {kCompassN, kCompassS, kCompassE}, {}, kTilePushPillar},
        {"two and a secret", {kCompassN, kCompassS}, {kCompassE}, kTilePillar},
        {"one and a secret opposite", {kCompassN}, {kCompassS}, kTilePushPillar},
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzleOneWay});
        doors(a, c.real, kDoorRegular, c.secret);
        setRand(a.pos, 2, 3, 1, 200);  // water
        a.addPattern();
        EXPECT_EQ(at(a, 10, 10), c.centre) << c.name;
        EXPECT_EQ(at(a, 9, 9), kTileWater) << c.name;
        EXPECT_EQ(at(a, 11, 11), kTileWater) << c.name;
        EXPECT_EQ(at(a, 10, 4), kTileEmpty) << c.name << ": the centre column";
        EXPECT_EQ(at(a, 4, 10), kTileEmpty) << c.name << ": the centre row";
        EXPECT_EQ(at(a, 6, 6), kTileWater) << c.name;
        // Expected in every case, whatever the doors: the east and west row has no north door and
        // still has this landing.
        EXPECT_EQ(at(a, 9, 16), kTileInvalidPos) << c.name << ": the north landing";
        EXPECT_EQ(at(a, 18, 11), kTileInvalidPos) << c.name << ": the east landing";
    }
    // Deep levels wall the room instead.
    Area& deep = room(8, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzleOneWay});
    // No doors and no random byte are set here; the level alone turns tiles that held water on
    // level 3 into walls.
    deep.addPattern();
    EXPECT_EQ(at(deep, 6, 6), kTileWall);
    EXPECT_EQ(at(deep, 9, 9), kTileWall);
}

TEST_F(RewardRoomLayouts, PushGateBarriersBeforeTheExits)
{
    // Straight barriers (kind 0): push pillars across each chosen exit's lane,
    // four tiles out from the centre.
    const auto barriers = [](const Area& a) {
        // The sides come out in the fixed order south, west, north, east, and the result is
        // compared as a list, so the want column has to be written in that order.
        std::vector<CompassDir> out;
        for (CompassDir d : {kCompassS, kCompassW, kCompassN, kCompassE}) {
            const V3i step(d);
            // The probed tiles are (10, 6), (6, 10), (10, 14) and (14, 10) for south, west, north
            // and east.
            if (at(a, 10 + 4 * step.x, 10 + 4 * step.y) == kTilePushPillar) {
                out.push_back(d);
            }
        }
        return out;
    };
    struct Case {
        const char* name;
        int z;
        std::vector<CompassDir> real;
        std::vector<CompassDir> secret;
        int r;  // rand1 of (0, 0): the exit kept or spared
        std::vector<CompassDir> want;
    };
    // The byte indexes the exits in the order south, west, north, east. On level 2 the value 2
    // keeps north as the only barrier; on level 6 the value 1 spares west and blocks the other
    // three. A lone exit on level 6 is blocked and not spared.
    const std::vector<Case> cases = {
        {"level 2 keeps one", 2, {kCompassS, kCompassW, kCompassN, kCompassE}, {}, 2, {kCompassN}},
        {"level 4 keeps one", 4, {kCompassS, kCompassN}, {}, 1, {kCompassN}},
        {"level 6 spares one", 6, {kCompassS, kCompassW, kCompassN, kCompassE}, {}, 1,
         {kCompassS, kCompassN, kCompassE}},
        {"level 6, a single exit keeps it", 6, {kCompassW}, {}, 0, {kCompassW}},
        {"secret doors are no exits", 6, {kCompassS, kCompassN}, {kCompassE, kCompassW}, 0, {kCompassN}},
    };
    for (const Case& c : cases) {
        Area& a = room(c.z, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzlePushGate});
        doors(a, c.real, kDoorRegular, c.secret, kDoorSpirit);
        setRand(a.pos, 0, 0, 1, c.r);
        setRand(a.pos, 0, 1, 2, 0);  // walled, a light pillar in the centre
        for (int d = 0; d < 4; ++d) {
            // One byte per direction, at (3, 2) to (3, 5). North is the third in the order and
            // therefore reads (3, 4), the tile the next test sets.
            setRand(a.pos, 3, d + 2, 2, 0);  // straight barriers
        }
        a.addPattern();
        EXPECT_EQ(barriers(a), c.want) << c.name;
        EXPECT_EQ(at(a, 10, 10), kTileLightPillar) << c.name;
        EXPECT_EQ(at(a, 10, 9), kTileSkeleton) << c.name;
        EXPECT_EQ(at(a, 2, 2), kTileWall) << c.name << ": outside the lanes";
    }
}

TEST_F(RewardRoomLayouts, PushGateBarrierShapes)
{
    // One north exit on level 5; rand2 of (3, 4) picks the barrier.
    struct Case {
        const char* name;
        int s;
        Tiles push;
        Tiles fire;
    };
    const std::vector<Case> cases = {
        // The line at row 14 over the lane x 8..12, the hook at row 13 east
        // of the centre, a fire pillar at (9, 15).
        {"straight", 0, {{8, 14}, {9, 14}, {10, 14}, {11, 14}, {12, 14}, {11, 13}, {12, 13}}, {{9, 15}}},
        // A chevron pointing north at x 8..12, fire on its tip's far side.
        {"chevron", 5, {{8, 16}, {9, 15}, {10, 14}, {11, 15}, {12, 16}, {8, 15}, {9, 14}, {12, 15}}, {{10, 15}, {10, 16}}},
    };
    for (const Case& c : cases) {
        Area& a = room(5, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzlePushGate});
        doors(a, {kCompassN});
        setRand(a.pos, 0, 1, 2, 200);  // sky and a lamp
        setRand(a.pos, 3, 4, 2, c.s);
        a.addPattern();
        EXPECT_EQ(at(a, 10, 10), kTileLamp) << c.name;
        Tiles push;
        Tiles fire;
        // Only the rows north of the centre are scanned, where the barrier of the single north
        // exit lies. Both sets must match exactly, so a stray pillar there fails the case.
        for (const auto& t : square(0, 20, 11, 19)) {
            if (at(a, t.first, t.second) == kTilePushPillar) {
                push.insert(t);
            } else if (at(a, t.first, t.second) == kTileFirePillar) {
                fire.insert(t);
            }
        }
        EXPECT_EQ(push, c.push) << c.name;
        EXPECT_EQ(fire, c.fire) << c.name;
    }
}

TEST_F(RewardRoomLayouts, SmallFixedFigures)
{
    struct Case {
        PatternType pattern;
        std::vector<std::pair<V3i, TileType>> tiles;
    };
    // Read the tiles against the rock base x 5..15, y 4..14: an empty tile such as (8, 8) was
    // cleared by the figure, while rock at (10, 13) was left alone. In the fire gate room (10, 3)
    // and (10, 17) lie outside the base and show the lane to the south door and the wall on the
    // doorless north side.
    const std::vector<Case> cases = {
        {kPatternPuzzleFireGate,
         {{V3i(10, 10), kTileFirePillar}, {V3i(11, 10), kTilePushPillar}, {V3i(8, 8), kTileEmpty},
          {V3i(12, 12), kTileEmpty}, {V3i(10, 13), kTileRock}, {V3i(10, 17), kTileWall}, {V3i(10, 3), kTileEmpty}}},
        {kPatternPuzzleShield1,
         {{V3i(10, 8), kTileShieldTower}, {V3i(10, 7), kTileEmpty}, {V3i(10, 6), kTilePushPillar},
          {V3i(8, 11), kTileBush}, {V3i(12, 7), kTileBush}, {V3i(6, 13), kTileEmpty}}},
        {kPatternPuzzleShield3,
         {{V3i(10, 8), kTileShieldTower}, {V3i(8, 6), kTileTogglePillar0}, {V3i(12, 10), kTileTogglePillar0},
          {V3i(7, 8), kTileWater}, {V3i(13, 8), kTileWater}, {V3i(10, 5), kTileWater}, {V3i(10, 11), kTileWater},
          {V3i(7, 7), kTileEmpty}}},
        {kPatternPuzzleToggle,
         // The top row and the west column come first and keep the corners
         // they share with the others.
         {{V3i(10, 9), kTileToggleSwitch}, {V3i(7, 12), kTileTogglePillar0}, {V3i(7, 6), kTileTogglePillar0},
          {V3i(13, 12), kTileTogglePillar0}, {V3i(13, 6), kTileTogglePillar1}, {V3i(10, 12), kTileTogglePillar0},
          {V3i(10, 6), kTileTogglePillar1},
          {V3i(7, 9), kTileTogglePillar0}, {V3i(13, 9), kTileTogglePillar1}, {V3i(6, 9), kTileEmpty},
          {V3i(9, 10), kTileEmpty}}},
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, c.pattern});
        doors(a, {kCompassS});
        // A rock base in the middle shows what the figures clear.
        Blocks::rect(a.pos, 5, 15, 4, 14, kTileRock);
        a.addPattern();
        for (const auto& t : c.tiles) {
            EXPECT_EQ(at(a, t.first.x, t.first.y), t.second) << c.pattern << " at " << t.first.x << "," << t.first.y;
        }
    }
}

TEST_F(RewardRoomLayouts, ShieldTwoWalkwayOpensOnlyForASouthAndOneSideDoor)
{
    struct Case {
        const char* name;
        std::vector<CompassDir> doors;
        bool walkwayFilled;
        int pocketX;  // the pocket's column, on the side away from a lone east door
    };
    // The walkway is filled with bushes only for a south door with exactly one side door and no
    // north door. The pocket is at column 16, to the east, when there is an east door and no west
    // door, and otherwise at column 4.
    const std::vector<Case> cases = {
        {"south and east", {kCompassS, kCompassE}, true, 16},
        {"south and west", {kCompassS, kCompassW}, true, 4},
        {"south alone", {kCompassS}, false, 4},
        {"south and both sides", {kCompassS, kCompassE, kCompassW}, false, 4},
        {"south and north and east", {kCompassS, kCompassN, kCompassE}, false, 16},
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzleShield2});
        doors(a, c.doors);
        a.addPattern();
        EXPECT_EQ(at(a, 10, 14), c.walkwayFilled ? kTileBush : kTileEmpty) << c.name << ": the walkway's top";
        EXPECT_EQ(at(a, c.pocketX, 10), kTileEmpty) << c.name << ": the pocket";
        EXPECT_EQ(at(a, 10, 9), kTileShieldTower) << c.name;
        EXPECT_EQ(at(a, 10, 7), kTileFirePillar) << c.name;
        EXPECT_EQ(at(a, 10, 6), kTileWater) << c.name;
        EXPECT_EQ(at(a, 10, 8), kTileEmpty) << c.name << ": the column below the tower is cleared";
        // Mirrors the figure to the pocket's side. With the pocket at 16 the fire path runs over
        // (13, 10), (12, 8) and (11, 7) and the bush is at (7, 10); with the pocket at 4 these
        // swap around column 10.
        const int s = c.pocketX > 10 ? 1 : -1;
        EXPECT_EQ(at(a, 10 + 3 * s, 10), kTileFirePermanentPillar) << c.name << ": the fire path";
        EXPECT_EQ(at(a, 10 + 2 * s, 8), kTileFirePermanentPillar) << c.name;
        EXPECT_EQ(at(a, 10 + s, 7), kTileFirePermanentPillar) << c.name;
        EXPECT_EQ(at(a, 10 - 3 * s, 10), kTileBush) << c.name;
    }
}

TEST_F(RewardRoomLayouts, ToggleWayRaisesTheBlockOnTheWayBack)
{
    struct Case {
        const char* name;
        std::vector<V3i> rooms;  // the way back, from this room at (1, 1) to the start
        CompassDir raised;
    };
    // The first step of the route decides, not where the start lies: over (1, 2) to (2, 2) the
    // start is to the north-east and the north block is raised.
    const std::vector<Case> cases = {
        {"no way back: south", {}, kCompassS},
        {"start to the east", {V3i(1, 1), V3i(2, 1)}, kCompassE},
        {"start to the north, two rooms on", {V3i(1, 1), V3i(1, 2), V3i(2, 2)}, kCompassN},
        {"start to the west", {V3i(1, 1), V3i(0, 1)}, kCompassW},
    };
    // One tile of each block.
    const std::vector<std::pair<CompassDir, V3i>> blocks = {
        {kCompassW, V3i(5, 9)}, {kCompassE, V3i(15, 11)}, {kCompassS, V3i(12, 5)}, {kCompassN, V3i(8, 14)}};
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzleToggleWay});
        // The doors are the same in every case, so a raised north or west block can only follow
        // from the room graph.
        doors(a, {kCompassS, kCompassE});
        // buildWayBack() needs at least one room. An empty list leaves the level without a graph,
        // which is the case that falls back to south.
        if (!c.rooms.empty()) {
            buildWayBack(3, c.rooms);
        }
        a.addPattern();
        for (const auto& b : blocks) {
            // Exactly one block holds kTileTogglePillar1, the other three kTileTogglePillar0, so
            // using the switch would treat the way back unlike the other sides.
            EXPECT_EQ(at(a, b.second.x, b.second.y), b.first == c.raised ? kTileTogglePillar1 : kTileTogglePillar0)
                << c.name << ", block " << b.first;
        }
        EXPECT_EQ(at(a, 10, 10), kTileToggleSwitch) << c.name;
        EXPECT_EQ(at(a, 7, 10), kTileEmpty) << c.name;
        EXPECT_EQ(at(a, 3, 3), kTileWall) << c.name;
        EXPECT_EQ(at(a, 18, 11), kTileEmpty) << c.name << ": the east lane";
    }
}

TEST_F(RewardRoomLayouts, RewardFigures)
{
    struct Case {
        const char* name;
        int z;
        int m;  // rand1 of (2, 1)
        Tiles figure;  // around (10, 9)
        TileType south;
        TileType north;
        TileType centre;  // (10, 9) holds a rock before
    };
    // The byte picks the figure: 0 the diamond, 1 the X, 2 the plus. The rock set at (10, 9) tells
    // whether the figure writes its centre: the diamonds and the plus of push pillars leave it,
    // the X and the plus of fire replace it. The diamond has radius 1 on level 2 and radius 2 on
    // level 6.
    const std::vector<Case> cases = {
        {"diamond, level 2", 2, 0, {{9, 9}, {11, 9}, {10, 8}, {10, 10}}, kTilePushPillar, kTilePushPillar, kTileRock},
        {"X, level 3", 3, 1, {{9, 8}, {11, 8}, {9, 10}, {11, 10}, {10, 9}}, kTilePushPillar, kTilePushPillar,
         kTilePushPillar},
        {"plus of push pillars keeps the centre", 3, 2, {{9, 9}, {11, 9}, {10, 8}, {10, 10}}, kTilePushPillar,
         kTilePushPillar, kTileRock},
        {"plus of fire, level 4", 4, 2, {{9, 9}, {11, 9}, {10, 8}, {10, 10}, {10, 9}}, kTileFirePillar,
         kTileFirePermanentPillar, kTileFirePermanentPillar},
        {"diamond of two, level 6", 6, 0,
         {{8, 9}, {12, 9}, {10, 7}, {10, 11}, {9, 8}, {11, 8}, {9, 10}, {11, 10}}, kTileFirePillar,
         kTileFirePermanentPillar, kTileRock},
    };
    for (const Case& c : cases) {
        Area& a = room(c.z, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzleReward});
        setRand(a.pos, 2, 1, 1, c.m);
        Blocks::set(a.pos, 10, 9, kTileRock);
        a.addPattern();
        EXPECT_EQ(at(a, 10, 9), c.centre) << c.name;
        for (const auto& t : square(5, 15, 4, 14)) {
            if (t == std::make_pair(10, 9)) {
                continue;
            }
            TileType want = kTileEmpty;
            if (c.figure.count(t)) {
                want = t.second >= 9 ? c.north : c.south;
            }
            const TileType got = at(a, t.first, t.second);
            // Figure tiles must match exactly. Elsewhere only a pillar of the three kinds counts
            // as an error, so other floor tiles the pattern may lay are ignored.
            if (want != kTileEmpty || got == kTilePushPillar || got == kTileFirePillar ||
                got == kTileFirePermanentPillar) {
                EXPECT_EQ(got, want) << c.name << " " << t.first << "," << t.second;
            }
        }
    }
}

TEST_F(RewardRoomLayouts, SpiritButtonAndItemSpot)
{
    struct Case {
        int r3;  // rand3 of (0, 1): the direction of the item spot
        V3i item;
    };
    // The button at (10, 10).
    const std::vector<Case> cases = {
        {0, V3i(12, 8)},   // south-east
        {1, V3i(10, 8)},   // south
        {2, V3i(8, 8)},    // south-west
        {5, V3i(10, 12)},  // north
        {6, V3i(12, 12)},  // north-east
        {7, V3i(12, 10)},  // east
        {8, V3i(12, 8)},   // south-east again
    };
    for (const Case& c : cases) {
        Area& a = room(3, {V3i(1, 1, 0), 0, kStyleLight1, kPatternPuzzleSpirit1});
        setRand(a.pos, 0, 1, 1, 2);
        setRand(a.pos, 0, 1, 2, 3);
        // Each value turns the direction by one eighth, from south-east over south and west to
        // east, and 8 gives south-east again like 0. The spot is two tiles from the button along
        // each axis involved: 6 gives (10 + 2, 10 + 2).
        setRand(a.pos, 0, 1, 3, c.r3);
        // Rock on the nine tiles around the expected spot proves that the pattern clears the whole
        // 3 x 3 block and not just the item's own tile.
        Blocks::rect(a.pos, c.item.x - 1, c.item.x + 1, c.item.y - 1, c.item.y + 1, kTileRock);
        a.addPattern();
        EXPECT_EQ(at(a, 10, 10), kTileSpiritButtonDownward) << c.r3;
        EXPECT_EQ(a.itemPos, c.item) << c.r3;
        for (const auto& t : square(c.item.x - 1, c.item.x + 1, c.item.y - 1, c.item.y + 1)) {
            EXPECT_EQ(at(a, t.first, t.second), t == std::make_pair(10, 10) ? kTileSpiritButtonDownward : kTileEmpty)
                << c.r3 << " " << t.first << "," << t.second;
        }
        EXPECT_EQ(at(a, 10, 15), kTilePillar) << "outside the ring of 3";
        EXPECT_EQ(at(a, 10, 13), kTileEmpty) << "on the ring";
    }
}

}  // namespace
