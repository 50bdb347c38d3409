// The play scene's per-game state without drawing: heroes and free
// entities, the explored-map record, the drones and the boss locator, the
// development notices and the button prompts' names and pictures, on a
// clock stepped by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/AreaTestSupport.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "game/GameFixture.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "look/Kit_display.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/GearComponent.h"
#include "runtime/GXDirector.h"
#include "scene/GXScene.h"
#include "support/DirectorFixture.h"
#include "support/HandClock.h"
#include "support/SceneOnlyDrive.h"
#include "support/SteppedClock.h"
#include "support/TestGLView.h"

namespace {

using testsupport::fakeClock;
using testsupport::fakeDirectorClock;
using testsupport::fakeNow;

// The gear component is attached before the handle is built, so a handle over this entity has gear
// to point at, which the first test compares. The local handle ends on return, so callers hold
// only the id and ask the scene for a handle by index.
uint32_t newHero()
{
    const uint32_t eid = Entity::create();
    Entity::addComponent(GearComponent::cid, eid, new GearComponent());
    System::Ent hero(eid);
    GameScene::addHero(hero);
    return eid;
}

// Each test starts with no entities, no scene lists and no world data, because all of these are
// static and would carry over from the test before. The loop starts last, once that state is empty
// and the stepped clock is in place.
class GameSceneState : public testsupport::SteppedClock {
protected:
    void SetUp() override
    {
        SteppedClock::SetUp();
        tickDrive() = testsupport::sceneOnly(false);
        Entity::dealloc();
        GameScene::clearScene();
        worldstate::worldData.clear();
        startLoop();
    }
    void TearDown() override
    {
        SteppedClock::TearDown();
        GameScene::clearScene();
        Entity::dealloc();
    }

    // Frames of one step each, for the given seconds.
    void run(double seconds)
    {
        // The tolerance absorbs rounding in the summed time: a sum that lands a hair below the
        // target would otherwise cost one extra frame. With run(Tick::kStep), t = 0 runs one
        // frame, then t equals the target and the loop ends. A time that is not a whole number of
        // steps is rounded up.
        for (double t = 0; t < seconds - 1e-9; t += Tick::kStep) {
            frame(Tick::kStep);
        }
    }
};

TEST_F(GameSceneState, HeroesAndFreeEntitiesAreListsOfIds)
{
    // The comparison is by address: an index without a hero gives the shared zero entity, not
    // null, so a caller may read its fields without a check.
    EXPECT_EQ(GameScene::hero(0), &System::Ent::ZERO()) << "no hero yet";
    const uint32_t a = newHero();
    const uint32_t b = newHero();
    // Two heroes make 0 and 1 the valid indexes, so this tries one below, one just past the end
    // and one far out.
    for (int i : {-1, 2, 100}) {
        EXPECT_EQ(GameScene::hero(i), &System::Ent::ZERO()) << i;
    }
    EXPECT_EQ(GameScene::hero(1)->eid, b);

    // An id listed twice goes in one removal; the handles follow the ids.
    System::Ent again(a);
    // The ids are now a, b, a. Removing a takes out the first and the last, and b moves from index
    // 1 to index 0, so an index must not be kept across a removal.
    GameScene::addHero(again);
    EXPECT_TRUE(GameScene::removeHero(a));
    EXPECT_EQ(GameScene::_heroEids, std::vector<uint32_t>{b});
    ASSERT_EQ(GameScene::_heroes.size(), 1u);
    EXPECT_EQ(GameScene::hero(0)->eid, b);
    EXPECT_EQ(GameScene::hero(0)->gear, Entity::getComponent(GearComponent::cid, b)) << "a handle over the live entity";
    EXPECT_FALSE(GameScene::removeHero(a));
    EXPECT_FALSE(GameScene::isHero(a));

    // Id 0 stands for no entity and is refused on entry, so the list stays empty.
    GameScene::addFreeEid(0);
    EXPECT_TRUE(GameScene::_freeEids.empty());
    EXPECT_FALSE(GameScene::isFreeEid(0));
    GameScene::addFreeEid(7);
    GameScene::addFreeEid(7);
    EXPECT_TRUE(GameScene::isFreeEid(7));
    EXPECT_TRUE(GameScene::removeFreeEid(7));
    EXPECT_FALSE(GameScene::isFreeEid(7)) << "both entries went";
    EXPECT_FALSE(GameScene::removeFreeEid(7));

    // Clearing the scene destroys the hero entities too, not just the lists, as the last check on
    // b shows.
    GameScene::clearScene();
    EXPECT_TRUE(GameScene::_heroes.empty());
    EXPECT_TRUE(GameScene::_heroEids.empty());
    EXPECT_FALSE(Entity::exists(b));
}

TEST_F(GameSceneState, AFreeEntityOutlivesTheFrameUpdateThatDestroysIt)
{
    const uint32_t hero = newHero();
    const uint32_t creature = Entity::create();
    GameScene::addFreeEid(creature);

    // A destroyed hero leaves the lists in the same call, so no handle over a dead entity stays
    // behind.
    GameScene::destroyAnyEid(hero);
    EXPECT_FALSE(Entity::exists(hero)) << "a hero goes at once";
    EXPECT_TRUE(GameScene::_heroes.empty());

    GameScene::destroyAnyEid(creature);
    // The id leaves the free list at once while the entity lives on until the next frame has run.
    // In between, isFreeEid says nothing about whether the entity still exists.
    EXPECT_FALSE(GameScene::isFreeEid(creature));
    EXPECT_TRUE(Entity::exists(creature)) << "free entities wait for the end of the frame update";
    run(Tick::kStep);
    EXPECT_FALSE(Entity::exists(creature));
}

TEST_F(GameSceneState, TheMapRecordsEachCellOnceAndNeverUnvisits)
{
    const V3i cell(2, 3, 1);
    // A cell that is known but not visited is stored with its x complemented: ~2 is -3. Complement
    // is used where a minus sign would fail, since column 0 has no negative but ~0 is -1.
    const V3i known(~2, 3, 1);
    struct Step {
        bool visited;
        std::vector<V3i> after;
    };
    // known, then visited in place, then a later reveal keeps the visit.
    for (const Step& s : {Step{false, {known}}, Step{false, {known}}, Step{true, {cell}}, Step{false, {cell}},
                          Step{true, {cell}}}) {
        GameScene::addMapPos(cell, s.visited);
        EXPECT_EQ(GameScene::getMapPositions(), s.after);
    }
    GameScene::addMapPos(V3i(0, 0, 1), false);
    // The complemented form with x = -3 is taken back to cell (2, 3, 1), which is already visited,
    // so no third entry appears.
    GameScene::addMapPos(known, true);  // either form names the cell
    EXPECT_EQ(GameScene::getMapPositions(), (std::vector<V3i>{cell, V3i(~0, 0, 1)}));

    struct Ask {
        V3i cell;
        unsigned flags;
        bool has;
    };
    // Flag 2 accepts visited cells and flag 1 those only known, so 3 accepts either and 0 matches
    // nothing. The visited cell answers to 3 and 2, the revealed one to 3 and 1, and the
    // unrecorded cell on level 2 to neither.
    for (const Ask& a : {Ask{cell, 3, true}, Ask{cell, 2, true}, Ask{cell, 1, false}, Ask{cell, 0, false},
                         Ask{V3i(0, 0, 1), 3, true}, Ask{V3i(0, 0, 1), 1, true}, Ask{V3i(0, 0, 1), 2, false},
                         Ask{V3i(0, 0, 1), 0, false}, Ask{V3i(0, 0, 2), 3, false}}) {
        EXPECT_EQ(GameScene::hasMapPos(a.cell, a.flags), a.has) << a.cell.x << "," << a.cell.z << " " << a.flags;
    }
    EXPECT_EQ(GameScene::countMapPositions(true), 1);
}

TEST_F(GameSceneState, DronesRevealOneCellEveryIntervalFromTheCurrentCell)
{
    // The 36 areas on level 2 leave room for the start cell and all 32 drones, which need 33
    // cells, so the flight cannot run out of areas to reveal.
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 6; ++y) {
            gametest::addArea(V3i(x, y, 2), 0, 6);
        }
    }
    World::setPos(V3i(0, 0, 2));
    // The start cell is recorded first, so the list begins at size 1 and each drone adds one entry
    // after it.
    GameScene::addMapPos(V3i(0, 0, 2), true);

    GameScene::launchDrones();
    GameScene::launchDrones();  // during the flight: only longer
    EXPECT_EQ(GameScene::getDroneCount(), 32);
    EXPECT_EQ(GameScene::dronePos, V3i(0, 0, 2));
    // The two runs stop 0.05 s before and about 0.05 s after the first interval ends, which pins
    // the moment of the reveal from both sides.
    run(GameScene::kDroneInterval - 0.05);
    EXPECT_EQ(GameScene::getMapPositions().size(), 1u);
    run(0.1);
    ASSERT_EQ(GameScene::getMapPositions().size(), 2u) << "the first drone after 2.618 s";
    EXPECT_EQ(GameScene::getMapPositions()[1].z, 2);
    EXPECT_LT(GameScene::getMapPositions()[1].x, 0) << "revealed, not visited";
    // The clock is already slightly past the first interval, so one more full interval passes the
    // end of the second: two drones spent, 30 left, three cells on the map.
    run(GameScene::kDroneInterval);
    EXPECT_EQ(GameScene::getMapPositions().size(), 3u);
    EXPECT_EQ(GameScene::getDroneCount(), 30);
    // Since an interval ends on a whole step, each can last a little longer than its nominal
    // length. The extra second covers that excess summed over the 30 drones left.
    run(30 * GameScene::kDroneInterval + 1);  // each interval ends on a whole step
    EXPECT_EQ(GameScene::getDroneCount(), 0);
    EXPECT_EQ(GameScene::getMapPositions().size(), 33u);

    // A later flight starts where the hero is then.
    World::setPos(V3i(5, 5, 2));
    GameScene::launchDrones();
    EXPECT_EQ(GameScene::dronePos, V3i(5, 5, 2));

    // Outside the levels 0 to 10 nothing flies, and the next game forgets
    // the origin.
    GameScene::clearScene();
    EXPECT_EQ(GameScene::getDroneCount(), 0);
    EXPECT_EQ(GameScene::dronePos, V3i::INVALID);
    // These are the levels just below and just above the allowed range. An area is added at each
    // position, so it is the level that stops the launch and not a missing area.
    for (int z : {-1, 11}) {
        gametest::addArea(V3i(0, 0, z));
        World::setPos(V3i(0, 0, z));
        GameScene::launchDrones();
        EXPECT_EQ(GameScene::getDroneCount(), 0) << z;
        EXPECT_EQ(GameScene::dronePos, V3i::INVALID);
    }
}

TEST_F(GameSceneState, TheBioDroneLocatesTheTrackedBoss)
{
    // Bit 32 does not fit in 32 bits, so the area flags have to be passed as a 64-bit value.
    constexpr uint64_t kNumber1 = 0x100000000ull;
    worldstate::world.bossStatuses.assign(11, BossStatus::undefeated);
    gametest::addArea(V3i(0, 0, 0));
    gametest::addArea(V3i(2, 1, 0), kFlagEntrance | kNumber1);
    gametest::addArea(V3i(3, 3, 0), kFlagStore | kNumber1);
    World::setPos(V3i(0, 0, 0));
    gametest::addHero({});

    // The boss is undefeated but not tracked, so the reset must leave no position even though an
    // entrance exists.
    GameScene::resetBossPos();
    EXPECT_FALSE(GameScene::hasBossPos()) << "the boss was not sought";
    // Tracking alone reveals nothing at once: the position appears only after the drone's delay,
    // checked 0.05 s before and about 0.05 s after it.
    World::setBossStatus(BossStatus::tracked, 0);
    GameScene::launchBioDrone();
    run(GameScene::kBioDroneDelay - 0.05);
    EXPECT_FALSE(GameScene::hasBossPos());
    run(0.1);
    EXPECT_EQ(GameScene::bossPos, V3i(2, 1, 0)) << "the entrance of the first dungeon whose boss lives";

    // With both quest flasks the store is sought, whatever the compass said.
    GameScene::_heroes.clear();
    GameScene::_heroEids.clear();
    gametest::addHero({{149, 2}});
    // Taking the tracked status back rules out the entrance as the answer. No drone is launched
    // here either: the reset finds the store by itself, without a delay.
    World::setBossStatus(BossStatus::undefeated, 0);
    GameScene::resetBossPos();
    EXPECT_EQ(GameScene::bossPos, V3i(3, 3, 0));
}

TEST(GameSceneNotices, EachNoticeComesTwoPointTwoSecondsAfterTheLast)
{
    struct Case {
        std::string seed;
        bool god, invincible, recording;
        std::vector<float> delays;
    };
    const float k = GameScene::kNoticeInterval;
    // A seed takes the first slot, so the others start at one interval instead of 0 and end at
    // three instead of two. A notice that is switched off leaves no gap: invincible alone comes at
    // 0.
    for (const Case& c : {Case{"", true, true, true, {0, k, 2 * k}}, Case{"123", true, true, true, {k, 2 * k, 3 * k}},
                          Case{"", false, true, false, {0}}, Case{"", false, false, false, {}}}) {
        EXPECT_EQ(GameScene::scheduleNotices(c.seed, c.god, c.invincible, c.recording), c.delays) << c.seed;
    }
    // This test has no fixture to tidy up after it, so the functions it scheduled are dropped here
    // before they can run in a later test.
    Tick::clearFuncs();
}

class GamePrompts : public gametest::GameFixture {};

TEST_F(GamePrompts, TheKeyNameOfAButtonPrefersAShortOne)
{
    writeData("Strings-en.txt", "keySpace  Space\nkeyQ  Q\nkeyEnter  Enter\n");
    Game::loadStrings("en");
    const uint32_t space = Input::parseCode("keySpace");
    const uint32_t q = Input::parseCode("keyQ");
    const uint32_t enter = Input::parseCode("keyEnter");
    ASSERT_NE(space, 0u);
    // Button A gets two keys, B gets a key and a pad input, and X gets nothing. Bindings of
    // several inputs to one button stand side by side.
    Input::setBinding(space, kButtonA, 0);
    Input::setBinding(q, kButtonA, 0);
    Input::setBinding(enter, kButtonB, 0);
    Input::setBinding(0x00051000u + 3, kButtonB, 0);  // a pad input: no key name

    struct Case {
        int button;
        bool shortOnly;
        const char* name;
    };
    // With shortOnly, Space is passed over for Q, and B has no name because Enter is too long.
    // Without it the key with the lower code wins, hence the comparison of the two codes. The
    // device asked about is a pad, yet key names are still returned.
    for (const Case& c : {Case{kButtonA, true, "Q"}, Case{kButtonA, false, space < q ? "Space" : "Q"},
                          Case{kButtonB, true, ""}, Case{kButtonB, false, "Enter"}, Case{kButtonX, false, ""}}) {
        EXPECT_EQ(GameScene::getInputTypeString(kInputXbox1, c.button, 0, c.shortOnly), c.name) << c.button;
    }
    EXPECT_EQ(GameScene::getInputTypeImage(kInputKeyboard, kButtonB, ""), "HudKeyboardKeySmall.png");
}

TEST(GamePromptImages, PicturesFollowTheDeviceAndTheKeyNameLength)
{
    struct Case {
        InputType type;
        int button;
        const char* key;
        const char* image;
    };
    // On a keyboard the length of the name picks the width: one letter is small, two or three
    // medium, four large and nine extra large. Pads ignore the name, as the Xbox 360 case with Q
    // shows. An empty result means there is no picture for that device and button.
    for (const Case& c : {Case{kInputKeyboard, kButtonA, "Q", "HudKeyboardKeySmall.png"},
                          Case{kInputKeyboard, kButtonUp, "Up", "HudKeyboardKeyMedium.png"},
                          Case{kInputKeyboard, kButtonA, "Tab", "HudKeyboardKeyMedium.png"},
                          Case{kInputKeyboard, kButtonA, "Home", "HudKeyboardKeyLarge.png"},
                          Case{kInputKeyboard, kButtonA, "Backspace", "HudKeyboardKeyXLarge.png"},
                          Case{kInputXbox360, kButtonA, "Q", "HudButtonA.png"},
                          Case{kInputMisc, kButtonStart, "", "HudButtonStart.png"},
                          Case{kInputXbox1, kButtonL, "", "XB1HudButtonLB.png"},
                          Case{kInputPs, kButtonSelect, "", "HudButtonPSTouchpad.png"},
                          Case{kInputSteam, kButtonY, "", "HudButtonSteamY.png"},
                          Case{kInputPs, kButtonUp, "", ""},
                          Case{kInputTouch, kButtonA, "", ""},
                          Case{kInputMouse, kButtonA, "", ""},
                          Case{kInputPlayback, kButtonA, "", ""}}) {
        EXPECT_EQ(GameScene::getInputTypeImage(c.type, c.button, c.key), c.image) << c.type << " " << c.button;
    }
}

TEST(GameInputType, TheDeviceOfMostRecentPressesIsInUse)
{
    // This relies on the keyboard being the device in use when the test begins. The last call
    // below switches back to it, so the shared state ends as it started.
    EXPECT_EQ(Input::getInputType(), kInputKeyboard);
    Input::setInputType(kInputPs);
    EXPECT_EQ(Input::getInputType(), kInputPs) << "one press on the pad";
    Input::setInputType(kInputKeyboard);  // the same step: overwrites
    EXPECT_EQ(Input::getInputType(), kInputKeyboard);
}

}  // namespace
