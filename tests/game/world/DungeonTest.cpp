/*
 * Checks the answers Dungeon gives about rooms, doors, items, paths and its drawn picture against
 * values worked out by hand. Many tests start from smallDungeon, which returns a fresh six-room
 * layout by value, so a test may alter its rooms and doors freely. The order of rooms and links in
 * that layout matters: tests reach rooms and doors by index, and the critical path follows a
 * room's first door. Two things outlive a single Dungeon, the shared blanks and the log verbosity,
 * so tests that change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "support/CapturedLog.h"
#include "game/world/DungeonTestAccess.h"
#include "base/Kit.h"
#include "base/Words.h"
#include "world/World.h"

// The dungeon's records and lookups: the named values against the word
// tables, door shapes, the blanks that misses hand out, item roles, the
// path-finding grid, the critical path, and the picture the log draws.

namespace {

// ---- named values -----------------------------------------------------------------------

TEST(DungeonWords, NamedValuesMatchTheWordTables)
{
    const struct {
        // The table is part of the case because words repeat between tables: "locked" is both a
        // room flag and a door type, and "boss" is both a room flag and a dungeon flag.
        const Words::Table& table;
        const char* word;
        // One wide integer type holds values from several enums and flag sets, so a single
        // comparison serves all the tables.
        int64_t value;
    } cases[] = {
        {Words::kFlags, "entrance", kFlagEntrance},      {Words::kFlags, "secret", kFlagSecret},
        {Words::kFlags, "locked", kFlagLocked},          {Words::kFlags, "chest", kFlagChest},
        {Words::kFlags, "chestHidden", kFlagChestHidden}, {Words::kFlags, "bossSwitch", kFlagBossSwitch},
        {Words::kFlags, "beforeBoss", kFlagBeforeBoss},  {Words::kFlags, "boss", kFlagBoss},
        {Words::kFlags, "goal", kFlagGoal},              {Words::kFlags, "corridor", kFlagCorridor},
        {Words::kFlags, "rewardItem", kFlagRewardItem},  {Words::kFlags, "downstairs", kFlagDownstairs},
        {Words::kFlags, "upstairs", kFlagUpstairs},      {Words::kFlags, "puzzle", kFlagPuzzle},
        {Words::kFlags, "dark", kFlagDark},
        {Words::kDungeonFlags, "gateItem", kDungeonGateItem},
        {Words::kDungeonFlags, "bossSwitch", kDungeonBossSwitch},
        {Words::kDungeonFlags, "beforeBoss", kDungeonBeforeBoss},
        {Words::kDungeonFlags, "boss", kDungeonBoss},
        {Words::kDungeonFlags, "goal", kDungeonGoal},
        {Words::kDungeonFlags, "swordless", kDungeonSwordless},
        {Words::kDungeonFlags, "entranceStairs", kDungeonEntranceStairs},
        {Words::kDungeonTypes, "random", kDungeonRandom}, {Words::kDungeonTypes, "rect", kDungeonRect},
        {Words::kDungeonTypes, "pyramid", kDungeonPyramid}, {Words::kDungeonTypes, "ship", kDungeonShip},
        {Words::kDungeonTypes, "tower", kDungeonTower},
        {Words::kDoors, "empty", kDoorEmpty},            {Words::kDoors, "openWall", kDoorOpenWall},
        {Words::kDoors, "regular", kDoorRegular},        {Words::kDoors, "locked", kDoorLocked},
        {Words::kDoors, "unlocked", kDoorUnlocked},      {Words::kDoors, "bombable", kDoorBombable},
        {Words::kDoors, "kilobombable", kDoorKilobombable}, {Words::kDoors, "spirit", kDoorSpirit},
        {Words::kDoors, "secretOpen", kDoorSecretOpen},  {Words::kDoors, "secretPath", kDoorSecretPath},
        {Words::kDoors, "gate", kDoorGate},              {Words::kDoors, "backtrack", kDoorBacktrack},
    };
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the streamed word
        // tells which row failed.
        EXPECT_EQ(Words::lookup(c.table, c.word), c.value) << c.word;
    }
}

// ---- doors ---------------------------------------------------------------------------------

std::vector<DungeonDoor> doorsTo(std::vector<std::pair<V3i, DoorType>> ends)
{
    // The doors all leave cell (1, 1) with condition 0 and keep the order of the given ends, so
    // only side and type differ between the shapes.
    std::vector<DungeonDoor> doors;
    for (const auto& end : ends) {
        doors.push_back(DungeonDoor(0, end.second, V3i(1, 1), end.first));
    }
    return doors;
}

TEST(DungeonDoors, SidesAndShapesOfDoors)
{
    // The side comes from the difference between the two cells, with y growing to the north: from
    // (1, 1) to (1, 0) is south, to (1, 2) is north.
    const struct {
        V3i to;
        CompassDir dir;
    } sides[] = {{V3i(0, 1), kCompassW}, {V3i(2, 1), kCompassE}, {V3i(1, 0), kCompassS}, {V3i(1, 2), kCompassN}};
    for (const auto& side : sides) {
        const DungeonDoor door(3, kDoorLocked, V3i(1, 1), side.to);
        EXPECT_EQ(door.dir, side.dir);
        // A door stores the cell it leads to, not the cell it stands in; getDoor and the door
        // paths build on this.
        EXPECT_EQ(door.pos, side.to);
        EXPECT_EQ(door.condition, 3);
        EXPECT_TRUE(door.path.empty());
    }

    const V3i w(0, 1), e(2, 1), s(1, 0), n(1, 2);
    // Both shapes need exactly two doors and no secret one among them. Opposite sides make a
    // corridor, adjacent sides a junction. A locked door still counts, while a bombable door or a
    // secret path makes both answers false.
    const struct {
        const char* name;
        std::vector<DungeonDoor> doors;
        bool corridor, junction;
    } shapes[] = {
        {"west-east", doorsTo({{w, kDoorRegular}, {e, kDoorLocked}}), true, false},
        {"south-north", doorsTo({{s, kDoorOpenWall}, {n, kDoorRegular}}), true, false},
        {"bend", doorsTo({{w, kDoorRegular}, {n, kDoorRegular}}), false, true},
        {"three doors", doorsTo({{w, kDoorRegular}, {e, kDoorRegular}, {n, kDoorRegular}}), false, false},
        {"one bombable", doorsTo({{w, kDoorRegular}, {e, kDoorBombable}}), false, false},
        {"bend with a secret path", doorsTo({{w, kDoorSecretPath}, {n, kDoorRegular}}), false, false},
        {"one door", doorsTo({{w, kDoorRegular}}), false, false},
    };
    for (const auto& shape : shapes) {
        EXPECT_EQ(DungeonDoor::isCorridor(shape.doors), shape.corridor) << shape.name;
        EXPECT_EQ(DungeonDoor::isJunction(shape.doors), shape.junction) << shape.name;
    }
}

// ---- a small hand-built dungeon -------------------------------------------------------------

// Level 1:           D(0,1) dark   K(1,1) boss switch
//                    E(0,0)        B(1,0) boss
//                    C(0,-1) corr. S(1,-1) secret
// E-B regular, E-D locked 1, D-K bombable, B>K gate (K>B regular 16),
// E-C spirit, C-S backtrack 3, B-S open wall; cell (2,1) reserved.
Dungeon smallDungeon()
{
    Dungeon d;
    // The level must be set before rooms are added, because addRoom copies it into the z of each
    // room's position.
    DungeonTestAccess::setLevel(d, 1);
    // addRoom returns an index into the room list. An index stays good when the list grows, which
    // a reference to a room would not.
    const int e = DungeonTestAccess::addRoom(d, 0, 0, 0, kFlagEntrance | flagNumberBit(1));
    const int b = DungeonTestAccess::addRoom(d, 1, 0, 0, kFlagBoss | kFlagLocked);
    const int dark = DungeonTestAccess::addRoom(d, 0, 1, 1, kFlagDark);
    // K carries the level 1 key numbered 16, the same number its door to B is linked with further
    // down.
    const int k = DungeonTestAccess::addRoom(d, 1, 1, 1, kFlagBossSwitch | kFlagLocked,
                                             Constants::getItemTypeForDungeonKey(1, 16));
    // C and S lie at y -1, south of the entrance. addRoom raises the height to y + 1 at the least,
    // so these two rooms leave it unchanged and lookups and pictures have to cope with a negative
    // row.
    const int c = DungeonTestAccess::addRoom(d, 0, -1, 0, kFlagCorridor);
    const int s = DungeonTestAccess::addRoom(d, 1, -1, 0, kFlagSecret | flagNumberBit(1));
    DungeonTestAccess::link(d, e, b, kDoorRegular);
    DungeonTestAccess::link(d, e, dark, kDoorLocked, 1);
    DungeonTestAccess::link(d, dark, k, kDoorBombable);
    DungeonTestAccess::link(d, b, k, kDoorRegular, 16);
    // link gives both doors the same type and condition, so the gate is made by changing B's side
    // afterwards. The back door of B is the one to K only until B is linked to S, so these two
    // lines must stay ahead of that link.
    DungeonTestAccess::room(d, b).doors.back().type = kDoorGate;
    DungeonTestAccess::room(d, b).doors.back().condition = 1;
    DungeonTestAccess::link(d, e, c, kDoorSpirit);
    DungeonTestAccess::link(d, c, s, kDoorBacktrack, 3);
    // This link comes after C-S so that the first door of S leads to C. Swapping the two would
    // send the critical path through B instead.
    DungeonTestAccess::link(d, b, s, kDoorOpenWall);
    DungeonTestAccess::reserved(d).push_back(V3i(2, 1));
    return d;
}

TEST(DungeonLookups, MissesAnswerBlanksWithAnInvalidCell)
{
    Dungeon d = smallDungeon();
    const Dungeon& cd = d;
    EXPECT_FALSE(cd.getRoom(V3i(5, 5, 1)).pos.isValid());
    EXPECT_FALSE(cd.getRoom(V3i(0, 0, 0)).pos.isValid()) << "the z counts";
    // Comparing addresses shows that two different misses return the same object, not merely equal
    // ones.
    EXPECT_EQ(&cd.getRoom(V3i(5, 5, 1)), &cd.getRoom(V3i(6, 6, 1))) << "one shared blank";
    // On a Dungeon that is not const, getRoom hands out a reference that can be written to, so its
    // blank is checked separately from the const one.
    DungeonRoom& miss = d.getRoom(V3i(5, 5, 1));
    EXPECT_FALSE(miss.pos.isValid());
    EXPECT_EQ(&miss, &d.getRoom(V3i(7, 7, 1)));
    EXPECT_TRUE(d.hasRoom(V3i(1, -1, 1)));

    EXPECT_EQ(cd.findRoom(kFlagEntrance).pos, V3i(0, 0, 1));
    EXPECT_EQ(cd.findRoom(0).pos, V3i(0, 0, 1)) << "mask 0: the first room";
    EXPECT_EQ(cd.findRoom(kFlagBoss | kFlagLocked).pos, V3i(1, 0, 1));
    EXPECT_FALSE(cd.findRoom(kFlagGoal).pos.isValid());
    // S was the last room added, and no sorting by position or key level takes part.
    EXPECT_EQ(cd.getLastRoom().pos, V3i(1, -1, 1));
    EXPECT_FALSE(Dungeon().getLastRoom().pos.isValid());
    EXPECT_FALSE(cd.getBeforeBossPos().isValid());

    const DungeonRoom& entrance = cd.getRoom(V3i(0, 0, 1));
    EXPECT_EQ(entrance.getDoor(V3i(0, 1, 1)).type, kDoorLocked);
    // Cell (1, 1) does hold a room, K, but it lies diagonally from the entrance and no door joins
    // them, so the door lookup misses.
    EXPECT_FALSE(entrance.getDoor(V3i(1, 1, 1)).isValid());
    // The regular door to B and the spirit door to C count; the locked one to D is in neither
    // list. Of the three only the spirit door is a secret kind.
    EXPECT_EQ(entrance.countDoors(std::vector<DoorType>{kDoorRegular, kDoorSpirit}), 2);
    EXPECT_EQ(entrance.countDoors(kDoorsSecret), 1);
    // Misses that are only read leave the blanks unchanged.
    EXPECT_TRUE(Dungeon::sharedBlanksIntact());
}

TEST(DungeonLookups, AWriteIntoTheScratchBlankIsCaughtAndUndoneByTheNextMiss)
{
    Dungeon d = smallDungeon();
    // The room does not exist, so the flag lands in the shared blank. sharedBlanksIntact has to be
    // asked before the next miss, since that miss wipes the blank before handing it out again.
    d.getRoom(V3i(9, 9, 1)).flags = kFlagBoss;
    EXPECT_FALSE(Dungeon::sharedBlanksIntact());
    EXPECT_EQ(d.getRoom(V3i(9, 8, 1)).flags, 0u);
    EXPECT_TRUE(Dungeon::sharedBlanksIntact());

    // The room is found this time and only the door is missing, so the write goes to the blank
    // door, which is watched and reset in the same way.
    d.getRoom(V3i(0, 0, 1)).getDoor(V3i(4, 4, 1)).type = kDoorGate;
    EXPECT_FALSE(Dungeon::sharedBlanksIntact());
    EXPECT_EQ(d.getRoom(V3i(0, 0, 1)).getDoor(V3i(4, 3, 1)).type, kDoorEmpty);
    EXPECT_TRUE(Dungeon::sharedBlanksIntact());
}

#ifndef NDEBUG
TEST(DungeonLookupsDeathTest, GenerationChecksTheBlanksInDebugBuilds)
{
    // The statement runs in a child process, so the item written into the blank there does not
    // reach the tests that run after this one.
    EXPECT_DEATH(
        {
            Dungeon d = smallDungeon();
            d.getRoom(V3i(9, 9, 1)).item = 29;
            seedDrands(1);
            Dungeon fresh;
            (void)fresh.generate(kDungeonRandom, 5, 5, 1, 4, 0, 0, 0, 0, 0, 0, {}, 0, 0);
        },
        "blank dungeon room or door");
}
#endif

TEST(DungeonLookups, ItemRolesFollowTheFlagsAndTheItemList)
{
    // The list holds the same item type in every slot, so a role can follow only from the index k,
    // the length of the list and the flags.
    const struct {
        uint64_t flags;
        int items;
        int k;
        bool goal, boss, gate;
    } cases[] = {
        {0, 1, 0, false, true, false},                // a lone item is the boss's
        {0, 2, 0, false, false, false},
        {kDungeonGoal, 1, 0, true, false, false},     // ...unless it is the goal item
        {kDungeonBoss, 3, 1, false, true, false},     // with the boss flag, index 1
        {kDungeonBoss | kDungeonGoal, 3, 0, true, false, false},
        {kDungeonGateItem, 3, 2, false, false, true},  // the last one
        {kDungeonGateItem, 3, 1, false, false, false},
    };
    for (const auto& c : cases) {
        // Too many puzzles for three rooms: the try stops at the budget with
        // the numbers stored.
        Dungeon d;
        // The roles are read from what generate stored, so the test needs the call to fail late,
        // after the items and flags are kept. ASSERT stops here if it succeeds, as the checks
        // below would then rest on a different state.
        ASSERT_FALSE(d.generate(kDungeonRandom, 5, 5, 1, 3, 0, 9, 0, 0, 0, 0, std::vector<ItemType>(c.items, 29),
                                c.flags, 0));
        EXPECT_EQ(d.isGoalItem(c.k), c.goal) << c.flags << " " << c.k;
        EXPECT_EQ(d.isBossItem(c.k), c.boss) << c.flags << " " << c.k;
        EXPECT_EQ(d.isGateItem(c.k), c.gate) << c.flags << " " << c.k;
    }
}

TEST(DungeonLookups, NeighbourhoodsAndDistances)
{
    Dungeon d = smallDungeon();
    const auto isBoss = [](const DungeonRoom& r) { return (r.flags & kFlagBoss) != 0; };
    const auto isSwitch = [](const DungeonRoom& r) { return (r.flags & kFlagBossSwitch) != 0; };
    // The fourth argument picks the measure: true counts steps along the axes, false lets a
    // diagonal neighbour at distance 1 count as well. B is east of the entrance, K is north-east
    // of it.
    EXPECT_TRUE(d.hasNearby(0, 0, 1, true, isBoss));
    EXPECT_FALSE(d.hasNearby(0, 0, 1, true, isSwitch)) << "a diagonal is two steps";
    EXPECT_TRUE(d.hasNearby(0, 0, 1, false, isSwitch));
    EXPECT_FALSE(d.hasNearby(1, 0, 1, true, isBoss)) << "the room itself does not count";

    EXPECT_FLOAT_EQ(d.getClosestDistance(V3i(0, 0, 1), kFlagLocked), 1.0f);
    EXPECT_FLOAT_EQ(d.getClosestDistance(V3i(1, 0, 1), kFlagLocked), 1.0f) << "its own cell is skipped";
    // K is the only room with the switch: from (0, -1) to (1, 1) is 1 across and 2 up, so the root
    // of 1 + 4.
    EXPECT_FLOAT_EQ(d.getClosestDistance(V3i(0, -1, 1), kFlagBossSwitch), std::sqrt(5.0f));
    // No room has the goal flag. The result is then the root of the largest float, not an error
    // value or zero, so callers that look for a small distance see it as very far.
    EXPECT_FLOAT_EQ(d.getClosestDistance(V3i(0, 0, 1), kFlagGoal), std::sqrt(FLT_MAX));

    // The reserved cell (2, 1) is two steps from (1, 0) and four from (0, -1). In a straight line
    // the second is about 2.8, so a Euclidean measure would wrongly pass the limit of 3 below.
    EXPECT_TRUE(d.isNearReserved(V3i(1, 0, 1), 2));
    EXPECT_FALSE(d.isNearReserved(V3i(0, -1, 1), 3));
}

// ---- the path-finding grid and the critical path ----------------------------------------------

TEST(DungeonPaths, StepsLeaveOnlyThroughDoorsThatAreNotSecret)
{
    Dungeon d = smallDungeon();
    const struct {
        int x, y;
        Dir dir;
        bool open;
    } steps[] = {
        {0, 1, kDirSouth, true},    // locked still counts as a way
        {0, 1, kDirEast, false},    // bombable
        {0, 1, kDirNorth, false},   // no door
        {0, -1, kDirNorth, false},  // spirit
        {0, -1, kDirEast, true},    // backtrack
        {1, 0, kDirSouth, true},    // open wall
        {1, 0, kDirNorth, true},    // gate
        {4, 4, kDirNorth, false},   // no room
    };
    for (const auto& s : steps) {
        EXPECT_EQ(d.pathfindIsOpen(s.x, s.y, s.dir), s.open) << s.x << "," << s.y << " " << toStr(s.dir);
    }

    // The end of a tunnel is left through its bombable, kilobombable and
    // spirit doors, not through a secret path.
    const struct {
        uint64_t flags;
        DoorType type;
        bool open;
    } tunnelEnds[] = {
        {kFlagDownstairs | flagNumberBit(3), kDoorBombable, true},
        {kFlagDownstairs | flagNumberBit(3), kDoorKilobombable, true},
        {kFlagDownstairs | flagNumberBit(5), kDoorSpirit, true},
        {kFlagDownstairs | flagNumberBit(3), kDoorSecretPath, false},
        {kFlagDownstairs | flagNumberBit(2), kDoorBombable, false},                     // a tunnel's start
        {kFlagDownstairs | flagNumberBit(1) | flagNumberBit(3), kDoorBombable, false},  // the gate item's stairs
        {flagNumberBit(3), kDoorBombable, false},
    };
    for (const auto& t : tunnelEnds) {
        // Room 2 is D, and its door 1 is the east one to K because E-D is linked before D-K. Each
        // case overwrites both flags and type, so no case depends on the one before.
        DungeonTestAccess::room(d, 2).flags = t.flags;
        DungeonTestAccess::room(d, 2).doors[1].type = t.type;
        EXPECT_EQ(d.pathfindIsOpen(0, 1, kDirEast), t.open) << std::hex << t.flags << " " << t.type;
    }

    // A door without a side counts as facing east.
    DungeonRoom& entrance = DungeonTestAccess::room(d, 0);
    // Without its side the locked door no longer opens the north, but it now counts as a second
    // way east.
    entrance.doors[1].dir = kCompassNone;  // the locked door north
    EXPECT_FALSE(d.pathfindIsOpen(0, 0, kDirNorth));
    // The door to B is now secret and gives no way out, so the answer stays true only through the
    // locked door without a side. Once that is bombable too, the east is closed.
    entrance.doors[0].type = kDoorBombable;  // the regular door east
    EXPECT_TRUE(d.pathfindIsOpen(0, 0, kDirEast));
    entrance.doors[1].type = kDoorBombable;
    EXPECT_FALSE(d.pathfindIsOpen(0, 0, kDirEast));
}

// The walk here starts at S and takes the first door of each room: S to C, then C to the entrance.
// The result is listed the other way round, entrance first. B would be just as short a way but is
// the second door of S.
TEST(DungeonPaths, TheCriticalPathFollowsFirstDoorsBackToTheEntrance)
{
    std::vector<V3i> path;
    Dungeon().getCriticalPath(path);
    EXPECT_TRUE(path.empty());

    Dungeon lone;
    DungeonTestAccess::setLevel(lone, 1);
    DungeonTestAccess::addRoom(lone, 0, 0, 0, kFlagEntrance);
    lone.getCriticalPath(path);
    EXPECT_TRUE(path.empty()) << "a lone entrance has no doors";

    smallDungeon().getCriticalPath(path);
    EXPECT_EQ(path, (std::vector<V3i>{V3i(0, 0, 1), V3i(0, -1, 1), V3i(1, -1, 1)}));
}

TEST(DungeonPaths, DoorPathsLeadToTheEntranceAndTeaseWhereTheyAvoidTheRoom)
{
    Dungeon d = smallDungeon();
    // smallDungeon leaves the door paths empty, so this pass has to run before any path or tease
    // flag is read.
    DungeonTestAccess::pathfindDoors(d);
    const DungeonRoom& k = d.getRoom(V3i(1, 1, 1));
    // From B to the entrance without passing K: one step west, and the door
    // is a regular one, so it teases.
    const DungeonDoor& toB = k.getDoor(V3i(1, 0, 1));
    // A path begins with the cell behind the door and ends with the entrance; the room the door
    // belongs to is not listed.
    EXPECT_EQ(toB.path, (CellList{{1, 0}, {0, 0}}));
    EXPECT_EQ(toB.flags, kDoorFlagTease);
    // From D likewise, but a bombable door never teases.
    const DungeonDoor& toD = k.getDoor(V3i(0, 1, 1));
    EXPECT_EQ(toD.path, (CellList{{0, 1}, {0, 0}}));
    EXPECT_EQ(toD.flags, 0u);
    // D reaches the entrance only through the entrance itself: the path is
    // found again without avoiding it, and the door does not tease.
    const DungeonDoor& fromEntrance = d.getRoom(V3i(0, 0, 1)).getDoor(V3i(0, 1, 1));
    EXPECT_EQ(fromEntrance.path, (CellList{{0, 1}, {0, 0}}));
    EXPECT_EQ(fromEntrance.flags, 0u);
}

// ---- the picture and the log -------------------------------------------------------------------

const char* const kSmallPicture[] = {
    "   /-\\   /-\\      ",
    "   | X    #|    x ",
    "   \\X/   \\ /      ",
    "    1     g       ",
    "    1     g       ",
    "   / \\   / \\      ",
    "   |E --- B|      ",
    "   \\ /   \\ /      ",
    "    s     O       ",
    "    s     O       ",
    "   + +   / \\      ",
    "   |  bbb S|      ",
    "   +-+   \\-/      ",
    "                  ",
    "                  ",
};

// Newlines go between rows and not after the last, as in getPicture; the log adds the final one
// itself.
std::string joinRows(const char* const* rows, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += rows[i];
        text += i + 1 < count ? "\n" : "";
    }
    return text;
}

// Rows run from north to south, six characters and five lines to a cell. The reserved cell (2, 1)
// adds a third column and shows as x, giving 18 by 15 characters. Between the rooms, 1 is the
// locked door, g the gate, s the spirit door, O the open wall, --- the regular door and bbb the
// backtrack door.
TEST(DungeonPicture, TheSmallDungeonLooksLikeThis)
{
    const std::string expected = joinRows(kSmallPicture, sizeof(kSmallPicture) / sizeof(*kSmallPicture));
    EXPECT_EQ(smallDungeon().getPicture(), expected) << smallDungeon().getPicture();
    EXPECT_EQ(Dungeon().getPicture(), "");
}

TEST(DungeonPicture, TheLogWritesTheStyleOrThePathAndThePicture)
{
    const std::string picture = joinRows(kSmallPicture, sizeof(kSmallPicture) / sizeof(*kSmallPicture));
    const struct {
        int verbosity;
        std::string expected;
    } cases[] = {
        {0, "1 \n" + picture + "\n"},
        {2, "Critical path: 0,0 => 0,-1 => 1,-1\n" + picture + "\n"},
    };
    for (const auto& c : cases) {
        const std::string log = gametest::capturedLog([&] {
            // The verbosity belongs to the class, not to one dungeon, so it is set back to 0
            // inside the capture; otherwise it would carry over into later tests that log.
            Dungeon::setVerbosity(c.verbosity);
            smallDungeon().log();
            Dungeon::setVerbosity(0);
        });
        EXPECT_EQ(log, c.expected) << c.verbosity;
    }
}

TEST(DungeonPicture, ABigPictureIsLoggedInWholeRows)
{
    Dungeon d;
    DungeonTestAccess::setLevel(d, 1);
    // These are 240 rooms without doors. At six characters and five lines a cell the picture comes
    // to roughly 7,200 characters.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 40; ++x) {
            DungeonTestAccess::addRoom(d, x, y, 0, x == 0 && y == 0 ? uint64_t(kFlagEntrance) : 0);
        }
    }
    const std::string picture = d.getPicture();
    // This guards the test itself: with a shorter picture the comparison below could pass without
    // a long text ever being logged.
    ASSERT_GT(picture.size(), 4094u);
    const std::string log = gametest::capturedLog([&] { d.log(); });
    // The first line is the style line; the rest is the picture, whole.
    const size_t start = log.find('\n') + 1;
    // Comparing the whole remainder catches lost, repeated or split rows as well as a missing
    // final newline. If the log held no newline at all, start would wrap to 0 and the comparison
    // would still fail.
    EXPECT_EQ(log.substr(start), picture + "\n");
}

}  // namespace
