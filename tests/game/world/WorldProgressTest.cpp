// The world's progress and its save texts on hand-built worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area/Area.h"
#include "world/Blocks.h"
#include "play/GameScene.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "support/CapturedLog.h"

namespace {

using worldstate::world;

// World state and map positions outlive a test, so both are emptied on either side of it. The
// verbosity is put back to 0 as well, so that a raised log level does not reach the next test.
class WorldProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        World::clearWorld();
        GameScene::setMapPositions({});
    }
    void TearDown() override
    {
        GameScene::setMapPositions({});
        World::setVerbosity(0);
        World::clearWorld();
    }

    static Area& addArea(const V3i& pos)
    {
        // A width of 0 means the level has no blocks yet. The first area on a level allocates room
        // for 8 by 8 areas of 21 by 20 blocks, and later ones share it, so x and y should stay
        // within 0 to 7.
        if (Blocks::level(pos.z).width == 0) {
            Blocks::alloc(pos.z, 8, 8, 21, 20);
        }
        Area& area = world.areas.emplace(pos.hash(), Area()).first;
        area.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, 0, 1.0f, 1.0f);
        return area;
    }

    // Two neighbouring areas joined by a pair of doors of one type.
    static void join(Area& a, Area& b, DoorType type)
    {
        // Each record runs from its own area to the other. No side is passed, so it has to follow
        // from the two positions, and the areas must be true neighbours for getDoor to find them
        // by compass side.
        a.doors.emplace_back(0, type, a.pos, b.pos);
        b.doors.emplace_back(0, type, b.pos, a.pos);
    }
};

TEST_F(WorldProgress, TheBossListReadsBackFromItsText)
{
    EXPECT_EQ(World::getBosses(), "0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(World::countBosses(BossStatus::undefeated), 10) << "the overworld's entry is not counted";

    struct Case {
        const char* text;
        std::string bosses;  // after reading it over a list of 2,2,2,...
    };
    // Empty parts are dropped and do not hold a place: ",,1" has one value, which lands in the
    // first entry, and "1,,2" fills the first two. Text that is no number reads as 0, -3 ends as
    // 0, and 7 and 99 end as 2. Entries without a value keep what they had, and values past the
    // eleventh are ignored.
    const std::vector<Case> cases = {
        {"", "2,2,2,2,2,2,2,2,2,2,2"},
        {"1,,2", "1,2,2,2,2,2,2,2,2,2,2"},
        {"7", "2,2,2,2,2,2,2,2,2,2,2"},
        {"-3", "0,2,2,2,2,2,2,2,2,2,2"},
        {"x,,", "0,2,2,2,2,2,2,2,2,2,2"},
        {"99", "2,2,2,2,2,2,2,2,2,2,2"},
        {"0,1,0,1,0,1,0,1,0,1,0,1,1,1", "0,1,0,1,0,1,0,1,0,1,0"},
        {",,1", "1,2,2,2,2,2,2,2,2,2,2"},
    };
    for (const Case& c : cases) {
        // Starts each case from the same list of 2s, so an entry that was left alone can be told
        // from one written as 0.
        World::setBosses("2,2,2,2,2,2,2,2,2,2,2");
        World::setBosses(c.text);
        EXPECT_EQ(World::getBosses(), c.bosses) << '"' << c.text << '"';
    }
    // The text writes defeated as 1 and tracked as 2, so this list holds two defeated bosses and
    // one tracked.
    World::setBosses("0,1,2,1,0,0,0,0,0,0,0");
    EXPECT_EQ(World::countBosses(BossStatus::defeated), 2);
    EXPECT_EQ(World::countBosses(BossStatus::tracked), 1);
    // The valid indexes are 0 to 10, so 11 and -1 are the nearest ones outside.
    World::setBossStatus(BossStatus::defeated, 11);
    World::setBossStatus(BossStatus::defeated, -1);
    EXPECT_EQ(World::getBosses(), "0,1,2,1,0,0,0,0,0,0,0") << "outside the list: ignored";
}

TEST_F(WorldProgress, OnlyOpenedDoorsThatLeadSomewhereAreWritten)
{
    Area& a = addArea(V3i(3, 4, 0));
    Area& east = addArea(V3i(4, 4, 0));
    Area& north = addArea(V3i(3, 5, 0));
    Area& south = addArea(V3i(3, 3, 0));
    join(a, east, kDoorUnlocked);
    join(a, north, kDoorSecretOpen);
    // A closed door between valid areas, which must not appear in the text.
    join(a, south, kDoorRegular);
    // An unlocked record without a valid target.
    a.doors.emplace_back(0, kDoorUnlocked, a.pos, V3i::INVALID);

    const std::string text = World::getDoors();
    std::vector<std::string> records;
    std::string record;
    // The extra space closes the last record. A leading or doubled space in the text would produce
    // an empty record and fail the comparison.
    for (char c : text + " ") {
        if (c == ' ') {
            records.push_back(record);
            record.clear();
        } else {
            record += c;
        }
    }
    // a's north then east, then east's west, then north's south (map order).
    std::sort(records.begin(), records.end());
    // A record is x, y, z and side, where 0 is south, 2 west, 4 north and 6 east. Each open door
    // appears twice, once from either area.
    EXPECT_EQ(records, (std::vector<std::string>{"3,4,0,4", "3,4,0,6", "3,5,0,0", "4,4,0,2"})) << text;
    EXPECT_EQ(text.find("  "), std::string::npos);
}

TEST_F(WorldProgress, SavedDoorsOpenAgainAndWrapTheirSide)
{
    Area& a = addArea(V3i(3, 4, 0));
    Area& east = addArea(V3i(4, 4, 0));
    Area& west = addArea(V3i(2, 4, 0));
    join(a, east, kDoorBombable);
    join(a, west, kDoorLocked);

    // Loading picks the opened type from the closed one: a bombable door becomes an opened secret,
    // and a locked door becomes unlocked.
    World::setDoors("3,4,0,-2");
    EXPECT_EQ(a.getDoor(kCompassE).type, kDoorSecretOpen) << "-2 + 8 = 6, the east side";
    EXPECT_EQ(east.getDoor(kCompassW).type, kDoorBombable) << "only the named record";
    EXPECT_EQ(a.getDoor(kCompassW).type, kDoorLocked);

    // Malformed and unknown records change nothing.
    World::setDoors("x 3,4 3,4,0,2,1 9,9,0,2 3,4,0,-9");
    EXPECT_EQ(a.getDoor(kCompassW).type, kDoorLocked);
    World::setDoors("  3,4,0,2  ");
    EXPECT_EQ(a.getDoor(kCompassW).type, kDoorUnlocked);

    // The round trip through the text.
    const std::string saved = World::getDoors();
    // Both doors are closed again first, otherwise the text would match without setDoors having
    // done anything.
    a.getDoor(kCompassE).type = kDoorBombable;
    a.getDoor(kCompassW).type = kDoorLocked;
    World::setDoors(saved);
    EXPECT_EQ(World::getDoors(), saved);
}

TEST_F(WorldProgress, UnlockingALevelOpensBothSidesOfItsLockedDoors)
{
    Area& a = addArea(V3i(1, 1, 3));
    Area& b = addArea(V3i(1, 2, 3));
    // The same x and y one level up, as a control that the level number limits the unlocking.
    Area& other = addArea(V3i(1, 1, 4));
    Area& otherB = addArea(V3i(1, 2, 4));
    join(a, b, kDoorLocked);
    join(other, otherB, kDoorLocked);
    World::unlockDoors(3);
    EXPECT_EQ(a.getDoor(kCompassN).type, kDoorUnlocked);
    EXPECT_EQ(b.getDoor(kCompassS).type, kDoorUnlocked);
    EXPECT_EQ(other.getDoor(kCompassN).type, kDoorLocked);
}

TEST_F(WorldProgress, ADungeonIsCompleteWhenEveryOneOfItsAreasIs)
{
    // Level 0 is refused even while the world has no areas, unlike level 3 on the next line.
    EXPECT_FALSE(World::checkDungeonCompletion(0));
    EXPECT_TRUE(World::checkDungeonCompletion(3)) << "no area: nothing left to do";
    Area& a = addArea(V3i(1, 1, 3));
    Area& extra = addArea(V3i(0, 0, Constants::getExtraLevelZ(3, 0)));
    // A living foe on the overworld, which must not hold back dungeon 3.
    addArea(V3i(0, 0, 0)).addName("Soldier", 2);
    EXPECT_TRUE(World::checkDungeonCompletion(3));
    extra.addName("Bat", 1);
    EXPECT_FALSE(World::checkDungeonCompletion(3)) << "an extra level belongs to its dungeon";
    // A count of -1 takes the living bat away again. The dead one added next has its own name and
    // does not count as something left to do.
    extra.addName("Bat", -1);
    extra.addName("Bat,dead", 1);
    EXPECT_TRUE(World::checkDungeonCompletion(3));
    EXPECT_TRUE(World::checkDungeonCompletion(a.pos.z));
    EXPECT_FALSE(World::checkDungeonCompletion(0)) << "the overworld is never a dungeon";
}

TEST_F(WorldProgress, TheMapShareCountsOverworldCellsAndDungeonRooms)
{
    // Without a maze there are no cells to divide by, and the share is 0.
    EXPECT_EQ(World::getMapPercent(), 0.0f);
    // Four overworld cells, of which one gets visited: 1 / 4 = 0.25. The cell that is merely known
    // adds nothing to the share and is named in the log.
    world.mazes[0].setup(2, 2, 0, 0);
    GameScene::addMapPos(V3i(0, 0, 0), true);
    GameScene::addMapPos(V3i(1, 0, 0), false);  // known only
    EXPECT_FLOAT_EQ(World::getMapPercent(), 0.25f);
    const std::string log = gametest::capturedLog([] { World::getMapPercent(); });
    EXPECT_NE(log.find("  Unexplored map pos 1 0 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("map pos 0 0 0"), std::string::npos) << "visited cells are not listed";
}

TEST_F(WorldProgress, ItemPoolsAndLocations)
{
    world.overworldItems = {5, 6};
    world.levelItems = {7};
    // getItem only looks and answers 0 for an index outside the pool. popItem takes from the
    // front, so 5 leaves before 6.
    EXPECT_EQ(World::getItem(0, 1), 6);
    EXPECT_EQ(World::getItem(0, 2), 0);
    EXPECT_EQ(World::getItem(0, -1), 0);
    EXPECT_EQ(World::getItem(-1, 0), 0) << "the sword cave has no pool";
    EXPECT_EQ(World::popItem(4), 7);
    EXPECT_EQ(World::popItem(4), 0);
    EXPECT_EQ(World::popItem(0), 5);
    EXPECT_EQ(world.overworldItems, (std::vector<ItemType>{6}));

    // Stored as 30 and then 12, yet listed as 12 and 30, so the result is ordered by item and not
    // by insertion. Item 0 means no item and gets no location.
    World::setItemLocation(30, V3i(1, 2, 0));
    World::setItemLocation(12, V3i(1, 2, 0));
    World::setItemLocation(0, V3i(1, 2, 0));
    World::setItemLocation(13, V3i(2, 2, 0));
    // The marker 99 shows that found items are appended to what the caller already holds.
    std::vector<ItemType> here = {99};
    World::getItemsForLocation(V3i(1, 2, 0), here);
    EXPECT_EQ(here, (std::vector<ItemType>{99, 12, 30}));
    World::getItemsForLocation(V3i::INVALID, here);
    EXPECT_EQ(here.size(), 3u);
    EXPECT_EQ(World::getItemLocation(0), V3i::INVALID);
}

}  // namespace
