// The fade pair's and the stairs' rules: when the teleport return point is
// stored, how a saved one is read back on arrival, which way heroes
// arriving by stairs face, and what arriving at a dungeon entrance saves
// and grants.
#include <gtest/gtest.h>

#include <string>

#include "base/Constants.h"
#include "base/Words.h"
#include "components/HealthComponent.h"
#include "components/PositionComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "systems/RenderSystem.h"
#include "world/World.h"
#include "world/TeleportPoint.h"

namespace {

// Table-driven checks of the rules applied around a change of area, where each row's label or
// input is printed when it fails. The first four tests pass plain values to free functions and
// need no game state. The last one runs on a fixture with a hero, because arrivedDungeon takes no
// arguments: it works from the new area's position, that area's flags and the running countdown,
// and its results are read back from the save and the world values.
TEST(FadePhase, TheTeleportReturnPointIsStoredOnlyFromOrdinaryPlaces)
{
    const V3i field(4, 2, 0);
    const V3i elsewhere(1, 1, 0);
    struct Row {
        const char* what;
        V3i from;
        V3i to;
        uint64_t flags;
        ItemType item;
        const char* text;
        bool stored;
    };
    // The ship and home rows carry the teleport item, and the ship row the map text too, so their
    // refusal can only come from the place itself. The text "other" shows that not just any text
    // lets a flagged area through.
    const Row rows[] = {
        {"an ordinary area", field, elsewhere, 0, 0, "", true},
        {"a dungeon room", V3i(2, 3, 4), elsewhere, 0, 0, "", true},
        {"the same area", field, field, 0, 0, "", false},
        {"the ship", V3i(0, 0, -2), elsewhere, 0, kItemTeleport, "teleportFromMap", false},
        {"home", field, elsewhere, kFlagHome, kItemTeleport, "", false},
        {"a refill", field, elsewhere, kFlagRefill, 0, "", false},
        {"an entrance by other means", field, elsewhere, kFlagEntrance, 0, "", false},
        {"an entrance with the teleport item", field, elsewhere, kFlagEntrance, kItemTeleport, "", true},
        {"an entrance from the map", field, elsewhere, kFlagEntrance, 0, "teleportFromMap", true},
        {"before the boss by other means", field, elsewhere, kFlagBeforeBoss, 0, "other", false},
        {"before the boss with the item", field, elsewhere, kFlagBeforeBoss, kItemTeleport, "", true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(shouldStoreTeleportReturn(r.from, r.to, r.flags, r.item, r.text), r.stored) << r.what;
    }
}

TEST(FadePhase, ASavedReturnPointPlacesTheHeroOnlyWhenItIsSoundAndForThisArea)
{
    const V3i here(7, 1, 0);
    struct Row {
        const char* saved;
        bool placed;
        V3f at;
    };
    // The first three numbers are the area and must equal here; the last two become x and y, with
    // z set to 0. Parsing is strict: a missing number, a fraction or a trailing letter refuses the
    // whole text.
    const Row rows[] = {
        {"7,1,0,172,18", true, V3f(172, 18, 0)},
        {"7,1,0,-3,40", true, V3f(-3, 40, 0)},  // whether it may stand there is asked next
        {"7,1,1,172,18", false, V3f()},         // another area
        {"1,2", false, V3f()},
        {"a,b,c,d,e", false, V3f()},
        {"7,1,0,172", false, V3f()},
        {"7,1,0,17.5,18", false, V3f()},
        {"7,1,0,172,18x", false, V3f()},
        {"", false, V3f()},
    };
    for (const Row& r : rows) {
        // No row expects this value, so a refused text that still wrote to the output would show.
        V3f at(-1, -1, -1);
        EXPECT_EQ(teleportReturnFor(r.saved, here, at), r.placed) << r.saved;
        EXPECT_EQ(at, r.placed ? r.at : V3f(-1, -1, -1)) << r.saved << ": untouched unless placed";
    }
    // What the fade-out writes reads back.
    TeleportPoint point;
    point.area = here;
    point.x = 90;
    point.y = 33;
    V3f at;
    ASSERT_TRUE(teleportReturnFor(point.text(), here, at));
    EXPECT_EQ(at, V3f(90, 33, 0));
}

TEST(FadePhase, StairsFaceTheMiddleFromTheSidesElseNorthOrSouth)
{
    // An area 20 tiles wide and 12 high: middle column 10, a quarter 5.
    struct Row {
        int x, y;
        CompassDir facing;
    };
    // Column 16 is 6 from the middle, more than the quarter, so the side decides; column 15 is
    // exactly 5 away and the row decides instead. Row 7 gives north, while row 6, half the height,
    // still gives south.
    const Row rows[] = {
        {16, 3, kCompassE}, {4, 3, kCompassW},   {15, 9, kCompassN}, {5, 9, kCompassN},
        {10, 7, kCompassN}, {10, 6, kCompassS},  {12, 2, kCompassS}, {0, 11, kCompassW},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(stairsFacing(r.x, r.y, 20, 12), r.facing) << r.x << "," << r.y;
    }
}

TEST(FadePhase, HeroesRunOffTheStairsBelowTowardsTheMiddle)
{
    // 20 tiles wide: middle column 10, a quarter 5.
    struct Row {
        int x;
        CompassDir facing;
    };
    // The sides answer opposite to stairsFacing: column 16 gives west here and east there. Columns
    // 5 and 15, exactly a quarter from the middle, still count as central.
    const Row rows[] = {{0, kCompassE}, {4, kCompassE}, {5, kCompassN}, {10, kCompassN},
                        {15, kCompassN}, {16, kCompassW}, {19, kCompassW}};
    for (const Row& r : rows) {
        EXPECT_EQ(stairsArrivalFacing(r.x, 20), r.facing) << r.x;
    }
}

class StairsArrival : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        Game::loadSettings();
        gametest::clearEntities();
        Entity::alloc();
        // The world value's key is looked up from the word table, so the test doesn't depend on
        // its spelling.
        explorer = Words::reverseLookup(Words::kAchievements, 2);
        World::setValue(explorer, 0);
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(100, 100, 0)));
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(12, 12, 0, 0, 0));
        System::Ent hero(eid);
        GameScene::addHero(hero);
        Game::setMyPlayerEid(eid, 0);
    }
    void TearDown() override
    {
        // The countdown, the world value and the transition outlive the fixture object and would
        // leak into later tests.
        RenderSystem::setCountdown(0);
        World::setValue(explorer, 0);
        gametest::clearTransition();
        gametest::clearEntities();
    }
    std::string explorer;
};

TEST_F(StairsArrival, ADungeonEntranceSavesAndGrantsTheExplorerUnlessACountdownRuns)
{
    ASSERT_FALSE(explorer.empty());
    struct Row {
        const char* what;
        uint64_t flags;
        int countdown;
        bool saved;
        bool granted;
    };
    // Saving and granting are separate: the swordless flag stops only the save, a countdown stops
    // both.
    const Row rows[] = {
        {"an entrance", kFlagEntrance, 0, true, true},
        {"a swordless entrance", kFlagEntrance | kFlagSwordless, 0, false, true},
        {"an entrance during a countdown", kFlagEntrance, 30, false, false},
        {"another room", 0, 0, false, false},
    };
    int z = 1;
    for (const Row& r : rows) {
        // A fresh z per row gives each its own area and flags, and its own expected text, from
        // "2,1,1" to "2,1,4".
        const V3i room(2, 1, z++);
        gametest::addArea(room, r.flags);
        // Both results are cleared first, or the first row's save would make the swordless row
        // fail.
        Game::setSaveGameKeyVal("p", "");
        World::setValue(explorer, 0);
        RenderSystem::setCountdown(r.countdown);
        Flux::newAreaPos = room;
        arrivedDungeon();
        const std::string where = std::to_string(room.x) + "," + std::to_string(room.y) + "," + std::to_string(room.z);
        EXPECT_EQ(Game::getSaveGameKeyVal("p"), r.saved ? where : "") << r.what;
        EXPECT_EQ(World::getValue(explorer), r.granted ? 1 : 0) << r.what;
        RenderSystem::setCountdown(0);
    }
}

}  // namespace
