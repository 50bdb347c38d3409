/*
 * Exercises Dungeon from two sides. Whole dungeons come from generate, called directly or through
 * the dungeonstyles helpers that read the fixture levels and retry. The door tests instead build
 * small graphs through DungeonTestAccess and run just addDoors on them. The random table with its
 * index and World's error string are global, so a case seeds before it builds and clears the error
 * before it reads one. Results are judged by exact draw counts, by checkInvariants, which walks
 * rooms, doors, keys and the critical path, and by worldHash, which folds a whole set of levels
 * into one number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/CapturedLog.h"
#include "game/world/DungeonTestAccess.h"
#include "base/Kit.h"
#include "world/World.h"
#include "support/DungeonStyles.h"

// Generating dungeons: the room budget, the key-level schedule, the draws of
// the parent choice, the shapes, normalisation, the extra and secret doors on
// small hand-built graphs, the invariants of every generated dungeon over
// many seeds, the retry loop and golden hashes that pin what a seed builds.

namespace {

using dungeonstyles::Style;

// Fields not passed here, such as the puzzle and dark room counts, keep whatever Style gives them
// by default. The item list is taken by value and moved into the result.
Style makeStyle(DungeonType shape, int width, int height, int rooms, uint64_t flags = 0,
                std::vector<ItemType> items = {})
{
    Style s;
    s.shape = shape;
    s.width = width;
    s.height = height;
    s.numRooms = rooms;
    s.flags = flags;
    s.items = std::move(items);
    return s;
}

// Leaves z out on purpose: generated rooms carry their level in z, while the expected cells in
// these tests are written with x and y alone.
bool onCell(const V3i& a, const V3i& b)
{
    return a.x == b.x && a.y == b.y;
}

// ---- the budget and the key-level schedule --------------------------------------------

TEST(DungeonBudget, TooFewRoomsFailAtOnceWithoutDrawing)
{
    // Both cases ask for 3 rooms and 2 keys on level 2 and differ in the item list alone. Those
    // figures are the ones that show up in the expected message.
    const struct {
        std::vector<ItemType> items;
        bool budgetFails;
    } cases[] = {
        {{29, 49}, true},  // goal item plus one more: 1 + 1 (goal room) + 2 keys = 4 rooms
        {{29}, false},     // the goal item alone: 3 rooms are enough
    };
    for (const auto& c : cases) {
        seedDrands(5);
        // Moves the index to a known mark, so that a single draw before the budget check would
        // show up as a value other than 300.
        setDrandIndex(300);
        World::setError("");
        Dungeon d;
        const bool ok = d.generate(kDungeonRandom, 5, 5, 2, 3, 2, 0, 0, 0, 0, 0, c.items, kDungeonGoal, 0);
        if (c.budgetFails) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(World::getError(), "Not enough rooms for dungeon 2, need 4, have 3");
            EXPECT_EQ(getDrandIndex(), 300u) << "nothing may be drawn";
            EXPECT_TRUE(d.getRooms().empty());
        } else {
            // Whether this try succeeds as a whole is left open; the case only shows that the
            // budget check let it through and that growth began.
            EXPECT_EQ(World::getError().find("Not enough rooms"), std::string::npos) << World::getError();
            EXPECT_FALSE(d.getRooms().empty()) << "the budget passed, so rooms were grown";
        }
    }
}

// Rooms are shared out over the keys in whole numbers, and a share of zero must end the try while
// key levels are still to be opened. The last case also has no keys, but with one tunnel nothing
// is left to open, so the same zero does no harm.
TEST(DungeonGrowth, NoRoomsPerKeyWhileKeyLevelsRemainFailsTheTry)
{
    const struct {
        const char* name;
        DungeonType shape;
        int width, height, rooms, keys, tunnels;
        bool fails;
    } cases[] = {
        {"no keys, two tunnels", kDungeonRandom, 5, 5, 8, 0, 2, true},
        {"filling shape, one room per key", kDungeonTower, 2, 6, 3, 2, 1, true},
        {"no keys, one tunnel: no level left to open", kDungeonRandom, 5, 5, 8, 0, 1, false},
    };
    for (const auto& c : cases) {
        seedDrands(11);
        // The error string is global and outlives a failed try. Without this reset the last case
        // would still see the message of the case before it.
        World::setError("");
        Dungeon d;
        const bool ok = d.generate(c.shape, c.width, c.height, 4, c.rooms, c.keys, 0, 0, 0, 0, c.tunnels, {}, 0, 0);
        if (c.fails) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(World::getError(), "rooms per key is 0") << c.name;
        } else {
            // The try may still fail for another reason, so the return value is not checked here,
            // just the absence of this one message.
            EXPECT_NE(World::getError(), "rooms per key is 0") << c.name;
        }
    }
}

TEST(DungeonGrowth, AParentListOfOneStillDrawsExceptForTheBeforeBossRoom)
{
    // Two rooms: the entrance is the only possible parent, and the cell
    // choice draws once. Every later pass sets the index back.
    const struct {
        uint64_t flags;
        // Without flags the two draws are one for the parent, even though the list holds a single
        // room, and one for the cell. With the before-boss flag the parent is taken without a draw
        // and the cell draw remains.
        unsigned draws;
    } cases[] = {
        {0, 2},
        {kDungeonBeforeBoss, 1},
    };
    for (const auto& c : cases) {
        // Two try numbers show that the starting index moves with the try while the number of
        // draws stays the same.
        for (int tryNumber : {0, 3}) {
            seedDrands(21);
            Dungeon d;
            ASSERT_TRUE(d.generate(kDungeonRandom, 5, 5, 6, 2, 0, 0, 0, 0, 0, 0, {}, c.flags, tryNumber))
                << World::getError();
            // Generation starts from index tryNumber * 10 + z, with z 6 here. Try 3 therefore
            // starts at 36 and ends at 38 without flags or at 37 with the before-boss flag; try 0
            // ends at 8 or 7.
            EXPECT_EQ(getDrandIndex(), unsigned(tryNumber * 10 + 6) + c.draws) << "flags " << c.flags;
        }
    }
}

// ---- shapes and normalisation ----------------------------------------------------------------

TEST(DungeonShapes, ATowerStartsInATopCornerAndKeepsTheOtherForTheEnd)
{
    const int h = 6;
    const struct {
        int z;
        // Column of the entrance in a tower two cells wide, so the opposite corner is 1 - startX.
        int startX;
    } cases[] = {
        {3, 0},   // a main level climbs on the left
        {15, 1},  // extra levels alternate: 4 - 5 = -1 is not odd
        {16, 1},
        {17, 0},
    };
    for (const auto& c : cases) {
        seedDrands(31);
        Dungeon d;
        ASSERT_TRUE(dungeonstyles::generateWithRetries(d, makeStyle(kDungeonTower, 2, h, 8), c.z)) << c.z;
        // The start position is held with z 0, not with the level, so it can be compared whole.
        // The first room has the level in z and is compared by cell.
        EXPECT_EQ(d.getStartPos(), V3i(c.startX, h - 1, 0)) << c.z;
        EXPECT_TRUE(onCell(d.getRooms().front().pos, V3i(c.startX, h - 1))) << c.z;
        // No end rooms, so the other corner stays reserved and empty.
        EXPECT_EQ(d.getReserved(), std::vector<V3i>{V3i(1 - c.startX, h - 1)}) << c.z;
        // The columns just outside the tower, -1 and 2, are closed on all six rows, which makes
        // twelve cells. The vectors are compared element by element, so the order of left then
        // right, row by row from 0, is part of what is tested.
        std::vector<V3i> excluded;
        for (int j = 0; j < h; ++j) {
            excluded.push_back(V3i(-1, j, c.z));
            excluded.push_back(V3i(2, j, c.z));
        }
        EXPECT_EQ(d.getExcluded(), excluded) << c.z;
        for (const DungeonRoom& room : d.getRooms()) {
            EXPECT_TRUE(room.pos.x == 0 || room.pos.x == 1) << c.z << ": " << room.pos.desc();
            EXPECT_FALSE(onCell(room.pos, V3i(1 - c.startX, h - 1))) << c.z;
        }
    }
    // With end rooms the corner is given up when they are placed.
    seedDrands(31);
    Dungeon d;
    ASSERT_TRUE(dungeonstyles::generateWithRetries(d, makeStyle(kDungeonTower, 2, h, 8, kDungeonBoss), 3));
    EXPECT_TRUE(d.getReserved().empty());
}

// Growth may run to negative cells. A lowest column of -3, for example, is brought to 0 by moving
// the rooms 3 to the right, whereas a lowest column above 0 stays where it is. The tower at the
// end covers that second case.
TEST(DungeonShapes, NormalisationShiftsOnlyByNegativeMinima)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        seedDrands(seed * 104729u);
        Dungeon d;
        ASSERT_TRUE(dungeonstyles::generateWithRetries(d, makeStyle(kDungeonRandom, 5, 5, 16, kDungeonBoss), 2));
        // The starting values lie beyond any cell these small dungeons reach, so the first room
        // replaces all four.
        int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
        for (const DungeonRoom& room : d.getRooms()) {
            minX = std::min(minX, room.pos.x);
            minY = std::min(minY, room.pos.y);
            maxX = std::max(maxX, room.pos.x);
            maxY = std::max(maxY, room.pos.y);
        }
        // The entrance starts at (0, 0), so each axis has a room at 0.
        EXPECT_EQ(minX, 0) << seed;
        EXPECT_EQ(minY, 0) << seed;
        EXPECT_EQ(d.getWidth(), maxX + 1) << seed;
        EXPECT_EQ(d.getHeight(), maxY + 1) << seed;
    }
    // A tower of width 4 entered in its right corner never reaches column 0,
    // and nothing moves it there.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        seedDrands(seed * 7u);
        Dungeon d;
        ASSERT_TRUE(dungeonstyles::generateWithRetries(d, makeStyle(kDungeonTower, 4, 5, 9), 16));
        for (const DungeonRoom& room : d.getRooms()) {
            EXPECT_GE(room.pos.x, 1) << seed;
        }
        // Width is the highest column plus one, counted from column 0 and not from the leftmost
        // room. It is therefore still 4 although column 0 holds no room.
        EXPECT_EQ(d.getWidth(), 4) << seed;
    }
}

// ---- extra doors and secret doors on hand-built graphs ----------------------------------------

int countSecretConnections(Dungeon& d)
{
    // A connection stands as one door in each of its two rooms, so the sum over the rooms counts
    // it twice and is halved at the end.
    int doors = 0;
    for (const DungeonRoom& room : d.getRooms()) {
        doors += room.countDoors(kDoorsSecret);
    }
    return doors / 2;
}

// The target counts secret connections that are already there. With none, addDoors must add four;
// with one bombable link in place it must add three. Both fit within the five candidate pairs of
// the north row.
TEST(DungeonDoors, AThirdOfTwelveRoomsMakesFourSecretConnections)
{
    // Two rows of six: the south row a chain, each north room hung off the
    // room below it, north rooms on alternating key levels so that their
    // five east-west neighbourships are candidates for secret doors.
    for (int existing : {0, 1}) {
        seedDrands(41);
        Dungeon d;
        DungeonTestAccess::setLevel(d, 2);
        for (int x = 0; x < 6; ++x) {
            DungeonTestAccess::addRoom(d, x, 0, 0, x == 0 ? uint64_t(kFlagEntrance) : 0);
        }
        // 1 + x % 2 gives the levels 1, 2, 1, 2, 1, 2, so no two neighbours in this row share a
        // key level. A row on one level would not offer the same candidates.
        for (int x = 0; x < 6; ++x) {
            DungeonTestAccess::addRoom(d, x, 1, 1 + x % 2);
        }
        for (int x = 0; x + 1 < 6; ++x) {
            DungeonTestAccess::link(d, x, x + 1, kDoorRegular);
        }
        // Rooms are addressed by the order in which they were added: 0 to 5 are the south row, so
        // 6 + x is the north room above room x.
        for (int x = 0; x < 6; ++x) {
            DungeonTestAccess::link(d, x, 6 + x, existing && x == 0 ? kDoorBombable : kDoorLocked, 1);
        }
        DungeonTestAccess::addDoors(d);
        EXPECT_EQ(countSecretConnections(d), 4) << existing << " secret connection(s) before";
        // A cell has four neighbours, so a fifth door could only be a second door to the same
        // room.
        for (const DungeonRoom& room : d.getRooms()) {
            EXPECT_LE(room.doors.size(), 4u);
        }
    }
}

TEST(DungeonDoors, EveryThirdBombableDoorMetChangesKind)
{
    // A chain A-B-C-D of bombable doors: met in room order as A>B (0),
    // B>A (1), B>C (2: changes, and so does C>B), C>D (3), D>C (4).
    unsigned evenSeed = 0, oddSeed = 0;
    // Zero stands for a seed not yet found, which is why the search begins at 1. While one parity
    // is still missing the other may be overwritten by a later seed, which is harmless because
    // that seed has the same parity.
    for (unsigned seed = 1; evenSeed == 0 || oddSeed == 0; ++seed) {
        seedDrands(seed);
        // z 5 sets the index to 5 + 2 before the third door; the draw reads
        // the entry after it.
        (drandAt(8) % 2 == 0 ? evenSeed : oddSeed) = seed;
    }
    const struct {
        const char* name;
        int z;
        uint64_t flags;
        // The two high-level cases differ in nothing but their seed. An even draw turns the third
        // door into a secret path, an odd one into a spirit door.
        unsigned seed;
        DoorType ab, bc, cd;
    } cases[] = {
        {"low level", 3, 0, 1, kDoorBombable, kDoorSecretPath, kDoorBombable},
        {"high level, even draw", 5, 0, evenSeed, kDoorBombable, kDoorSecretPath, kDoorBombable},
        {"high level, odd draw", 5, 0, oddSeed, kDoorBombable, kDoorSpirit, kDoorBombable},
        {"swordless", 5, kDungeonSwordless, 1, kDoorSecretPath, kDoorSecretPath, kDoorSecretPath},
    };
    for (const auto& c : cases) {
        seedDrands(c.seed);
        Dungeon d;
        DungeonTestAccess::setLevel(d, c.z, c.flags);
        for (int x = 0; x < 4; ++x) {
            // Flags keep the middle rooms from counting as corridors.
            DungeonTestAccess::addRoom(d, x, 0, x, kFlagChest);
        }
        // The rooms lie in a single row, so linking each to the next leaves no unjoined
        // neighbours. addDoors can change the kinds of these doors here but has no pair to add one
        // between.
        for (int x = 0; x + 1 < 4; ++x) {
            DungeonTestAccess::link(d, x, x + 1, kDoorBombable);
        }
        DungeonTestAccess::addDoors(d);
        const DoorType expected[] = {c.ab, c.bc, c.cd};
        for (int x = 0; x + 1 < 4; ++x) {
            // Both sides are checked because a connection is stored as two doors, and a change of
            // kind that reached one side alone would leave them disagreeing.
            EXPECT_EQ(DungeonTestAccess::room(d, x).getDoor(V3i(x + 1, 0, c.z)).type, expected[x]) << c.name << " " << x;
            EXPECT_EQ(DungeonTestAccess::room(d, x + 1).getDoor(V3i(x, 0, c.z)).type, expected[x]) << c.name << " " << x;
        }
    }
}

// The rooms form a closed square a, b, c, e. Room b has the kilobombable door to a, so its
// bombable door to c must change too, together with the partner door in c. The regular and locked
// doors are not secret and must stay as they are.
TEST(DungeonDoors, ARoomWithAKilobombableDoorMakesAllItsSecretDoorsKilobombable)
{
    seedDrands(3);
    Dungeon d;
    DungeonTestAccess::setLevel(d, 2);
    const int a = DungeonTestAccess::addRoom(d, 0, 0, 0, kFlagChest);
    const int b = DungeonTestAccess::addRoom(d, 1, 0, 1, kFlagChest);
    const int c = DungeonTestAccess::addRoom(d, 1, 1, 2, kFlagChest);
    const int e = DungeonTestAccess::addRoom(d, 0, 1, 3, kFlagChest);
    DungeonTestAccess::link(d, a, b, kDoorKilobombable);
    DungeonTestAccess::link(d, b, c, kDoorBombable);
    DungeonTestAccess::link(d, c, e, kDoorRegular);
    // The condition of a locked door is the key level of the room behind it, here the 3 given to
    // room e.
    DungeonTestAccess::link(d, e, a, kDoorLocked, 3);
    DungeonTestAccess::addDoors(d);
    EXPECT_EQ(DungeonTestAccess::room(d, b).getDoor(V3i(1, 1, 2)).type, kDoorKilobombable);
    EXPECT_EQ(DungeonTestAccess::room(d, c).getDoor(V3i(1, 0, 2)).type, kDoorKilobombable);
    EXPECT_EQ(DungeonTestAccess::room(d, c).getDoor(V3i(0, 1, 2)).type, kDoorRegular);
    EXPECT_EQ(DungeonTestAccess::room(d, e).getDoor(V3i(0, 0, 2)).type, kDoorLocked);
}

// Six rooms in two rows of three whose missing neighbourships B-E and E-F
// are the remembered pairs (without F only B-E); one secret connection
// already stands, so exactly one more is added.
Dungeon pairFixture(bool withF)
{
    Dungeon d;
    DungeonTestAccess::setLevel(d, 1);
    // The top row is A, B, C and the bottom row D, E, F. B, E and F sit on key levels 1, 3 and 4,
    // so both unjoined pairs cross from one level to another.
    const int a = DungeonTestAccess::addRoom(d, 0, 0, 0, kFlagEntrance);
    const int b = DungeonTestAccess::addRoom(d, 1, 0, 1, kFlagChest);  // flagged: no corridor
    const int c = DungeonTestAccess::addRoom(d, 2, 0, 2);
    const int dd = DungeonTestAccess::addRoom(d, 0, 1, 1);
    const int e = DungeonTestAccess::addRoom(d, 1, 1, 3);
    DungeonTestAccess::link(d, a, b, kDoorLocked, 1);
    DungeonTestAccess::link(d, b, c, kDoorLocked, 2);
    DungeonTestAccess::link(d, a, dd, kDoorLocked, 1);
    // This is the secret connection that already stands. The tests expect two in total with five
    // rooms as well as with six, which leaves a single place for the pairs to compete for.
    DungeonTestAccess::link(d, dd, e, kDoorBombable);
    if (withF) {
        const int f = DungeonTestAccess::addRoom(d, 2, 1, 4);
        DungeonTestAccess::link(d, c, f, kDoorLocked, 4);
    }
    return d;
}

// With one new door to place, the pair that comes first after the shuffle gets it. Where the door
// appears thus shows the order, and the number of logged draws shows what the shuffle cost.
TEST(DungeonDoors, TheShuffleSwapsTwoPairsWithOneDrawAndLeavesOneWithoutAny)
{
    const struct {
        bool withF;
        V3i doorFrom, doorTo;
        int draws;
    } cases[] = {
        {false, V3i(1, 0, 1), V3i(1, 1, 1), 0},  // the only pair, B-E
        {true, V3i(1, 1, 1), V3i(2, 1, 1), 1},   // B-E and E-F always swap: E-F first
    };
    for (const auto& c : cases) {
        seedDrands(8);
        Dungeon d = pairFixture(c.withF);
        DungeonTestAccess::addDoors(d);
        // One connection from the fixture plus one added by addDoors.
        EXPECT_EQ(countSecretConnections(d), 2);
        EXPECT_TRUE(d.getRoom(c.doorFrom).getDoor(c.doorTo).isTypeMatch(kDoorsSecret)) << c.withF;
        if (c.withF) {
            EXPECT_FALSE(d.getRoom(V3i(1, 0, 1)).hasDoor(V3i(1, 1, 1))) << "B-E came second";
        }

        // The draws are counted in a second run from the same seed. It needs a fresh fixture,
        // since the first dungeon already has its extra door and would take another path.
        const std::string log = gametest::capturedLog([&] {
            seedDrands(8);
            // Built before the verbosity goes up, so the log covers the draws of addDoors alone.
            // The verbosity is a global setting and is put back to 0 before the capture ends.
            Dungeon fresh = pairFixture(c.withF);
            Kit::setDeterministicRandVerbosity(3);
            DungeonTestAccess::addDoors(fresh);
            Kit::setDeterministicRandVerbosity(0);
        });
        int draws = 0;
        for (size_t at = log.find("drand["); at != std::string::npos; at = log.find("drand[", at + 1)) {
            ++draws;
        }
        // This counts all draws made in addDoors, so the case with one pair also shows that
        // nothing else in it draws.
        EXPECT_EQ(draws, c.draws) << c.withF << "\n" << log;
    }
}

// ---- what every generated dungeon promises ----------------------------------------------------

void checkInvariants(const Dungeon& d, const Style& s, int z, const std::string& where)
{
    // A failed ASSERT in this function returns from the function, not from the calling test, so
    // the caller goes on with the next level. The checks that use ASSERT are those whose failure
    // would make later steps here meaningless.
    const std::vector<DungeonRoom>& rooms = d.getRooms();
    ASSERT_EQ(static_cast<int>(rooms.size()), s.numRooms) << where;
    const int levelZ = Constants::getLevelZ(z);
    const V3i entrance = rooms.front().pos;
    EXPECT_TRUE(rooms.front().flags & kFlagEntrance) << where;

    // Keyed by x and y, so a second room on the same cell makes the insert report false.
    std::set<std::pair<int, int>> cells;
    std::map<ItemType, int> items;
    int puzzles = 0, dark = 0;
    std::set<int> lockedLevels;
    std::vector<int> keyLevels;
    for (size_t i = 0; i < rooms.size(); ++i) {
        const DungeonRoom& room = rooms[i];
        const std::string at = where + " room " + room.pos.desc();
        EXPECT_TRUE(cells.insert({room.pos.x, room.pos.y}).second) << at << " shares its cell";
        EXPECT_EQ(room.pos.z, z) << at;
        EXPECT_TRUE(room.pos.x >= 0 && room.pos.x < d.getWidth() && room.pos.y >= 0 && room.pos.y < d.getHeight())
            << at;
        EXPECT_EQ(i == 0, (room.flags & kFlagEntrance) != 0) << at;
        EXPECT_TRUE(room.keyLevel >= 0 && room.keyLevel <= d.getNumKeyLevels()) << at;
        // Shapes other than the random one have fixed bounds: half the width, rounded down, to
        // either side of the entrance, and rows from 0 to height - 1. A width of 5 allows 2
        // columns each way.
        if (s.shape != kDungeonRandom) {
            EXPECT_LE(std::abs(room.pos.x - entrance.x), s.width >> 1) << at << " outside the shape";
            EXPECT_TRUE(room.pos.y >= 0 && room.pos.y < s.height) << at << " outside the shape";
        }
        EXPECT_EQ(std::find(d.getExcluded().begin(), d.getExcluded().end(), room.pos), d.getExcluded().end()) << at;
        if (room.item) {
            items[room.item] += 1;
        }
        puzzles += (room.flags & kFlagPuzzle) ? 1 : 0;
        dark += (room.flags & kFlagDark) ? 1 : 0;

        // The first door of each later room must lead to a room earlier in the list. Following
        // first doors therefore always lowers the index until it reaches room 0, which proves that
        // the whole dungeon hangs together with the entrance.
        if (i > 0) {
            ASSERT_FALSE(room.doors.empty()) << at;
            const V3i parent = room.doors.front().pos;
            const auto p = std::find_if(rooms.begin(), rooms.end(), [&](const DungeonRoom& r) { return r.pos == parent; });
            ASSERT_NE(p, rooms.end()) << at;
            EXPECT_LT(p - rooms.begin(), static_cast<long>(i)) << at << ": the first door leads to the parent";
        }
        for (const DungeonDoor& door : room.doors) {
            const std::string atDoor = at + " door to " + door.pos.desc();
            EXPECT_EQ(std::abs(door.pos.x - room.pos.x) + std::abs(door.pos.y - room.pos.y), 1) << atDoor;
            EXPECT_EQ(door.dir, getCompassDir(room.pos, door.pos)) << atDoor;
            // The lookups hand back a reference even when nothing matches, so a miss is recognised
            // by isValid and not by a null pointer.
            const DungeonRoom& other = d.getRoom(door.pos);
            ASSERT_TRUE(other.pos.isValid()) << atDoor;
            const DungeonDoor& back = other.getDoor(room.pos);
            ASSERT_TRUE(back.isValid()) << atDoor << " has no partner";
            // A gate is one-sided, so it is checked against levelZ instead of against its partner.
            // Type and condition are compared where neither side is a gate.
            if (door.type == kDoorGate) {
                // Only the door into the gate room is a gate, and never from
                // the boss or goal room.
                EXPECT_FALSE(room.flags & (kFlagBoss | kFlagGoal)) << atDoor;
                EXPECT_EQ(door.condition, levelZ) << atDoor;
            } else if (back.type != kDoorGate) {
                EXPECT_EQ(door.type, back.type) << atDoor;
                EXPECT_EQ(door.condition, back.condition) << atDoor;
            }
            // Both sides of a locked door insert the same level, and the set keeps it once.
            // Several locked doors into one key level also count as one.
            if (door.type == kDoorLocked) {
                lockedLevels.insert(door.condition);
            }
        }
        if (Constants::isKey(room.item)) {
            keyLevels.push_back(room.keyLevel);
        }
    }
    // Keys open any locked door of their level. Taking the locked doors in
    // the order of the key levels they lead to, enough keys lie on lower
    // levels to open each in turn.
    int opened = 0;
    // The set runs in ascending order. With locked levels 1 and 2 and keys on levels 0 and 1, one
    // key lies below 1 and two lie below 2, so both open. With keys on 0 and 2, just one lies
    // below 2 and the check fails.
    for (int level : lockedLevels) {
        opened += 1;
        const long below = std::count_if(keyLevels.begin(), keyLevels.end(), [&](int k) { return k < level; });
        EXPECT_GE(below, opened) << where << ": keys for the locked door into key level " << level;
    }
    for (ItemType item : s.items) {
        // Indexing the map creates a zero for an item that was never placed, so a missing item
        // fails just as a doubled one does.
        EXPECT_EQ(items[item], 1) << where << " item " << item;
    }
    EXPECT_EQ(puzzles, s.numPuzzles) << where;
    // Puzzle rooms must match the requested number exactly, while the dark room count is an upper
    // limit that a dungeon may fall short of.
    EXPECT_LE(dark, s.numDarkRooms) << where;

    std::vector<V3i> path;
    d.getCriticalPath(path);
    ASSERT_FALSE(path.empty()) << where;
    EXPECT_EQ(path.front(), entrance) << where;
    // The path has to end in the last room of the list, and the loop below checks that each step
    // goes to a directly neighbouring cell.
    EXPECT_EQ(path.back(), rooms.back().pos) << where;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        EXPECT_EQ(std::abs(path[i].x - path[i + 1].x) + std::abs(path[i].y - path[i + 1].y), 1) << where;
    }
}

TEST(DungeonInvariants, HoldForEveryShapeOverManySeeds)
{
    const std::vector<dungeonstyles::Level> levels = dungeonstyles::readLevels(dungeonstyles::readFixture());
    std::map<DungeonType, int> shapes;
    int retried = 0;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        // The product wraps around, which is well defined for unsigned values, and spreads the
        // small seed numbers far apart. The table is seeded once and then serves all levels of
        // this round.
        seedDrands(seed * 2654435761u);
        for (const auto& level : levels) {
            const std::string where = "seed " + std::to_string(seed) + " z " + std::to_string(level.z);
            Dungeon d;
            int tries = 0;
            ASSERT_TRUE(dungeonstyles::generateWithRetries(d, level.style, level.z, &tries)) << where;
            retried += tries > 0 ? 1 : 0;
            shapes[level.style.shape] += 1;
            checkInvariants(d, level.style, level.z, where);
            EXPECT_TRUE(Dungeon::sharedBlanksIntact());
        }
    }
    // Guards the reach of the test: if the fixture lost a shape, the checks above would still pass
    // without ever seeing it.
    EXPECT_EQ(shapes.size(), 5u) << "every shape is tried";
    // Makes sure that dungeons built by a later try are among those checked, not just first
    // successes.
    EXPECT_GT(retried, 5) << "some levels should need a second try";
}

// ---- retries ---------------------------------------------------------------------------------

TEST(DungeonRetries, AFailedTryKeepsItsErrorUntilTheCallerClearsIt)
{
    // Eight rooms cannot fit a tower of 2 x 2.
    seedDrands(2);
    // Such a tower has four cells, so no seed or try number can make it succeed.
    const Style hopeless = makeStyle(kDungeonTower, 2, 2, 8);
    World::setError("");
    Dungeon d;
    EXPECT_FALSE(dungeonstyles::generateOnce(d, hopeless, 3, 0));
    // rfind with position 0 can match at the very start alone, so this tests the beginning of the
    // message and leaves the rest free.
    EXPECT_EQ(World::getError().rfind("No possible", 0), 0u) << World::getError();
    EXPECT_FALSE(d.getRooms().empty()) << "left as it stood";

    d.clear();
    int tries = 0;
    std::string lastError;
    EXPECT_FALSE(dungeonstyles::generateWithRetries(d, hopeless, 3, &tries, &lastError));
    // All ten tries are used up. The helper then leaves the dungeon and World's error empty, so
    // the last message is available through lastError alone.
    EXPECT_EQ(tries, 10);
    EXPECT_EQ(lastError.rfind("No possible", 0), 0u) << lastError;
    EXPECT_TRUE(d.getRooms().empty());
    EXPECT_EQ(World::getError(), "");
}

// ---- golden hashes ------------------------------------------------------------------------------

uint64_t hashDungeon(const Dungeon& d, uint64_t hash)
{
    // Takes a value as eight bytes, lowest first, with an xor and then a multiplication for each,
    // as FNV-1a does. The result depends on the order of the values, and the shifts make it
    // independent of the machine's byte order.
    const auto mix = [&hash](uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    mix(static_cast<uint64_t>(d.getWidth()));
    mix(static_cast<uint64_t>(d.getHeight()));
    mix(static_cast<uint64_t>(d.getNumKeys()));
    for (const DungeonRoom& room : d.getRooms()) {
        // x fills the upper half and y the lower. The cast of y to 32 bits keeps the sign bits of
        // a negative value from spilling into the half that holds x.
        mix(static_cast<uint64_t>(room.pos.x) << 32 | static_cast<uint32_t>(room.pos.y));
        mix(static_cast<uint64_t>(room.keyLevel));
        mix(static_cast<uint64_t>(x100(room.difficulty)));
        mix(room.flags);
        mix(static_cast<uint64_t>(room.item));
        // Rooms and doors are mixed in the order they are stored, so a mere reordering changes the
        // hash. Of a door's path just the length goes in.
        for (const DungeonDoor& door : room.doors) {
            mix(static_cast<uint64_t>(door.pos.x) << 32 | static_cast<uint32_t>(door.pos.y));
            mix(static_cast<uint64_t>(door.type) << 32 | static_cast<uint32_t>(door.condition));
            mix(door.flags);
            mix(door.path.size());
        }
    }
    return hash;
}

// Every dungeon level of the fixture world from one seed, retries included.
uint64_t worldHash(unsigned seed, const std::vector<dungeonstyles::Level>& levels)
{
    seedDrands(seed);
    uint64_t hash = 14695981039346656037ull;
    for (const auto& level : levels) {
        Dungeon d;
        int tries = 0;
        const bool ok = dungeonstyles::generateWithRetries(d, level.style, level.z, &tries);
        // The success bit is the lowest and the tries sit above it, so the two cannot be confused:
        // success with tries at 2 adds 1 + 4 = 5, failure with tries at 10 adds 20. Multiplying
        // the old hash by 31 carries the earlier levels along. A failed level is hashed too, not
        // rejected.
        hash = hashDungeon(d, hash * 31 + (ok ? 1 : 0) + 2 * static_cast<uint64_t>(tries));
    }
    return hash;
}

TEST(DungeonWholes, GoldenHashesPinWhatASeedBuilds)
{
    const std::vector<dungeonstyles::Level> levels = dungeonstyles::readLevels(dungeonstyles::readFixture());
    // The constants below cover all sixteen levels, so a fixture with more or fewer stops here
    // with a clear count instead of three unexplained hash differences.
    ASSERT_EQ(levels.size(), 16u);
    const struct {
        unsigned seed;
        uint64_t hash;
    } cases[] = {
        {279061952u, 0xd917af1b936683d6ull},   // "AAAAAA"
        {1075817522u, 0x308b6794dfb168e5ull},  // "ABCDEF"
        {4294967027u, 0x76d3f23c79c342dbull},  // "ZZZZZZ"
    };
    for (const auto& c : cases) {
        const uint64_t hash = worldHash(c.seed, levels);
        // worldHash seeds anew on each call, so a difference here would mean that some state other
        // than the seed carried over from the first run.
        EXPECT_EQ(hash, worldHash(c.seed, levels)) << "the same seed twice";
        EXPECT_EQ(hash, c.hash) << "seed " << c.seed << " now hashes to 0x" << std::hex << hash
                                << "ull; update the constant if the change is intended";
    }
}

}  // namespace
