// The phases that pause, save, quit and end a run, on a clock stepped by
// hand in a real context (saving shows its icon), with a scripted front end
// in place of the menus: what each answer saves, erases and shows next,
// and that nothing reaches the save file against the player's choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Words.h"
#include "base/Kit_platform.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "flow/Phase.h"
#include "game/AreaTestSupport.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "services/Kit_sound.h"
#include "systems/InputSystem.h"
#include "systems/MusicSystem.h"
#include "systems/MusicSystem_testing.h"
#include "systems/RenderSystem.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "ArchiveScene.h"
#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "fmod/FmodStandIn.h"
#include "platform/GXFileUtils.h"
#include "actions/GXActionManager.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "text/GXLabel.h"

namespace {

// Frame counts in the tests become seconds through this step: n frames of it stand for n * kStep
// on the hand clock. The time tolerances are therefore written as a few steps rather than as fixed
// fractions of a second.
const double kStep = Tick::kStep;
// These three are flux types given by number, used to start a transition. kBuyConfirm here is the
// flux; FluxMenu::kBuyConfirm is the menu it is expected to open.
constexpr FluxType kRefill = 15;
constexpr FluxType kVozDeath = 27;
constexpr FluxType kBuyConfirm = 13;

// The menus as the player answers them: open until answered, then the
// screen and the entry chosen.
struct ScriptedMenus {
    // The menu last passed to show, which screen() also reports until an answer is given. Some
    // death tests set it by hand before the transition, so screen() names the death menu from the
    // start.
    FluxMenu shown = FluxMenu::kNone;
    int shows = 0;
    // Counts the calls of tick. It stays at 0 while a phase holds the menu back from input, which
    // is how the tests measure opening slides and the wait before the death menu.
    int ticks = 0;
    bool answered = false;
    FluxMenu answerScreen = FluxMenu::kNone;
    int answer = 0;
    int titles = 0;
    int intros = 0;

    // The callbacks capture this, so the object must stay where it is for as long as they are
    // installed. Assigning a fresh ScriptedMenus to the same member is fine, as the address does
    // not change. The front end's flags callback is not scripted here; the gear screen test sets
    // its own after calling install.
    void install()
    {
        MenuFrontEnd& frontEnd = menuFrontEnd();
        frontEnd.show = [this](FluxMenu menu, gx::Node*) {
            shown = menu;
            ++shows;
        };
        // True means the menu is still open. The first tick after choose() returns false, and the
        // phase then reads screen and selection for the answer.
        frontEnd.tick = [this](double) {
            ++ticks;
            return !answered;
        };
        frontEnd.screen = [this] { return answered ? answerScreen : shown; };
        frontEnd.selection = [this] { return answer; };
        frontEnd.clear = [](float) {};
        frontEnd.showTitle = [this] { ++titles; };
        frontEnd.showIntro = [this] { ++intros; };
    }
    // The answer may be given before the menu appears, because show does not reset answered. A
    // menu opened later then closes on its first tick. For the same reason a second menu in one
    // test needs a fresh ScriptedMenus, or it would close with the old answer.
    void choose(FluxMenu screen, int index)
    {
        answered = true;
        answerScreen = screen;
        answer = index;
    }
};


// Fixture with two save slots on disk, one hero with position, input, health and gear, and a
// running scene. Time moves only through frame(), so a test decides how many steps pass between a
// transition, the player's answer and the checks. Much of the state is global, hence the long
// TearDown.
class RunFlowPhases : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        testsupport::useHandClock(true);
        // Kept before install() overwrites the callbacks; TearDown puts this copy back so that no
        // callback into the destroyed fixture remains.
        _saved = menuFrontEnd();
        _menus.install();
        tickDrive() = testsupport::transitionsOnlyDrive();
        Tick::clearFuncs();
        gametest::clearEntities();
        Area::blockSize = V3f(16, 16, 16);
        gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = V3i(0, 0, 1);
        // The phase objects are created once and then stay for the tests that follow, so a field
        // of a phase can still hold what an earlier test left in it.
        if (phases[0] == nullptr) {
            for (int kind = 0; kind < kPhaseCount; ++kind) {
                phases[kind] = Phase::create(kind);
            }
        }
        // Slot 0 is the run being played and slot 1 a bystander with its own seed. The tests
        // compare slot 1 to show that saving or erasing touches the current slot alone. The index
        // must go back to 0 before the run starts, since setSaveGameKeyVal writes to the selected
        // slot.
        Game::getSaves().clear();
        Game::setSavePath(_dir.file("Saves.txt"));
        Game::setSaveGameIndex(0);
        Game::setSaveGameKeyVal("megaSeed", "BADGER");
        Game::setSaveGameKeyVal("positions", "0,0,1");
        Game::setSaveGameIndex(1);
        Game::setSaveGameKeyVal("megaSeed", "OTHERS");
        Game::setSaveGameKeyVal("positions", "0,0,1");
        Game::setSaveGameIndex(0);
        ASSERT_TRUE(Game::flushSaveGame());
        // The file's exact text is the baseline: "saves nothing" is checked by comparing the whole
        // file with it, so a change to any key in any slot shows.
        _file = testsupport::readFile(_dir.file("Saves.txt"));
        _hero = addHero();
        gx::Scene* scene = gx::Scene::create();
        Tick::scheduleUpdate(scene);
        gx::Director::getInstance()->runWithScene(scene);
        // Two frames pass before a test body starts, so its first transition begins on a loop that
        // has already run with this scene.
        frame(kStep);
        frame(kStep);
    }
    // A failed ASSERT leaves a test body at once, so the globals a test may have changed (restart
    // flag, playback mode, permadeath) are reset here even where the test also resets them itself.
    // The base fixture is torn down last, after what was built on top of its context.
    void TearDown() override
    {
        gx::Director::getInstance()->getActionManager()->removeAllActions();
        tickDrive() = TickDrive::game();
        Tick::clearFuncs();
        testsupport::useHandClock(false);
        Kit::setRestartGameFlag(false);
        InputSystem::setPlaybackMode(kPlaybackNone);
        GameLocal::permadeath = false;
        menuFrontEnd() = _saved;
        GameScene::clearScene();
        gametest::clearEntities();
        Game::getSaves().clear();
        Game::setSavePath("");
        Game::setSaveGameIndex(0);
        GLStateFixture::TearDown();
    }

    static void frame(double seconds)
    {
        // The clock moves before the loop runs, so the update sees the step as already elapsed.
        // Reversed, each frame would work with the time of the one before.
        testsupport::fakeNow += seconds;
        gx::Director::getInstance()->mainLoop();
    }

    uint32_t addHero()
    {
        // The components are attached before the hero is handed to GameScene. Hit points start
        // full at 12 of 12; tests that need a wounded hero lower them. The death test calls this
        // again after a quit has emptied the play scene, so the returned id must replace the old
        // one.
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(100, 100, 0)));
        Entity::addComponent(InputComponent::cid, eid, new InputComponent(0, 0));
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(12, 12, 1, 4, 0));
        auto* gear = new GearComponent();
        gear->active = true;
        Entity::addComponent(GearComponent::cid, eid, gear);
        System::Ent hero(eid);
        GameScene::addHero(hero);
        Game::setMyPlayerEid(eid, 0);
        return eid;
    }
    // Frames of one step until no transition runs (at most limit), and
    // one more for what waits for the next update.
    static int runToEnd(int limit = 2000)
    {
        // The result counts only the frames that ran while a transition was active, so n * kStep
        // is its length; the extra frame below is left out. On reaching the limit it returns as
        // usual, so a test that cares must still check Flux::isFluxing().
        int n = 0;
        while (Flux::isFluxing() && n < limit) {
            frame(kStep);
            ++n;
        }
        frame(kStep);
        return n;
    }
    // The play scene's layers on the running scene, for the phases that
    // draw on them; and their end.
    static bool showPlayScene()
    {
        Kit::setFramebufferSize(gx::Size(0, 0));
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        if (!GameScene::createScene(0)) {
            return false;
        }
        // The main scene is hung under the scene that is already running, so nodes added to its
        // layers run their actions with the main loop.
        gx::Director::getInstance()->getRunningScene()->addChild(GameScene::getMainScene());
        return true;
    }
    static void endPlayScene()
    {
        // Goes further than the fixture's TearDown, which only clears the scene: labels, the exit
        // step and the sprites are dealt with here. A test that called showPlayScene ends with
        // this call.
        GameScene::clearScene();
        GameScene::clearLabels();  // the pause's tick line goes with the scene
        GameScene::onExit();
        Sprites::dealloc(true);
    }
    std::string file() const { return testsupport::readFile(_dir.file("Saves.txt")); }
    // The music's "Muffle" as last set: queued for the music, or handed on.
    static float muffle()
    {
        // A queued value is newer than the one the music system already has, so the queue is
        // looked at first and getParameter is used only when nothing waits there.
        const auto queued = musicsystem::parameters.find("Muffle");
        return queued != musicsystem::parameters.end() ? queued->second : MusicSystem::getParameter("Muffle");
    }
    // Slots are addressed by a number in front of the key: slotKey(1, "time") reads "1.time". The
    // selected slot plays no part, so a test can look at slot 1 while slot 0 is in use. A key that
    // was not written comes back empty.
    static std::string slotKey(int slot, const std::string& key)
    {
        return Game::getSaveKeyVal(std::to_string(slot) + "." + key);
    }

    testsupport::TempDir _dir;
    ScriptedMenus _menus;
    MenuFrontEnd _saved;
    // Save file text from SetUp. A test that flushes new keys as part of its preparation has to
    // read it again, or its own change would look like the phase's.
    std::string _file;
    uint32_t _hero = 0;
};

TEST_F(RunFlowPhases, ContinuingOrBackingOutOfThePauseMenuResumesAndSavesNothing)
{
    // Entry 0 continues and -1 backs out without choosing. Both run in one test, so the second
    // pause also shows that the first one ended completely.
    for (int answer : {0, -1}) {
        _menus = ScriptedMenus();
        _menus.install();
        Flux::transition(World::getPos(), _hero, kFluxPause);
        ASSERT_TRUE(Flux::is(kFluxPause));
        // Thirty frames without an answer: the pause must neither time out nor close by itself.
        for (int i = 0; i < 30; ++i) {
            frame(kStep);
        }
        EXPECT_EQ(_menus.shown, FluxMenu::kPause);
        EXPECT_TRUE(Flux::isFluxing()) << "the pause waits for the player";
        _menus.choose(FluxMenu::kPause, answer);
        runToEnd();
        EXPECT_FALSE(Flux::isFluxing()) << answer;
        EXPECT_EQ(file(), _file) << "answer " << answer << " wrote the save file";
        EXPECT_EQ(_menus.titles, 0);
        EXPECT_EQ(GameScene::_heroes.size(), 1u) << "play goes on";
    }
}

// The pause over a real play scene: what moves stops and goes on from
// where it stood, the dim layer, and the play time counting up, staying
// and fading whether or not the menu is still open.
TEST_F(RunFlowPhases, ThePauseFreezesThePlaySceneDimsItAndCountsThePlayTimeUp)
{
    ASSERT_TRUE(showPlayScene());
    gx::Node* mover = gx::Node::create();
    GameScene::getMainLayer()->addChild(mover);
    // 100 units in 10 s is 10 units a second, which gives the distances below their scale.
    mover->runAction(gx::MoveBy::create(10, gx::Vec2(100, 0)));
    // The fraction is there on purpose: 125.7 s must be displayed as 125 whole seconds.
    GameLocal::setTimes(125.7, 0, 125.7);
    const double seconds = 1.0 / kStep;  // frames a second

    for (int i = 0; i < 6; ++i) {
        frame(kStep);
    }
    Flux::transition(World::getPos(), _hero, kFluxPause);
    frame(kStep);
    // Read after the pause's first frame, so movement within that frame is allowed; from here on
    // the position must not change until play resumes.
    const float stopped = mover->getPositionX();
    EXPECT_GT(stopped, 0) << "the node never moved";
    auto& pause = *static_cast<PhasePause*>(phases[kPhasePause]);
    ASSERT_NE(pause.dimLayer, nullptr);
    ASSERT_NE(pause.timeLabel, nullptr);
    EXPECT_EQ(pause.dimLayer->getColor(), gx::Color3B(19, 15, 8));
    EXPECT_EQ(pause.dimLayer->getGlobalZOrder(), 10001);
    EXPECT_EQ(pause.dimLayer->getScale(), 2);
    const std::string full = Kit::formatTime(125);

    // One look at the time label. An opacity range of 1 to 254 means it is partly faded, 255 to
    // 255 fully shown and 0 to 0 gone; counted says whether the text has reached the full time.
    struct Moment {
        double at;  // seconds after the pause began
        bool counted;
        int opacityLow;
        int opacityHigh;
    };
    // The count takes 0.618 s, stays 3.618 s, then fades in 0.418 s.
    const Moment moments[] = {{0.3, false, 1, 254}, {1.2, true, 255, 255}, {4.1, true, 255, 255},
                              {4.45, true, 1, 254}, {4.8, true, 0, 0}};
    // Starts at one step because a frame has already run since the transition began. The stages
    // end at 0.618, 4.236 and 4.654 s, so 4.1 still falls in the stay, 4.45 in the fade and 4.8
    // after it.
    double now = kStep;
    for (const Moment& m : moments) {
        while (now < m.at) {
            frame(kStep);
            now += kStep;
        }
        SCOPED_TRACE(m.at);
        EXPECT_EQ(pause.timeLabel->getString() == full, m.counted) << pause.timeLabel->getString();
        EXPECT_GE(pause.timeLabel->getOpacity(), m.opacityLow);
        EXPECT_LE(pause.timeLabel->getOpacity(), m.opacityHigh);
    }
    EXPECT_EQ(pause.dimLayer->getOpacity(), 100);
    EXPECT_EQ(mover->getPositionX(), stopped) << "the play scene moved under the pause menu";
    EXPECT_TRUE(Flux::is(kFluxPause));

    // The layer's parent is checked after the pause has ended and dropped it. The extra reference
    // keeps the object alive until then and is given back by the release below.
    gx::LayerColor* dim = pause.dimLayer;
    dim->retain();
    _menus.choose(FluxMenu::kPause, -1);
    for (int i = 0; i < 0.1 * seconds; ++i) {
        frame(kStep);
    }
    EXPECT_FALSE(Flux::isFluxing());
    EXPECT_GT(mover->getPositionX(), stopped) << "the play scene did not go on";
    // About 0.1 s of play at 10 units a second moves the node 1 unit. Had the paused time of
    // nearly 5 s been made up for, it would have jumped by almost 50, well past the limit of 3.
    EXPECT_LT(mover->getPositionX(), stopped + 3) << "it did not go on from where it stood";
    EXPECT_NE(dim->getParent(), nullptr) << "the dim layer fades for 0.2 s";
    // Together with the frames above this makes 0.3 s since the answer, enough for the 0.2 s fade
    // to finish and remove the layer.
    for (int i = 0; i < 0.2 * seconds; ++i) {
        frame(kStep);
    }
    EXPECT_EQ(dim->getParent(), nullptr);
    dim->release();
    endPlayScene();
}

TEST_F(RunFlowPhases, ThePauseMenuHidesTheSpeechBoxesAndGivesThemBackAsPlayResumes)
{
    // An active speech box is put together by hand, its layer placed directly on the running
    // scene. Only the layer's visibility is watched: hidden after the pause's first frame, shown
    // again once the transition has ended.
    const uint32_t speaker = Entity::create();
    auto* box = new DialogueComponent();
    box->active = true;
    gx::Node* layer = gx::Node::create();
    gx::Director::getInstance()->getRunningScene()->addChild(layer);
    box->layer = layer;
    box->pointer = gx::Node::create();
    layer->addChild(box->pointer);
    Entity::addComponent(DialogueComponent::cid, speaker, box);

    Flux::transition(World::getPos(), _hero, kFluxPause);
    frame(kStep);
    EXPECT_FALSE(layer->isVisible()) << "a speech box over the pause menu";
    _menus.choose(FluxMenu::kPause, 0);
    runToEnd();
    EXPECT_TRUE(layer->isVisible()) << "the box did not come back with play";
    Entity::destroyNow(speaker);
    layer->removeFromParent();
}

// While input is recorded, the recording goes on from the slot: closing the
// pause menu gives back the consumables used since the save (never fewer
// than are held); only save and quit writes the slot.
TEST_F(RunFlowPhases, ClosingThePauseMenuWhileRecordingPutsTheSavedConsumablesBack)
{
    // The numbers index gear.counts; the same two items are stored in the slot under "items.bomb"
    // and "items.cactus".
    constexpr ItemType kBomb = 22;
    constexpr ItemType kCactus = 10;
    // One item is used up below its saved count (5 saved, 1 held) and one collected above it (2
    // saved, 7 held). The higher number must win each time, giving 5 and 7.
    Game::setSaveGameKeyVal("items.bomb", "5");
    Game::setSaveGameKeyVal("items.cactus", "2");
    ASSERT_TRUE(Game::flushSaveGame());
    // The slot has just gained two keys, so the baseline from SetUp no longer matches the file.
    _file = file();
    InputSystem::setPlaybackMode(kPlaybackRecord);
    GearComponent& gear = *System::Ent(_hero).gear;
    // Continue comes first because save and quit ends the run and empties the play scene; the gear
    // reference is not used after that second pass.
    for (int answer : {0, 2}) {
        SCOPED_TRACE(answer);
        gear.counts[kBomb] = 1;
        gear.counts[kCactus] = 7;
        _menus = ScriptedMenus();
        _menus.install();
        Flux::transition(World::getPos(), _hero, kFluxPause);
        frame(kStep);
        ASSERT_EQ(_menus.shown, FluxMenu::kPause);
        _menus.choose(FluxMenu::kPause, answer);
        if (answer == 0) {
            runToEnd();
            EXPECT_EQ(gear.count(kBomb), 5) << "the bombs used since the save came back";
            EXPECT_EQ(gear.count(kCactus), 7) << "more than saved stays";
            EXPECT_EQ(file(), _file) << "continue wrote the save file";
        } else {
            runToEnd();
            // The slot holds 5 and not 1: the used bombs are given back before the save is
            // written, not after.
            EXPECT_EQ(slotKey(0, "items.bomb"), "5");
            EXPECT_EQ(slotKey(0, "items.cactus"), "7");
            EXPECT_EQ(_menus.titles, 1);
        }
    }
}

TEST_F(RunFlowPhases, SaveAndQuitWritesTheCurrentSlotAloneAndShowsTheTitleAfterAnUpdate)
{
    Flux::transition(World::getPos(), _hero, kFluxPause);
    frame(kStep);
    _menus.choose(FluxMenu::kPause, 2);
    runToEnd();
    // That the text differs shows something was written; the keys below show where. SetUp put no
    // "time" in either slot, so its presence marks a slot as saved by the phase.
    EXPECT_NE(file(), _file);
    EXPECT_FALSE(slotKey(0, "time").empty()) << "the play time was saved";
    EXPECT_TRUE(slotKey(1, "time").empty()) << "another slot was written";
    EXPECT_EQ(_menus.titles, 1);
    EXPECT_TRUE(GameScene::_heroes.empty()) << "the play scene was emptied";
}

TEST_F(RunFlowPhases, APauseDuringPlaybackShowsNoMenuSavesNothingAndReturnsToTheIntro)
{
    InputSystem::setPlaybackMode(kPlaybackPlay);
    // A slot other than 0 is selected first, so that the index of 0 checked below proves the phase
    // reset it.
    Game::setSaveGameIndex(2);
    Flux::transition(World::getPos(), _hero, kFluxPause);
    // No menu is scripted with an answer here. Had the phase waited for one, the transition would
    // have run to the limit of 2000 frames instead of ending within 3.
    EXPECT_LE(runToEnd(), 3);
    EXPECT_EQ(_menus.shows, 0);
    EXPECT_EQ(InputSystem::getPlaybackMode(), kPlaybackNone);
    EXPECT_EQ(Game::getSaveGameIndex(), 0);
    EXPECT_EQ(file(), _file);
    EXPECT_EQ(_menus.intros, 1);
    EXPECT_EQ(_menus.titles, 0);
}

TEST_F(RunFlowPhases, TheSaveQuestionSavesTheHitPointsOnYesAndNothingOtherwise)
{
    // Below the maximum of 12, so the refill has something to fill in the first pass.
    System::Ent(_hero).health->hp = 7;
    // Entry 1 declines and -1 backs out. Entry 0, the yes, is tested afterwards because it changes
    // the file that these two are compared with.
    for (int answer : {1, -1}) {
        _menus = ScriptedMenus();
        _menus.install();
        Flux::transition(World::getPos(), _hero, kRefill);
        // The walk to the shrine, the refill (11.1 s) and the zoom out come first.
        for (int i = 0; i < 1200 && _menus.shown != FluxMenu::kSavePrompt; ++i) {
            frame(kStep);
        }
        ASSERT_EQ(_menus.shown, FluxMenu::kSavePrompt);
        _menus.choose(FluxMenu::kSavePrompt, answer);
        runToEnd();
        EXPECT_EQ(file(), _file) << answer;
    }
    _menus = ScriptedMenus();
    _menus.install();
    Flux::transition(World::getPos(), _hero, kRefill);
    frame(kStep);
    // The answer is in place long before the question appears, so the prompt closes on its first
    // tick and runToEnd covers the walk, the refill and the save in one go.
    _menus.choose(FluxMenu::kSavePrompt, 0);
    runToEnd();
    EXPECT_EQ(slotKey(0, "hp"), "12") << "the refill before the question fills the hit points";
    EXPECT_EQ(slotKey(0, "p"), "0,0,1");
    EXPECT_TRUE(slotKey(1, "hp").empty());
}

// The death menu's answer against the run's mode: what reaches the file
// and what shows next (continuing a regular run rebuilds the play scene,
// which needs the whole game, and is left to the program's checks).
TEST_F(RunFlowPhases, DeathSavesOrErasesByModeAndTheMenuWaitsTwoPointSixSeconds)
{
    // What the run is and what the player picks, against whether slot 0 is gone afterwards. Entry
    // 1 quits and entry 0 goes on; a permadeath run loses its slot with either, while a regular
    // one that quits is saved.
    struct Case {
        bool permadeath;
        int choice;
        bool erased;
    };
    const Case cases[] = {{false, 1, false}, {true, 1, true}, {true, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.permadeath ? "permadeath" : "regular") + ", choice " + std::to_string(c.choice));
        // The last case's end emptied the play scene and the world.
        if (GameScene::_heroes.empty()) {
            gametest::addArea(V3i(0, 0, 1));
            worldstate::world.pos = V3i(0, 0, 1);
            _hero = addHero();
        }
        // Slot 0 is written anew for each case, since a permadeath case erases it.
        Game::setSaveGameIndex(0);
        Game::setSaveGameKeyVal("megaSeed", "BADGER");
        Game::setSaveGameKeyVal("positions", "0,0,1");
        Game::setSaveGameKeyVal("items.bomb", "5");
        // One bomb held against 5 saved, so the slot tells afterwards whether the used ones were
        // given back.
        System::Ent(_hero).gear->counts[22] = 1;
        ASSERT_TRUE(Game::flushSaveGame());
        // The whole subtree of slot 1 as text, compared after the case to catch a change to any of
        // its keys.
        const std::string otherSlot = Game::getSaves().getChild("1").getStr();
        GameLocal::permadeath = c.permadeath;
        _menus = ScriptedMenus();
        _menus.install();
        _menus.shown = FluxMenu::kDeath;

        Flux::transition(World::getPos(), _hero, kFluxDeath);
        const double begun = Kit::time();
        // The wait is measured on the same hand-stepped clock the phase uses. It stops at 2.5 s,
        // just short of 2.6, and the twelve frames after it carry the time past that point.
        while (Kit::time() - begun < 2.5) {
            frame(kStep);
        }
        EXPECT_EQ(_menus.ticks, 0) << "the menu took input before 2.6 s";
        for (int i = 0; i < 12; ++i) {
            frame(kStep);
        }
        EXPECT_GT(_menus.ticks, 0);
        _menus.choose(FluxMenu::kDeath, c.choice);
        runToEnd();
        EXPECT_EQ(Game::hasSaveGame(0), !c.erased);
        if (!c.erased) {
            EXPECT_FALSE(slotKey(0, "time").empty()) << "saved";
            // Quitting saves the gear as it is, so 1 is kept. This is unlike continuing after
            // death, or closing the pause menu while recording, where the saved count returns.
            EXPECT_EQ(slotKey(0, "items.bomb"), "1") << "quitting put the used bombs back";
        }
        EXPECT_TRUE(Game::hasSaveGame(1)) << "only the run's own slot goes";
        EXPECT_EQ(Game::getSaves().getChild("1").getStr(), otherSlot);
        EXPECT_EQ(_menus.titles, 1) << "the title shows";
    }
}

// The body that rises over the dark is the hero's pose as it ends, in its
// own skin: the last frame of "release" for that skin, or of what it plays
// when it has no such release or is releasing already.
TEST_F(RunFlowPhases, TheRisingBodyIsTheLastFrameOfTheHerosReleaseInItsSkin)
{
    // The frames all share one small white texture: the test compares which frame object the body
    // uses, not its pixels. Each animation has two frames, so its last can be told from its first.
    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    const std::vector<std::string> frames = {"DeathIdle0.png",  "DeathIdle1.png",  "DeathPlain0.png",
                                             "DeathPlain1.png", "DeathSword0.png", "DeathSword1.png"};
    for (const std::string& name : frames) {
        cache->addSpriteFrame(gx::SpriteFrame::createWithTexture(gltest::whiteTexture(), gx::Rect(0, 0, 2, 2)), name);
    }
    ValTree tree;
    // Tabs give the nesting, and # in a format stands for the frame number. There is a release for
    // the plain skin and one for "-sword", but none for "-sheath".
    tree.parseData("profile  DeathTest\n\tanimations\n\t\tidle\n\t\t\tformat  DeathIdle#.png\n"
                   "\t\trelease\n\t\t\tformat  DeathPlain#.png\n\t\trelease-sword\n\t\t\tformat  DeathSword#.png\n");
    // Registers the profile under its name, so the ProfileComponent below can find it by
    // "DeathTest"; the clear near the end undoes this.
    Profile::get("DeathTest", tree.getFirstChild());
    ASSERT_TRUE(showPlayScene());
    auto* render = new RenderComponent();
    render->sprite = new Sprite();
    render->sprite->init();
    GameScene::getMainLayer()->addChild(render->sprite);
    Entity::addComponent(RenderComponent::cid, _hero, render);
    Entity::addComponent(ProfileComponent::cid, _hero, new ProfileComponent("DeathTest"));

    // A skin and the animation playing as the hero dies, with the frame expected for the body.
    // "release" plus "-sword" names release-sword, whose last frame is DeathSword1; with "-sheath"
    // there is no such entry, so the idle being played supplies DeathIdle1.
    struct Case {
        const char* skin;
        const char* pose;
        const char* body;
    };
    const Case cases[] = {
        {"-sword", "idle", "DeathSword1.png"},
        {"", "idle", "DeathPlain1.png"},
        {"-sheath", "idle", "DeathIdle1.png"},  // no release of its own
        {"-sword", "release", "DeathSword1.png"},
    };
    auto& death = *static_cast<PhaseDeath*>(phases[kPhaseDeath]);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.skin) + " " + c.pose);
        System::Ent hero(_hero);
        hero.render->skin = c.skin;
        hero.render->animName = c.pose;
        // The phase is begun directly, without a transition, so nothing ends it either. The loop
        // below has to take its nodes away before the next case begins the same phase object
        // again.
        death.begin(hero);
        ASSERT_NE(death.deathSprite, nullptr);
        EXPECT_EQ(death.deathSprite->getSpriteFrame(), cache->getSpriteFrameByName(c.body));
        for (gx::Node* node : {static_cast<gx::Node*>(death.deathSprite), static_cast<gx::Node*>(death.fearIcon),
                               static_cast<gx::Node*>(death.darkLayer), death.menuNode}) {
            // Not each of these nodes need exist for a case, so null is allowed for.
            if (node != nullptr) {
                node->stopAllActions();
                node->removeFromParent();
            }
        }
    }
    GameLocal::permadeath = false;
    Entity::destroyNow(_hero);
    endPlayScene();
    Profile::get("DeathTest")->clear();
    for (const std::string& name : frames) {
        cache->removeSpriteFrameByName(name);
    }
}

TEST_F(RunFlowPhases, ARestartRequestDuringDeathEndsItAsQuit)
{
    _menus.shown = FluxMenu::kDeath;
    Flux::transition(World::getPos(), _hero, kFluxDeath);
    frame(kStep);
    // Raised after the first frame, well before the menu would take input at 2.6 s. That no tick
    // is counted shows the request ends the phase without waiting for the menu.
    Kit::setRestartGameFlag(true);
    runToEnd();
    Kit::setRestartGameFlag(false);
    EXPECT_EQ(_menus.ticks, 0);
    // One title and a saved slot are the same results as choosing to quit in the death menu on a
    // regular run.
    EXPECT_EQ(_menus.titles, 1);
    EXPECT_TRUE(Game::hasSaveGame(0));
    EXPECT_FALSE(slotKey(0, "time").empty()) << "a regular run is saved as it quits";
}

TEST_F(RunFlowPhases, WithoutACompanionItsDeathPassesAtOnce)
{
    // No companion exists in this fixture, so the phases have nothing to play out. The checks
    // below make sure the hero is not left kneeling and that neither the gear nor the save file
    // has changed.
    Flux::transition(World::getPos(), _hero, kVozDeath);
    // The item phase that closes the queue shows no box for no item: 0.1 s.
    EXPECT_LE(runToEnd(), 4 + 7);
    EXPECT_FALSE(Flux::isFluxing());
    const System::Ent hero(_hero);
    EXPECT_EQ(hero.input->flags & InputComponent::kOnKnees, 0u);
    EXPECT_EQ(hero.gear->count(85), 0);
    EXPECT_EQ(file(), _file);
}

// Going on after a death rebuilds the whole play scene from the slot, so
// this runs on the build's own archive and the game's own loop.
class RunFlowDeath : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // The seed matches the "megaSeed" written to slot 0 below, so the run and its slot agree
        // when the play scene is rebuilt.
        start(320, 240, "BADGER");
        _saved = menuFrontEnd();
        _menus.install();
        // The loop is told that its window is active whatever the real window's state, so the test
        // does not depend on having the focus.
        tickDrive().isActiveWindow = [] { return true; };
        Game::getSaves().clear();
        Game::setSavePath(_root.file("Saves.txt"));
        Game::setSaveGameIndex(0);
        Game::setSaveGameKeyVal("megaSeed", "BADGER");
        // The slot is filled before the hero is created: three bombs and a container, which the
        // rebuilt hero is to have again.
        Game::setSaveGameKeyVal("items.bomb", "3");
        Game::setSaveGameKeyVal("items.bombContainer1", "1");
        ASSERT_TRUE(Game::flushSaveGame());
        // An id of 0 means no hero was made, and the tests could not go on from there.
        _hero = playInCurrentArea();
        ASSERT_NE(_hero, 0u);
    }
    void TearDown() override
    {
        menuFrontEnd() = _saved;
        endPlayLoop();
        Game::setSavePath("");
        ArchiveScene::TearDown();
    }
    static void frame()
    {
        testsupport::fakeNow += kStep;
        gx::Director::getInstance()->mainLoop();
    }

    testsupport::TempDir _root;
    ScriptedMenus _menus;
    MenuFrontEnd _saved;
    uint32_t _hero = 0;
};

TEST_F(RunFlowDeath, ContinuingARegularRunRebuildsThePlaySceneWithTheSavedConsumables)
{
    constexpr ItemType kBomb = 22;
    GearComponent& gear = *System::Ent(_hero).gear;
    // Two of the three saved bombs are used up. The count of 3 checked at the end can then only
    // come from the slot, not from the gear carried over.
    gear.counts[kBomb] = 1;
    gear.counts[Constants::getItemType("bombContainer1")] = 1;
    Flux::transition(World::getPos(), _hero, kFluxDeath);
    ASSERT_TRUE(Flux::is(kFluxDeath));
    // Waits for the menu's first tick rather than a fixed time; the limit of 400 frames turns a
    // menu that never comes into a failed check instead of an endless loop.
    for (int i = 0; i < 400 && _menus.ticks == 0; ++i) {
        frame();
    }
    ASSERT_EQ(_menus.shown, FluxMenu::kDeath) << "no death menu";
    ASSERT_GT(_menus.ticks, 0) << "the death menu never took input";
    _menus.choose(FluxMenu::kDeath, 0);
    // The opening doors mark the point where the new play scene stands and play is about to start,
    // so the checks wait for them.
    for (int i = 0; i < 400 && !Flux::is(kFluxOpen); ++i) {
        frame();
    }
    ASSERT_TRUE(Flux::is(kFluxOpen)) << "no doors opening on a rebuilt play scene";
    EXPECT_EQ(_menus.titles, 0) << "the title showed";
    // The hero's id is asked for again because the scene was rebuilt. The old id and the gear
    // reference above belong to the run before and must not be used past this point.
    const uint32_t hero = Game::getMyPlayerEid(0);
    ASSERT_NE(hero, 0u);
    EXPECT_EQ(GameScene::hero(0)->eid, hero);
    EXPECT_EQ(System::Ent(hero).gear->count(kBomb), 3) << "the bombs used since the save are not back";
    EXPECT_EQ(Game::getSaveGameKeyVal("items.bomb"), "3");
    EXPECT_FALSE(Game::getSaveGameKeyVal("time").empty()) << "not saved";
    EXPECT_TRUE(Game::hasSaveGame(0));
}

// ---- the gear screen and the purchase question -----------------------------------------

TEST_F(RunFlowPhases, TheMufflesSlideRisesToOneAndFallsBackAlongItsSquaredCurves)
{
    // m is the muffle with the screen closed, 1 the value with it fully open. Halfway, f is 0.5
    // and both curves give 0.3 * 0.5 + 0.25 = 0.4.
    const float m = 0.3f;
    const double t = 0.618;
    struct Point {
        double progress;
        float opening;
        float closing;
    };
    // Opening: m f + (1 - f)^2; closing: m (1 - f) + f^2; f the share to go.
    const Point points[] = {{0, m, 1}, {0.5, 0.4f, 0.4f}, {1, 1, m}};
    for (const Point& p : points) {
        // The function takes the time still to go, not the time elapsed: progress 0 passes the
        // full 0.618 s and progress 1 passes 0.
        const double remaining = (1 - p.progress) * t;
        EXPECT_FLOAT_EQ(gearSlideMuffle(m, remaining, t, false), p.opening) << p.progress;
        EXPECT_FLOAT_EQ(gearSlideMuffle(m, remaining, t, true), p.closing) << p.progress;
    }
    // With a slide time of 0 the share to go cannot be worked out by division, so this case needs
    // an answer of its own.
    EXPECT_FLOAT_EQ(gearSlideMuffle(m, 0.2, 0, false), 1) << "no slide time: the menu's value at once";
}

TEST_F(RunFlowPhases, TheMapHeadingNamesTheLevelAndXPastTheNinth)
{
    // Each # in the text is replaced, as the "X / X" case shows, and a text without one stays as
    // it is. From level 10 on an X takes the number's place, which keeps it to one character.
    EXPECT_EQ(gearMapHeading("Level # map", 3), "Level 3 map");
    EXPECT_EQ(gearMapHeading("Level # map", 9), "Level 9 map");
    EXPECT_EQ(gearMapHeading("Level # map", 10), "Level X map");
    EXPECT_EQ(gearMapHeading("# / #", 12), "X / X");
    EXPECT_EQ(gearMapHeading("Map", 4), "Map");
}

// What the gear screen's end leaves to run: a place chosen on its map
// starts a teleport, or inside one becomes its destination; a place that
// is no place, or the place left, brings the hero back where it stood.
TEST_F(RunFlowPhases, TheGearScreensEndQueuesTheTeleportForTheChosenPlace)
{
    // Makes (1, 0, 1) a place that exists besides the hero's own (0, 0, 1). No area is added at
    // (7, 7, 1), so choosing that one must fail.
    gametest::addArea(V3i(1, 0, 1));
    PhaseGear& phase = *static_cast<PhaseGear*>(phases[kPhaseGear]);
    System::Ent ent(_hero);
    const std::deque<int> teleportRest{kPhaseFadeout, kPhaseFadein, kPhaseTeleportIn};
    // The state before the phase's end (flux type, text chosen on the map, phases still queued)
    // and the state expected after it (queue and text).
    struct Case {
        const char* name;
        FluxType type;
        std::string chosen;
        std::deque<int> queued;
        std::deque<int> after;
        std::string text;
    };
    // Outside a teleport the chosen place queues a complete one, starting with the way out. Within
    // one, type 4 here, the way out is already behind, so the queue stays and only the destination
    // changes; without a choice it is cut down to the arrival.
    const Case cases[] = {
        {"nothing chosen", kFluxGear, "", {}, {}, ""},
        {"no such place", kFluxGear, "7 7 1", {}, {kPhaseTeleportIn}, ""},
        {"the place left", kFluxGear, "0 0 1", {}, {kPhaseTeleportIn}, ""},
        {"another place", kFluxGear, "1 0 1", {},
         {kPhaseTeleportOut, kPhaseFadeout, kPhaseFadein, kPhaseTeleportIn}, "teleportFromMap"},
        {"a teleport's destination", 4, "1 0 1", teleportRest, teleportRest, ""},
        {"a teleport without one", 4, "", teleportRest, {kPhaseTeleportIn}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared Flux state is set by hand and end() called directly, so the case sees what
        // this one step does without the phases it queues being run.
        Flux::fluxType = c.type;
        Flux::oldAreaPos = V3i(0, 0, 1);
        Flux::newAreaPos = V3i(0, 0, 1);
        Flux::fluxPhases = c.queued;
        Flux::fluxString = c.chosen;
        phase.end(ent);
        EXPECT_EQ(Flux::fluxPhases, c.after);
        EXPECT_EQ(Flux::fluxString, c.text);
        // The destination is checked where a teleport starts or is under way; in the other cases
        // the hero stays in its area.
        if (c.after.size() == 4 || c.type == 4) {
            EXPECT_EQ(Flux::newAreaPos, c.chosen.empty() ? V3i(0, 0, 1) : V3i(1, 0, 1));
        }
    }
    // The fixture's TearDown does not reset these, so a queue left here would be carried into the
    // next test.
    Flux::fluxType = kFluxNone;
    Flux::fluxPhases.clear();
    Flux::fluxString.clear();
}

TEST_F(RunFlowPhases, TheGearScreenSlidesOverItsTimeAndBClosesItOnlyOffTheItems)
{
    InputComponent& input = *System::Ent(_hero).input;
    uint64_t menuFlags = 0;
    for (bool permadeath : {false, true}) {
        SCOPED_TRACE(permadeath ? "permadeath" : "regular");
        GameLocal::permadeath = permadeath;
        _menus = ScriptedMenus();
        _menus.install();
        menuFlags = 0;
        // Stands in for where the cursor is: 0 while it is on an item, and set to 0x10 further
        // down for a map place. It is a reference, so the test moves the cursor by changing the
        // variable.
        menuFrontEnd().flags = [&menuFlags] { return menuFlags; };
        // With the queue emptied, muffle() reads what the music system holds. That resting value
        // is the one the screen must return to exactly when it closes.
        musicsystem::parameters.clear();
        const float before = MusicSystem::getParameter("Muffle");
        Flux::transition(World::getPos(), _hero, kFluxGear);
        ASSERT_TRUE(Flux::is(kFluxGear));
        EXPECT_EQ(_menus.shown, FluxMenu::kGear);
        int steps = 0;
        float rising = before;
        // The menu gets its first tick only when the opening slide is over, so the number of
        // frames until then is the slide's length. On the way the muffle may stay level but not
        // fall.
        while (_menus.ticks == 0 && steps < 200) {
            frame(kStep);
            EXPECT_GE(muffle(), rising) << "the muffle fell while opening";
            rising = muffle();
            ++steps;
        }
        const double slide = permadeath ? 0.5 : 0.618;
        EXPECT_NEAR(steps * kStep, slide, 2 * kStep) << "the opening slide";
        frame(kStep);
        EXPECT_EQ(muffle(), 1.0f) << "the screen is heard muffled";

        // b on an item is the menu's own; off the items it closes.
        input.states[kButtonB] = InputComponent::kReleased;
        for (int i = 0; i < 60; ++i) {
            frame(kStep);
        }
        EXPECT_TRUE(Flux::is(kFluxGear)) << "b closed the screen on an item";
        menuFlags = 0x10;  // the cursor is on a map place
        const int closing = runToEnd();
        // Put back before the next pass, which would otherwise open its screen with b still
        // reading as released.
        input.states[kButtonB] = InputComponent::kUp;
        EXPECT_FALSE(Flux::isFluxing());
        EXPECT_NEAR(closing * kStep, slide, 3 * kStep) << "the closing slide";
        EXPECT_EQ(muffle(), before) << "the muffle is not back exactly";
    }
    // Select closes it whatever the cursor is on.
    GameLocal::permadeath = false;
    // Back to an item, the position where b did not close the screen, so that select is tested in
    // the stricter case.
    menuFlags = 0;
    _menus = ScriptedMenus();
    _menus.install();
    Flux::transition(World::getPos(), _hero, kFluxGear);
    for (int i = 0; i < 60; ++i) {
        frame(kStep);
    }
    input.states[kButtonSelect] = InputComponent::kReleased;
    EXPECT_LE(runToEnd(), 60);
    input.states[kButtonSelect] = InputComponent::kUp;
    EXPECT_FALSE(Flux::isFluxing());
}

TEST_F(RunFlowPhases, BuyingTakesThePriceOnceNoTakesNothingAndAGoneOfferNothing)
{
    constexpr ItemType kBoots = 49;
    constexpr int kPrice = 30;
    constexpr AchievementType kShop = 12;
    // Only the purchase achievement is registered for this test; the list is emptied again at the
    // end.
    GameLocal::registeredAchievements = {kShop};
    GearComponent& gear = *System::Ent(_hero).gear;
    // An offer, on the stand of store slot 1 (its sprite's tag) or on none.
    const auto addOffer = [](bool onStand) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(kBoots, kPrice));
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(140, 100, 0)));
        if (onStand) {
            auto* render = new RenderComponent();
            render->sprite = new Sprite();
            render->sprite->init();
            render->sprite->setTag(1);
            gx::Director::getInstance()->getRunningScene()->addChild(render->sprite);
            Entity::addComponent(RenderComponent::cid, eid, render);
        }
        return eid;
    };
    // One answer to the question and what it costs. shopper is both the expected count of item 360
    // and, when 1, the sign that the achievement's world value was set.
    struct Case {
        const char* name;
        bool offered;
        bool onStand;
        int answer;
        int diamondsAfter;
        int shopper;
        double seconds;  // how long the phase lasts after the answer
    };
    // "offer gone" answers yes while no entity offers the item: nothing is paid and nothing is
    // counted. The two purchases leave 50 - 30 = 20 diamonds.
    const Case cases[] = {
        {"no", true, true, 1, 50, 0, 0},
        {"backed out", true, false, -1, 50, 0, 0},
        {"offer gone", false, false, 0, 50, 0, 0},
        {"yes", true, false, 0, 50 - kPrice, 1, 0},
        {"yes on a stand", true, true, 0, 50 - kPrice, 1, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same diamonds, shopper count and achievement value, as the
        // hero and the world are shared between the cases.
        gear.counts[kItemDiamond] = 50;
        gear.counts[360] = 0;
        World::setValue(Words::reverseLookup(Words::kAchievements, kShop), 0);
        const uint32_t offer = c.offered ? addOffer(c.onStand) : 0;
        // Tells the flux which item is asked about; it is set before the transition that opens the
        // question.
        Flux::setItem(kBoots);
        _menus = ScriptedMenus();
        _menus.install();
        Flux::transition(World::getPos(), _hero, kBuyConfirm);
        ASSERT_TRUE(Flux::isFluxing());
        frame(kStep);
        EXPECT_EQ(_menus.shown, FluxMenu::kBuyConfirm);
        _menus.choose(FluxMenu::kBuyConfirm, c.answer);
        // Only a purchase from a stand waits for the stand's animation.
        EXPECT_NEAR(runToEnd() * kStep, c.seconds, 4 * kStep);
        EXPECT_EQ(gear.count(kItemDiamond), c.diamondsAfter);
        EXPECT_EQ(gear.count(360), c.shopper);
        EXPECT_EQ(World::getValue(Words::reverseLookup(Words::kAchievements, kShop)) > 0, c.shopper == 1);
        if (offer != 0 && c.answer != 0) {
            EXPECT_EQ(System::Ent::getItem(offer).type, kBoots) << "the offer stays on its stand";
        }
        // Removed so that the offer cannot be found by the next case, above all by the one that
        // needs no offer to exist.
        if (offer != 0) {
            Entity::destroyNow(offer);
        }
    }
    GameLocal::registeredAchievements.clear();
}

// ---- the refill ----------------------------------------------------------------------------

TEST_F(RunFlowPhases, TheRefillsTimingHitPointsAndHeartsByTable)
{
    const RefillTiming regular = refillTiming(false);
    // Only the sum of the three parts is fixed here, so the split between rise, hold and fall can
    // change without breaking this check.
    EXPECT_NEAR(regular.rise + regular.hold + regular.fall, 11.1, 1e-9);
    EXPECT_EQ(regular.sounds, 5);
    const RefillTiming permadeath = refillTiming(true);
    EXPECT_NEAR(permadeath.rise + permadeath.hold + permadeath.fall, 6.2698, 1e-9);
    EXPECT_EQ(permadeath.sounds, 3);

    // Hit points at a share of the refill: start + (maximum - start) * progress, with the fraction
    // dropped. From 4 to 12 at 0.99 that is 11.92 and gives 11, so the full 12 is reached only at
    // the end.
    struct Fill {
        int start;
        int maximum;
        double progress;
        int hp;
    };
    const Fill fills[] = {{4, 12, 0, 4}, {4, 12, 0.5, 8}, {4, 12, 0.99, 11}, {4, 12, 1, 12}, {12, 12, 0.5, 12}};
    for (const Fill& f : fills) {
        EXPECT_EQ(refillHitPoints(f.start, f.maximum, f.progress), f.hp) << f.start << " at " << f.progress;
    }
    // Quarter hearts: 5 and 6 round to one heart apiece, 6 and 7 do not
    // (1.5 rounds away from zero).
    EXPECT_FALSE(refillHeartsDiffer(4, 5));
    // Four hit points make a heart: 5 is 1.25 and rounds to 1, while 6 is 1.5 and rounds to 2, so
    // the hearts change here. 7 is 1.75 and also rounds to 2, as the next check expects.
    EXPECT_TRUE(refillHeartsDiffer(5, 6));
    EXPECT_FALSE(refillHeartsDiffer(6, 7));
}

// The refill in the engine with the sound layer's call log: "refill" once
// every 1.2 s of the hold, "heal" each time the rounded hearts change (so
// never from full), the station toned blue, the light back exactly.
TEST_F(RunFlowPhases, ARefillFillsTheHitPointsRestoresTheLightAndSwitchesTheStationOff)
{
    gx::Scene* running = gx::Director::getInstance()->getRunningScene();
    const auto spriteRender = [running] {
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        render->sprite->init();
        running->addChild(render->sprite);  // running, so that its actions run
        return render;
    };
    // The station stands 20 units from the hero, which keeps the walk short and lets the total
    // time be bounded below.
    const uint32_t station = Entity::create();
    Entity::addComponent(NameComponent::cid, station, new NameComponent("Refill"));
    Entity::addComponent(PositionComponent::cid, station, new PositionComponent(V3f(100, 120, 0)));
    Entity::addComponent(CollisionComponent::cid, station,
                         new CollisionComponent(CollisionComponent::kStatic, 0, V3f(8, 8, 8), 0, 0));
    Entity::addComponent(RenderComponent::cid, station, spriteRender());
    Entity::addComponent(RenderComponent::cid, _hero, spriteRender());
    ValTree profile;
    // The profile names .wav files, yet the files written below and the names counted in the sound
    // log end in .ogg.
    profile.parseData("profile  RefillTestHero\n\tsounds\n\t\theal  Heal.wav\n\t\trefill  Refill.wav\n");
    Entity::addComponent(ProfileComponent::cid, _hero, new ProfileComponent(profile.getFirstChild()));
    for (const char* name : {"Heal.ogg", "Refill.ogg"}) {
        ASSERT_EQ(testsupport::writeSilentOgg(_dir.file(name)), 0);
    }
    gx::FileUtils* files = gx::FileUtils::getInstance();
    // The search paths are global to the process. They point at the temporary directory during the
    // test, so the two silent files are the ones found, and this copy restores them afterwards.
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setSearchPaths({_dir.path() + "/"});
    FMOD::StandIn::reset();
    FMOD::StandIn::allowDevice(false);
    FMOD::StandIn::useManualClock(true);
    Kit::startSoundEngine();
    const auto played = [](const std::string& sound) {
        const std::vector<std::string>& calls = FMOD::StandIn::calls();
        return std::count_if(calls.begin(), calls.end(), [&sound](const std::string& call) {
            // rfind with position 0 can match only at the start of the line, which makes this a
            // test for the prefix.
            return call.rfind("System::playSound " + sound, 0) == 0;
        });
    };

    System::Ent hero(_hero);
    // Indoors: the lightness read back is the area's own, not the daylight's.
    RenderSystem::setOutdoorness(0);
    RenderSystem::setLightness(0.8f);
    // The area's own lightness is set to the same 0.8 as the current one, so the value to return
    // to is the same wherever it is taken from.
    Area::area().lightness = 0.8f;
    struct Case {
        bool permadeath;
        int startHp;
        int refills;
        int heals;  // 3 to 12: 1 heart, 2 at 6, 3 at 10; 12 is full
    };
    // The first case fills from 3 hit points. The second starts full under permadeath, so it plays
    // its 3 refill sounds but must not play a heal.
    for (const Case& c : {Case{false, 3, 5, 2}, Case{true, 12, 3, 0}}) {
        SCOPED_TRACE(c.permadeath ? "permadeath" : "regular");
        GameLocal::permadeath = c.permadeath;
        hero.health->hp = c.startHp;
        const RefillTiming timing = refillTiming(c.permadeath);
        _menus = ScriptedMenus();
        _menus.install();
        // Cleared for each case, so sounds from starting the engine or from the case before are
        // not counted.
        FMOD::StandIn::clearCalls();
        FMOD::StandIn::recordCalls(true);
        Flux::transition(World::getPos(), _hero, kRefill);
        int steps = 0;
        int refillSteps = 0;
        bool dimmed = false;
        int tonedFrames = 0;
        gx::Sprite* stationSprite = System::Ent(station).render->sprite;
        while (_menus.shown != FluxMenu::kSavePrompt && steps < 1200) {
            frame(kStep);
            // Remembered over the whole run because the light is back by the time it can be
            // checked; below 0.7 is clearly under the resting 0.8.
            dimmed = dimmed || RenderSystem::getLightness() < 0.7f;
            ++steps;
            // Frames of the walk and the zoom count towards steps but not refillSteps, which lets
            // the refill's own length be checked to within two frames.
            if (Flux::fluxPhase != kPhaseRefill) {
                continue;
            }
            ++refillSteps;
            // The first quarter of the hold stays on the toned blue.
            const double t = refillSteps * kStep;
            // A margin of 0.1 s on both sides keeps the check away from the frames where the tone
            // is still changing.
            if (t > timing.rise + 0.1 && t < timing.rise + timing.hold / 4 - 0.1) {
                const gx::Color3B color = stationSprite->getColor();
                EXPECT_EQ(std::make_tuple(color.r, color.g, color.b), std::make_tuple(82, 130, 180)) << t;
                ++tonedFrames;
            }
        }
        const double length = c.permadeath ? 6.2698 : 11.1;
        EXPECT_NEAR(refillSteps * kStep, length, 2 * kStep) << "the refill's own length";
        EXPECT_LE(steps * kStep, length + 3) << "walk and zoom take little here";
        // Guards the colour check above: if the time window were never entered, no colour would be
        // compared and the test would pass without having looked.
        EXPECT_GT(tonedFrames, 10);
        EXPECT_TRUE(dimmed) << "the light was not dimmed";
        EXPECT_EQ(hero.health->hp, hero.health->maxHp);
        EXPECT_FLOAT_EQ(RenderSystem::getLightness(), 0.8f) << "the light is restored exactly";
        EXPECT_EQ(System::Ent(station).collision->category, 0u) << "the station still takes touches";
        EXPECT_EQ(played("Refill.ogg"), c.refills);
        EXPECT_EQ(played("Heal.ogg"), c.heals);
        // The question is declined, so the case ends without writing the save.
        _menus.choose(FluxMenu::kSavePrompt, 1);
        runToEnd();
    }
    GameLocal::permadeath = false;
    Kit::endSoundEngine();
    FMOD::StandIn::reset();
    files->setSearchPaths(paths);
    Entity::destroyNow(station);
}

TEST_F(RunFlowPhases, TheDrinkLastsSixPointSixSecondsAndTheCompanionRunsToTheHerosFace)
{
    double total = 0;
    for (double seconds : drinkSegments()) {
        total += seconds;
    }
    EXPECT_NEAR(total, 6.6, 1e-9);
    const V3f from(40, 60, 0);
    const V3f hero(100, 100, 0);
    for (bool flipped : {false, true}) {
        // The path has one point more than there are segments, the extra one being the start. The
        // first four points equal the start, so the companion stays put while the drinking goes
        // on.
        const std::vector<V3f> path = drinkPath(from, hero, flipped);
        ASSERT_EQ(path.size(), drinkSegments().size() + 1) << "one path step per segment";
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(path[i], from) << "it waits through the drinking";
        }
        // The goal lies 15 units to the side the hero faces, left of x = 100 normally and right of
        // it when flipped, and 2 units below in y.
        const V3f to(flipped ? 115 : 85, 98, 0);
        EXPECT_EQ(path.back(), to) << (flipped ? "flipped" : "not flipped");
        // Every other step swings 10 units to the left of the straight way.
        EXPECT_FLOAT_EQ(path[8].x, from.x + (to.x - from.x) * 0.675f - 10);
        // Not flipped, the way from 40 to 85 gives 40 + 45 * 0.675 - 10 = 60.375 for point 8 with
        // its swing, and 73.75 for point 9, which lies on the straight line.
        EXPECT_FLOAT_EQ(path[9].x, from.x + (to.x - from.x) * 0.75f);
    }
}

}  // namespace
