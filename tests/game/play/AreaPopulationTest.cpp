// An area's population: creatures placed by their name and level, named
// creatures remembered across visits, the story's spawns, the small
// factories and the slide of the whole scene to the next area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "flow/StoryNode.h"
#include "fx/Lens.h"
#include "game/AreaTestSupport.h"
#include "game/ProfileDefs.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "support/HandClock.h"
#include "support/ShippedStory.h"
#include "support/SteppedClock.h"
#include "support/TestGLView.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_testing.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World_testing.h"

namespace {

using gametest::defineProfile;

// Units per tile side. The positions expected below are built from it: a tile's middle in x is (x
// + 0.5) * 16 and its lower edge in y is y * 16, so tile (5, 12) gives (88, 192).
constexpr float kBlock = 16;

// The creatures and things the population tests make.
void definePopulationProfiles()
{
    // A plain foe whose hit points show the difficulty (1..9 hearts).
    defineProfile("Grunt", "attributes\n"
                           "\thealth\n\t\thp  1-9\n"
                           "\tcollision\n\t\tcategory  foe\n\t\tmask  friend\n\t\tsize  8,8,8\n"
                           "\tmove\n\t\tmask  static\n\t\tspeed  1,1,0\n"
                           "behavior\n\tsequence\n");
    defineProfile("CearH", "attributes\n"
                           "\tcollision\n\t\tcategory  foe\n\t\tsize  8,8,8\n"
                           "behavior\n\tsequence\n");
    defineProfile("Pulverizer", "attributes\n"
                                "\thealth\n\t\thp  2\n"
                                "\tcollision\n\t\tcategory  foe\n\t\tsize  8,8,8\n"
                                "behavior\n\tsequence\n");
    // The template's damage differs from the amounts the fire test asks for, which shows that
    // createFire() replaces only the damage in use. The health entry lets that test put a fire out
    // by setting hp to 0.
    defineProfile("FireSmart", "attributes\n"
                               "\thealth\n\t\thp  1\n"
                               "\tcollision\n\t\tcategory  fire\n\t\tsize  8,8,8\n\t\tdamage  2\n");
    defineProfile("0light", "attributes\n\tcollision\n\t\tcategory  neutral\n\t\tsize  4,4,4\n\t\tdamage  1\n");
    defineProfile("Bomb", "attributes\n\tcollision\n\t\tcategory  bomb\n\t\tsize  4,4,4\n");
    defineProfile("Zero", "attributes\n"
                          "\trender\n\t\timage  ZeroIdle0.png\n"
                          "\tcollision\n\t\tcategory  neutral\n\t\tsize  8,8,8\n"
                          "\tmove\n\t\tmask  static\n\t\tspeed  1,1,0\n"
                          "behavior\n\tsequence\n");
    defineProfile("SwordTelekinesis", "attributes\n\tcollision\n\t\tcategory  neutral\n\t\tsize  4,4,4\n"
                                        "behavior\n\tsequence\n");
    defineProfile("SuperBomb", "attributes\n\tcollision\n\t\tcategory  superBomb\n\t\tsize  4,4,4\n");
}

// Fixture for placing creatures in an area. The templates are defined once for the suite and
// restored after it, while entities, block size and the noFoes setting are set anew for each test,
// because they live in globals that outlast one.
class AreaPopulation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { definePopulationProfiles(); }
    static void TearDownTestSuite() { gametest::restoreProfiles(); }

    void SetUp() override
    {
        gametest::clearEntities();
        gametest::setBlockSize(V3f(kBlock, kBlock, kBlock));
        GameScene::_freeEids.clear();
        Game::setBoolSetting("noFoes", false);
    }
    void TearDown() override
    {
        Game::setBoolSetting("noFoes", false);
        GameScene::_freeEids.clear();
        gametest::clearEntities();
    }

    // A dungeon area of level z (1..10 are the dungeon levels) or the
    // overworld (0), its tiles all empty.
    static Area& level(int z, uint64_t flags = 0)
    {
        // Adding another area can end the validity of the returned reference, so a test that needs
        // several areas has to take this one last.
        Area& area = gametest::addArea(V3i(1, 1, z), flags);
        worldstate::world.pos = area.pos;
        return area;
    }

    // Overwrites one byte of the raw tile cell and leaves the others as they are. Byte 2 covers
    // bits 16 to 23: the mask clears them, then the value is put in. The value must lie in 0..255,
    // since 256 would set bit 24, which belongs to byte 3.
    static void setRand(const V3i& area, int x, int y, int byte, int value)
    {
        Blocks::Cell& cell = Blocks::raw(area, x, y);
        cell &= ~(Blocks::Cell(0xFF) << (8 * byte));
        cell |= Blocks::Cell(value) << (8 * byte);
    }

    static V3f at(uint32_t eid) { return System::Ent::getPosition(eid).pos; }
};

// ---- foes ----------------------------------------------------------------------------------------

TEST_F(AreaPopulation, ALevelGivesTheMissingIntelligenceAndDifficulty)
{
    Area& area = level(5);
    // The two -1 arguments ask for intelligence and difficulty from the level; other tests pass
    // values of their own. The 1-9 range then gives 1 + 8 * 4 / 9 = 4.56 hearts, at four quarters
    // each 18.2, kept as 18.
    const uint32_t eid = area.createAI("Grunt", V3f(100, 100, 0), true, 0, 0, -1, -1, 0);
    ASSERT_NE(eid, 0u);
    System::Ent grunt(eid);
    EXPECT_NEAR(grunt.ai->intelligence, 0.5, 1e-6);
    // 1..9 hearts at (5 - 1) / 9: 4.56 hearts, 18 quarters.
    EXPECT_EQ(grunt.health->hp, 18);
    EXPECT_EQ(area.entities, std::vector<unsigned>{eid});
}

// Covers both readings of the two integers. With -1 as the second, the first is a running number
// whose tile, 45 % 21 = 3 and 45 / 21 = 2, only says where the random bytes are stored. With 4 and
// 5 they are the creature's tile itself.
TEST_F(AreaPopulation, TheTileFormReadsTheRandomBytesOfTileXModWidth)
{
    Area& area = level(3);
    // n = 45 on a 21-wide area: tile (3, 2).
    setRand(area.pos, 3, 2, 2, 255);
    // Byte 2 steers x and byte 3 steers y. With 21 * 16 = 336 units of width, 255 puts the
    // creature at the far end, 336 - 4 + 2 = 334, and 0 puts it at the near end, 3.
    setRand(area.pos, 3, 2, 3, 0);
    const uint32_t eid = area.createAI("Grunt", 45, -1);
    ASSERT_NE(eid, 0u);
    // Placed creatures are grounded and may be moved off a blocked spot,
    // but nothing blocks here.
    EXPECT_FLOAT_EQ(at(eid).x, area.size.x - 4 + 2);
    EXPECT_FLOAT_EQ(at(eid).y, 3);
    const uint32_t inside = area.createAI("Grunt", 4, 5);
    EXPECT_FLOAT_EQ(at(inside).x, 4.5f * kBlock);
    EXPECT_FLOAT_EQ(at(inside).y, 5 * kBlock);
}

// The limit is per name, with the count kept in createdNames: the 25th creature is still made but
// carries nothing. The full weight of 1 takes chance out of the drops, so the first 24 can be
// compared exactly.
TEST_F(AreaPopulation, TheTwentyFifthCreatureOfANameDropsNothing)
{
    Area& area = level(2);
    std::vector<ItemType> drops;
    for (int i = 0; i < 25; ++i) {
        const uint32_t eid = area.createAI("Grunt", V3f(40 + i, 100, 0), true, 0, i, 0.5f, 0.5f, 1.0f);
        ASSERT_NE(eid, 0u);
        drops.push_back(System::Ent::getHealth(eid).spawnItem);
    }
    // A full weight with no containers held gives a life each time.
    EXPECT_EQ(std::count(drops.begin(), drops.end() - 1, kItemLife), 24);
    EXPECT_EQ(drops.back(), 0);
    EXPECT_EQ(area.createdNames["Grunt"], 25);
}

// The same wall and place are tried with the area inactive, when the creature is shifted out of
// the wall, and active, when it stays where it was asked for. Code that creates creatures during
// play has to pass a free place itself.
TEST_F(AreaPopulation, AGivenPlaceIsFittedOnlyWhileTheSceneIsBuilt)
{
    Area& area = level(2);
    // A wall block in the middle of the area.
    const uint32_t wall = Entity::create();
    Entity::addComponent(CollisionComponent::cid, wall,
                         new CollisionComponent(CollisionComponent::kStatic, 0, V3f(32, 32, 32), 0, 0));
    Entity::addComponent(PositionComponent::cid, wall, new PositionComponent(V3f(168, 150, 0)));
    const V3f inWall(168, 150, 0);
    struct Case {
        bool active;
        bool moved;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        area.active = c.active;
        const uint32_t eid = area.createAI("Grunt", inWall, true, 0, 0, 0, 0, 0);
        ASSERT_NE(eid, 0u);
        EXPECT_EQ(at(eid).x != inWall.x || at(eid).y != inWall.y, c.moved) << "active " << c.active;
    }
    area.active = false;
}

// The place passed in is not used for this name; the index decides. Index 0 goes to the west flank
// and 6 to the east. Twelve tiles are 192 units and the two x values add up to 336, so they stand
// at 72 and 264, the middles of tiles 4 and 16.
TEST_F(AreaPopulation, CearHStandTwelveTilesApartMirrored)
{
    Area& area = level(4);
    const uint32_t west = area.createAI("CearH", V3f(), true, 0, 0, 0, 0, 0);
    const uint32_t east = area.createAI("CearH", V3f(), true, 0, 6, 0, 0, 0);
    ASSERT_NE(west, 0u);
    ASSERT_NE(east, 0u);
    EXPECT_FLOAT_EQ(at(east).x - at(west).x, 12 * kBlock);
    EXPECT_FLOAT_EQ(at(west).x + at(east).x, area.size.x);
    EXPECT_FLOAT_EQ(at(west).y, 2 * kBlock);
    EXPECT_FLOAT_EQ(at(east).y, 2 * kBlock) << "the flanks share their rows";
}

// A Pulverizer needs a corner to stand in. Where there is none, createAI() must undo the half-made
// creature completely: it returns 0, the area's list stays empty and createdNames gets no entry,
// so the failed try does not count toward the limit on drops.
TEST_F(AreaPopulation, APulverizerWithoutACornerIsTakenBack)
{
    Area& area = level(2);
    // All wall: no flat tile, so no corner.
    Blocks::rect(area.pos, 0, area.width - 1, 0, area.height - 1, kTileWall);
    EXPECT_EQ(area.createAI("Pulverizer", V3f(), true, 0, 0, 0, 0, 0), 0u);
    EXPECT_TRUE(area.entities.empty()) << "no creature stays behind, owned and uncounted";
    EXPECT_EQ(area.createdNames.count("Pulverizer"), 0u);

    // A flat pocket of 2 x 2 in the north half: each of its tiles has three
    // flat neighbours, so all four are corners of one score, taken in scan
    // order (north row first, west first).
    Blocks::rect(area.pos, 5, 6, 12, 13, kTileEmpty);
    // With x 5..6 and y 12..13 empty, the order is (5, 13), (6, 13), (5, 12), (6, 12). Number 4
    // runs past the last corner and gives (0, 0), the answer for none.
    EXPECT_EQ(area.findCorner(0), V2f(5, 13));
    EXPECT_EQ(area.findCorner(3), V2f(6, 12));
    EXPECT_EQ(area.findCorner(4), V2f(0, 0));
    const uint32_t eid = area.createAI("Pulverizer", V3f(), true, 0, 0, 0, 0, 0);
    ASSERT_NE(eid, 0u);
    EXPECT_FLOAT_EQ(at(eid).x, 5.5f * kBlock);
    EXPECT_FLOAT_EQ(at(eid).y, 13 * kBlock + 1);
}

// ---- named creatures ------------------------------------------------------------------------------

TEST_F(AreaPopulation, NamedCreaturesFollowTheirRecords)
{
    // Each row runs createNames() on a names table. A plain name maps to how many to make; a
    // longer key is a record holding name, state and place. The return value and the lifeless
    // entities are compared separately, because lifeless ones are left out of the return value.
    struct Case {
        const char* what;
        std::map<std::string, int> names;
        int emptyTiles;
        bool noFoes;
        int created;
        std::map<std::string, int> after;
        int dead;  // lifeless creatures made
    };
    // The limit follows the empty tiles: in these rows 3 tiles allow 2 living creatures, 2 allow
    // 1, and 1 allows none. The std::map keeps its keys sorted, which decides who is served first:
    // CearH,dead comes before Grunt and is made, whereas Grunt comes before Grunt,dead and uses up
    // the limit.
    const Case cases[] = {
        {"no empty tile: nothing", {{"Grunt", 2}, {"Grunt,dead,10.000,20.000,0", 1}}, 0, false, 0,
         {{"Grunt", 2}, {"Grunt,dead,10.000,20.000,0", 1}}, 0},
        {"noFoes leaves the table", {{"Grunt", 2}, {"Grunt,alive,10.000,20.000,0", 1}}, 400, true, 0,
         {{"Grunt", 2}, {"Grunt,alive,10.000,20.000,0", 1}}, 0},
        {"dead records are made but not counted as made", {{"CearH,dead,10.000,20.000,1", 1}, {"Grunt", 3}}, 3,
         false, 2, {{"CearH,dead,10.000,20.000,1", 1}, {"Grunt", 3}}, 1},
        {"the limit stops dead records too", {{"Grunt", 3}, {"Grunt,dead,10.000,20.000,1", 1}}, 2, false, 1,
         {{"Grunt", 3}, {"Grunt,dead,10.000,20.000,1", 1}}, 0},
        {"a living record becomes a count again, even past the limit", {{"Grunt,alive,50.000,60.000,0", 1}}, 1,
         false, 0, {{"Grunt", 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gametest::clearEntities();
        Area& area = level(2);
        area.names = c.names;
        area.tileCounts.clear();
        // In the rows without an empty tile the key is left out instead of being set to 0, so
        // createNames() has to cope with its absence.
        if (c.emptyTiles > 0) {
            area.tileCounts[kTileEmpty] = c.emptyTiles;
        }
        Game::setBoolSetting("noFoes", c.noFoes);
        EXPECT_EQ(area.createNames(), c.created);
        EXPECT_EQ(area.names, c.after);
        int dead = 0;
        for (uint32_t eid : area.entities) {
            dead += System::Ent::getHealth(eid).hp <= 0 ? 1 : 0;
        }
        EXPECT_EQ(dead, c.dead);
    }
}

// The entity gets the record's coordinates exactly. The return value is 0 although one entity is
// made, since it counts the living.
TEST_F(AreaPopulation, ADeadRecordComesBackWhereItFell)
{
    Area& area = level(2);
    area.tileCounts[kTileEmpty] = 100;
    area.names = {{"Grunt,dead,40.000,50.000,1", 1}};
    EXPECT_EQ(area.createNames(), 0);
    ASSERT_EQ(area.entities.size(), 1u);
    EXPECT_EQ(at(area.entities[0]).x, 40);
    EXPECT_EQ(at(area.entities[0]).y, 50);
}

// Saving a lifeless creature moves one from the plain count into a record. Both foes give the same
// key, so the table goes from Grunt 2 to Grunt 1 plus a record of 1, then to a record of 2 alone.
// The plain entry has to vanish at zero.
TEST_F(AreaPopulation, TwoFoesSavedAtOnePlaceShareARecord)
{
    Area& area = level(2);
    area.names = {{"Grunt", 2}};
    for (int i = 0; i < 2; ++i) {
        const uint32_t eid = area.createAI("Grunt", V3f(64, 64, 0), false, 0, i, 0, 0, 0);
        System::Ent grunt(eid);
        grunt.health->hp = 0;
        area.saveName(grunt, false);
    }
    EXPECT_EQ(area.names, (std::map<std::string, int>{{"Grunt,dead,64.000,64.000,0", 2}}));
}

// ---- factories -------------------------------------------------------------------------------------

TEST_F(AreaPopulation, BombsAreSetDownRoundedAndAlwaysMade)
{
    // Coordinates are rounded to whole units, halves away from zero, and y ends up 3 higher: 20.5
    // gives 21 + 3 = 24, 7.2 gives 7 + 3 = 10, and -3.5 gives -4. The second bomb takes the first
    // one's place: unlike fires, bombs are not refused for being close.
    Area& area = level(1);
    const uint32_t a = area.createBomb(V3f(10.4f, 20.5f, 0));
    const uint32_t b = area.createBomb(V3f(10.4f, 20.5f, 0));
    const uint32_t c = area.createSuperBomb(V3f(-3.5f, 7.2f, 0));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(at(a), V3f(10, 24, 0));
    EXPECT_EQ(at(b), V3f(10, 24, 0));
    EXPECT_EQ(at(c), V3f(-4, 10, 0));
    EXPECT_EQ(area.entities, (std::vector<unsigned>{a, b, c}));
}

// A harmful fire is refused, with 0 returned, when a living fire is nearer than 5 units; fires
// that heal or do nothing are not held to that. The rows share one area and the fires they make
// stay, so changing the order or the places of rows can change later results.
TEST_F(AreaPopulation, FiresKeepTheirDistanceAndTheirBaseDamage)
{
    Area& area = level(1);
    const uint64_t fire = CollisionComponent::kFire;
    const uint32_t first = area.createFire(V3f(100, 100, 0), 4, fire);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(System::Ent::getCollision(first).damage, 4);
    EXPECT_EQ(System::Ent::getCollision(first).baseDamage, Constants::hp(2)) << "the template's base damage stays";
    struct Case {
        const char* what;
        V3f at;
        int damage;
        bool made;
        const char* title;
    };
    const Case cases[] = {
        {"hurting, 4.9 away", V3f(104.9f, 100, 0), 3, false, ""},
        {"hurting, 5 away", V3f(105, 100, 0), 3, true, "FireSmart"},
        {"healing, on top", V3f(100, 100, 0), -2, true, "FireSmart"},
        {"harmless, on top", V3f(100, 100, 0), 0, true, "0light"},
    };
    for (const Case& c : cases) {
        const uint32_t eid = area.createFire(c.at, c.damage, fire);
        EXPECT_EQ(eid != 0, c.made) << c.what;
        if (eid != 0) {
            EXPECT_EQ(System::Ent::getProfile(eid).profile->getTitle(), c.title) << c.what;
            EXPECT_EQ(System::Ent::getCollision(eid).damage, c.damage) << c.what;
            EXPECT_EQ(System::Ent::getCollision(eid).category, fire) << c.what;
            EXPECT_EQ(System::Ent::getCollision(eid).baseCategory, fire) << c.what;
        }
    }
    // A dead fire no longer keeps others away.
    const uint32_t spent = area.createFire(V3f(300, 300, 0), 3, fire);
    // Placed far from the fires around x = 100, so that only this one can refuse its neighbour one
    // unit away.
    ASSERT_NE(spent, 0u);
    EXPECT_EQ(area.createFire(V3f(301, 300, 0), 3, fire), 0u);
    // Only the hp changes; the entity and its place remain. The next call succeeds, so the hp
    // decides whether a fire still counts.
    Entity::getWritable<HealthComponent>(spent).hp = 0;
    EXPECT_NE(area.createFire(V3f(301, 300, 0), 3, fire), 0u);
}

// ---- story spawns ----------------------------------------------------------------------------------

TEST_F(AreaPopulation, SpawnsCountTheirNamesAndOnlyTheFirstCarriesTheItem)
{
    // A count of zero or less makes nothing, returns 0 and leaves the reward flag set for a later
    // try. A count of 3 returns the last id, enters 3 in names and spends the flag.
    Area& area = level(2, kFlagRewardItem);
    EXPECT_EQ(area.spawn("Grunt", 0, 0, kItemBomb), 0u);
    EXPECT_EQ(area.spawn("Grunt", -2, 0, kItemBomb), 0u);
    EXPECT_NE(area.flags & kFlagRewardItem, 0u) << "nothing made keeps the reward";
    EXPECT_TRUE(area.entities.empty());

    const uint32_t last = area.spawn("Grunt", 3, 0, kItemBomb);
    ASSERT_EQ(area.entities.size(), 3u);
    EXPECT_EQ(last, area.entities.back());
    EXPECT_EQ(area.names["Grunt"], 3);
    EXPECT_EQ(area.flags & kFlagRewardItem, 0u);
    std::vector<ItemType> carried;
    for (uint32_t eid : area.entities) {
        // spawnItem may also hold an ordinary drop, so only an item marked kImportantItem is taken
        // as the reward; others are listed as 0.
        const HealthComponent& h = System::Ent::getHealth(eid);
        carried.push_back((h.flags & HealthComponent::kImportantItem) != 0 ? h.spawnItem : 0);
    }
    EXPECT_EQ(carried, (std::vector<ItemType>{kItemBomb, 0, 0}));

    // Removing the foes takes them off the names table as well. At zero the key itself goes, which
    // is why count() is used: reading the name with [] would create the key.
    area.unspawnAll(CollisionComponent::kFoe);
    EXPECT_TRUE(area.entities.empty());
    EXPECT_EQ(area.names.count("Grunt"), 0u);
    // An entity nobody owns changes nothing, not even the names.
    area.names["Grunt"] = 1;
    // The stray is not entered in area.entities, so the name count set just before must survive
    // the call.
    const uint32_t stray = Entity::create();
    area.unspawn(stray);
    EXPECT_EQ(area.names["Grunt"], 1);
}

// ---- Zero ------------------------------------------------------------------------------------------

// Zero's cases run on the game's clock, stepped by hand with every system
// silent, so the pause of the sword telekinesis scene is timed in steps.
class ZeroCases : public testsupport::SteppedClock {
protected:
    static void SetUpTestSuite() { definePopulationProfiles(); }
    static void TearDownTestSuite() { gametest::restoreProfiles(); }

    void SetUp() override
    {
        SteppedClock::SetUp();
        // The world data is global, so it is set aside, replaced by the small style table below
        // and put back in TearDown(). The style bare has swordless set; reset() assigns it to
        // level 1.
        _savedData = worldstate::worldData;
        worldstate::worldData.clear();
        // Level 1 is the swordless one (its style key is set in reset()).
        ASSERT_TRUE(worldstate::worldData.parseData("defaults\n\tstyle  plain\n"
                                                    "plain\n\tattributes\n\t\tstyleChar  p\n"
                                                    "bare\n\tattributes\n\t\tstyleChar  b\n\t\tswordless  1\n"));
        gametest::setBlockSize(V3f(kBlock, kBlock, kBlock));
        tickDrive() = silentDrive();
        startLoop();
    }
    void TearDown() override
    {
        // reset() drops scheduled functions and story state while the test's world data is still
        // loaded; the saved data returns last. setMapPositions({}) has to follow reset(), which
        // puts seven places on the map.
        SteppedClock::TearDown();
        reset();
        GameScene::setMapPositions({});
        gametest::clearEntities();
        worldstate::worldData = _savedData;
    }

    // A world up for 10 s with seven areas on the map, level 1 swordless
    // and every boss alive, no hero, nothing paused or scheduled.
    static void reset()
    {
        // Runs before each table row, because rows change several of these globals. Flux::fluxType
        // is not among them; the table loop puts that back itself.
        gametest::clearEntities();
        GameScene::_freeEids.clear();
        Tick::clearFuncs();
        StorySystem::clear();
        GameLocal::permadeath = false;
        worldstate::world.styleKeys[1] = "bare";
        // The age is measured against the test clock's fakeNow. 10 s and seven places are enough
        // for a first meeting; rows below show that 5 s or six places are not.
        worldstate::world.creationTime = testsupport::fakeNow - 10;
        GameScene::setMapPositions(std::vector<V3i>(7, V3i::ZERO));
    }

    // The area Zero's build runs in, made the world's current one.
    static Area& current(const V3i& pos, uint64_t flags = 0)
    {
        Area& area = gametest::addArea(pos, flags);
        worldstate::world.pos = pos;
        return area;
    }
    // Overworld area (1, 1) on the way to the entrance of level 1, two
    // areas east; made after the entrance so the reference stays good.
    static Area& onTheRoute(uint64_t flags = 0)
    {
        // The entrance lies in the same row of areas, so the way from (1, 1) leads east, which is
        // why the table expects Zero at the east edge.
        gametest::addArea(V3i(3, 1, 0), kFlagEntrance | flagNumber(1));
        return current(V3i(1, 1, 0), flags);
    }
    // The underground entrance to level 1 (swordless), its hidden stairs at
    // tile (5, 6).
    static Area& undergroundEntrance()
    {
        Area& area = current(V3i(1, 1, -8));
        area.exitDest = V3i(0, 0, 1);
        area.hiddenStairs = V3i(5, 6, 0);
        return area;
    }
    // Level n sits in bit n + 31, so level 1 is bit 32 and level 10 is bit 41. The 1 is widened
    // before the shift, because shifting a 32-bit value that far is undefined.
    static uint64_t flagNumber(int n) { return uint64_t(1) << (n + 31); }
    // Hero 0 holding counts, standing at at.
    static void heroAt(const std::map<ItemType, int>& counts, const V3f& at)
    {
        const uint32_t eid = Entity::create();
        auto* gear = new GearComponent();
        gear->active = true;
        gear->counts = counts;
        Entity::addComponent(GearComponent::cid, eid, gear);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        System::Ent hero(eid);
        GameScene::addHero(hero);
    }
    // The story's "zero2" rule, fitting anywhere.
    static void zero2()
    {
        StoryNode node;
        node.ruleName = "zero2";
        storysystem::storyNodes.push_back(node);
    }
    // Both ends are included: defeat(2, 10) leaves the boss of level 1 alive, and defeat(1, 1)
    // beats just that one.
    static void defeat(int from, int to)
    {
        for (int d = from; d <= to; ++d) {
            World::setBossStatus(BossStatus::defeated, d);
        }
    }
    // Three switches of level z held: a swordless before-boss room calls Zero.
    static std::map<ItemType, int> switchesOf(int z)
    {
        // The item types are made from level and number, so z has to match the level of the room a
        // row prepares; the rows below use 3 for both.
        std::map<ItemType, int> gear;
        for (int n = 9; n <= 11; ++n) {
            gear[Constants::getItemTypeForDungeonKey(z, n)] = 1;
        }
        return gear;
    }
    // The middle of a tile in x and its lower edge in y: tile(5, 5) is (88, 80). The tile may lie
    // outside the area, as tile(0, -4) does.
    static V3f tile(float x, float y) { return V3f((x + 0.5f) * kBlock, y * kBlock, 0); }

    // Steps until the game runs again, at most limit.
    static int stepsPaused(int limit)
    {
        // The limit ends the loop if the game does not resume. The caller then gets limit back and
        // has to check isPaused() itself. With nothing paused the result is 0.
        int steps = 0;
        while (Game::isPaused() && steps < limit) {
            frames(1);
            ++steps;
        }
        return steps;
    }

private:
    ValTree _savedData;
};

TEST_F(ZeroCases, ZeroComesWhereTheRouteAndThePlaceCallForHim)
{
    // prepare is a plain function pointer, so its lambda cannot capture; it changes the globals
    // reset() has set and returns the area to ask. Rows that expect nobody leave place, mode,
    // facing and animation empty, as these are then not compared, but the fields from key on are
    // compared for every row.
    struct Case {
        const char* what;
        Area& (*prepare)();
        bool made;
        V3f at;
        int mode;
        CompassDir facing;
        const char* animation;
        const char* key;  // the route's world value afterwards
        int engaged;
        bool visible;     // "zeroVisible"
        float pause;      // seconds the telekinesis scene holds the game; 0 none
        bool sword;       // "SwordTelekinesis" made
    };
    // The east edge's middle: the way out when the maze gives no path.
    const V3f edge = tile(20, 10);
    // Many rows differ from a neighbour in a single condition and show what it does, so read them
    // in pairs. The edge is tile (20, 10), or (328, 160) in units.
    const Case cases[] = {
        // The overworld's routes.
        {"overworld, unarmed: nobody", [] () -> Area& { gametest::addHero({}); return onTheRoute(); }, false, {}, 0,
         kCompassNone, "", "zeroEngaged1", 0, false, 0, false},
        {"armed, on the way to the first swordless level: at the edge, the route engaged",
         [] () -> Area& { gametest::addHero({{kItemSword, 1}}); return onTheRoute(); }, true, edge, 1, kCompassNone,
         "invisible", "zeroEngaged1", 1, true, 0, false},
        {"a world up only 5 s: nobody, the route not engaged",
         [] () -> Area& {
             // Half of the 10 s that reset() gives: with all else as in the row above, he stays
             // away and the route's value stays 0.
             worldstate::world.creationTime = testsupport::fakeNow - 5;
             gametest::addHero({{kItemSword, 1}});
             return onTheRoute();
         },
         false, {}, 0, kCompassNone, "", "zeroEngaged1", 0, false, 0, false},
        {"six places on the map: nobody",
         [] () -> Area& {
             GameScene::setMapPositions(std::vector<V3i>(6, V3i::ZERO));
             gametest::addHero({{kItemSword, 1}});
             return onTheRoute();
         },
         false, {}, 0, kCompassNone, "", "zeroEngaged1", 0, false, 0, false},
        {"a young world on a route engaged before: he keeps coming",
         [] () -> Area& {
             // Both conditions fail here, with 1 s and no places at all, but the value left by an
             // earlier meeting outweighs them. They hold back only the first engagement.
             worldstate::world.creationTime = testsupport::fakeNow - 1;
             GameScene::setMapPositions({});
             World::setValue("zeroEngaged1", 1);
             gametest::addHero({{kItemSword, 1}});
             return onTheRoute();
         },
         true, edge, 1, kCompassNone, "invisible", "zeroEngaged1", 1, true, 0, false},
        {"the hero within a third of the area of his place: nobody (engaged all the same)",
         [] () -> Area& { heroAt({{kItemSword, 1}}, tile(18, 10)); return onTheRoute(); }, false, {}, 0,
         kCompassNone, "", "zeroEngaged1", 1, false, 0, false},
        {"at home: nobody", [] () -> Area& { gametest::addHero({{kItemSword, 1}}); return onTheRoute(kFlagHome); },
         false, {}, 0, kCompassNone, "", "zeroEngaged1", 0, false, 0, false},
        {"no swordless level left: nobody",
         [] () -> Area& { defeat(1, 1); gametest::addHero({{kItemSword, 1}}); return onTheRoute(); }, false, {}, 0,
         kCompassNone, "", "zeroEngaged-1", 0, false, 0, false},
        {"every sworded boss beaten, a swordless level left: nobody",
         [] () -> Area& { defeat(2, 10); gametest::addHero({{kItemSword, 1}}); return onTheRoute(); }, false, {}, 0,
         kCompassNone, "", "zeroEngaged1", 0, false, 0, false},
        {"the Velle route goes on past every boss, keyed by the swordless level",
         [] () -> Area& {
             // Without the Velle place these beaten bosses keep him away, as the row above shows.
             // With it he still comes, and the hero needs no sword: the container is enough.
             defeat(2, 10);
             gametest::addArea(V3i(2, 3, 0)).pattern = kPatternVelleOverworld;
             gametest::addHero({{kItemSuperBombContainer2, 1}});
             return onTheRoute();
         },
         true, edge, 1, kCompassNone, "invisible", "zeroEngaged1", 1, true, 0, false},
        {"the Velle route, too, once the ship lies fallen and the hero can meditate",
         [] () -> Area& {
             defeat(2, 10);
             gametest::addArea(V3i(2, 3, 0)).pattern = kPatternVelleOverworld;
             // The other way onto the Velle route, without the container. The count for the fallen
             // ship is asked from the shipped story through gives() instead of being written here.
             gametest::addHero({{kItemSword, 1},
                                {kItemMeditate, 1},
                                {kItemShipFall, shippedstory::gives("shipDown", kItemShipFall)}});
             return onTheRoute();
         },
         true, edge, 1, kCompassNone, "invisible", "zeroEngaged1", 1, true, 0, false},
        {"the Velle route once Velle is held: back to the swordless level",
         [] () -> Area& {
             // Holding Velle as well closes that route again. What remains is the swordless level,
             // where the beaten bosses keep him away.
             defeat(2, 10);
             gametest::addArea(V3i(2, 3, 0)).pattern = kPatternVelleOverworld;
             gametest::addHero({{kItemSuperBombContainer2, 1}, {kItemVelle, 1}});
             return onTheRoute();
         },
         false, {}, 0, kCompassNone, "", "zeroEngaged1", 0, false, 0, false},
        // The overworld's own places.
        {"the ship, even beside the hero",
         [] () -> Area& {
             // The hero stands exactly where Zero is planned and carries nothing, so this place is
             // bound neither by the distance rule nor by the need for arms.
             heroAt({}, tile(0, -4));
             Area& area = current(V3i(1, 1, 0));
             area.pattern = kPatternZeroShip1;
             return area;
         },
         true, tile(0, -4), 1, kCompassN, "invisible", "zeroEngaged1", 0, false, 0, false},
        {"the ship reached upstairs follows the overworld's rules",
         [] () -> Area& {
             Flux::fluxType = kFluxUpstairs;
             gametest::addHero({});
             Area& area = current(V3i(1, 1, 0));
             area.pattern = kPatternZeroShip1;
             return area;
         },
         false, {}, 0, kCompassNone, "", "zeroEngaged1", 0, false, 0, false},
        {"the outro at the overworld's start",
         [] () -> Area& { Flux::fluxType = kFluxOutro; gametest::addHero({}); return current(V3i(1, 1, 0), kFlagEntrance); },
         true, tile(10, 9), 30, kCompassNone, "invisible", "zeroEngaged1", 0, false, 0, false},
        {"the outro with five droidsmiths",
         [] () -> Area& {
             Flux::fluxType = kFluxOutro;
             gametest::addHero({{kItemDroidsmith, 5}});
             return current(V3i(1, 1, 0), kFlagEntrance);
         },
         true, tile(10, 9), 10, kCompassNone, "invisible", "zeroEngaged1", 0, false, 0, false},
        // Below the overworld.
        {"an underground entrance to a swordless level: under its stairs",
         [] () -> Area& { gametest::addHero({}); return undergroundEntrance(); },
         true, tile(5, 5), 0, kCompassS, "invisible", "zeroEngaged1", 0, false, 0, false},
        {"the same where the story's zero2 fits too: still under the stairs",
         [] () -> Area& { zero2(); gametest::addHero({}); return undergroundEntrance(); },
         true, tile(5, 5), 0, kCompassS, "invisible", "zeroEngaged1", 0, false, 0, false},
        {"zero2: the sword telekinesis holds the game 12 s",
         [] () -> Area& { zero2(); gametest::addHero({}); return current(V3i(1, 1, 3)); }, true, tile(10, 19), 3,
         kCompassS, "run", "zeroEngaged1", 0, false, 12, true},
        {"zero2 in a permadeath game: 2 s and no sword",
         [] () -> Area& {
             // Permadeath keeps the place but changes the mode from 3 to 4, turns him north, cuts
             // the pause to 2 s and makes no sword.
             zero2();
             GameLocal::permadeath = true;
             gametest::addHero({});
             return current(V3i(1, 1, 3));
         },
         true, tile(10, 19), 4, kCompassN, "run", "zeroEngaged1", 0, false, 2, false},
        {"a swordless before-boss room with three switches",
         [] () -> Area& {
             gametest::addHero(switchesOf(3));
             return current(V3i(1, 1, 3), kFlagBeforeBoss | kFlagSwordless);
         },
         true, tile(12, 7), 5, kCompassNone, "invisible", "zeroEngaged1", 0, false, 0, false},
        {"the same with its only door east: two tiles west of the middle",
         [] () -> Area& {
             gametest::addHero(switchesOf(3));
             Area& area = current(V3i(1, 1, 3), kFlagBeforeBoss | kFlagSwordless);
             // The door's far side is (2, 1, 3), one step east of the area's (1, 1, 3). Zero
             // changes from two tiles east of the middle column 10 to two tiles west of it, tile
             // 12 to tile 8, away from that door.
             area.doors.push_back(DungeonDoor(0, 1, area.pos, V3i(2, 1, 3)));
             return area;
         },
         true, tile(8, 7), 5, kCompassNone, "invisible", "zeroEngaged1", 0, false, 0, false},
        {"the same while meditating: nobody",
         [] () -> Area& {
             std::map<ItemType, int> gear = switchesOf(3);
             gear[kItemMeditate] = 1;
             gametest::addHero(gear);
             return current(V3i(1, 1, 3), kFlagBeforeBoss | kFlagSwordless);
         },
         false, {}, 0, kCompassNone, "", "zeroEngaged1", 0, false, 0, false},
        {"level 10's before-boss room in the outro",
         [] () -> Area& {
             Flux::fluxType = kFluxOutro;
             gametest::addHero({});
             Area& area = current(V3i(1, 1, 10));
             area.pattern = kPatternBeforeBoss8;
             return area;
         },
         true, tile(10, 8), 30, kCompassNone, "invisible", "zeroEngaged1", 0, false, 0, false},
        {"the ship's smith in the outro, idling",
         [] () -> Area& {
             Flux::fluxType = kFluxOutro;
             gametest::addHero({});
             Area& area = current(V3i(1, 1, -2));
             area.pattern = kPatternShipSmith;
             return area;
         },
         true, tile(12, 11), 20, kCompassNone, kIdle, "zeroEngaged1", 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Area& area = c.prepare();
        // The decision and its lasting effects. (Turning him, his flip and
        // his first animation need a shown sprite: not here.)
        Area::ZeroPlan plan;
        // The plan is read only when the call returns true. The route's value and the story's
        // status are checked either way, because a route can be engaged with nobody made, as in
        // the row with the hero close by.
        ASSERT_EQ(area.planZeroNPC(plan), c.made);
        if (c.made) {
            EXPECT_EQ(plan.pos, c.at);
            EXPECT_EQ(plan.mode, c.mode);
            EXPECT_EQ(plan.facing, c.facing);
            EXPECT_EQ(plan.animation, c.animation);
        }
        EXPECT_EQ(World::getValue(c.key), c.engaged);
        EXPECT_EQ(StorySystem::getStatus("zeroVisible"), c.visible);
        EXPECT_EQ(ProfileComponent::count("SwordTelekinesis"), c.sword ? 1u : 0u);
        for (uint32_t eid : area.entities) {
            // Ten units left of the tile four rows under the middle.
            EXPECT_EQ(System::Ent::getPosition(eid).pos, tile(10, 6) - V3f(10, 0, 0));
        }
        // The scene's pause: held for its seconds, then let go once.
        EXPECT_EQ(Game::isPaused(), c.pause > 0);
        // Steps are 1/60 s: the 12 s scene takes about 720 and the 2 s one about 120, with one
        // step of slack. The cap of 1200 steps is 20 s, well past the longest pause.
        const int steps = stepsPaused(60 * 20);
        EXPECT_NEAR(steps, c.pause * 60, 1.0);
        EXPECT_FALSE(Game::isPaused());
        // The outro rows and the kFluxUpstairs row set this global and reset() leaves it alone, so
        // it has to go back before the next row.
        Flux::fluxType = kFluxNone;
    }
}

// The cactus and the psychedelic reveal turn a Zero standing by a hidden
// way into a swordless level; the story is told when he has not met the
// cactus yet.
TEST_F(ZeroCases, TriggeringZeroDependsOnTheHiddenExitAndTheCactus)
{
    // A Zero must be there and the exit still hidden, or nothing happens. After that cactus1
    // chooses between changing his mode to 2 and setting triggerZero; no row has both results.
    struct Case {
        const char* what;
        bool zero;        // Zero stands there
        bool hidden;      // the exit is still hidden
        bool cactus1;     // the story has "cactus1"
        int mode;         // Zero's mode afterwards
        bool triggered;   // "triggerZero"
    };
    const Case cases[] = {
        {"the cactus met: mode 2, nothing told", true, true, true, 2, false},
        {"not yet: the story is told, the mode kept", true, true, false, 0, true},
        {"the exit already open: nothing", true, false, true, 0, false},
        {"no Zero: nothing", false, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        gametest::addHero({});
        Area& area = undergroundEntrance();
        // Set before Zero is made. He is made even with the exit open, so that row tests the
        // trigger and not his creation.
        area.exitHidden = c.hidden;
        if (c.zero) {
            area.createZeroNPC();
        }
        if (c.cactus1) {
            storysystem::storyData["cactus1"] = 1;
        }
        // Called without an area, so the current area, Zero and the story data all have to be in
        // place by now.
        Area::triggerZeroNPC();
        const uint32_t zero = NameComponent::find("Zero", 0, 0);
        ASSERT_EQ(zero != 0, c.zero);
        if (zero != 0) {
            EXPECT_EQ(System::Ent(zero).ai->mode, c.mode);
        }
        EXPECT_EQ(StorySystem::getStatus("triggerZero"), c.triggered);
    }
}
// ---- the slide ---------------------------------------------------------------------------------------

class AreaSlide : public AreaPopulation {
protected:
    void SetUp() override
    {
        AreaPopulation::SetUp();
        // The slide's length depends on the window, so the director needs a view. This one is 420
        // by 240, and 240 / 420 = 0.5714286 is the factor the north and south rows apply to the
        // width.
        gx::Director::getInstance()->setOpenGLView(testsupport::TestGLView::create(-1, 420, 240));
    }
    void TearDown() override
    {
        // Effects and scheduled functions go before the entities, and the director is ended last,
        // because entities of these tests can hold sprites.
        Lens::clearAll();  // the camera slides the moves start
        Tick::clearFuncs();
        AreaPopulation::TearDown();
        gx::Director::getInstance()->end();
        gx::Director::getInstance()->mainLoop();
    }

    // An owned entity with a position (and a sprite when asked).
    uint32_t owned(Area& area, const V3f& p, bool sprite)
    {
        // Enters the entity in area.entities directly, without createAI(), so no rule about names,
        // places or drops applies and it stands exactly at p.
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(p));
        if (sprite) {
            auto* render = new RenderComponent();
            // The component takes the sprite's reference.
            render->sprite = new Sprite();
            stage()->addChild(render->sprite);
            Entity::addComponent(RenderComponent::cid, eid, render);
        }
        area.entities.push_back(eid);
        return eid;
    }

    gx::Node* stage()
    {
        if (_stage == nullptr) {
            // Made on first use and retained, because create() hands out an object this class does
            // not own. The matching release() is in the destructor, which gtest runs after
            // TearDown(), so the stage outlives the entities cleared there.
            _stage = gx::Node::create();
            _stage->retain();
        }
        return _stage;
    }

    ~AreaSlide() override
    {
        if (_stage != nullptr) {
            _stage->release();
        }
    }

    gx::Node* _stage = nullptr;
};

TEST_F(AreaSlide, EverythingMovesOneScreenAwayFromTheWayOut)
{
    const float W = gx::Director::getInstance()->getWinSize().width;
    // With a width of 0 each shift would be zero and the comparisons below would prove nothing.
    ASSERT_GT(W, 0);
    struct Case {
        CompassDir dir;
        V3f shift;
    };
    // The scene moves against the way out: leaving east shifts it by -W in x, leaving north shifts
    // it down. With W = 420, a thing at x = 100 goes to -320 for east.
    const Case cases[] = {
        {kCompassE, V3f(-W, 0, 0)},
        {kCompassW, V3f(W, 0, 0)},
        {kCompassN, V3f(0, -0.5714286f * W, 0)},
        {kCompassS, V3f(0, 0.5714286f * W, 0)},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        Area& area = level(0);
        const uint32_t thing = owned(area, V3f(100, 100, 0), false);
        // A hero's last position follows, so nothing is interpolated.
        const uint32_t hero = Entity::create();
        // The hero is not in area.entities, so moveEntities() has to reach him as a hero.
        Entity::addComponent(PositionComponent::cid, hero, new PositionComponent(V3f(50, 60, 0)));
        System::Ent heroEnt(hero);
        GameScene::addHero(heroEnt);
        // A door swings about its shifted home; a child moves once with
        // its owner though no list holds it.
        auto* door = new DoorComponent();
        door->openDistance = 20;
        door->basePos = V3f(100, 100, 0);
        Entity::addComponent(DoorComponent::cid, thing, door);
        const uint32_t child = Entity::create();
        Entity::addComponent(PositionComponent::cid, child, new PositionComponent(V3f(10, 10, 0)));
        auto* name = new NameComponent();
        name->owner = thing;
        Entity::addComponent(NameComponent::cid, child, name);
        // Owned by the thing and listed by the area too: still once.
        const uint32_t listedChild = owned(area, V3f(20, 20, 0), false);
        auto* name2 = new NameComponent();
        name2->owner = thing;
        // This child can be reached through the area's list and through its owner. Moved by both,
        // with W = 420 and east as the way out, it would stand at 20 - 840 = -820 instead of -400.
        Entity::addComponent(NameComponent::cid, listedChild, name2);

        area.moveEntities(c.dir, 1.0f);
        EXPECT_EQ(at(thing), V3f(100, 100, 0) + c.shift) << c.dir;
        EXPECT_EQ(System::Ent::getPosition(thing).lastPos, at(thing));
        EXPECT_EQ(at(hero), V3f(50, 60, 0) + c.shift);
        EXPECT_EQ(System::Ent::getPosition(hero).lastPos, at(hero));
        EXPECT_EQ(door->basePos, V3f(100, 100, 0) + c.shift);
        EXPECT_EQ(at(child), V3f(10, 10, 0) + c.shift);
        EXPECT_EQ(at(listedChild), V3f(20, 20, 0) + c.shift);
        // The camera starts where the old scene now stands and glides home.
        ASSERT_FALSE(Lens::getEffects().empty());
        // The loop does not clear the effects between rows, so the list can still hold earlier
        // glides; the newest is at the back.
        const auto* glide = dynamic_cast<const Lens::Slide*>(Lens::getEffects().back());
        ASSERT_NE(glide, nullptr) << c.dir;
        // The glide starts at the very shift the entities got, so the old scene first looks
        // unmoved. The third component is 1 at both ends, so only x and y change.
        EXPECT_EQ(glide->from, V3f(c.shift.x, c.shift.y, 1)) << c.dir;
        EXPECT_EQ(glide->to, V3f(0, 0, 1)) << c.dir;
        EXPECT_DOUBLE_EQ(glide->duration, 1.0);
    }
}

TEST_F(AreaSlide, WhatWouldOverlapTheIncomingAreaHides)
{
    Area& area = level(0);
    // Column 21, the first one past the area's last column 20: (21 + 0.5) * 16 = 344.
    const float marginColumnX = (static_cast<float>(area.width) + 0.5f) * kBlock;
    struct Case {
        CompassDir dir;
        bool eastTileShown;
    };
    // Going east, the margin column lies on the side where the next area arrives, so it is hidden;
    // going west, it stays visible. The tile needs a sprite because hiding is read from it. The
    // first tile stays in the list during the second turn, but each turn checks its own.
    for (const Case c : {Case{kCompassE, false}, Case{kCompassW, true}}) {
        const uint32_t tile = owned(area, V3f(marginColumnX, 5 * kBlock, 0), true);
        area.moveEntities(c.dir, 1.0f);
        EXPECT_EQ(System::Ent::getRender(tile).sprite->isVisible(), c.eastTileShown) << c.dir;
    }
}

}  // namespace
