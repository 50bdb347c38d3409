// What play asks an area about its tiles, doors and items, on hand-built
// areas whose tiles are written directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "area/Area.h"
#include "area/AreaCreation.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "game/AreaTestSupport.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "base/Kit_shapes.h"
#include "support/AllocationCounter.h"

namespace {

using worldstate::world;

// Gives every test an empty world, no entities or heroes, no visited map positions, tiles of 16
// units and no margins. These are all globals, so they are reset before a test as well as after
// it.
class AreaQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        World::clearWorld();
        Entity::dealloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        GameScene::setMapPositions({});
        // The block size is static and outlives the test, so the old value is kept here for
        // TearDown to put back.
        _savedBlock = Area::blockSize;
        setBlockSize(V3f(16, 16, 16));
        Area::setMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // Functions still waiting in Tick go first, before the entities and areas they could refer
        // to are freed.
        Tick::clearFuncs();
        setBlockSize(_savedBlock);
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        GameScene::setMapPositions({});
        Entity::dealloc();
        World::clearWorld();
    }

    static void setBlockSize(const V3f& size) { gametest::setBlockSize(size); }

    static Area& addArea(const V3i& pos, uint64_t flags = 0) { return gametest::addArea(pos, flags, 3); }
    static void addHero(const std::map<ItemType, int>& counts) { gametest::addHero(counts); }

    // The side a door is on follows from the two positions alone. The door takes effect only when
    // it is handed to an area with setDoors.
    static DungeonDoor door(const Area& from, const V3i& to, DoorType type)
    {
        return DungeonDoor(0, type, from.pos, to);
    }

private:
    V3f _savedBlock;
};

// ---- frames ---------------------------------------------------------------------------

TEST_F(AreaQuery, FramesFollowTheTableOfLikeNeighbours)
{
    Area& area = addArea(V3i(1, 1, 2));
    // N S W E -> frame, every row of the table.
    const int expected[16] = {8, 11, 15, 4, 13, 3, 5, 4, 9, 1, 7, 0, 8, 2, 6, 8};
    // The bits of i stand for north 8, south 4, west 2 and east 1. West and east alike is i = 3
    // and gives frame 4. A tile with no like neighbour (0) and one with four (15) both give 8, so
    // this table alone can't tell them apart.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(area.getFrame((i & 8) != 0, (i & 4) != 0, (i & 2) != 0, (i & 1) != 0), expected[i]) << i;
    }
}

TEST_F(AreaQuery, TileFramesSeeCornersLoneTilesAndHeights)
{
    Area& area = addArea(V3i(1, 1, 2));
    const V3i& p = area.pos;
    // Counted from the level's first area, 63 by 60 tiles make three areas of 21 by 20 each way,
    // so the area under test has rock on all sides, past its own edges too.
    Blocks::rect(V3i(0, 0, 2), 0, 62, 0, 59, kTileRock);  // the whole level

    // A rock with rocks all round: the middle, whatever the corners.
    EXPECT_EQ(area.getFrame(5, 5, kTileRock), 8);
    EXPECT_EQ(area.getFrameWithCorners(5, 5, kTileRock), 8) << "no empty diagonal";
    // Row 4 is south of row 5, as y grows northwards. One empty corner in the south-east gives 16;
    // once the south-west is empty as well, that corner decides and gives 10.
    Blocks::set(p, 6, 4, kTileEmpty);  // south-east only
    EXPECT_EQ(area.getFrameWithCorners(5, 5, kTileRock), 16);
    Blocks::set(p, 4, 4, kTileEmpty);  // south-west too: it comes first
    EXPECT_EQ(area.getFrameWithCorners(5, 5, kTileRock), 10);
    EXPECT_EQ(area.getFrame(5, 5, kTileRock), 8) << "plain frames ignore corners";
    // A diagonal in the neighbouring area never counts as empty.
    Blocks::set(V3i(0, 1, 2), 20, 4, kTileEmpty);
    // Column -1 of this area is column 20 of its west neighbour. The assertion proves that the
    // empty tile can be read from here, so the frame 8 below means the corner was left out on
    // purpose, not that it was out of reach.
    ASSERT_EQ(Blocks::get(p, -1, 4), kTileEmpty);
    EXPECT_EQ(area.getFrameWithCorners(0, 5, kTileRock), 8);

    // A lone rock and a one-tile strip west to east.
    Blocks::rect(p, 8, 16, 8, 16, kTileEmpty);
    Blocks::set(p, 10, 10, kTileRock);
    EXPECT_EQ(area.getFrame(10, 10, kTileRock), 8);
    // All four corners are empty here too, which alone would give 10, so the test for a lone tile
    // has to come before the corners.
    EXPECT_EQ(area.getFrameWithCorners(10, 10, kTileRock), 17);
    Blocks::rect(p, 12, 14, 14, 14, kTileRock);
    // West and east are alike, row 3 of the table.
    EXPECT_EQ(area.getFrame(13, 14, kTileRock), 4);

    // The same shapes by height.
    Blocks::setHeight(p, 10, 10, 32);
    // The last argument is the height a neighbour must reach to count as alike. At 16 the lower
    // tiles around this one do not, so it stands alone and gets 17.
    EXPECT_EQ(area.getHeightFrame(10, 10, 16), 17);
    for (int x = 12; x <= 14; ++x) {
        Blocks::setHeight(p, x, 14, 32);
    }
    // The middle of a west to east strip is 0 by height but 4 by tile type, so the two kinds of
    // frame can't be exchanged for each other.
    EXPECT_EQ(area.getHeightFrame(13, 14, 16), 0);
    EXPECT_EQ(area.getHeightFrame(12, 14, 16), 11) << "a strip end, like neighbour east";
    EXPECT_EQ(area.getHeightFrame(13, 14, 33), 17) << "nothing reaches that high";
}

TEST_F(AreaQuery, CountingTilesAddsToTheCountsAndLinesSampleEveryTile)
{
    Area& area = addArea(V3i(0, 0, 2));
    const V3i& p = area.pos;
    Blocks::rect(p, 3, 5, 3, 4, kTileRock);  // 6 rocks
    area.countTiles();
    EXPECT_EQ(area.getTileCount(kTileRock), 6);
    EXPECT_EQ(area.getTileCount(kTileEmpty), 21 * 20 - 6);
    // A second count without a reset doubles every number, so a caller that wants fresh counts has
    // to clear them first.
    area.countTiles();
    EXPECT_EQ(area.getTileCount(kTileRock), 12);
    EXPECT_EQ(area.getTileCount(kTileEmpty), 2 * (21 * 20 - 6));
    EXPECT_EQ(area.getTileCount(kTileWater), 0);
    // The counts are a map, and a lookup that inserted a zero for water would change it just by
    // asking.
    EXPECT_EQ(area.tileCounts.count(kTileWater), 0u) << "asking adds no entry";

    const auto at = [](int x, int y) {
        const gx::Vec2 t = Area::getTilePos(x, y);
        return V3f(t.x, t.y, 0);
    };
    // Starts at 1 rather than 0 to show that hits are added to what the caller passes in. The
    // sample count is set anew by each call: 9 for the first line below, 1 for the last.
    int hits = 1;
    int samples = 0;
    // Tiles 0 to 8 of row 4 make nine samples, and the rocks at columns 3, 4 and 5 make three
    // hits.
    area.countTiles(at(0, 4), at(8, 4), {kTileRock}, hits, samples);
    EXPECT_EQ(samples, 9);
    EXPECT_EQ(hits, 1 + 3) << "hits are not reset";
    // Between rows 3 and 4 the line still crosses the rock columns, so it is blocked; row 8 has no
    // rock.
    EXPECT_FALSE(area.isPathClear(at(0, 3), at(10, 4)));
    EXPECT_TRUE(area.isPathClear(at(0, 8), at(10, 8)));
    hits = 0;
    area.countTiles(at(4, 4), V3f(at(4, 4).x + 3, at(4, 4).y + 2, 0), {kTileRock}, hits, samples);
    EXPECT_EQ(samples, 1) << "both points on one tile";
    EXPECT_EQ(hits, 1);
}

// A tile's four neighbours are read straight from the area's rows inside its
// rim and through the clamped reads elsewhere: both must answer as the reads
// of the four tiles do, on every tile and a rim beyond, for an area inside
// its level, one at its corner and one beyond the level's areas.
TEST_F(AreaQuery, AnyNeighbourOfAKindIsTheFourReads)
{
    // A fixed seed with wrapping unsigned arithmetic gives the same tiles on every run, so a
    // failure can be repeated.
    uint32_t random = 7;
    const auto next = [&random](int n) {
        random = random * 1664525u + 1013904223u;
        return static_cast<int>((random >> 8) % static_cast<uint32_t>(n));
    };
    const TileType kinds[] = {kTileRock, kTileEmpty, kTileWater};
    int found = 0;
    // The three areas are the middle one, the corner one and one past the level, which is three
    // areas wide and so ends at x = 2.
    for (const V3i& pos : {V3i(1, 1, 2), V3i(0, 0, 2), V3i(3, 1, 2)}) {
        Area& area = addArea(pos);
        // Both loops run one tile past each edge, because a tile on the rim has neighbours outside
        // the area.
        for (int y = -1; y <= area.height; ++y) {
            for (int x = -1; x <= area.width; ++x) {
                Blocks::set(pos, x, y, kinds[next(3)]);
            }
        }
        for (int y = -1; y <= area.height; ++y) {
            for (int x = -1; x <= area.width; ++x) {
                for (TileType t : kinds) {
                    const bool any = Blocks::is(pos, x, y + 1, t) || Blocks::is(pos, x, y - 1, t) ||
                                     Blocks::is(pos, x - 1, y, t) || Blocks::is(pos, x + 1, y, t);
                    ASSERT_EQ(area.areAnySurroundingTiles(x, y, t), any)
                        << "area " << pos.x << "," << pos.y << " tile " << x << "," << y << " kind " << t;
                    found += any ? 1 : 0;
                }
            }
        }
    }
    // 23 by 22 tiles, three kinds and three areas make 4554 questions. This bound shows that
    // enough of them were answered with yes for the comparison to mean something.
    EXPECT_GT(found, 1000);
}

TEST_F(AreaQuery, GroundLevelsChangeOnlyInsideTheArea)
{
    Area& area = addArea(V3i(0, 0, 2));
    const gx::Vec2 t = Area::getTilePos(4, 5);
    // The last two arguments are the lowest and highest level allowed: 0 + 10 is cut to 8.
    area.addTileZ(V2f(t.x, t.y), 10, -5, 8);
    EXPECT_EQ(Blocks::getZ(area.pos, 4, 5), 8) << "clamped to the maximum";
    // A point at x = -40 must not be pulled in to column 0, or the tile checked next would rise by
    // 3.
    area.addTileZ(V2f(-40, t.y), 3, -5, 8);
    EXPECT_EQ(Blocks::getZ(area.pos, 0, 5), 0) << "beyond the west edge: nothing";
    EXPECT_FLOAT_EQ(area.getTileBrightness(0, 5, 0.808f), 1.0f);
    EXPECT_NEAR(area.getTileBrightness(-5, 10, 0.808f), 0.808f, 1e-6f) << "the bottom of the dip";
}

// ---- doors ----------------------------------------------------------------------------

TEST_F(AreaQuery, AnAreaWithoutDoorsIsClosedOnEverySide)
{
    Area& area = addArea(V3i(1, 1, 2));
    // All four start as true, so the test also proves that each is written, not merely left alone,
    // when there is no door.
    bool n = true, s = true, w = true, e = true;
    area.getOpenings(n, s, w, e);
    EXPECT_FALSE(n || s || w || e);
    area.getAnyOpenings(n, s, w, e);
    EXPECT_FALSE(n || s || w || e);
    // The numbers are cast straight to directions. For each of them the answer has to be an
    // invalid door, not a failed lookup.
    for (int d = -1; d < 8; ++d) {
        EXPECT_FALSE(area.getDoor(static_cast<CompassDir>(d)).isValid()) << d;
        EXPECT_FALSE(area.hasDoor(static_cast<CompassDir>(d))) << d;
    }
    EXPECT_FALSE(area.hasDoor(kDoorRegular));
    EXPECT_FALSE(area.isSecretDoor(kCompassN));

    // Without a door the position is not written at all, so a caller must give x and y a sensible
    // value beforehand.
    int x = 7;
    int y = 9;
    area.getDoorPos(kCompassSW, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
}

TEST_F(AreaQuery, DoorsAreFoundByTheirTargetAndChangeTypeOnBothSides)
{
    Area& a = addArea(V3i(1, 1, 2));
    // The first area is still used through its reference after this one is added, so areas must
    // not move when the world gains more of them.
    Area& east = addArea(V3i(2, 1, 2));
    // The locked door is recorded twice, once in each area and each time leading to the other. The
    // bombable one leads north, where there is no area to hold a matching record.
    a.setDoors({door(a, V3i(2, 1, 2), kDoorLocked), door(a, V3i(1, 2, 2), kDoorBombable)});
    east.setDoors({door(east, V3i(1, 1, 2), kDoorLocked)});

    EXPECT_TRUE(a.hasDoor(V3i(2, 1, 2)));
    EXPECT_TRUE(a.hasDoor(V3i(2, 1, 2), kDoorLocked));
    EXPECT_FALSE(a.hasDoor(V3i(2, 1, 2), kDoorBombable));
    // The second argument is the door's condition, which the helper sets to 0, so asking for
    // condition 3 finds nothing.
    EXPECT_TRUE(a.hasDoor(kDoorBombable, 0));
    EXPECT_FALSE(a.hasDoor(kDoorBombable, 3));
    EXPECT_TRUE(a.isSecretDoor(kCompassN));
    EXPECT_EQ(a.getDoorDir(a.getDoor(kCompassE)), kCompassE);
    // With 16-unit tiles an east door lies one tile in from its edge, while a north door lies
    // three tiles below its own.
    EXPECT_EQ(a.getDoorPos(a.getDoor(kCompassE)), gx::Vec2(a.size.x - 16, a.size.y / 2));
    EXPECT_EQ(a.getDoorPos(a.getDoor(kCompassN)), gx::Vec2(a.size.x / 2, a.size.y - 48));
    bool n = false, s = true, w = true, e = false;
    a.getOpenings(n, s, w, e);
    EXPECT_TRUE(e);
    EXPECT_FALSE(n) << "a bombable wall is no opening";

    // No area north: nothing changes.
    EXPECT_FALSE(a.setDoorType(kCompassN, kDoorSecretOpen));
    // The type changes on both sides or on neither: with no area beyond, even the record on this
    // side keeps its old type.
    EXPECT_EQ(a.getDoor(kCompassN).type, kDoorBombable);
    // Both records change; a second time reports no change.
    EXPECT_TRUE(a.setDoorType(kCompassE, kDoorUnlocked));
    EXPECT_EQ(a.getDoor(kCompassE).type, kDoorUnlocked);
    EXPECT_EQ(east.getDoor(kCompassW).type, kDoorUnlocked);
    EXPECT_FALSE(a.setDoorType(kCompassE, kDoorUnlocked));
}

TEST_F(AreaQuery, RestoringTilesOpensGatesBehindVisitedAreasOutsideTheMiddle)
{
    Area& a = addArea(V3i(1, 1, 2));
    addArea(V3i(0, 1, 2));
    a.setDoors({door(a, V3i(0, 1, 2), kDoorRegular)});
    const V3i& p = a.pos;
    // Which side a pillar belongs to is judged by where it stands. Column 2 is matched with the
    // west door, column 18 with the east side, and (10, 10) with no side at all.
    Blocks::set(p, 2, 10, kTileFirePillar);   // the west side
    Blocks::set(p, 10, 10, kTileFirePillar);  // the middle block
    Blocks::set(p, 18, 10, kTileFirePillar);  // the east side: no door

    a.restoreTileData();
    EXPECT_EQ(Blocks::getData(p, 2, 10), 0u) << "the west area is not visited yet";

    // Marks the west area as visited. Together with the door leading there, this is what lets the
    // next restore open the pillar, which shows as data 1.
    GameScene::addMapPos(V3i(0, 1, 2), true);
    a.restoreTileData();
    EXPECT_EQ(Blocks::getData(p, 2, 10), 1u);
    EXPECT_EQ(Blocks::getData(p, 10, 10), 0u) << "never in the middle block";
    EXPECT_EQ(Blocks::getData(p, 18, 10), 0u);

    // The data is put back to 0 by hand, since a 1 left from the restore above would hide whether
    // the swordless area opens the gate again.
    Blocks::setData(p, 2, 10, 0);
    a.flags |= kFlagSwordless;
    a.restoreTileData();
    EXPECT_EQ(Blocks::getData(p, 2, 10), 0u) << "no gate opens in a swordless area";
}

TEST_F(AreaQuery, RestoringTilesFollowsTheHeldSwitchItems)
{
    Area& a = addArea(V3i(1, 1, 3));
    const V3i& p = a.pos;
    Blocks::set(p, 3, 3, kTileTogglePillar0);
    Blocks::set(p, 4, 3, kTileTogglePillar1);
    Blocks::set(p, 5, 3, kTileToggleSwitch);
    // Both pillars start with 7, a value restoring never gives here, so the expected 0 and 1 can
    // only have been written by the call.
    Blocks::setData(p, 3, 3, 7);
    Blocks::setData(p, 4, 3, 7);
    a.restoreTileData();
    EXPECT_EQ(Blocks::getData(p, 3, 3), 0u) << "toggles are written whatever they held";
    EXPECT_EQ(Blocks::getData(p, 4, 3), 1u);
    EXPECT_EQ(Blocks::getData(p, 5, 3), 0u);

    // The item is worked out for level 3, the level of the area, so that holding it affects this
    // area's toggles. Without it the two pillars and the switch read 0, 1, 0; with it they read 1,
    // 0, 1.
    const ItemType toggle = Constants::getItemTypeForZ(260, 3) + 6;
    addHero({{toggle, 1}});
    a.restoreTileData();
    EXPECT_EQ(Blocks::getData(p, 3, 3), 1u);
    EXPECT_EQ(Blocks::getData(p, 4, 3), 0u);
    EXPECT_EQ(Blocks::getData(p, 5, 3), 1u);
}

TEST_F(AreaQuery, AHiddenExitShowsOnceItsFarSideWasVisited)
{
    Area& a = addArea(V3i(1, 1, 0), kFlagEntrance);
    a.setExitDest(V3i(0, 0, 4));
    a.exitHidden = true;
    a.restoreTileData();
    EXPECT_TRUE(a.isExitHidden());
    EXPECT_FALSE(a.isGateOpen(kDirNorth));
    // The gate follows the visited positions directly and is open as soon as the far side is
    // added. The hidden exit is a stored flag, which is checked only after the tiles were restored
    // again.
    GameScene::addMapPos(V3i(0, 0, 4), true);
    EXPECT_TRUE(a.isGateOpen(kDirNorth)) << "an entrance's gate leads to its exit";
    a.restoreTileData();
    EXPECT_FALSE(a.isExitHidden());
}

// ---- items ----------------------------------------------------------------------------

TEST_F(AreaQuery, TheItemListKeepsItsOrder)
{
    Area& a = addArea(V3i(1, 1, 2));
    EXPECT_EQ(a.getItem(), 0);
    // Removing takes out the first match only, so the later 22 stays behind the 9. Removing an
    // item that is not in the list changes nothing, and an empty list gives item 0.
    a.setItems({22, 9, 22});
    a.removeItem(22);
    EXPECT_EQ(a.getItems(), (std::vector<ItemType>{9, 22}));
    a.removeItem(5);
    EXPECT_EQ(a.getItem(), 9);
}

TEST_F(AreaQuery, ItemStatusRecordsKeepHiddenItemsReachable)
{
    Area& a = addArea(V3i(1, 1, 2));
    a.margin = gx::Rect(32, 16, 256, 224);
    // The margin starts at 32 and half a block is 8, so the band ends at x = 40.
    const float edge = a.margin.origin.x + Area::blockSize.x / 2;

    // Starts as a filled record with index 5 to show that a failed search overwrites it: the index
    // becomes -1 and the distance a very large number.
    ItemStatus out(5, 9, V3f(), ItemStatus::dropped);
    EXPECT_FLOAT_EQ(a.findClosestItemStatus(V3f(), ItemStatus::dropped, out), 9998.99995f);
    EXPECT_EQ(out.index, -1);

    a.setItemStatus(ItemStatus(-1, 9, V3f(edge, 100, 0), ItemStatus::hidden));
    EXPECT_TRUE(a.itemStatuses.empty()) << "on the margin's band: dropped";
    a.setItemStatus(ItemStatus(-1, 9, V3f(edge, 100, 0), ItemStatus::dropped));
    // One unit further in, at x = 41, a hidden item is accepted, so the limit itself still belongs
    // to the band. Dropped items are kept even on it. An index of -1 asks for a new record, which
    // gets its place in the list as its index.
    a.setItemStatus(ItemStatus(-1, 22, V3f(edge + 1, 100, 0), ItemStatus::hidden));
    ASSERT_EQ(a.itemStatuses.size(), 2u);
    EXPECT_EQ(a.itemStatuses[1].index, 1);

    // Ground heights: stored as the clamped tile top.
    int x = 0;
    int y = 0;
    Area::getTilePos(V3f(120, 120, 0), x, y);
    // The ground height decides the stored z, not the z passed in: ground at 100 is stored as 60
    // although the item came with 40, and ground at -50 below is stored as -16.
    Blocks::setZ(a.pos, x, y, 100);
    a.setItemStatus(ItemStatus(-1, 9, V3f(120, 120, 40), ItemStatus::dropped));
    EXPECT_EQ(a.itemStatuses[2].pos.z, 60.0f);
    Area::getTilePos(V3f(150, 120, 0), x, y);
    Blocks::setZ(a.pos, x, y, -50);
    a.setItemStatus(ItemStatus(-1, 9, V3f(150, 120, 0), ItemStatus::dropped));
    EXPECT_EQ(a.itemStatuses[3].pos.z, -16.0f);

    // The two dropped records lie at x = 120 and 150. From 130 the distances are 10 and 20; from
    // 135 both are 15, and a later record must be strictly nearer to win. Kind and item have to
    // match as well.
    EXPECT_EQ(a.getItemStatusIndex(V3f(130, 120, 0), 9, ItemStatus::dropped), 2);
    EXPECT_EQ(a.getItemStatusIndex(V3f(135, 120, 0), 9, ItemStatus::dropped), 2) << "a tie keeps the earlier";
    EXPECT_EQ(a.getItemStatusIndex(V3f(130, 120, 0), 9, ItemStatus::collected), -1);
    EXPECT_EQ(a.findItemStatus(ItemStatus::hidden, 22), 1);
    // Offsets of 3 and 4 from the hidden record make a distance of 5.
    EXPECT_FLOAT_EQ(a.findClosestItemStatus(V3f(edge + 4, 104, 0), ItemStatus::hidden, out), 5.0f);
    EXPECT_EQ(out.item, 22);

    // Updates replace the record with that index; unknown indexes change nothing.
    a.setItemStatus(ItemStatus(1, 22, V3f(edge + 1, 100, 0), ItemStatus::collected));
    // No record has index 9, so nothing is added or changed and the list keeps its four entries.
    // Reading an unknown index gives a record with index -1.
    a.setItemStatus(ItemStatus(9, 22, V3f(), ItemStatus::collected));
    EXPECT_EQ(a.itemStatuses.size(), 4u);
    a.getItemStatus(1, out);
    EXPECT_EQ(out.type, ItemStatus::collected);
    a.getItemStatus(7, out);
    EXPECT_EQ(out.index, -1);
}

TEST_F(AreaQuery, FoesCarryOnlyItemsThatBelongToAFight)
{
    // An item is hidden in the foe only when the list holds exactly one, the room is a boss room
    // without the secret flag, and the boss is undefeated. A life container also needs the style
    // 'T'. Apart from the two that hide it, each case breaks one of these conditions.
    struct Case {
        const char* name;
        std::vector<ItemType> items;
        uint64_t flags;
        char styleChar;
        bool bossDefeated;
        bool hides;
    };
    const ItemType life = 99;  // a life container
    ASSERT_TRUE(Constants::isLifeContainer(life));
    const std::vector<Case> cases = {
        {"no item", {}, kFlagBoss, '0', false, false},
        {"two items", {22, 9}, kFlagBoss, '0', false, false},
        {"not a boss room", {22}, 0, '0', false, false},
        {"a secret boss room", {22}, kFlagBoss | kFlagSecret, '0', false, false},
        {"the boss lives", {22}, kFlagBoss, '0', false, true},
        {"the boss fell", {22}, kFlagBoss, '0', true, false},
        {"a life container", {life}, kFlagBoss, '0', false, false},
        {"a life container in a T level", {life}, kFlagBoss, 'T', false, true},
    };
    for (const Case& c : cases) {
        Area& a = addArea(V3i(1, 1, 2));
        a.items = c.items;
        a.flags = c.flags;
        a.styleChar = c.styleChar;
        // The boss status is kept for level 2 and not in the area, so clearing the areas would not
        // reset it; every case sets it explicitly.
        World::setBossStatus(c.bossDefeated ? BossStatus::defeated : BossStatus::undefeated, 2);
        EXPECT_EQ(a.doHideItemInFoe(), c.hides) << c.name;
        // Ends the life of the area behind the reference, and the next case adds a new one at the
        // same position.
        world.areas.clear();
    }
}

TEST_F(AreaQuery, TheTopHatNeverTakesSwordsOrLife)
{
    Area& a = addArea(V3i(1, 1, 2));
    EXPECT_FALSE(a.canPickupWithTophat(9));
    EXPECT_FALSE(a.canPickupWithTophat(99));
    // The number must be an item that can't be stocked, because a stockable one is allowed in any
    // room and would tell nothing about the boss rule. The assertion holds the test to that.
    const ItemType reward = 54;
    ASSERT_FALSE(Constants::isStockableItem(reward));
    EXPECT_TRUE(a.canPickupWithTophat(reward)) << "outside a boss room";
    a.flags = kFlagBoss;
    a.items = {reward};
    ASSERT_TRUE(a.doHideItemInFoe());
    EXPECT_FALSE(a.canPickupWithTophat(reward)) << "no foe lives: the room is done";
    // SetUp frees the entity storage, so it has to be allocated before an entity can be created.
    // The foe gets an AI, a body with the foe category and hit points above zero before the
    // question is asked again.
    Entity::alloc();
    const uint32_t boss = Entity::create();
    Entity::addComponent(AIComponent::cid, boss, new AIComponent());
    CollisionComponent* body = new CollisionComponent();
    body->baseCategory = 0x40;  // a foe
    Entity::addComponent(CollisionComponent::cid, boss, body);
    HealthComponent* life = new HealthComponent();
    life->hp = 4;
    Entity::addComponent(HealthComponent::cid, boss, life);
    EXPECT_TRUE(a.canPickupWithTophat(reward)) << "taken from the boss while the fight lasts";
    EXPECT_TRUE(a.canPickupWithTophat(22)) << "a stockable item always";
}

}  // namespace

// ---- colours --------------------------------------------------------------------------

namespace {

// The two colours share no channel, so in a mix the red and the blue part show how much each area
// gave.
const gx::Color3B kRed(200, 0, 0);
const gx::Color3B kBlue(0, 0, 100);

}  // namespace

TEST_F(AreaQuery, ColoursBlendAcrossTheAreaWithItsNeighbours)
{
    // A 3 x 3 block of areas, all red but the south-west one, which is blue.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            addArea(V3i(x, y, 2)).colors = {x == 0 && y == 0 ? kBlue : kRed};
        }
    }
    Area& middle = Area::area(V3i(1, 1, 2));
    EXPECT_EQ(middle.getColorMix(0, 20, 19), kRed) << "the north-east corner sees only red";
    // The point is clamped to tile (20, 19), the same north-east corner as above.
    EXPECT_EQ(middle.getColorMix(0, 99, 99), kRed) << "clamped into the area";
    // The south-west corner: mix(mix(own, S), mix(SW, W)), truncated at every step.
    const gx::Color3B sw = mix(mix(kRed, kRed, 0.5), mix(kBlue, kRed, 0.5), 0.5);
    // In numbers: the south side is (100, 0, 50), and half of that with half of the own red gives
    // (150, 0, 25).
    EXPECT_EQ(middle.getColorMix(0, 0, 0), sw);
    EXPECT_EQ(middle.getColorMix(0, V3f(8, 0, 0)), sw) << "the world point of tile (0, 0)";

    Area& all = Area::area(V3i(2, 2, 2));
    EXPECT_EQ(all.getColorMix(0, 5, 5), kRed) << "missing neighbours lend the own colour";
    EXPECT_EQ(all.getColor(1, kBlue), kBlue) << "past the list: the fallback";
    EXPECT_EQ(all.getColorMix(1, 5, 5), gx::Color3B(255, 255, 255)) << "no colour of that type";

    // Too small to blend over: the own colour, no division by zero.
    Area& strip = addArea(V3i(0, 0, 5));
    strip.width = 1;
    strip.colors = {kBlue};
    EXPECT_EQ(strip.getColorMix(0, 0, 0), kBlue);
    // There is no area at this position, yet the lookup still returns one that can be asked, and
    // its mix is white.
    EXPECT_EQ(Area::area(V3i(7, 7, 7)).getColorMix(0, 3, 3), gx::Color3B(255, 255, 255));
}

TEST_F(AreaQuery, PlantsShiftTheirHueByTheirRandomByte)
{
    Area& a = addArea(V3i(1, 1, 2));
    const gx::Color3B green(40, 200, 40);
    // All five entries are alike, so the result does not depend on which of them the plant colour
    // is read from.
    a.colors = {green, green, green, green, green};
    const auto withRand3 = [&](int r) {
        // The random byte is bits 24 to 31. It is cleared before the new value goes in, so the
        // lambda can be called again without bits of the last value staying behind.
        Blocks::raw(a.pos, 4, 4) = (Blocks::raw(a.pos, 4, 4) & ~(uint64_t(0xFF) << 24)) | (uint64_t(r) << 24);
        return a.getPlantColor(4, 4);
    };
    // The expected colours go through the same conversion to HSV and back, so rounding can't cause
    // a difference. The hue of this green is a third, and a shift of 0.2 either way stays between
    // 0 and 1.
    ColorHSV base(green);
    EXPECT_EQ(withRand3(127), base.toRGB()) << "0.5: no shift";
    EXPECT_EQ(withRand3(10), ColorHSV::toRGB(std::fmod(base.h - 0.2f, 1.0f), base.s, base.v)) << "0.04";
    EXPECT_EQ(withRand3(250), ColorHSV::toRGB(std::fmod(base.h + 0.2f, 1.0f), base.s, base.v)) << "0.98";
}

TEST_F(AreaQuery, ColourMixesAllocateNothing)
{
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            addArea(V3i(x, y, 2)).colors = {kRed, kBlue};
        }
    }
    const Area& middle = Area::area(V3i(1, 1, 2));
    // One call before counting starts, so that anything allocated only on first use is not held
    // against the loop.
    middle.getColorMix(1, 0, 0);
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    testsupport::AllocationCount counter;
    int sum = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 21; ++x) {
            // Summing the results keeps the calls from being dropped and checks them as well:
            // colour 1 is the same blue in every area, so each of the 420 tiles must give 100.
            sum += middle.getColorMix(1, x, y).b;
        }
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(sum, 100 * 21 * 20);
}

// ---- entity bookkeeping -----------------------------------------------------------------

TEST_F(AreaQuery, OnlyOwnedEntitiesAreDeleted)
{
    Area& a = addArea(V3i(1, 1, 2));
    Entity::alloc();
    const uint32_t loose = Entity::create();
    const uint32_t mine = Entity::create();
    // The area owns only what is in this list. Deleting through the area also takes the entity off
    // the list, which is why a second attempt is refused.
    a.entities = {mine};
    EXPECT_FALSE(a.deleteEntity(0));
    EXPECT_FALSE(a.deleteEntity(loose)) << "neither owned here nor by another entity";
    EXPECT_TRUE(a.deleteEntity(mine));
    EXPECT_TRUE(a.entities.empty());
    EXPECT_FALSE(a.deleteEntity(mine)) << "a second time";
    // Children are found by the owner in their name component, not by the area's list, so this
    // works although the list is empty by now.
    Entity::addComponent(NameComponent::cid, loose, new NameComponent("Spark", mine, 0));
    static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, loose))->owner = mine;
    EXPECT_TRUE(a.deleteChildren(mine)) << "owned by another entity";
    EXPECT_TRUE(Entity::exists(loose)) << "destroyed before the next step, not at once";
}

TEST_F(AreaQuery, SavedSpritesStayOverTheAreaAndAreLimited)
{
    Area& a = addArea(V3i(1, 1, 2));
    SavedSprite s;
    s.position = gx::Vec2(-1, 10);
    a.pushSavedSprite(s);
    s.position = gx::Vec2(a.size.x / 2, a.size.y + 1);
    a.pushSavedSprite(s);
    EXPECT_TRUE(a.savedSprites.empty()) << "beyond the west and north edges";
    // The far corner itself still counts as over the area; only points past it are turned away.
    s.position = gx::Vec2(a.size.x, a.size.y);
    // One more than the limit, so the last push meets a full list.
    for (int i = 0; i < 1025; ++i) {
        a.pushSavedSprite(s);
    }
    EXPECT_EQ(a.savedSprites.size(), 1024u);
}
