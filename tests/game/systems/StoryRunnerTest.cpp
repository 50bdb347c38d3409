// The story runner on the fixed-step clock: nodes of a script of the test's
// own are chosen when their conditions hold, their actions run in order and
// wait where they must, and the story data goes through a save and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "flow/Flux.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "flow/Phase.h"
#include "flow/StoryActions.h"
#include "game/systems/CombatFixture.h"
#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "game/ProfileDefs.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/DialogueComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ShadowComponent.h"
#include "fx/Lens.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "systems/ExitSystem.h"
#include "systems/MusicSystem.h"
#include "support/TestSupport.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_testing.h"
#include "world/AreaPatterns.h"

namespace {

using storysystem::storyActions;
using storysystem::storyNodes;

// The search paths point at a folder holding the test's "Story.txt" while
// the object lives.
class ScriptFolder {
public:
    ScriptFolder() : _saved(gx::FileUtils::getInstance()->getSearchPaths())
    {
        gx::FileUtils::getInstance()->setSearchPaths({_dir.path() + "/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
    }
    ~ScriptFolder()
    {
        gx::FileUtils::getInstance()->setSearchPaths(_saved);
        gx::FileUtils::getInstance()->purgeCachedEntries();
    }
    void write(const std::string& script)
    {
        testsupport::writeFile(_dir.file("Story.txt"), script);
        gx::FileUtils::getInstance()->purgeCachedEntries();
    }

private:
    testsupport::TempDir _dir;
    std::vector<std::string> _saved;
};

int countOccurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const StoryNode& node : storyNodes) {
        out.push_back(node.ruleName);
    }
    return out;
}

std::vector<std::string> queued()
{
    std::vector<std::string> out;
    for (const auto& action : storyActions) {
        out.push_back(action.name + " " + action.argument);
    }
    return out;
}

class StoryRunner : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        StoryActions::install();
        tickDrive().storyTick = &StorySystem::tick;
        StorySystem::clear();
        Game::clearPaused();
        Area::area().setup(21, 20, 1, '0', 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
        Area::area().active = true;
        _hero = Entity::create();
        attach(_hero, new PositionComponent(V3f(168.0f, 100.0f, 0.0f)));
        attach(_hero, new MoveComponent(CollisionComponent::kStatic, gx::Vec2(90.0f, 90.0f), 0.1, 0.5));
        attach(_hero, new InputComponent());
        auto& gear = attach(_hero, new GearComponent());
        gear.active = true;
        Game::setMyPlayerEid(_hero, 0);
        System::Ent hero(_hero);
        GameScene::addHero(hero);
    }
    void TearDown() override
    {
        StorySystem::clear();
        StorySystem::setVerbosity(0);
        Game::clearPaused();
        CombatFixture::TearDown();
    }

    // Writes the script and loads the nodes of the current level.
    void load(const std::string& script)
    {
        _script.write(script);
        StorySystem::load(World::getPos().z);
    }
    // A named entity standing at pos.
    uint32_t named(const std::string& name, const V3f& pos)
    {
        const uint32_t eid = Entity::create();
        attach(eid, new NameComponent(name));
        attach(eid, new PositionComponent(pos));
        return eid;
    }
    MoveComponent& move() { return *static_cast<MoveComponent*>(Entity::getComponent(MoveComponent::cid, _hero)); }
    GearComponent& gear() { return *static_cast<GearComponent*>(Entity::getComponent(GearComponent::cid, _hero)); }
    static void queue(const std::string& name, const std::string& argument, const V3i& area = V3i(-1, -1, 0))
    {
        storysystem::StoryAction action;
        action.name = name;
        action.argument = argument;
        action.number = argument.empty() ? 0.0 : parseDouble(argument);
        action.area = area;
        storyActions.push_back(action);
    }

    ScriptFolder _script;
    uint32_t _hero = 0;
};

TEST_F(StoryRunner, LoadKeepsTheNodesOfTheLevelThatHaveNotRun)
{
    StorySystem::setAllData({{"done", 1}});
    load("a\n\tz  0\n\tactions\n\t\tdelay  1\n"
         "deeper\n\tz  1-3\n\tactions\n\t\tdelay  1\n"
         "done\n\tactions\n\t\tdelay  1\n"
         "a\n\tz  0-2\n\tactions\n\t\tdelay  2\n"
         "anywhere\n\tactions\n\t\tdelay  1\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "a", "anywhere"}));
    StorySystem::load(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"deeper", "a", "anywhere"}));

    _script.write("");
    StorySystem::load(0);
    EXPECT_TRUE(storyNodes.empty()) << "an empty script gives no story";
}

TEST_F(StoryRunner, ANodeRunsItsActionsInOrderOnTheClock)
{
    load("gate\n\tis  doorUnlocked\n\tactions\n\t\tdelay  0.5\n\t\tinput  lock\n\t\tbogus  x\n");
    steps(3);
    EXPECT_TRUE(queued().empty()) << "nothing runs before its status";

    // A report made before the story's step is seen in that step.
    StorySystem::setStatus("doorUnlocked", true);
    steps(1);
    EXPECT_TRUE(StorySystem::has("gate"));
    EXPECT_EQ(queued(), (std::vector<std::string>{"delay 0.5", "input lock", "bogus x"}));
    EXPECT_TRUE(StorySystem::isRunningActions());

    steps(1);
    EXPECT_EQ(queued(), (std::vector<std::string>{"input lock", "bogus x"}));
    // The delay stands still while the game is paused...
    Game::setPaused(true, "test");
    seconds(1.0);
    Game::setPaused(false, "test");
    EXPECT_EQ(queued().size(), 2u);
    // ...and holds the next action for its half second of play.
    seconds(0.4);
    EXPECT_EQ(queued().size(), 2u);
    EXPECT_FALSE(Game::isPaused());
    seconds(0.2);
    EXPECT_TRUE(Game::isPaused()) << "the lock ran";
    EXPECT_TRUE(queued().empty()) << "an unknown word is dropped";
    EXPECT_FALSE(StorySystem::isRunningActions());

    // It never runs again.
    StorySystem::setStatus("doorUnlocked", true);
    steps(2);
    EXPECT_TRUE(queued().empty());
}

TEST_F(StoryRunner, ConditionsDecideWhichNodeCanRun)
{
    named("Voz", V3f(190.0f, 100.0f, 0.0f));
    worldstate::world.bossStatuses[2] = BossStatus::defeated;
    gear().counts = {{Constants::getItemType("sword"), 1}, {Constants::getItemType("cactus"), 3}};
    StorySystem::setAllData({{"metVelle", 1}});
    Area& area = Area::area();
    area.addFlags(kFlagHome);
    struct Case {
        const char* node;
        bool runs;
    };
    const std::vector<Case> cases = {
        {"z  0", true},
        {"z  1-3", false},
        {"has  sword,cactus", true},
        {"has  sword,bomb", false},
        {"has  bomb|cactus", true},
        {"has  !cactus", false},
        {"has  metVelle", true},
        {"has  sword, cactus", false},
        {"has  !metVelle", false},
        {"has  lifeContainer", false},
        {"flags  home", true},
        {"flags  !home", false},
        {"quantity  cactus 3", true},
        {"quantity  cactus 4", false},
        {"quantity  cactus = 2", false},
        {"exists  Voz", true},
        {"exists  !Voz", false},
        {"exists  Zero", false},
        {"near  Voz 30", true},
        {"near  Voz 10", false},
        {"defeated  2", true},
        {"defeated  2 3", false},
        {"is  manual", true},
        {"is  !manual", false},
        {"idle  1", false},
        {"uptime  0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        load(std::string("n\n\t") + c.node + "\n\tactions\n\t\tdelay  1\n");
        // The question asked outside the step: a step of 0 s and the
        // status "manual".
        EXPECT_EQ(StorySystem::canRunAction("n", area, false), c.runs);
    }
    EXPECT_FALSE(StorySystem::canRunAction("", area, false));
}

// A step looks the names its conditions ask about up once, yet each
// question sees the entities of its own moment: one made by the action the
// step runs, one renamed between steps, one asked about from outside.
TEST_F(StoryRunner, NameConditionsSeeTheEntitiesOfTheirMoment)
{
    // "sound" makes somebody of that name for the test's while: the words
    // the runner knows stay the same.
    struct Restore {
        storysystem::ActionFunc sound = storysystem::actionFuncs().at("sound");
        ~Restore() { StorySystem::addAction("sound", sound); }
    } restore;
    StorySystem::addAction("sound", [](const std::string& name) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(20.0f, 20.0f, 0.0f)));
    });
    load("urgent\n\tis  alarm\n\texists  !Ghost\n\toverride\n\tactions\n\t\tdelay  0\n"
         "ghostly\n\texists  Ghost\n\tactions\n\t\tdelay  0\n"
         "close\n\tnear  Shade 20\n\tactions\n\t\tdelay  0\n"
         "outside\n\texists  Wraith\n\tis  never\n\tactions\n\t\tdelay  0\n");
    steps(1);
    EXPECT_TRUE(queued().empty());

    // The override lets the step choose again after its action: the Ghost
    // that action made counts there, for both nodes.
    queue("sound", "Ghost");
    StorySystem::setStatus("alarm", true);
    steps(1);
    EXPECT_TRUE(StorySystem::has("ghostly"));
    EXPECT_FALSE(StorySystem::has("urgent"));
    steps(2);
    EXPECT_FALSE(StorySystem::has("close"));

    const uint32_t post = named("Post", V3f(170.0f, 100.0f, 0.0f));
    steps(1);
    EXPECT_FALSE(StorySystem::has("close"));
    static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, post))->name = "Shade";
    steps(1);
    EXPECT_TRUE(StorySystem::has("close")) << "renamed between steps";

    steps(2);
    EXPECT_FALSE(StorySystem::canRunAction("outside", Area::area(), 0.0, {{"never", true}}, false));
    named("Wraith", V3f(20.0f, 20.0f, 0.0f));
    EXPECT_TRUE(StorySystem::canRunAction("outside", Area::area(), 0.0, {{"never", true}}, false));
}

TEST_F(StoryRunner, AreaFlagsWinAndTheChoiceIsRandomAmongTheRest)
{
    Area::area().addFlags(kFlagHome);
    std::map<std::string, int> chosen;
    for (unsigned draw = 0; draw < 24; ++draw) {
        setDrandIndex(draw * 37);
        StorySystem::clear();
        load("plain\n\tactions\n\t\tdelay  1\n"
             "plain2\n\tactions\n\t\tdelay  1\n"
             "home\n\tflags  home\n\tactions\n\t\tdelay  1\n"
             "home2\n\tflags  home\n\tactions\n\t\tdelay  1\n");
        steps(1);
        ASSERT_EQ(storyActions.size(), 1u);
        ++chosen[storysystem::storyKey];
    }
    EXPECT_EQ(chosen.count("plain") + chosen.count("plain2"), 0u) << "a node for this kind of area wins";
    EXPECT_GT(chosen["home"], 0);
    EXPECT_GT(chosen["home2"], 0);
}

TEST_F(StoryRunner, NewActionsGoFirstAndOldOnesWaitForTheirLevel)
{
    queue("shadowY", "Lamp 7", V3i(-1, -1, 5));
    const uint32_t lamp = named("Lamp", V3f(10.0f, 10.0f, 0.0f));
    auto& shadow = attach(lamp, new ShadowComponent());
    shadow.enabled = true;
    load("first\n\tactions\n\t\tdelay  0.05\n\t\tsound  Ping\n");
    steps(1);
    EXPECT_EQ(queued(), (std::vector<std::string>{"delay 0.05", "sound Ping", "shadowY Lamp 7"}));
    seconds(0.5);
    EXPECT_EQ(queued(), std::vector<std::string>{"shadowY Lamp 7"}) << "the action of level 5 waits";
    EXPECT_TRUE(StorySystem::has("first"));
    EXPECT_FALSE(StorySystem::isRunningActions());

    Area& far = gametest::addArea(V3i(0, 0, 5));
    far.active = true;
    worldstate::world.pos = V3i(0, 0, 5);
    steps(1);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(System::Ent::getShadow(lamp).offsetY, 7);
    worldstate::world.pos = V3i::ZERO;
}

TEST_F(StoryRunner, AnOverrideNodeCutsThroughTheDelay)
{
    load("slow\n\tactions\n\t\tdelay  30\n"
         "urgent\n\tis  alarm\n\toverride\n\tactions\n\t\tsound  Bell\n");
    steps(2);
    EXPECT_GT(storysystem::timer, 29.0);
    EXPECT_TRUE(queued().empty());
    steps(5);
    EXPECT_TRUE(StorySystem::canRunAction("urgent", Area::area(), 0.0, {{"alarm", true}}, false));
    EXPECT_FALSE(StorySystem::has("urgent")) << "a question without mark leaves no trace";

    StorySystem::setStatus("alarm", true);
    steps(1);
    EXPECT_TRUE(StorySystem::has("urgent"));
    EXPECT_EQ(storysystem::timer, 0.0) << "the override resets the delay";
    steps(1);
    EXPECT_TRUE(queued().empty()) << "and its actions run at once";
}

TEST_F(StoryRunner, WaitWordsHoldTheQueueUntilTheyAreMet)
{
    // idle: the hero must stand still long enough.
    queue("idle", "2");
    move().idleTime = 1.0;
    steps(2);
    EXPECT_EQ(queued().size(), 1u);
    move().idleTime = 2.5;
    steps(1);
    EXPECT_TRUE(queued().empty());

    // uptime: the area must have been up long enough.
    queue("uptime", "50");
    Area::area().uptime = 10.0;
    steps(2);
    EXPECT_EQ(queued().size(), 1u);
    Area::area().uptime = 60.0;
    steps(1);
    EXPECT_TRUE(queued().empty());

    // near: wait while the named one is far, go on when it is close, and
    // give up when it is gone.
    const uint32_t smith = named("Smith", V3f(20.0f, 300.0f, 0.0f));
    queue("near", "Smith 24");
    steps(2);
    EXPECT_EQ(queued().size(), 1u);
    Entity::getWritable<PositionComponent>(smith).pos = V3f(180.0f, 110.0f, 0.0f);
    steps(1);
    EXPECT_TRUE(queued().empty());
    queue("near", "Smith 24");
    Entity::getWritable<PositionComponent>(smith).pos = V3f(20.0f, 300.0f, 0.0f);
    steps(1);
    EXPECT_EQ(queued().size(), 1u);
    Entity::destroyNow(smith);
    steps(1);
    EXPECT_TRUE(queued().empty());
}

TEST_F(StoryRunner, ActionWordsWorkOnTheirNamedTargets)
{
    const uint32_t guard = named("Guard", V3f(60.0f, 60.0f, 0.0f));
    auto& input = attach(guard, new InputComponent());
    input.active = true;
    auto& ai = attach(guard, new AIComponent());
    ai.active = true;
    const uint32_t crate = named("Crate", V3f(80.0f, 60.0f, 0.0f));
    Area::area().entities.push_back(crate);
    load("boss\n\tsaveOnComplete\n\tactions\n\t\tdelay  0\n");
    ASSERT_TRUE(StorySystem::canRunAction("boss", Area::area(), true));

    queue("input", "disable Guard");
    queue("mode", "Guard 3");
    queue("mode", "Nobody 4");
    queue("remove", "Crate");
    queue("lockExits", "!animated");
    // Holds the queue, so the area does not count as complete.
    queue("uptime", "1000");
    steps(6);
    EXPECT_EQ(queued(), std::vector<std::string>{"uptime 1000"});
    EXPECT_FALSE(input.active);
    EXPECT_EQ(ai.mode, 3);
    EXPECT_FALSE(Entity::exists(crate));
    EXPECT_TRUE(ExitSystem::areExitsLocked());
    std::map<std::string, int> saved;
    StorySystem::getAllData(saved);
    EXPECT_TRUE(saved.empty());

    const auto& run = storysystem::actionFuncs();
    // The words the asset linter accepts: every handler, and the waits the
    // runner holds the queue for; nothing else.
    for (const auto& action : run) {
        EXPECT_TRUE(StorySystem::knowsAction(action.first)) << action.first;
    }
    for (const char* word : {"dialogue", "comment", "lens", "idle", "uptime", "near"}) {
        EXPECT_TRUE(StorySystem::knowsAction(word)) << word;
    }
    for (const char* word : {"dance", "", "Delay", "near "}) {
        EXPECT_FALSE(StorySystem::knowsAction(word)) << word;
    }
    run.at("input")("enable Guard");
    EXPECT_TRUE(input.active) << "a disabled component can be enabled again";
    run.at("delay")("4");
    run.at("delay")("1.5");
    EXPECT_DOUBLE_EQ(storysystem::timer, 5.5);
    run.at("delay")("reset");
    EXPECT_EQ(storysystem::timer, 0.0);
    run.at("unlockExits")("");
    EXPECT_FALSE(ExitSystem::areExitsLocked());
    StorySystem::getAllData(saved);
    EXPECT_EQ(saved, (std::map<std::string, int>{{"boss", 1}})) << "unlocking completes the node's area";
}

TEST_F(StoryRunner, MusicWordsPlayRotateAndSilence)
{
    const auto& music = storysystem::actionFuncs().at("music");
    World::setValue("overworldThemeIndex", 0);
    const struct {
        const char* argument;
        const char* playing;  // part of the current music's name; null: unchanged
        double silence;
        int themeIndex;
    } cases[] = {
        {"overworld", "event:/Overworld1", 174.704, 1},
        {"overworld", "event:/Overworld2", 124.0, 2},
        {"overworld", "event:/Overworld1a", 174.704, 3},
        // A fourth use plays nothing new but still counts.
        {"overworld", "event:/Overworld1a", 174.704, 4},
        {"event:/Cave 30", "event:/Cave", 30.0, 4},
        {"silence 12", "event:/Cave", 12.0, 4},
        {"", "event:/Cave", 12.0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        music(c.argument);
        EXPECT_TRUE(MusicSystem::isMusicFile(c.playing));
        EXPECT_NEAR(MusicSystem::getSilenceTimer(), c.silence, 1e-9);
        EXPECT_EQ(World::getValue("overworldThemeIndex"), c.themeIndex);
    }
    music("bpm 90");
    EXPECT_DOUBLE_EQ(MusicSystem::getBpm(), 90.0);
    MusicSystem::clear();
}

TEST_F(StoryRunner, ActivateRunsTheHandlersOfItsFlagsOnTheNamedOrOnEveryCollider)
{
    constexpr uint64_t kZero = CollisionComponent::kActivateZeroHP;
    const auto wreck = [this](const std::string& name) {
        const uint32_t eid = named(name, V3f(40.0f, 40.0f, 0.0f));
        attach(eid, new HealthComponent(0, 3, 0.0, 0, 0));
        attach(eid, new CollisionComponent(1, 1, V3f(8, 8, 8), 0,
                                           static_cast<uint32_t>(kZero | CollisionComponent::kNoRemove)));
        return eid;
    };
    const auto armed = [](uint32_t eid) {
        return (Entity::get<CollisionComponent>(eid).flags & kZero) != 0;
    };
    const struct {
        const char* argument;
        bool postArmed;   // after the action
        bool otherArmed;
    } cases[] = {
        {"Post activateZeroHP", false, true},
        {"Post noSuchFlag", true, true},
        {"Nobody activateZeroHP", true, true},
        {"activateZeroHP", false, false},  // one piece: every collider
        {"", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const uint32_t post = wreck("Post");
        const uint32_t other = wreck("Other");
        storysystem::actionFuncs().at("activate")(c.argument);
        EXPECT_EQ(armed(post), c.postArmed);
        EXPECT_EQ(armed(other), c.otherArmed);
        Entity::destroyNow(post);
        Entity::destroyNow(other);
    }
}

TEST_F(StoryRunner, MarksDecideWhatIsSaved)
{
    load("plain\n\tactions\n\t\tdelay  0\n"
         "once\n\tnoSave\n\tactions\n\t\tdelay  0\n"
         "boss\n\tsaveOnComplete\n\tactions\n\t\tdelay  0\n"
         "song\n\tsaveOnMusicComplete\n\tactions\n\t\tdelay  0\n");
    for (const char* name : {"plain", "once", "boss", "song"}) {
        EXPECT_TRUE(StorySystem::canRunAction(name, Area::area(), true)) << name;
    }
    EXPECT_FALSE(StorySystem::canRunAction("plain", Area::area(), true)) << "a marked node is done";
    EXPECT_TRUE(queued().empty()) << "marking queues nothing";
    std::map<std::string, int> saved;
    StorySystem::getAllData(saved);
    EXPECT_EQ(saved, (std::map<std::string, int>{{"plain", 1}}));

    StorySystem::onCompletion(V3i(1, 0, 0));
    StorySystem::onMusicCompletion();
    StorySystem::getAllData(saved);
    EXPECT_EQ(saved, (std::map<std::string, int>{{"plain", 1}, {"song", 1}})) << "another area's completion";
    StorySystem::onCompletion(V3i::ZERO);
    StorySystem::getAllData(saved);
    EXPECT_EQ(saved, (std::map<std::string, int>{{"boss", 1}, {"plain", 1}, {"song", 1}}));
}

// The story through a save and a restart of the game shell.
class StorySave : public gametest::GameFixture {
protected:
    void TearDown() override
    {
        StorySystem::clear();
        World::clearWorld();
        GameScene::setMapPositions({});
    }
};

TEST_F(StorySave, RunNodesStayDoneAndUnsavedOnesRunAgain)
{
    World::clearWorld();
    Area& area = gametest::addArea(V3i::ZERO);
    worldstate::world.pos = V3i::ZERO;
    writeData("Story.txt",
              "plain\n\tactions\n\t\tdelay  0\n"
              "once\n\tnoSave\n\tactions\n\t\tdelay  0\n"
              "boss\n\tsaveOnComplete\n\tactions\n\t\tdelay  0\n"
              "later\n\thas  plain\n\tactions\n\t\tdelay  0\n");
    StorySystem::clear();
    StorySystem::load(0);
    ASSERT_EQ(names(), (std::vector<std::string>{"plain", "once", "boss", "later"}));
    for (const char* name : {"plain", "once", "boss"}) {
        ASSERT_TRUE(StorySystem::canRunAction(name, area, true)) << name;
    }
    Game::saveGame();
    restart();
    EXPECT_EQ(Game::getSaveGameKeyVal("story"), "plain");

    StorySystem::clear();
    Game::loadGame();
    EXPECT_TRUE(StorySystem::has("plain"));
    EXPECT_FALSE(StorySystem::has("once"));
    EXPECT_FALSE(StorySystem::has("boss"));
    EXPECT_EQ(names(), (std::vector<std::string>{"once", "boss", "later"}));
    EXPECT_TRUE(StorySystem::canRunAction("later", area, false)) << "a node that needs the saved one";
}

TEST_F(StoryRunner, AFadeOutTurnsAsideForAStorySceneAndTheNextOneTakesTheWayOn)
{
    // The first fade-out of a stairs transition finds the trip's scene
    // ready: the transition becomes a segue to the trip's level, with a
    // fade-in, the segue and a fade-out queued first. The segue's own
    // fade-out, the scene done, goes on to where the stairs led.
    gametest::addArea(V3i(0, 0, -66), kFlagEntrance);
    load("trip1\n\tactions\n\t\tdelay  1\n");
    const V3i stairsTo(3, 3, 1);
    Flux::fluxType = kFluxUpstairs;
    Flux::oldAreaPos = World::getPos();
    Flux::newAreaPos = stairsTo;
    Flux::fluxPhases.assign({kPhaseFadein, kPhaseUpstairs, kPhaseWalkTo});
    PhaseFadeout fade;
    System::Ent hero(_hero);
    fade.end(hero);
    EXPECT_EQ(Flux::fluxType, kFluxSegue);
    EXPECT_EQ(Flux::newAreaPos.z, -66);
    EXPECT_EQ(std::vector<int>(Flux::fluxPhases.begin(), Flux::fluxPhases.end()),
              (std::vector<int>{kPhaseFadein, kPhaseSegue, kPhaseFadeout, kPhaseFadein, kPhaseUpstairs,
                                kPhaseWalkTo}));

    Flux::oldAreaPos = Flux::newAreaPos;
    fade.end(hero);
    EXPECT_EQ(Flux::newAreaPos, stairsTo) << "the scene has run: on to the stairs' destination";

    // A fade-out outside a segue never takes a stale destination.
    Flux::fluxType = kFluxUpstairs;
    Flux::newAreaPos = V3i(5, 5, 2);
    fade.end(hero);
    EXPECT_EQ(Flux::newAreaPos, V3i(5, 5, 2));
    Flux::fluxPhases.clear();
    Flux::fluxType = kFluxNone;
}

// ---- the words that give, spawn, zoom and stage --------------------------------------------

TEST_F(StoryRunner, ItemWordsSetCountsAndTheLastSariraBecomesTheFearArmor)
{
    const auto& item = storysystem::actionFuncs().at("item");
    const ItemType bomb = Constants::getItemType("bomb");
    // One bag: room for the item's maximum.
    gear().counts[Constants::getItemType("bombContainer1")] = 1;
    item("bomb");
    EXPECT_EQ(gear().count(bomb), static_cast<int>(Constants::getItemMax(bomb))) << "no count: as many as it holds";
    item("bomb 2");
    EXPECT_EQ(gear().count(bomb), 2) << "a count sets, it does not add";
    item("pebble 3");
    item("");
    EXPECT_EQ(gear().count(bomb), 2);

    const ItemType first = Constants::getItemType("sarira1");
    const ItemType fear = Constants::getItemType("fearArmor");
    for (ItemType s = first; s < first + 3; ++s) {
        worldstate::world.itemLocations[s] = V3i(static_cast<int>(s - first), 2, 0);
    }
    item("sarira1 1");
    item("sarira3 1");
    EXPECT_EQ(gear().count(fear), 0) << "one held of three placed";
    EXPECT_EQ(gear().count(first + 2), 1);
    item("sarira2 1");
    // Two of three held: the last one completes the set.
    EXPECT_EQ(gear().count(fear), 1);
    for (ItemType s = first; s < first + 3; ++s) {
        EXPECT_EQ(gear().count(s), 1) << Constants::getItemKey(s);
    }
    gear().counts[first] = 0;
    item("sarira1 1");
    EXPECT_EQ(gear().count(fear), 1) << "the armour held already: an ordinary item";
    EXPECT_EQ(gear().count(first), 1);
}

// The droidsmith's fourth piece sends him to work: the Smith standing in
// the area goes, and a worker of the area takes his place after the frame.
TEST_F(StoryRunner, AConvertedCharacterComesBackAsAnotherWhereItStood)
{
    struct Restore {
        ~Restore() { gametest::restoreProfiles(); }
    } restore;
    // As the game's profile: no name among its attributes.
    gametest::defineProfile("SmithWorker1", "attributes\n\tmove\n\t\tmask  static\n\t\tspeed  40,40,0\n");
    Area& area = Area::area();
    const uint32_t smith = named("Smith", V3f(60.0f, 70.0f, 0.0f));
    area.entities.push_back(smith);
    const auto& item = storysystem::actionFuncs().at("item");
    item("droidsmith 3");
    EXPECT_EQ(std::count(area.entities.begin(), area.entities.end(), smith), 0) << "released at once";
    EXPECT_EQ(NameComponent::find("SmithWorker1", 0, 0), 0u) << "the worker waits for the frame's end";
    steps(2);
    EXPECT_EQ(NameComponent::find("Smith", 0, 0), 0u);
    const uint32_t worker = NameComponent::find("SmithWorker1", 0, 0);
    ASSERT_NE(worker, 0u);
    EXPECT_EQ(System::Ent::getPosition(worker).pos.desc(), V3f(60.0f, 70.0f, 0.0f).desc());
    EXPECT_EQ(std::count(area.entities.begin(), area.entities.end(), worker), 1) << "gone with the area";

    // A count with no change of hands converts nobody.
    item("droidsmith 6");
    steps(2);
    EXPECT_EQ(NameComponent::find("SmithWorker1", 0, 0), worker);
}

TEST_F(StoryRunner, SpawnsSkipRememberedNamesAndPlainOnesReplaceTheFoes)
{
    const auto& spawn = storysystem::actionFuncs().at("spawn");
    const uint32_t foe = fighter(8, 0x40);
    attach(foe, new AIComponent()).active = true;
    Area& area = Area::area();
    area.entities.push_back(foe);
    area.addName("Ghost", 1);
    spawn("Ghost 2");
    spawn("");
    steps(3);
    EXPECT_TRUE(Entity::exists(foe)) << "a remembered foe does not come back, and nothing is cleared for it";
    spawn("Wisp 1 item0 holoIn");
    steps(3);
    EXPECT_TRUE(Entity::exists(foe)) << "holograms join the foes present";
    // The hologram's name is remembered now; another kind arrives plainly.
    spawn("Shade 1");
    EXPECT_EQ(std::count(area.entities.begin(), area.entities.end(), foe), 0) << "released by the area";
    steps(3);
    EXPECT_FALSE(Entity::exists(foe)) << "a plain arrival takes the foes' place";
}

TEST_F(StoryRunner, AZoomGoesInTowardsTheSpeakersAndBackOutFromThere)
{
    // Two speakers whose middle lies at three quarters of the area's width
    // and height: the zoom aims 8 units right and up.
    const float W = Area::area().width * Area::blockSize.x;
    const float H = Area::area().height * Area::blockSize.y;
    ValTree box("dialogue", "");
    for (const V3f& at : {V3f(0.75f * W - 10, 0.75f * H - 6, 0.0f), V3f(0.75f * W + 10, 0.75f * H + 6, 0.0f)}) {
        const uint32_t speaker = named("Speaker", at);
        attach(speaker, new DialogueComponent(box));
    }
    const auto& lens = storysystem::actionFuncs().at("lens");
    const auto lastZoom = [] {
        const std::vector<Lens::Effect*>& effects = Lens::getEffects();
        return effects.empty() ? nullptr : dynamic_cast<Lens::Zoom*>(effects.back());
    };
    lens("zoom 1 1 2");
    Lens::Zoom* in = lastZoom();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->from.desc(), V3f(0, 0, 1).desc());
    EXPECT_NEAR(in->to.x, 8.0f, 1e-4);
    EXPECT_NEAR(in->to.y, 8.0f, 1e-4);
    EXPECT_EQ(in->to.z, 2.0f);
    // The way back starts where the way in ended (the heroes' walk the
    // way in started is over).
    Flux::fluxPhase = 0;
    Flux::fluxPhases.clear();
    Flux::fluxType = kFluxNone;
    storysystem::timer = 0;
    lens("zoom 0.5 2 1");
    EXPECT_DOUBLE_EQ(storysystem::timer, 0.5) << "the story waits for the zoom";
    Lens::Zoom* out = lastZoom();
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(out->from.x, 8.0f, 1e-4);
    EXPECT_NEAR(out->from.y, 8.0f, 1e-4);
    EXPECT_EQ(out->from.z, 2.0f);
    EXPECT_EQ(out->to.desc(), V3f(0, 0, 1).desc());
    Lens::clearAll();
    Flux::fluxPhase = 0;
    Flux::fluxPhases.clear();
    Flux::fluxType = kFluxNone;
}

TEST_F(StoryRunner, HealthOnTheBeatNeverDividesByZero)
{
    const struct {
        double seconds;
        double bpm;
        int steps;
    } cases[] = {{0, 120, 1}, {3, 120, 3}, {3, 240, 6}, {0.2, 120, 1}, {3, 0, 3}, {3, -60, 3}, {-1, 120, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(StoryActions::healthSteps(c.seconds, c.bpm), c.steps) << c.seconds << " s at " << c.bpm;
    }

    const uint32_t foe = fighter(40, 0x40);
    attach(foe, new NameComponent("Foe"));
    const auto& anims = storysystem::actionFuncs().at("anims");
    anims("hp Foe -1");
    steps(2);
    EXPECT_EQ(hp(foe), 1) << "no seconds: down to one in a single step";
    MusicSystem::setBpm(0);
    anims("hp Foe 1 3");
    seconds(3.5);
    EXPECT_EQ(hp(foe), 40) << "a tempo of 0 counts a beat a second: three steps up to full";
    MusicSystem::clear();
}

TEST_F(StoryRunner, ARefusedTransitionLeavesTheRunningOnesTextAndItem)
{
    const V3i here = World::getPos();
    EXPECT_TRUE(Flux::accepts(here, 14));
    EXPECT_FALSE(Flux::accepts(V3i(9, 9, 9), 14)) << "no such area";

    // A teleport runs, carrying its item and its text.
    Flux::fluxType = 18;
    Flux::fluxPhase = 1;
    Flux::fluxPhases.assign({kPhaseFadein});
    Flux::fluxItem = 54;
    Flux::fluxString = "3 4 0";
    EXPECT_FALSE(Flux::accepts(here, 14));
    EXPECT_TRUE(Flux::accepts(here, kFluxDeath)) << "a death joins the running one";
    storysystem::actionFuncs().at("anims")("cutscene ship");
    EXPECT_EQ(Flux::fluxString, "3 4 0");
    EXPECT_EQ(Flux::fluxItem, 54);

    // During a segue a cut-scene is taken before the next fade-in.
    Flux::fluxType = kFluxSegue;
    EXPECT_TRUE(Flux::accepts(here, 14));
    Flux::fluxPhases.clear();
    EXPECT_FALSE(Flux::accepts(here, 14)) << "no fade-in left to go before";
    Flux::fluxPhase = 0;
    Flux::fluxType = kFluxNone;
    Flux::fluxItem = 0;
    Flux::fluxString.clear();
}

TEST_F(StoryRunner, TheReaderTellsEachBadEntryOnceAtLoadAndNeverInAStep)
{
    const std::string log = gametest::capturedLog([&] {
        load("fine\n\tis  never\n\tactions\n\t\tdelay  1\n"
             "odd\n\twhen  now\n\thas  sword, bomb\n\tis  never\n\tactions\n\t\tdance  x\n\t\tdelay  soon\n"
             "\t\t;dance  switched off\n");
        steps(30);
    });
    const std::vector<std::string> expected = {
        "Story.txt: node \"odd\": unknown key \"when\"",
        "Story.txt: node \"odd\": a blank after a separator in \"has\" \"sword, bomb\"",
        "Story.txt: node \"odd\": unknown action word \"dance\"",
        "Story.txt: node \"odd\": the number \"soon\" of \"delay\" does not read",
    };
    for (const std::string& line : expected) {
        EXPECT_EQ(countOccurrences(log, line), 1) << line << "\n" << log;
    }
    EXPECT_EQ(countOccurrences(log, "Story.txt"), 4) << log;
}

// The shipped script, mutated: bytes flipped, lines cut, indentation
// shuffled. Whatever comes of it is read, loaded and run for a second of
// steps without a crash (the sanitizers watch), and the reader tells at
// most one problem per line.
TEST_F(StoryRunner, MutatedScriptsReadLoadAndRunWithoutHarm)
{
    const std::string shipped = testsupport::readFile(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Story.txt");
    ASSERT_FALSE(shipped.empty());
    std::vector<std::string> original;
    split(shipped, '\n', original, false);
    std::mt19937 random(87);
    const auto below = [&random](size_t n) { return static_cast<size_t>(random() % std::max<size_t>(n, 1)); };
    size_t lines = 0;
    const std::string log = gametest::capturedLog([&] {
        for (int i = 0; i < 5000; ++i) {
            std::vector<std::string> text = original;
            for (int m = 0, count = 1 + static_cast<int>(below(3)); m < count; ++m) {
                std::string& line = text[below(text.size())];
                switch (below(3)) {
                case 0:
                    if (!line.empty()) {
                        line[below(line.size())] = static_cast<char>(below(256));
                    }
                    break;
                case 1:
                    text.erase(text.begin() + static_cast<long>(below(text.size())));
                    break;
                default: {
                    const size_t start = line.find_first_not_of('\t');
                    line = std::string(below(4), '\t') + (start == std::string::npos ? "" : line.substr(start));
                }
                }
            }
            std::string script;
            for (const std::string& line : text) {
                script += line + "\n";
            }
            lines += text.size();
            _script.write(script);
            StorySystem::clear();
            Game::clearPaused();
            StorySystem::load(0);
            for (int step = 0; step < 60; ++step) {
                StorySystem::setStatus("onGround", true);
                StorySystem::tick(Tick::kStep);
            }
            Tick::clearFuncs();
        }
        Kit::log("mutations done, %zu lines", lines);
    });
    ASSERT_NE(log.find("mutations done"), std::string::npos) << log.substr(0, 2000);
    const size_t told = static_cast<size_t>(countOccurrences(log, "Story.txt: node"));
    EXPECT_GT(told, 0u) << "some mutation went wrong in a way worth telling";
    const size_t total = std::stoul(log.substr(log.find("mutations done, ") + 16));
    EXPECT_LE(told, total) << "at most one line per entry";
}

// A speech box's place as arithmetic: a 60 by 20 box with an 8 by 6
// pointer in a 420 by 240 area, lifted 30 over its speaker.
TEST(DialoguePlace, OverUnderInsideAndGliding)
{
    const gx::Size box(60, 20);
    const gx::Size pointer(8, 6);
    const struct {
        const char* name;
        gx::Vec2 speaker;
        bool full;
        float zoom;
        bool fluxing;
        gx::Vec2 now;
        gx::Vec2 at;
        gx::Vec2 pointerAt;
        bool below;
    } cases[] = {
        {"over its speaker", {150, 80}, false, 1, false, {0, 0}, {120, 110}, {30, 0}, false},
        {"under a speaker above 0.65 of the height", {150, 200}, false, 1, false, {0, 0}, {120, 174}, {30, 20}, true},
        {"just below 0.65 of the height: over", {150, 156}, false, 1, false, {0, 0}, {120, 186}, {30, 0}, false},
        {"a full box at half the height", {150, 200}, true, 1, false, {0, 0}, {120, 120}, {30, 20}, true},
        {"kept inside at the left edge", {10, 80}, false, 1, false, {0, 0}, {0, 110}, {10, 0}, false},
        {"kept inside at the top", {150, 250}, false, 1, false, {0, 0}, {120, 220}, {30, 20}, true},
        {"not kept inside during a transition", {10, 80}, false, 1, true, {0, 0}, {-20, 110}, {30, 0}, false},
        {"zoomed out, wider margins", {10, 80}, false, 0.5f, false, {0, 0}, {105, 110}, {4, 0}, false},
        {"half way from where it stood", {150, 80}, false, 1, false, {100, 100}, {110, 105}, {40, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StorySystem::DialoguePlace place =
            StorySystem::placeDialogue(c.speaker, box, pointer, 30, c.full, 420, 240, c.zoom, c.fluxing, c.now);
        EXPECT_EQ(place.box, c.at) << place.box.x << ", " << place.box.y;
        EXPECT_EQ(place.pointer, c.pointerAt) << place.pointer.x << ", " << place.pointer.y;
        EXPECT_EQ(place.below, c.below);
    }
}

// A step that finds nothing to run, with nodes failing at a status, a mark,
// a missing name and a near name, allocates nothing.
TEST_F(StoryRunner, AStepThatRunsNothingAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "this build does not count allocations";
    }
    named("Post", V3f(20.0f, 20.0f, 0.0f));
    load("a\n\tis  never\n\tactions\n\t\tdelay  1\n"
         "b\n\thas  metVelle\n\tactions\n\t\tdelay  1\n"
         "c\n\texists  Nobody\n\tactions\n\t\tdelay  1\n"
         "d\n\tnear  Post 1\n\tactions\n\t\tdelay  1\n");
    for (int i = 0; i < 3; ++i) {
        StorySystem::tick(Tick::kStep);
    }
    const testsupport::AllocationCount count;
    for (int i = 0; i < 60; ++i) {
        StorySystem::tick(Tick::kStep);
    }
    EXPECT_EQ(count.allocations(), 0u);
    EXPECT_TRUE(queued().empty());
}

}  // namespace

// The shipped script's first day as a player meets it, through its waits:
// each beat runs once when the land and the hero are where the beat is, no
// beat runs early, and the actions wait for their delays. The lines
// themselves are the dialogue tests' (no box is drawn here).
class ShippedStory : public StoryRunner {
protected:
    void SetUp() override
    {
        StoryRunner::SetUp();
        _voz = named("Voz", V3f(190.0f, 100.0f, 0.0f));
        GameScene::setMapPositions({});
        _script.write(testsupport::readFile(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Story.txt"));
    }
    void TearDown() override
    {
        GameScene::setMapPositions({});
        StoryRunner::TearDown();
    }
    // Enters the area at z with these flags (the level's nodes load on a
    // change of level, as the game does).
    void enter(int x, int z, uint64_t flags)
    {
        Area& area = Area::area();
        const bool newLevel = area.pos.z != z || storyNodes.empty();
        area.pos = V3i(x, 0, z);
        area.flags = flags;
        area.uptime = 0;
        if (newLevel) {
            StorySystem::load(z);
        }
    }
    // Lets the area be up for s seconds of play, the hero moving about (a
    // hero that stands long enough gets the companion's idle remarks).
    void stay(double s)
    {
        for (int i = 0; i < static_cast<int>(std::lround(s / Tick::kStep)); ++i) {
            Area::area().uptime += Tick::kStep;
            move().idleTime = 0;
            steps(1);
        }
    }
    // The nodes run so far, of those given, in the order given.
    static std::vector<std::string> ran(const std::vector<std::string>& beats)
    {
        std::vector<std::string> out;
        for (const std::string& beat : beats) {
            if (StorySystem::has(beat)) {
                out.push_back(beat);
            }
        }
        return out;
    }
    // Runs the queue to its end (the lines have no box here, so a dialogue
    // passes at once).
    void finish()
    {
        for (int guard = 0; guard < 40 && StorySystem::isRunningActions(); ++guard) {
            stay(0.5);
        }
        EXPECT_FALSE(StorySystem::isRunningActions()) << queued().front();
    }
    uint32_t _voz = 0;
};

TEST_F(ShippedStory, TheFirstDayRunsItsBeatsInTheOrderAPlayerMeetsThem)
{
    const std::vector<std::string> day = {"wakeUp",   "firstSteps",   "leaveHome",         "cactus1",
                                          "farAfield", "firstDungeon", "swordFound",        "bossRoom",
                                          "bossDown",  "firstGuardianDown"};
    // The first morning: the hero lies at home; the companion speaks after
    // his delay and the hero stands up at the end.
    enter(0, 0, kFlagHome);
    Entity::getWritable<InputComponent>(_hero).flags |= 0x100;  // lying
    steps(1);
    EXPECT_EQ(ran(day), std::vector<std::string>{"wakeUp"});
    EXPECT_EQ(queued(), (std::vector<std::string>{"delay 1.5", "dialogue wakeUp", "stand "}));
    stay(1.0);
    EXPECT_EQ(queued().size(), 2u) << "the line waits for the delay";
    finish();
    Entity::getWritable<InputComponent>(_hero).flags &= ~0x700u;

    // Up a while at home: the remark on the paths, and nothing else yet.
    Area::area().uptime = 0;
    stay(3.0);
    EXPECT_EQ(ran(day), std::vector<std::string>{"wakeUp"}) << "the remark waits for four seconds up";
    stay(1.5);
    EXPECT_EQ(ran(day), (std::vector<std::string>{"wakeUp", "firstSteps"}));
    finish();

    // The next area: the land opens once the hero has been there a moment.
    enter(1, 0, 0);
    stay(0.4);
    EXPECT_FALSE(StorySystem::has("leaveHome"));
    stay(1.0);
    EXPECT_TRUE(StorySystem::has("leaveHome"));
    finish();

    // A cactus picked up; eight places seen.
    gear().counts[Constants::getItemType("cactus")] = 1;
    stay(0.5);
    EXPECT_TRUE(StorySystem::has("cactus1"));
    finish();
    EXPECT_FALSE(StorySystem::has("farAfield"));
    std::vector<V3i> seen;
    for (int x = 0; x < 8; ++x) {
        seen.emplace_back(x, 0, 0);
    }
    GameScene::setMapPositions(seen);
    stay(0.5);
    EXPECT_TRUE(StorySystem::has("farAfield"));
    finish();

    // Down to the first level: the companion speaks in its first area.
    enter(0, 1, 0);
    stay(2.0);
    EXPECT_TRUE(StorySystem::has("firstDungeon"));
    finish();
    // The sword, then the guardian's room and its end.
    gear().counts[Constants::getItemType("sword")] = 1;
    StorySystem::setStatus("got-sword", true);
    stay(0.5);
    EXPECT_TRUE(StorySystem::has("swordFound"));
    finish();
    EXPECT_FALSE(Game::isPaused()) << "the blade's lines leave play going";
    enter(3, 1, kFlagBoss);
    stay(0.5);
    EXPECT_TRUE(StorySystem::has("bossRoom"));
    finish();
    std::map<std::string, int> saved;
    StorySystem::getAllData(saved);
    EXPECT_EQ(saved.count("bossRoom"), 0u) << "saved only once the room is complete";
    EXPECT_EQ(saved["bossRoom1"], 1) << "the first of the three lines was used";
    EXPECT_EQ(saved.count("bossRoom2"), 0u);
    StorySystem::setStatus("bossVictory", true);
    stay(0.5);
    EXPECT_TRUE(StorySystem::has("bossDown"));
    finish();
    EXPECT_FALSE(StorySystem::has("firstGuardianDown")) << "only back in the open";

    // Back up in the land with the first guardian down.
    worldstate::world.bossStatuses[1] = BossStatus::defeated;
    enter(2, 0, 0);
    stay(3.0);
    EXPECT_TRUE(StorySystem::has("firstGuardianDown"));
    finish();
    EXPECT_FALSE(StorySystem::has("evilAwakening1")) << "that waits for three guardians";
}

// The beats after the first day, each where the game puts it: a stone face
// and a lore pillar speak only while the hero meditates before them, the
// lore's later notes wait for more of the map; Velle wakes through the
// meditation; the bridge and the long road are detours the game asks for
// by name (they never run on their own); the smith's steps hand over the
// "droidsmith" count the close chooses by; the great mind's meditation
// leads to the close.
TEST_F(ShippedStory, TheLaterBeatsRunWhereTheGameAndTheirMarksAllow)
{
    const ItemType droidsmith = Constants::getItemType("droidsmith");
    const ItemType shipFall = Constants::getItemType("shipFall");
    const ItemType ending = Constants::getItemType("ending");
    // The land's pool as a world makes it: the last is the smith's hidden part.
    worldstate::world.overworldItems = {Constants::getItemType("tophat"), Constants::getItemType("compass"),
                                        Constants::getItemType("amber")};
    const auto meditate = [this] {
        StorySystem::setStatus("meditating", true);
        steps(1);
    };

    // A stone face: nothing while the hero walks about, its own words once
    // the hero sits; the other faces keep theirs for their own places.
    enter(4, 0, 0);
    Area::area().pattern = kPatternRockface2;
    named("Rockface", V3f(170.0f, 120.0f, 0.0f));
    stay(2.0);
    EXPECT_FALSE(StorySystem::has("rockface2"));
    meditate();
    EXPECT_EQ(ran({"rockface1", "rockface2", "rockface3", "rockface4"}), std::vector<std::string>{"rockface2"});
    EXPECT_EQ(queued(), (std::vector<std::string>{"delay 1", "dialogue rockface2"}));
    finish();

    // A lore pillar: the first note at once, the second only with ten
    // places on the map, and never two in one sitting.
    Area::area().pattern = 0;
    const uint32_t pillar = named("Lore", V3f(180.0f, 110.0f, 0.0f));
    meditate();
    EXPECT_TRUE(StorySystem::has("lore1"));
    finish();
    meditate();
    EXPECT_FALSE(StorySystem::has("lore2")) << "the second note waits for more of the land";
    std::vector<V3i> seen;
    for (int x = 0; x < 10; ++x) {
        seen.emplace_back(x, 3, 0);
    }
    GameScene::setMapPositions(seen);
    stay(1.0);
    EXPECT_FALSE(StorySystem::has("lore2")) << "only while the hero sits";
    meditate();
    EXPECT_TRUE(StorySystem::has("lore2"));
    finish();
    EXPECT_FALSE(StorySystem::has("lore3"));
    Entity::destroyNow(pillar);

    // The long road is a detour of a fade: asked for by name, never on its
    // own, and its lines come on the trip level.
    gear().counts[Constants::getItemType("tophat")] = 1;
    for (int x = 0; x < 24; ++x) {
        seen.emplace_back(x, 5, 0);
    }
    GameScene::setMapPositions(seen);
    stay(2.0);
    EXPECT_FALSE(StorySystem::has("trip1")) << "the fade plays it, not the land";
    EXPECT_TRUE(StorySystem::canRunAction("trip1", Area::area(), true));
    enter(0, -66, 0);
    steps(1);
    EXPECT_TRUE(StorySystem::has("tripRoad")) << "at once: the detour waits only for a story under way";
    finish();

    // Velle in her chamber: found, the hint, then woken by the meditation.
    enter(2, 3, 0);
    const uint32_t floating = named("VelleFloating", V3f(175.0f, 104.0f, 0.0f));
    stay(0.2);
    EXPECT_TRUE(StorySystem::has("velle1"));
    finish();
    move().idleTime = 2.5;
    steps(1);
    EXPECT_TRUE(StorySystem::has("velle2")) << "standing still beside her";
    finish();
    stay(3.5);
    EXPECT_TRUE(StorySystem::has("velle3a")) << "no meditation yet: the companion's hint";
    finish();
    gear().counts[Constants::getItemType("meditate")] = 1;
    meditate();
    EXPECT_TRUE(StorySystem::has("velle3b"));
    finish();
    EXPECT_EQ(gear().count(Constants::getItemType("velle")), 1);
    if (NameComponent::find("Velle", 0, 0) == 0) {
        Entity::destroyNow(floating);
        named("Velle", V3f(175.0f, 104.0f, 0.0f));
    }
    stay(1.5);  // the wake's last delay
    EXPECT_TRUE(StorySystem::has("velle4"));
    finish();

    // The bridge: a detour after the fourth to sixth guardians, asked for
    // by name from the land; the captain speaks there.
    enter(3, 0, 0);
    EXPECT_FALSE(StorySystem::canRunAction("shipCutscene1", Area::area(), false));
    for (int level : {4, 5, 6}) {
        worldstate::world.bossStatuses[static_cast<size_t>(level)] = BossStatus::defeated;
    }
    stay(2.0);
    EXPECT_FALSE(StorySystem::has("shipCutscene1")) << "the fade plays it, not the land";
    EXPECT_TRUE(StorySystem::canRunAction("shipCutscene1", Area::area(), true));
    enter(0, -2, 0);
    Area::area().pattern = kPatternShipBridge;
    named("CaptainTusk", V3f(150.0f, 120.0f, 0.0f));
    steps(1);
    EXPECT_TRUE(StorySystem::has("shipBridge1")) << "at once, as the detour fades in";
    finish();

    // Leaving the bridge: the runner sees the detour's transition itself,
    // and leaves the fall's scene to the fade that asks for it; back on the
    // land the companion remembers the fall.
    Flux::fluxType = kFluxSegue;
    Flux::fluxPhase = kPhaseSegue;
    stay(1.0);
    EXPECT_FALSE(StorySystem::has("shipFalling3")) << "the fade plays it, not the runner";
    EXPECT_TRUE(StorySystem::canRunAction("shipFalling3", Area::area(), true));
    Flux::fluxPhase = 0;
    Flux::fluxType = kFluxNone;
    enter(3, 0, 0);
    stay(0.5);
    EXPECT_FALSE(StorySystem::has("shipFallen")) << "once the land has been up a moment";
    stay(1.0);
    EXPECT_TRUE(StorySystem::has("shipFallen"));
    EXPECT_EQ(queued().back(), "dialogue shipFalling3");
    finish();
    EXPECT_EQ(gear().count(shipFall), 0) << "a memory: the ship still flies";

    // The forge: each step hands over the next count, the fifth only with
    // the part hidden in the land.
    enter(1, -2, 0);
    Area::area().pattern = kPatternShipSmith;
    named("SmithWorker0", V3f(180.0f, 100.0f, 0.0f));
    named("CaptainTusk", V3f(120.0f, 100.0f, 0.0f));
    stay(1.5);
    finish();
    EXPECT_EQ(gear().count(droidsmith), 1);
    for (int level : {7, 8, 9}) {
        worldstate::world.bossStatuses[static_cast<size_t>(level)] = BossStatus::defeated;
        stay(1.5);
        finish();
        if (NameComponent::find("SmithWorker0", 0, 0) == 0) {
            named("SmithWorker0", V3f(180.0f, 100.0f, 0.0f));
        }
    }
    EXPECT_EQ(gear().count(droidsmith), 4) << "the close without the last part";
    EXPECT_FALSE(StorySystem::has("smith5"));
    gear().counts[Constants::getItemType("amber")] = 1;
    stay(1.5);
    finish();
    EXPECT_EQ(gear().count(droidsmith), 5);

    // The ship's own level beaten: back on the land it lies fallen.
    worldstate::world.bossStatuses[10] = BossStatus::defeated;
    enter(2, 10, 0);
    stay(2.0);
    EXPECT_EQ(gear().count(shipFall), 0) << "only back on the land";
    enter(4, 0, 0);
    stay(0.5);
    EXPECT_FALSE(StorySystem::has("shipDown"));
    stay(2.0);
    finish();
    EXPECT_EQ(gear().count(shipFall), 2);

    // The great mind: the companion, the meditation the game asks for and
    // marks at the press, and the close once it ends.
    enter(0, 10, 0);
    Area::area().pattern = kPatternTowerBrain;
    stay(1.5);
    EXPECT_TRUE(StorySystem::has("towerBrain1a"));
    finish();
    EXPECT_EQ(gear().count(ending), 1) << "the close's first piece, on arriving";
    EXPECT_TRUE(StorySystem::canRunAction("towerBrain1b", Area::area(), 0.0, {{"manual", true}, {"meditating", true}},
                                          true));
    StorySystem::setStatus("meditating", true);
    steps(1);
    finish();
    EXPECT_EQ(gear().count(ending), 4) << "sitting before the great mind: the clock stops";
    stay(1.0);
    EXPECT_FALSE(StorySystem::has("towerEnd")) << "only once the meditation has ended";
    StorySystem::setStatus("meditateFinished", true);
    steps(1);
    EXPECT_TRUE(StorySystem::has("towerEnd"));
    const std::vector<std::string> close = queued();
    ASSERT_FALSE(close.empty());
    EXPECT_EQ(close.back(), "anims outro");

    // The tower rises before the close, and the close waits for its scene:
    // a transition asked for while another runs would be refused, and the
    // story would end on the tower. The scene's transition is stood in for
    // here by what the game's clock sees of it.
    static std::vector<std::string> asked;
    asked.clear();
    StorySystem::addAction("anims", [](const std::string& argument) {
        asked.push_back(argument);
        if (argument.rfind("cutscene ", 0) == 0) {
            Flux::fluxType = kFluxCutscene;
            Flux::fluxPhase = kPhaseCutscene;
        }
    });
    stay(3.0);
    ASSERT_EQ(asked, std::vector<std::string>{"cutscene SceneTowerRising1"});
    stay(30.0);
    EXPECT_EQ(asked.size(), 1u) << "the close is not asked while the tower's scene runs";
    Flux::fluxPhase = 0;
    Flux::fluxType = kFluxNone;
    stay(0.5);
    EXPECT_EQ(asked.size(), 1u) << "a moment after the scene";
    stay(1.0);
    EXPECT_EQ(asked, (std::vector<std::string>{"cutscene SceneTowerRising1", "outro"}));
    StoryActions::install();
}
