/*
 * Takes play state through a save and back: it is set in the game's systems, written by saveGame,
 * overwritten in memory, and read again through restart, loadPos and loadGame. Changing the live
 * state in between matters, since otherwise a load that did nothing would pass. The story,
 * position and music texts are also checked alone, without a save. Entities, world and story
 * outlive a test, so those that fill them empty them again.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "game/GameFixture.h"
#include "play/GameScene.h"
#include "game/AreaTestSupport.h"
#include "components/HealthComponent.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/GearComponent.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"

namespace {

using gametest::GameFixture;
using gametest::textOf;

TEST(SlotTexts, StoryValuesRoundTrip)
{
    // A bare name counts as 1, a later entry replaces an earlier one, and zero entries are
    // skipped. That last rule means c=0 does not take back c=5, as the final check shows.
    const std::map<std::string, int> parsed = GameLocal::parseStory("a b=3 c=0 a=2");
    EXPECT_EQ(parsed, (std::map<std::string, int>{{"a", 2}, {"b", 3}}));
    EXPECT_EQ(GameLocal::storyText({{"b", 3}, {"a", 1}, {"z", -4}}), "a b=3 z=-4");
    EXPECT_EQ(GameLocal::parseStory(GameLocal::storyText({{"b", 3}, {"a", 1}, {"z", -4}})),
              (std::map<std::string, int>{{"a", 1}, {"b", 3}, {"z", -4}}));
    EXPECT_TRUE(GameLocal::parseStory("").empty());
    EXPECT_EQ(GameLocal::parseStory("c=5 c=0"), (std::map<std::string, int>{{"c", 5}}));
}

TEST(SlotTexts, PositionsKeepTheValidOnesAndNoneIsAComma)
{
    // The lone comma keeps the text from being empty. Reading drops it again, together with 5,6,
    // which lacks a third coordinate.
    EXPECT_EQ(GameLocal::positionsText({}), ",");
    EXPECT_EQ(GameLocal::positionsText({V3i(1, 2, 0), V3i(-3, 4, -2)}), "1,2,0 -3,4,-2");
    EXPECT_EQ(GameLocal::parsePositions("1,2,0  -3,4,-2 5,6 ,"), (std::vector<V3i>{V3i(1, 2, 0), V3i(-3, 4, -2)}));
}

class GameSaveGame : public GameFixture {
protected:
    void TearDown() override { Entity::dealloc(); }
};

TEST_F(GameSaveGame, EquippedButtonsAreSavedOncePerItem)
{
    Entity::alloc();
    const uint32_t hero = Entity::create();
    GearComponent* gear = new GearComponent();
    gear->active = true;
    gear->counts = {{9, 1}, {22, 4}, {118, 1}};
    gear->equipped = {9, 22, 0, 0, 0, 0};
    // Item 53 has no button and must not appear in the saved list; saving twice below must not
    // repeat the other two.
    gear->buttons = {{9, kButtonA}, {22, kButtonB}, {53, kButtonNone}};
    Entity::addComponent(GearComponent::cid, hero, gear);
    Game::setMyPlayerEid(hero, 0);

    Game::newGame("ABCDEF");
    Game::saveGame();
    Game::saveGame();
    restart();
    EXPECT_EQ(textOf(Game::getSaveGameKey("buttons")), "sword  a\nbomb  b\n");
    EXPECT_EQ(Game::getSaveGameKeyVal("items.bomb"), "4");
    EXPECT_EQ(Game::getSaveGameKeyVal("A"), "sword");
    EXPECT_TRUE(Game::hasSaveGame(0));
    Game::setMyPlayerEid(0, 0);
}

TEST_F(GameSaveGame, LoadingRestoresTheTimesAndTheMode)
{
    // One saved time fills both the play time and the game time.
    Game::setSaveGameKeyVal("time", "125.500000");
    Game::setSaveGameKeyVal("mode", "permadeath");
    Game::loadGame();
    EXPECT_EQ(Game::getPlayTime(), 125.5);
    EXPECT_EQ(Game::getGameTime(), 125.5);
    EXPECT_TRUE(Game::isPermadeath());

    // Erasing resets the play time at once. The mode is checked after another load, which finds no
    // entry for it in the emptied slot.
    Game::eraseSaveGame();
    EXPECT_EQ(Game::getPlayTime(), 0.0);
    Game::loadGame();
    EXPECT_FALSE(Game::isPermadeath());
}

TEST_F(GameSaveGame, TheWholeRoadOfASaveSurvivesARestart)
{
    // ~3 is -4, so a negative coordinate passes through the text as well.
    const std::vector<std::vector<V3i>> maps = {{V3i(1, 2, 0), V3i(~3, 4, 0)}, {}};
    for (const auto& map : maps) {
        SCOPED_TRACE(map.size());
        Game::getSaves().clear();
        GameScene::setMapPositions(map);
        // The entry with 0 is not saved, and neither is the music position 0 of Level8 below.
        StorySystem::setAllData({{"metVelle", 1}, {"bridges", 3}, {"none", 0}});
        MusicSystem::setPositions("event:/World 12.5 event:/Level8 0");
        GameLocal::setTimes(75.25, 60, 75.25);
        Game::saveGame();

        GameScene::setMapPositions({V3i(9, 9, 9)});
        StorySystem::clear();
        MusicSystem::setPositions("");
        restart();
        EXPECT_TRUE(Game::hasSaveGame(0)) << "a game with no map positions is still a game";
        EXPECT_EQ(Game::getSaveGameKeyVal("story"), "bridges=3 metVelle");
        Game::loadGame();
        EXPECT_EQ(GameScene::getMapPositions(), map);
        std::map<std::string, int> story;
        StorySystem::getAllData(story);
        EXPECT_EQ(story, (std::map<std::string, int>{{"bridges", 3}, {"metVelle", 1}}));
        EXPECT_EQ(MusicSystem::getPositions(), "event:/World 12.5");
        EXPECT_EQ(Game::getPlayTime(), 75.25);
    }
    GameScene::setMapPositions({});
    StorySystem::clear();
}

TEST_F(GameSaveGame, TheWorldsProgressIsSavedAndPutBackOnTheRebuiltWorld)
{
    World::clearWorld();
    Blocks::alloc(0, 4, 4, 21, 20);
    auto addArea = [](const V3i& pos, uint64_t flags) -> Area& {
        Area& area = worldstate::world.areas.emplace(pos.hash(), Area()).first;
        area.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, flags, 1.0f, 1.0f);
        return area;
    };
    Area& a = addArea(V3i(1, 1, 0), 0);
    Area& b = addArea(V3i(2, 1, 0), kFlagRefill);
    a.doors.emplace_back(0, kDoorLocked, a.pos, b.pos);
    // The passage has a door entry on each side. Only a's east side is unlocked by hand below, and
    // loading has to leave both sides open.
    b.doors.emplace_back(0, kDoorLocked, b.pos, a.pos);
    Blocks::set(a.pos, 2, 10, kTileFirePillar);
    // The exit leads to (0,0,3), which is among the map positions when the game is saved. Loading
    // therefore takes the exit for visited and opens the gate tile at 2, 10.
    a.setExitDest(V3i(0, 0, 3));

    a.setDoorType(kCompassE, kDoorUnlocked);
    World::setBossStatus(BossStatus::defeated, 3);
    GameScene::setMapPositions({V3i(0, 0, 3)});
    Game::saveGame(V3i(2, 1, 0), 12);
    EXPECT_EQ(Game::getSaveGameKeyVal("bosses"), "0,0,0,1,0,0,0,0,0,0,0");

    // The world is built again from its seed: nothing opened, no boss fell.
    a.getDoor(kCompassE).type = kDoorLocked;
    b.getDoor(kCompassW).type = kDoorLocked;
    World::setBosses("0");
    GameScene::setMapPositions({});
    restart();
    World::getPos() = V3i::ZERO;
    Game::loadPos();
    EXPECT_EQ(World::getPos(), V3i(2, 1, 0)) << "a refill keeps the saved position";
    EXPECT_NE(b.flags & kFlagCrow, 0u);
    Game::loadGame();
    EXPECT_EQ(World::getBossStatus(3), BossStatus::defeated);
    EXPECT_EQ(a.getDoor(kCompassE).type, kDoorUnlocked);
    EXPECT_EQ(b.getDoor(kCompassW).type, kDoorUnlocked);
    EXPECT_EQ(Blocks::getData(a.pos, 2, 10), 1u) << "the gate behind the visited exit is open again";

    // Anywhere else the level's start stands in.
    Game::setSaveGameStartPos(V3i(1, 1, 0));
    // Area (1,1,0) carries no refill flag, so loadPos does not use the saved position and goes to
    // (3,2,0), matching the last two numbers given to the maze here.
    worldstate::world.mazes[0].setup(4, 4, 3, 2);
    addArea(V3i(3, 2, 0), 0);
    Game::loadPos();
    EXPECT_EQ(World::getPos(), V3i(3, 2, 0));
    GameScene::setMapPositions({});
    World::clearWorld();
}

TEST_F(GameSaveGame, LoadingPutsBackHealthEquipmentAndTheDisplay)
{
    gametest::clearEntities();
    Entity::alloc();
    gametest::addHero({{9, 3}, {99, 1}, {100, 1}, {22, 2}, {118, 1}});
    System::Ent& hero = *GameScene::hero(0);
    Entity::addComponent(HealthComponent::cid, hero.eid, new HealthComponent(12, 12, 0, 0, 0));
    // The Ent is built again to pick up the health component, which was added after it was made.
    hero = System::Ent(hero.eid);
    Game::setMyPlayerEid(hero.eid, 0);
    Area& plain = gametest::addArea(V3i(1, 1, 0));
    Area& refill = gametest::addArea(V3i(2, 1, 0), kFlagRefill);
    World::setPos(plain.pos);

    struct Case {
        const char* hp;
        const Area& area;
        int loaded;
    };
    const Case cases[] = {
        {"5", plain, 12},    // never below three hearts
        {"17", plain, 17},
        {"40", plain, 20},   // three hearts and two containers at most
        {"13", refill, 20},  // a refill heals fully
    };
    // The maximum is 20: three hearts make 12 and each of the two containers adds 4. A saved 40 is
    // cut to 20, and a saved 5 is raised to 12.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        World::setPos(c.area.pos);
        Game::setSaveGameKeyVal("hp", c.hp);
        Game::loadGame();
        EXPECT_EQ(hero.health->maxHp, 20);
        EXPECT_EQ(hero.health->hp, c.loaded);
    }

    Game::setSaveGameKeyVal("A", "sword");
    Game::setSaveGameKeyVal("B", "bomb");
    // Set by hand so that the load can be seen to clear it. The saved A and B fill the first two
    // places of equipped, in that order.
    hero.gear->ready[0] = true;
    Game::loadGame();
    EXPECT_EQ(hero.gear->equipped, (std::array<ItemType, 6>{9, 22, 0, 0, 0, 0}));
    EXPECT_FALSE(hero.gear->ready[0]);
    gametest::clearEntities();
}

TEST(MusicPositions, TextsPairPathsWithSeconds)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"a/World 1.5 b/Level8 0", "a/World 1.5"},
        {"a/World 2 b/World", "a/World 2"},
        {"b 3 a 1e-07 b 4", "a 1e-07 b 4"},
        {"", ""},
    };
    // A path without seconds is dropped, as is one at 0, while the tiny 1e-07 is kept. For a path
    // given twice the last number counts, so b ends at 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MusicSystem::setPositions(c.text);
        EXPECT_EQ(MusicSystem::getPositions(), c.written);
    }
}

}  // namespace
