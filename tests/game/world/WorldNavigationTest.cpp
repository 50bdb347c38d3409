// Where play is guided, on hand-built worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/TeleportPoint.h"
#include "world/World_testing.h"
#include "game/AreaTestSupport.h"
#include "components/GearComponent.h"

namespace {

using worldstate::world;

// Two level styles: a plain one and a swordless one.
const char* const kStyles = R"(defaults
	style  plain
plain
	attributes
		styleChar  p
sworded
	attributes
		styleChar  s
		swordless  1
)";

// The world, the entities, the hero lists and the level styles are process-wide state, so the
// fixture empties them before and after each test. It also swaps in the two styles above and puts
// the saved tree back at the end.
class WorldNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before the clear below, since TearDown has nothing else to restore the styles
        // from.
        _savedData = worldData();
        worldData().clear();
        // A fatal failure here makes gtest skip the test body but still run TearDown, so the saved
        // styles come back even then.
        ASSERT_TRUE(worldData().parseData(kStyles));
        World::clearWorld();
        Entity::dealloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        GameScene::setMapPositions({});
    }
    void TearDown() override
    {
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        GameScene::setMapPositions({});
        Entity::dealloc();
        World::clearWorld();
        worldData() = _savedData;
    }

    // Returns a reference, so that clear, parseData and the assignment in TearDown act on the
    // shared tree and not on a copy.
    static ValTree& worldData() { return worldstate::worldData; }

    static Area& addArea(const V3i& pos, uint64_t flags = 0) { return gametest::addArea(pos, flags, 4); }
    static void addHero(const std::map<ItemType, int>& counts) { gametest::addHero(counts); }

private:
    ValTree _savedData;
};

TEST_F(WorldNavigation, BossesToPlaySkipSwordlessLevels)
{
    // Levels 2 and 5 take the style whose swordless attribute is 1. The lookup for the next boss
    // passes over them, and they are reported by getUnfinishedSwordlessZ instead.
    world.styleKeys[2] = "sworded";
    world.styleKeys[5] = "sworded";
    EXPECT_EQ(World::getFirstUndefeatedBossZ(), 1);
    EXPECT_EQ(World::getUnfinishedSwordlessZ(), 2);
    // Defeats 1, 3, 4 and 6 to 10, eight bosses in all, and leaves the two swordless levels open.
    for (int d = 1; d <= 10; ++d) {
        if (d != 2 && d != 5) {
            World::setBossStatus(BossStatus::defeated, d);
        }
    }
    EXPECT_EQ(World::getFirstUndefeatedBossZ(), -1) << "only swordless levels remain";
    // With 2 done as well, nine entries are defeated. The weather leaves out entry 10, so it works
    // from 8, and 8 % 6 = 2.
    World::setBossStatus(BossStatus::defeated, 2);
    EXPECT_EQ(World::getUnfinishedSwordlessZ(), 5);
    EXPECT_EQ(World::getWeatherType(), 8 % 6) << "entry 10 is not counted";
}

TEST_F(WorldNavigation, LevelsStartAtTheirMazeOrEntranceAndKeepAKey)
{
    EXPECT_EQ(World::getRootKey(0), 4);
    // The fallback comes back unchanged: asking for level 3 yields a position on level 0.
    world.startPos = V3i(7, 7, 0);
    EXPECT_EQ(World::getStartPos(3), V3i(7, 7, 0)) << "no maze, no entrance";
    addArea(V3i(1, 0, 3));
    // Added after a plain area on the same level, so the start found next is chosen by its
    // entrance flag and not by being first. The number bit 4 is what getEntrancePos(3, 4) matches
    // and getEntrancePos(3, 5) does not.
    addArea(V3i(2, 0, 3), kFlagEntrance | flagNumberBit(4));
    EXPECT_EQ(World::getStartPos(3), V3i(2, 0, 3));
    EXPECT_EQ(World::getEntrancePos(3, 4), V3i(2, 0, 3));
    EXPECT_EQ(World::getEntrancePos(3, 5), V3i::INVALID);
    EXPECT_EQ(World::findFlag(3, kFlagEntrance | flagNumberBit(4)), V3i(2, 0, 3));
    EXPECT_EQ(World::findFlag(3, kFlagEntrance | kFlagBoss), V3i::INVALID) << "every bit must be there";
    // Replaces bits 8 to 15 of one block in the level's start area with 29 and keeps the other
    // bits. The root key is that byte modulo 12, so 29 gives 5.
    Blocks::raw(V3i(2, 0, 3), 0, 1) = (Blocks::raw(V3i(2, 0, 3), 0, 1) & ~uint64_t(0xFF00)) | (uint64_t(29) << 8);
    EXPECT_EQ(World::getRootKey(3), 29 % 12);
}

TEST_F(WorldNavigation, TheUnexploredMapSkipsDungeonSecrets)
{
    // This secret area lies exactly where the first query is made, at distance zero, so only its
    // flag can make the search go on to (3, 3, 4).
    addArea(V3i(1, 1, 4), kFlagSecret);
    addArea(V3i(3, 3, 4));
    addArea(V3i(1, 1, 0), kFlagSecret);
    EXPECT_EQ(World::getUnexploredMapPos(V3i(1, 1, 4)), V3i(3, 3, 4)) << "the nearer one is secret";
    EXPECT_EQ(World::getUnexploredMapPos(V3i(0, 0, 0)), V3i(1, 1, 0)) << "the overworld may show secrets";
    // False marks the area as known but not visited, which is enough to drop it from the search.
    // Only the secret area is left on level 4, hence no result.
    GameScene::addMapPos(V3i(3, 3, 4), false);
    EXPECT_EQ(World::getUnexploredMapPos(V3i(1, 1, 4)), V3i::INVALID) << "a known area is shown";
}

TEST_F(WorldNavigation, TheCompassWorksOnlyWhileTheBossIsUnsought)
{
    addArea(V3i(1, 1, 4));
    // The compass rules look at the current area and its level, so the position must be set before
    // asking. The level is 4, the entry whose boss status changes below.
    World::setPos(V3i(1, 1, 4));
    EXPECT_FALSE(World::canUseCompass(1));
    EXPECT_TRUE(World::canUseCompass(2));
    World::setBossStatus(BossStatus::tracked, 4);
    EXPECT_FALSE(World::canUseCompass(2)) << "the drones are already out";
    // Set back to undefeated so that the boss room flag alone explains the next refusals.
    World::setBossStatus(BossStatus::undefeated, 4);
    // Area::area() hands out the current area itself, so the flag stays on the record that
    // canUseCompass and canUseMap read.
    Area::area().flags |= kFlagBoss;
    EXPECT_FALSE(World::canUseCompass(2)) << "not in the boss room";
    EXPECT_FALSE(World::canUseMap(2)) << "nor the map";
}

TEST_F(WorldNavigation, PlacesAreLabelledByTheirFirstFittingRule)
{
    world.startPos = V3i(1, 1, 0);
    // This area fits two rules, home and refill, and home wins. It is not added to the map
    // positions, unlike the two areas whose labels depend on having been visited.
    addArea(V3i(1, 1, 0), kFlagRefill | kFlagHome);
    addArea(V3i(2, 1, 0), kFlagRefill);
    addArea(V3i(0, 1, 0));
    GameScene::addMapPos(V3i(2, 1, 0), true);
    GameScene::addMapPos(V3i(0, 1, 0), true);
    std::string label;
    char letter = '?';
    World::describePos(V3i(1, 1, 0), label, letter);
    EXPECT_EQ(letter, 'H') << "home, though a refill too";
    EXPECT_EQ(label, Game::getLocalizedString("menuTeleportHome") + ".");
    World::describePos(V3i(2, 1, 0), label, letter);
    EXPECT_EQ(letter, 'R');
    // The same label and letter are passed again, so the blank letter also shows that the earlier
    // 'R' is overwritten.
    World::describePos(V3i(0, 1, 0), label, letter);
    EXPECT_EQ(letter, ' ');
    EXPECT_EQ(label, Game::getLocalizedString("menuTeleportExplored") + ".");
}

TEST_F(WorldNavigation, MapPagesGatherSideLevelsUnderTheirDungeon)
{
    struct Case {
        V3i in;
        V3i out;
    };
    addArea(V3i(0, 0, -40), kFlagEntrance).setExitDest(V3i(5, 6, 0));  // a secret level's start
    addArea(V3i(0, 0, -20), kFlagEntrance).setExitDest(V3i(0, 0, 3));
    // A secret level's position becomes the place its entrance exits to, x and y included, as (0,
    // 0, -40) gives (5, 6, 0). Level -20 turns into level 0 even though its exit leads to level 3.
    // In the other rows x and y stay and at most the level changes: 9 shares page 10 with its
    // underground entrance, and 4 shares page -4 with its extra level.
    const std::vector<Case> cases = {
        {V3i(1, 1, -2), V3i(1, 1, 50)},
        {V3i(1, 1, -16), V3i(1, 1, 10)},  // dungeon 9's underground entrance
        {V3i(1, 1, 9), V3i(1, 1, 10)},
        {V3i(1, 1, 4), V3i(1, 1, -4)},
        {V3i(1, 1, Constants::getExtraLevelZ(4, 2)), V3i(1, 1, -4)},
        {V3i(0, 0, -40), V3i(5, 6, 0)},
        {V3i(0, 0, -20), V3i(0, 0, 0)},
        {V3i(3, 3, 0), V3i(3, 3, 0)},
    };
    for (const Case& c : cases) {
        // filterPos rewrites its argument in place, so it gets a copy and the failure message can
        // still name the input.
        V3i p = c.in;
        World::filterPos(p);
        EXPECT_EQ(p, c.out) << c.in.desc();
    }
}

TEST_F(WorldNavigation, CompanionsAndTeleports)
{
    // The crow: with the entrance exactly at p, one area west.
    world.mazes[0].setup(4, 4, 0, 0);
    EXPECT_EQ(World::getNextCrowPos(V3i(2, 2, 0)).z, 0);
    // Asks the maze for the same entrance the crow heads for: the one of the first level whose
    // boss is still undefeated.
    const V3i e = World::getMaze(0).findEntrance(World::getFirstUndefeatedBossZ());
    EXPECT_EQ(World::getNextCrowPos(e), V3i(e.x - 1, e.y, e.z));

    EXPECT_EQ(World::getNextBirdsPos(V3i(2, 2, 0)), V3i::INVALID);
    addArea(V3i(3, 2, 0));
    EXPECT_EQ(World::getNextBirdsPos(V3i(2, 2, 0)), V3i(3, 2, 0));

    // The list starts with a marker entry, which must survive the call made without the item.
    std::vector<V3i> out = {V3i(9, 9, 9)};
    World::getTeleportDestinations(out, V3i(2, 2, 0));
    EXPECT_EQ(out, (std::vector<V3i>{V3i(9, 9, 9)})) << "no teleport item";
    addHero({{54, 1}});
    world.startPos = V3i(0, 0, 0);
    addArea(V3i(0, 0, -2), kFlagEntrance);  // the ship
    addArea(V3i(1, 2, 0), kFlagRefill);
    GameScene::addMapPos(V3i(1, 2, 0), true);
    // Emptied so that the size of 3 counts this call's entries and not the marker.
    out.clear();
    World::getTeleportDestinations(out, V3i(2, 2, 0));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], World::getStartPos(-2)) << "the ship first";
    EXPECT_EQ(out[1], V3i(0, 0, 0)) << "then home";
    EXPECT_EQ(out[2], V3i(1, 2, 0)) << "then the visited refills";
    EXPECT_TRUE(GameScene::hasMapPos(World::getStartPos(-2), 2)) << "the ship is marked visited";
}

TEST_F(WorldNavigation, TheLastTeleportIsOfferedOnlyFromAWellFormedSavedPointInTheWorld)
{
    addHero({{54, 1}});
    world.startPos = V3i(0, 0, 0);
    addArea(V3i(0, 0, -2), kFlagEntrance);  // the ship
    addArea(V3i(3, 1, 0));
    struct Case {
        const char* saved;
        bool offered;
    };
    // The first two texts are taken. The rest break one rule each, such as a third part beyond the
    // 32-bit range or a point where no area stands.
    const Case cases[] = {
        {"3,1,0,120,80", true},
        {"3,1,0,-4,0", true},     // the hero's place is the arrival's to check
        {"3,1,0", false},         // too few parts
        {"1,2", false},
        {"3,1,0,120,80,7", false},
        {"a,b,c,d,e", false},
        {"3,1,0,12.5,80", false},
        {"3,1x,0,120,80", false},
        {" 3,1,0,120,80", false},
        {"3,1,0,,80", false},
        {"3,1,99999999999,120,80", false},
        {"8,8,0,120,80", false},  // no such area in this world
    };
    for (const Case& c : cases) {
        Game::setSaveGameKeyVal("tp", c.saved);
        std::vector<V3i> out;
        // Asked from the ship itself, so the ship is not offered. Home is then the one entry left
        // when the saved point is refused.
        World::getTeleportDestinations(out, V3i(0, 0, -2));
        EXPECT_EQ(std::find(out.begin(), out.end(), V3i(3, 1, 0)) != out.end(), c.offered) << c.saved;
        if (!c.offered) {
            EXPECT_EQ(out, (std::vector<V3i>{V3i(0, 0, 0)})) << c.saved << ": only home from the ship";
        }
        std::string label;
        // Reset in each round, so an 'L' from an accepted text cannot carry over to a refused one.
        char letter = '?';
        World::describePos(V3i(3, 1, 0), label, letter);
        EXPECT_EQ(letter == 'L', c.offered) << c.saved;
    }
    // TearDown does not touch save keys, so the test clears its own.
    Game::setSaveGameKeyVal("tp", "");
}

TEST(TeleportPoint, WritesFiveWholeNumbersAndReadsThemBack)
{
    // Negative values in both the area and the hero's place check that a minus sign is not taken
    // for a separator.
    TeleportPoint point;
    point.area = V3i(-3, 12, 0);
    point.x = 172;
    point.y = -18;
    EXPECT_EQ(point.text(), "-3,12,0,172,-18");
    TeleportPoint read;
    ASSERT_TRUE(TeleportPoint::parse(point.text(), read));
    EXPECT_EQ(read.area, point.area);
    EXPECT_EQ(read.x, 172);
    EXPECT_EQ(read.y, -18);

    // A failed read leaves what was there.
    EXPECT_FALSE(TeleportPoint::parse("-,1,2,3,4", read));
    EXPECT_FALSE(TeleportPoint::parse("", read));
    EXPECT_EQ(read.area, point.area);
    EXPECT_EQ(read.x, 172);
}

TEST_F(WorldNavigation, FoesGrowCleverWithDepthAndTheHerosGear)
{
    Area& deep = addArea(V3i(0, 0, 8));
    // Starts below any expected result, so an output left unwritten would fail the checks.
    float a = -1;
    float b = -1;
    World::getIntelligence(deep, a, b);
    EXPECT_FLOAT_EQ(a, 1.0f) << "8 / 7, clamped";
    EXPECT_FLOAT_EQ(b, 1.0f);
    // Measured before a hero exists, so depth stands alone: the first figure is z / 7 and the
    // second is 0.
    Area& shallow = addArea(V3i(0, 0, 1));
    World::getIntelligence(shallow, a, b);
    EXPECT_FLOAT_EQ(a, 1.0f / 7.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    // A sword and a chip: 2 + 3 of 44 entries.
    addHero({{9, 1}, {48, 1}, {17, 0}});
    EXPECT_FLOAT_EQ(System::Ent::getGear(GameScene::hero(0)->eid).getPower(), 5.0f / 44.0f);
    // The gear's share is added to both figures: 1/7 + 5/44 is about 0.256, and 0 + 5/44 about
    // 0.114.
    World::getIntelligence(shallow, a, b);
    EXPECT_FLOAT_EQ(a, 1.0f / 7.0f + 5.0f / 44.0f);
    EXPECT_FLOAT_EQ(b, 5.0f / 44.0f);
}

}  // namespace
