// The staged moments between areas in a real context on a clock stepped by
// hand: the item box and what closes it, the smith's table, the consumables
// given back, the sword lifted and owned, the companions left behind in
// swordless areas, the teleport's departure and arrival, the doors of the
// screen as a run opens and as they shut, an elevator without a platform,
// the bike ride, the statue and the evil awakening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "components/AIComponent.h"
#include "base/Constants.h"
#include "base/Words.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "flow/Phase.h"
#include "fx/Anims.h"
#include "game/AreaTestSupport.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "GLStateFixture.h"
#include "platform/GXFileUtils.h"
#include "actions/GXActionManager.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "support/HandClock.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

namespace {

// One tick of game time. The steps in this file are counted in it: step 600 of the craft test is
// 10 s in, so 60 of them make a second.
const double kScriptStep = Tick::kStep;
// The room the tests start in. Its three coordinates are equal, so a save of the position reads
// "1,1,1", and its z of 1 is also what the tower preview test hands to the story loader.
const V3i kRoom(1, 1, 1);


// Drives phases in two ways. Either a test fills in the Flux fields, calls startPhase and lets
// frame() carry the phase to its end through the director, or it calls begin, tick, animate and
// end itself and reads the fields they leave. Flux, World, the phases table and the saves are
// global, so a test sets what it depends on and puts back what TearDown does not reset.
class ScriptedPhases : public gltest::GLStateFixture {
protected:
    // Builds from the outside in: clock and drive, an area to stand in, save and search paths, the
    // scene with its sprite pool, and last the hero. The hero has to come late, because its sprite
    // is added to the main layer as soon as it is made.
    void SetUp() override
    {
        GLStateFixture::SetUp();
        testsupport::useHandClock(true);
        // Swaps in a drive for transitions alone, so a frame advances the phases without the rest
        // of play. TearDown puts the game's own drive back.
        tickDrive() = testsupport::transitionsOnlyDrive();
        Tick::clearFuncs();
        gametest::clearEntities();
        gametest::setBlockSize(V3f(20, 12, 16));
        gametest::addArea(kRoom);
        // The world, the old and the new position agree on the same room, so a phase begun without
        // further setup sees no change of area. Tests about travel overwrite the ones they need.
        worldstate::world.pos = kRoom;
        Flux::oldAreaPos = kRoom;
        Flux::newAreaPos = kRoom;
        // The table is filled by the first test of the process and kept from then on. The phase
        // objects therefore carry their fields from one test to the next, and a test may rely only
        // on what begin sets or on what it sets itself.
        if (phases[0] == nullptr) {
            for (int kind = 0; kind < kPhaseCount; ++kind) {
                phases[kind] = Phase::create(kind);
            }
        }
        Game::getSaves().clear();
        // Saves go to the temporary directory, so phases that save, such as the item box with the
        // sword, write nothing outside it.
        Game::setSavePath(_dir.file("Saves.txt"));
        Game::setSaveGameIndex(0);
        gx::FileUtils* files = gx::FileUtils::getInstance();
        _searchPaths = files->getSearchPaths();
        // With the temporary directory as the sole search path, the strings and story files found
        // are those the running test has written. The former paths are kept for TearDown.
        files->setSearchPaths({_dir.path() + "/"});
        Kit::setFramebufferSize(gx::Size(0, 0));  // the window's own size
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        ASSERT_TRUE(GameScene::createScene(0));
        Sprites::dealloc(true);
        Sprites::alloc(256);
        Sprites::addChildren(GameScene::getMainLayer());
        _scene = gx::Scene::create();
        _scene->addChild(GameScene::getMainScene());
        Tick::scheduleUpdate(_scene);
        gx::Director::getInstance()->runWithScene(_scene);
        _fade = gx::LayerColor::create(gx::Color4B::BLACK);
        // The fixture holds its own reference because the layer is not added to the scene here,
        // and a created node is only autoreleased. TearDown gives the reference back.
        _fade->retain();
        Flux::fadeLayer = _fade;
        _hero = addHero(V3f(100, 100, 0));
        Flux::fluxEid = _hero;
        frame(kScriptStep);
    }
    void TearDown() override
    {
        // Running actions go first, while the nodes they work on still exist; the lines below take
        // those nodes down.
        gx::Director::getInstance()->getActionManager()->removeAllActions();
        // The global pointer is cleared before the reference is given back, so Flux does not point
        // at a layer that may just have been freed.
        Flux::fadeLayer = nullptr;
        _fade->release();
        tickDrive() = TickDrive::game();
        Tick::clearFuncs();
        testsupport::useHandClock(false);
        GameLocal::permadeath = false;
        RenderSystem::setCountdown(0);
        gametest::clearEntities();
        GameScene::clearScene();
        GameScene::onExit();
        Sprites::dealloc(true);
        Flux::fluxItem = 0;
        Flux::fluxSoundIds.clear();
        Game::getSaves().clear();
        Game::setSavePath("");
        gx::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        GLStateFixture::TearDown();
    }

    // Moves the hand clock before the loop runs, so the director sees exactly this much time as
    // passed since the last frame.
    static void frame(double seconds)
    {
        testsupport::fakeNow += seconds;
        gx::Director::getInstance()->mainLoop();
    }
    static void frames(double seconds)
    {
        // The small margin absorbs the rounding of repeated addition. Without it, three added
        // steps could come out a hair below 3 * kScriptStep and a fourth frame would run.
        for (double t = 0; t < seconds - 1e-9; t += kScriptStep) {
            frame(kScriptStep);
        }
    }

    // Makes an entity with the components the phases read from a hero: full health of 12, active
    // input, gear and a sprite. The handle is built after the last component is added, so it is
    // complete when the scene takes it; components a test adds later need a new handle.
    uint32_t addHero(const V3f& at)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        auto* input = new InputComponent(0, 0);
        input->active = true;
        Entity::addComponent(InputComponent::cid, eid, input);
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(12, 12, 0, 0, 0));
        Entity::addComponent(MoveComponent::cid, eid,
                             new MoveComponent(CollisionComponent::kStatic, gx::Vec2(50, 50), 0.1, 0.1));
        auto* gear = new GearComponent();
        gear->active = true;
        Entity::addComponent(GearComponent::cid, eid, gear);
        Entity::addComponent(RenderComponent::cid, eid, spriteRender());
        System::Ent hero(eid);
        GameScene::addHero(hero);
        // The first hero becomes the player's own. Those added later, such as a companion, join
        // the scene without taking that place.
        if (GameScene::_heroEids.size() == 1) {
            Game::setMyPlayerEid(eid, 0);
        }
        return eid;
    }
    RenderComponent* spriteRender()
    {
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        render->sprite->init();
        GameScene::getMainLayer()->addChild(render->sprite);  // the component keeps its own reference
        return render;
    }
    uint32_t addNamed(const std::string& name, const V3f& at)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
        return eid;
    }
    // The engine's start of the current phase: every hero's entries where
    // it stands, the phase's begin, the timer at its length.
    static void startPhase()
    {
        // begin may replace these entries with its own end points, so they have to be filled in
        // before it runs. The statue phase, for example, turns a start of y 100 into an end of y
        // 99.
        for (const System::Ent& h : GameScene::_heroes) {
            Flux::oldHeroPos[h.eid] = h.position->pos;
            Flux::newHeroPos[h.eid] = h.position->pos;
        }
        System::Ent ent(Flux::fluxEid);
        phases[Flux::fluxPhase]->begin(ent);
        // Has to follow begin, which is what sets the duration. Copied earlier, the timer would
        // run for the length of the phase before.
        Flux::fluxTimer = Flux::fluxDuration;
    }
    // The hero uses the teleport item, the sword put away before.
    void leaveWithTheTeleportItem(const std::deque<int>& queued)
    {
        // Calls begin directly and not through startPhase, so the timer and the hero positions
        // stay as they were. The callers look only at the queue, the string, the duration and the
        // destination that begin leaves behind.
        Flux::fluxEid = _hero;
        Flux::fluxType = 4;
        Flux::fluxItem = kItemTeleport;
        Flux::fluxPreviousPhase = kPhaseSheath;
        Flux::fluxPhases = queued;
        System::Ent ent = hero();
        phases[kPhaseTeleportOut]->begin(ent);
    }
    System::Ent hero() const { return System::Ent(_hero); }
    GearComponent& gear() const { return *System::Ent(_hero).gear; }

    // The button goes down in one step and comes up in the next.
    void pressAndRelease(ButtonType b)
    {
        InputComponent& input = *System::Ent(_hero).input;
        // This first tick settles the button states left from before, so a second press in the
        // same test counts as a new one. The release at the end is not ticked, which leaves it
        // fresh for the phase that is ticked next.
        input.tickButtonStates(kScriptStep);
        input.setButtonDown(b, true);
        input.tickButtonStates(kScriptStep);
        input.setButtonDown(b, false);
    }

    // Item texts the box can show, in English.
    void writeItemTexts(const std::vector<ItemType>& items)
    {
        // Each line is a key, two spaces and the text, and in an item's text a colon parts the
        // name from the description. An item not listed here gets no text, which the test for the
        // missing box relies on.
        std::string text = "menuItemUse  Use\nmenuItemInventory  Inventory\n";
        for (ItemType item : items) {
            text += Constants::getTextKey(item) + "  Thing " + std::to_string(item) + ":What it does\n";
        }
        testsupport::writeFile(_dir.file("Strings-en.txt"), text);
        // Earlier lookups are dropped before loading, so a second call in the same process reads
        // the file just written and not a remembered result.
        gx::FileUtils::getInstance()->purgeCachedEntries();
        Game::loadStrings("en");
    }

    testsupport::TempDir _dir;
    std::vector<std::string> _searchPaths;
    gx::Scene* _scene = nullptr;
    gx::LayerColor* _fade = nullptr;
    uint32_t _hero = 0;
};

// ---- the item box ---------------------------------------------------------------------

TEST_F(ScriptedPhases, TheItemBoxWaitsItsLeastTimeAndSelectLeadsToTheGearScreen)
{
    constexpr ItemType kBomb = 22;
    constexpr ItemType kLife = 99;
    const ItemType kPlain = 12;
    writeItemTexts({kItemSword, kBomb, kLife, kPlain});
    // One way to meet and close the box. The prompts and the celebration follow from the item and
    // whether it is equipped, the waiting time from permadeath, and the next phase from the
    // button.
    struct Row {
        const char* what;
        ItemType item;
        bool equipped;
        bool permadeath;
        ButtonType button;
        std::vector<std::string> prompts;
        bool celebrates;
    };
    const std::vector<std::string> both{"menuItemUse", "menuItemInventory"};
    const std::vector<std::string> inventory{"menuItemInventory"};
    const Row rows[] = {
        {"an equipped bomb closed with a", kBomb, true, false, kButtonA, both, true},
        {"an unequipped thing opens the gear", kPlain, false, false, kButtonSelect, inventory, true},
        {"permadeath, closed with start", kPlain, false, true, 11, inventory, true},
        {"a life container", kLife, false, false, kButtonB, inventory, false},
    };
    PhaseItem& phase = *static_cast<PhaseItem*>(phases[kPhaseItem]);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GameLocal::permadeath = r.permadeath;
        // Gear and input flags are set afresh in each pass, so a bomb equipped in one row cannot
        // add a use prompt to the next.
        gear().counts = {{r.item, 1}};
        gear().equipped = {};
        if (r.equipped) {
            gear().equipped[2] = r.item;
        }
        hero().input->flags = 0;
        Flux::fluxType = 12;
        Flux::fluxPhases.clear();
        Flux::fluxItem = r.item;
        System::Ent ent = hero();
        phase.begin(ent);
        ASSERT_NE(phase.box, nullptr) << "a box is shown";
        EXPECT_EQ(phase.prompts, r.prompts);
        // The prompt row, an image and a label a prompt, is the box's last
        // children and stands centred in it.
        const auto& kids = phase.box->getChildren();
        ASSERT_GE(kids.size(), static_cast<ssize_t>(2 * r.prompts.size()));
        // The two start beyond any real position, so the first node already replaces both. The
        // right edge is the position plus the scaled width, which takes the nodes as anchored at
        // their left side.
        float left = 1e9f;
        float right = -1e9f;
        for (ssize_t i = kids.size() - static_cast<ssize_t>(2 * r.prompts.size()); i < kids.size(); ++i) {
            const gx::Node* n = kids.at(i);
            left = std::min(left, n->getPositionX());
            right = std::max(right, n->getPositionX() + n->getContentSize().width * n->getScaleX());
        }
        EXPECT_GT(right - left, 20.0f);
        EXPECT_NEAR((left + right) / 2, phase.box->getContentSize().width / 2, 1.0f) << "centred";
        EXPECT_EQ(phase.celebrating, r.celebrates);
        // 999 stands for open-ended: the box has no length of its own, and the timer stays there
        // until a button closes it.
        EXPECT_DOUBLE_EQ(Flux::fluxTimer, 999);

        const double least = r.permadeath ? 0.5 : 1.0;
        // The wait is measured on the clock, not in ticks, so moving fakeNow is enough. With a
        // least time of 1.0 s the first press comes at 0.9 s and is ignored, the second at 1.1 s
        // and counts; in permadeath they come at 0.4 s and 0.6 s.
        testsupport::fakeNow += least - 0.1;
        pressAndRelease(r.button);
        phase.tick(kScriptStep);
        EXPECT_FALSE(phase.done) << "too early to dismiss";
        EXPECT_DOUBLE_EQ(Flux::fluxTimer, 999);

        testsupport::fakeNow += 0.2;
        pressAndRelease(r.button);
        phase.tick(kScriptStep);
        EXPECT_TRUE(phase.done);
        // Dismissal does not end the phase on the spot. It cuts the timer from 999 down to the
        // closing time, which is shorter in permadeath.
        EXPECT_DOUBLE_EQ(Flux::fluxTimer, r.permadeath ? 0.215 : 0.618) << "closing";
        phase.end(ent);
        EXPECT_EQ(phase.box, nullptr);
        const bool gearNext = r.button == kButtonSelect;
        // Select turns the transition into type 11 with one phase queued behind it. The other
        // buttons leave type 12 and an empty queue, and in both cases end has used up the item.
        EXPECT_EQ(Flux::fluxType, gearNext ? 11 : 12);
        EXPECT_EQ(Flux::fluxPhases.size(), gearNext ? 1u : 0u);
        EXPECT_EQ(Flux::fluxItem, 0);
    }
}

TEST_F(ScriptedPhases, AnItemBoxStillUpWhenThePhaseGoesIsReleasedWithIt)
{
    writeItemTexts({12});
    // A phase of its own rather than the one in the table, since this test destroys it and the
    // table's object has to serve the tests that follow.
    std::unique_ptr<Phase> owned(Phase::create(kPhaseItem));
    ASSERT_NE(owned, nullptr);
    PhaseItem& phase = *static_cast<PhaseItem*>(owned.get());
    Flux::fluxItem = 12;
    System::Ent ent = hero();
    phase.begin(ent);
    ASSERT_NE(phase.box, nullptr);
    gx::LayerColor* box = phase.box;
    box->retain();  // ours, to look at it afterwards
    ASSERT_NE(box->getParent(), nullptr);
    owned.reset();  // as the game quits with the box up: the phase never ends
    EXPECT_EQ(box->getParent(), nullptr) << "taken off the scene";
    // A count of 1 shows that both the scene and the phase let go of the box. Had the phase kept
    // its hold, the count would be 2 and the box would outlive the game it belonged to.
    EXPECT_EQ(box->getReferenceCount(), 1u) << "only our hold is left";
    box->release();
}

TEST_F(ScriptedPhases, TheSwordSavesAtFullHealthWithItsAchievementAndNoCelebration)
{
    writeItemTexts({kItemSword});
    const std::string achievement = Words::reverseLookup(Words::kAchievements, 1);
    ASSERT_FALSE(achievement.empty());
    // The value starts at 0, so the 1 found after begin must come from the phase. World values
    // outlive a test, which is why it goes back to 0 at the end.
    World::setValue(achievement, 0);
    const auto registered = GameLocal::registeredAchievements;
    // Limits the registered achievements to the one under test, and the former set is put back
    // below.
    GameLocal::registeredAchievements = {1};
    // The hero is hurt on purpose: the save has to read 12, the full health it was made with, and
    // not the 5 it has now.
    hero().health->hp = 5;
    gear().counts = {{kItemSword, 1}};
    Flux::fluxItem = kItemSword;
    Flux::newAreaPos = kRoom;
    PhaseItem& phase = *static_cast<PhaseItem*>(phases[kPhaseItem]);
    System::Ent ent = hero();
    phase.begin(ent);
    EXPECT_EQ(World::getValue(achievement), 1);
    EXPECT_EQ(Game::getSaveGameKeyVal("hp"), "12") << "saved with full health";
    EXPECT_EQ(Game::getSaveGameKeyVal("p"), "1,1,1");
    EXPECT_FALSE(phase.celebrating);
    phase.end(ent);
    World::setValue(achievement, 0);
    GameLocal::registeredAchievements = registered;
}

TEST_F(ScriptedPhases, NoBoxForAnItemWithoutTextOrAnEntityNoPlayerDrives)
{
    writeItemTexts({12});
    PhaseItem& phase = *static_cast<PhaseItem*>(phases[kPhaseItem]);
    System::Ent ent = hero();
    // The two reasons for no box, one at a time. Item 13 has no text but an active player, while
    // item 12 has its text but an entity with inactive input. Either way the phase is done from
    // the start and lasts 0.1 s.
    for (const auto& [item, driven] : {std::pair<ItemType, bool>{13, true}, {12, false}}) {
        hero().input->active = driven;
        Flux::fluxItem = item;
        phase.begin(ent);
        EXPECT_EQ(phase.box, nullptr);
        EXPECT_TRUE(phase.done);
        EXPECT_DOUBLE_EQ(Flux::fluxDuration, 0.1);
        phase.end(ent);
    }
}

TEST_F(ScriptedPhases, ASwordlessGoalItemTakenWithoutASwordEndsAtTheEntranceThroughAFade)
{
    const V3i goal(2, 1, 1);
    // Both flags are needed for this way out, and the hero carries no sword, as the fixture gives
    // it none.
    gametest::addArea(goal, kFlagGoal | kFlagSwordless);
    worldstate::world.pos = goal;
    writeItemTexts({12});
    PhaseItem& phase = *static_cast<PhaseItem*>(phases[kPhaseItem]);
    System::Ent ent = hero();
    Flux::fluxType = 12;
    Flux::fluxPhases.clear();
    Flux::fluxItem = 12;
    phase.begin(ent);
    testsupport::fakeNow += 1.1;
    // Select would otherwise lead to the gear screen with type 11. Here the way back to the
    // entrance wins: the type stays 12 and the queue holds just the two fades.
    pressAndRelease(kButtonSelect);
    phase.tick(kScriptStep);
    phase.end(ent);
    EXPECT_EQ(Flux::newAreaPos, World::getEntrancePos(1, 0));
    EXPECT_EQ(Flux::fluxPhases, (std::deque<int>{kPhaseFadeout, kPhaseFadein})) << "select is ignored";
    EXPECT_EQ(Flux::fluxType, 12);
}

// ---- the smith's table and the consumables ------------------------------------------------

TEST_F(ScriptedPhases, TheSecondIngredientCraftsOrTheSmithRefusesAfterOnePointFourSeconds)
{
    // The area carries the smith's pattern and is the current one, so placing an ingredient here
    // counts as putting it on the smith's table.
    const V3i smithy(0, 0, -2);
    Area& area = gametest::addArea(smithy);
    area.pattern = kPatternShipSmith;
    worldstate::world.pos = smithy;
    // The pickup needs both an item component and a sprite, since the refusal is seen as an action
    // running on that sprite.
    const uint32_t pickup = Entity::create();
    Entity::addComponent(ItemComponent::cid, pickup, new ItemComponent());
    Entity::addComponent(RenderComponent::cid, pickup, spriteRender());
    gx::Node* pickupSprite = System::Ent(pickup).render->sprite;
    System::Ent ent = hero();

    // A first ingredient alone does nothing more.
    gear().counts = {{11, 2}, {16, 2}};
    // A crafting slot of 0 is empty. With 11 and 16 the bench has a recipe and the craft is
    // queued; 11 and 12 make nothing, so the queue stays empty and the refusal follows later.
    gear().crafting = {11, 0};
    Flux::fluxPhases.clear();
    placeItem(ent, 0);
    EXPECT_TRUE(Flux::fluxPhases.empty());

    gear().crafting = {11, 16};
    placeItem(ent, 1);
    EXPECT_EQ(Flux::fluxPhases, (std::deque<int>{kPhaseCraft})) << "a recipe: the craft follows";

    Flux::fluxPhases.clear();
    gear().counts = {{11, 2}, {12, 2}};
    gear().crafting = {11, 12};
    placeItem(ent, 1);
    EXPECT_TRUE(Flux::fluxPhases.empty());
    // The refusal is bracketed. After 1.3 s (78 frames) there must be no sign of it, and 0.15 s (9
    // frames) later, at 1.45 s, both the story status and the flashing are there.
    frames(1.3);
    EXPECT_FALSE(StorySystem::getStatus("smithFail"));
    EXPECT_EQ(pickupSprite->getNumberOfRunningActions(), 0);
    frames(0.15);
    EXPECT_TRUE(StorySystem::getStatus("smithFail")) << "the smith refuses";
    EXPECT_GT(pickupSprite->getNumberOfRunningActions(), 0) << "the pickups flash";
    placeItem(ent, -1);  // nothing left to put down
    EXPECT_TRUE(Flux::fluxPhases.empty());
}

// The smith's craft run by the engine from its begin: with two ingredients
// on the table it lasts its 19.3 s and leaves the crafted item alone; with
// one it ends at once; a bench that lost its recipe before the crafting
// keeps both ingredients, where they were put down.
TEST_F(ScriptedPhases, TheCraftLeavesOnlyTheCraftedItemAndNeverDestroysIngredientsForNothing)
{
    // The permadeath craft is checked only through the sum of its segments, 11.9274 s. The runs
    // below use the longer version of 19.3 s.
    double total = 0;
    for (double seconds : craftSegments(true)) {
        total += seconds;
    }
    EXPECT_NEAR(total, 11.9274, 1e-9) << "permadeath";
    const V3i smithy(0, 0, -2);
    Area& area = gametest::addArea(smithy);
    area.pattern = kPatternShipSmith;
    worldstate::world.pos = smithy;
    const uint32_t smith = addNamed("SmithWorker0", V3f(150, 60, 0));
    Entity::addComponent(RenderComponent::cid, smith, spriteRender());
    const std::string craft = Words::reverseLookup(Words::kAchievements, 18);
    ASSERT_FALSE(craft.empty());
    const auto registered = GameLocal::registeredAchievements;
    GameLocal::registeredAchievements = {18};

    // The ingredients count is what lies on the table as items; the bench names two in every case.
    // That lets the second case have a valid recipe but too little to work with, and the third
    // lose its recipe midway.
    struct Case {
        const char* name;
        int ingredients;
        bool recipeLost;
        double seconds;
    };
    const Case cases[] = {{"two ingredients", 2, false, 19.3}, {"one", 1, false, 0}, {"recipe lost", 2, true, 19.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World::setValue(craft, 0);
        StorySystem::setStatus("smithSuccess", false);
        System::Ent(smith).position->pos = V3f(150, 60, 0);
        gear().counts = {{11, 2}, {16, 2}};
        // Refilled for each case, because the case that loses its recipe empties the second slot
        // while the phase runs.
        gear().crafting = {11, 16};
        // The expected result is read from the bench before the phase starts, so the test names no
        // crafted item itself.
        const ItemType recipe = gear().getCraftableItem(true);
        ASSERT_NE(recipe, 0);
        std::vector<uint32_t> ingredients;
        const V3f laid[] = {V3f(130, 120, 0), V3f(170, 120, 0)};
        for (int i = 0; i < c.ingredients; ++i) {
            ingredients.push_back(area.createItem(i == 0 ? 11 : 16, laid[i], false, V3f(0, 0, 0), 0));
        }
        Flux::fluxType = 17;
        Flux::fluxPhases.clear();
        Flux::fluxPhase = kPhaseCraft;
        startPhase();
        int steps = 0;
        bool succeeded = false;
        // The cap of 2000 steps, about 33 s, turns a phase that does not end into a failed
        // expectation instead of a test that hangs.
        while (Flux::isFluxing() && steps < 2000) {
            if (c.recipeLost && steps == 600) {
                gear().crafting = {11, 0};  // 10 s in: before the crafting at 15.1 s
            }
            frame(kScriptStep);
            // The status is sampled on each frame and latched, so it counts even if it is cleared
            // again before the phase is over.
            succeeded = succeeded || StorySystem::getStatus("smithSuccess");
            ++steps;
        }
        // One more frame after the phase has ended, so whatever its end leaves to the next update
        // is done before the items are counted.
        frame(kScriptStep);
        EXPECT_NEAR(steps * kScriptStep, c.seconds, 3 * kScriptStep);
        const std::vector<uint32_t> left = Entity::getAll(ItemComponent::cid);
        if (c.ingredients == 2 && !c.recipeLost) {
            ASSERT_EQ(left.size(), 1u) << "the ingredients and nothing else went";
            EXPECT_EQ(System::Ent::getItem(left[0]).type, recipe);
            const V3f at = System::Ent::getPosition(left[0]).pos;
            EXPECT_FLOAT_EQ(at.x, 210) << "put down where the smith waits";
            EXPECT_FLOAT_EQ(at.y, 50);
            EXPECT_EQ(World::getValue(craft), 1);
            EXPECT_TRUE(succeeded);
        } else {
            // Comparing the entity ids, not just how many there are, also catches ingredients that
            // were destroyed and made anew.
            EXPECT_EQ(left, ingredients) << "an ingredient went for nothing";
            for (size_t i = 0; i < left.size(); ++i) {
                EXPECT_EQ(System::Ent::getPosition(left[i]).pos, laid[i]) << "not back where it was put";
            }
            EXPECT_EQ(World::getValue(craft), 0) << "nothing was crafted";
            EXPECT_EQ(succeeded, c.recipeLost) << "the smith's success is told only when it carries";
        }
        // The list is taken first and then worked through, and the table is empty again for the
        // next case. Otherwise a crafted item would be counted among that case's ingredients.
        const std::vector<uint32_t> items = Entity::getAll(ItemComponent::cid);
        for (uint32_t eid : items) {
            Entity::destroyNow(eid);
        }
    }
    World::setValue(craft, 0);
    GameLocal::registeredAchievements = registered;
}

TEST_F(ScriptedPhases, RestoringItemsNeverLowersACount)
{
    // The saved count wins only where it is higher: 3 bombs become the saved 5, while 7 of item 10
    // stay 7 against a saved 2. Text that is no number leaves the 1 flask as it is.
    Game::setSaveGameKeyVal("items.bomb", "5");
    Game::setSaveGameKeyVal("items.cactus", "2");
    Game::setSaveGameKeyVal("items.flaskFull3", "junk");
    gear().counts = {{22, 3}, {10, 7}, {148, 1}};
    restoreItems();
    EXPECT_EQ(gear().count(22), 5) << "raised to the saved count";
    EXPECT_EQ(gear().count(10), 7) << "more than saved stays";
    EXPECT_EQ(gear().count(148), 1) << "a value that is no number restores nothing";
}

// ---- the sword ------------------------------------------------------------------------------

TEST_F(ScriptedPhases, LiftingFromTheRightFlipsTheHeroAndMovesTheBeamToTheRight)
{
    const float p = static_cast<float>(Kit::pixel());
    // The sword stands at x 100, so 130 is to its right and 70 to its left. Each row gives the
    // expected flip and the beam's x in game pixels, which is multiplied by the size of a pixel on
    // screen before comparing.
    for (const auto& [heroX, flipped, beamX] : {std::tuple<float, bool, float>{130, true, 42}, {70, false, -20}}) {
        SCOPED_TRACE(heroX);
        // The sword is made again in each pass, since lifting removes it, and it is listed among
        // the area's entities so that it belongs to the area it has to leave.
        Area::area().entities.push_back(addNamed("Vovuverad", V3f(100, 100, 0)));
        hero().position->pos = V3f(heroX, 100, 0);
        Flux::fluxEid = _hero;
        Flux::fluxType = 6;
        System::Ent ent = hero();
        phases[kPhaseLiftSwordBegin]->begin(ent);
        frames(3 * kScriptStep);
        EXPECT_EQ(NameComponent::find("Vovuverad", 0, 0), 0u) << "the sword left the area";
        EXPECT_EQ(hero().render->sprite->isFlippedX(), flipped);
        phases[kPhaseLiftSwordBegin]->end(ent);
        auto& show = *static_cast<PhaseLiftSwordEnd*>(phases[kPhaseLiftSwordEnd]);
        show.begin(ent);
        // animate takes a share of this total, so the 0.1 below is about 0.78 s into the 7.803 s
        // show.
        EXPECT_NEAR(show.total, 7.803, 1e-9);
        show.animate(0.1);
        EXPECT_FLOAT_EQ(_fade->getPositionX(), beamX * p);
        EXPECT_FLOAT_EQ(PhaseLiftSwordEnd::swordPoint(flipped).x, flipped ? 31 : 21);
    }
}

TEST_F(ScriptedPhases, WithoutTheSwordInTheAreaNothingIsDeletedOrMoved)
{
    const uint32_t trigger = addNamed("VovuveradTrigger", V3f(5, 5, 0));
    // No sword is found, so the hero is compared with x 0; standing at 130 it counts as being to
    // the right and is flipped. The trigger, whose name begins like the sword's, must not be taken
    // for it.
    hero().position->pos = V3f(130, 100, 0);
    Flux::fluxEid = _hero;
    Flux::fluxType = 6;
    System::Ent ent = hero();
    phases[kPhaseLiftSwordBegin]->begin(ent);
    EXPECT_TRUE(Entity::exists(trigger));
    EXPECT_TRUE(hero().render->sprite->isFlippedX()) << "against a blank position at x 0";
}

TEST_F(ScriptedPhases, GrantingTheSwordFillsItAndPutsItOnSlotZero)
{
    const int most = static_cast<int>(Constants::getItemMax(kItemSword));
    // Both a hero without the sword and one with a partly filled one must end at the maximum. Item
    // 22 sits in slot 0 beforehand, so the sword has to displace it.
    for (int had : {0, 1}) {
        gear().counts = {{kItemSword, had}, {22, 3}};
        gear().equipped = {22, 0, 0, 0, 0, 0};
        grantSword();
        EXPECT_EQ(gear().count(kItemSword), most);
        EXPECT_EQ(gear().equipped[0], kItemSword);
        EXPECT_TRUE(gear().isReady(kItemSword));
    }
}

TEST_F(ScriptedPhases, SwordlessAreasKeepTheCompanionsBehindAndRecreateHeroesOnlyOnAChange)
{
    const V3i swordless(3, 1, 1);
    gametest::addArea(swordless, kFlagSwordless);
    // A companion count of 2 means it travels along, 1 that it is left behind. Going from 2 to 1
    // is a change and recreates the heroes, which removes the companion's entity; 1 staying 1 is
    // none, so the entity survives.
    struct Row {
        const char* what;
        bool intoSwordless;
        int voz;
        int vozAfter;
        bool companionStays;  // the companion's entity, which a recreation would remove
    };
    const Row rows[] = {
        {"into a swordless area", true, 2, 1, false},
        {"into a swordless area again", true, 1, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        worldstate::world.pos = swordless;
        Flux::newAreaPos = r.intoSwordless ? swordless : kRoom;
        const uint32_t voz = addHero(V3f(60, 60, 0));
        Entity::addComponent(NameComponent::cid, voz, new NameComponent("Voz"));
        gear().counts = {{kItemSword, 1}, {kItemVoz, r.voz}};
        gear().equipped = {0, kItemSword, 0, 0, 0, 0};
        prepSwordless();
        EXPECT_EQ(gear().count(kItemVoz), r.vozAfter);
        EXPECT_EQ(gear().equipped[1], 0) << "the sword left its slot";
        EXPECT_EQ(NameComponent::find("Voz", 0, 0) != 0, r.companionStays);
        // In the row without a change the companion is still there and has to go before the next
        // step. Where the heroes were recreated its id is already dead, hence the check.
        if (Entity::exists(voz)) {
            GameScene::destroyAnyEid(voz);
        }
    }
    // The way back: outside a swordless area the count rises from 1 to 2 again, and the sword
    // keeps its slot.
    Flux::newAreaPos = kRoom;
    gear().counts = {{kItemSword, 1}, {kItemVoz, 1}};
    gear().equipped = {kItemSword, 0, 0, 0, 0, 0};
    prepSwordless();
    EXPECT_EQ(gear().count(kItemVoz), 2) << "elsewhere the companion travels again";
    EXPECT_EQ(gear().equipped[0], kItemSword);
}

// ---- the companion's death -------------------------------------------------------------------

TEST_F(ScriptedPhases, TheCompanionFloatsDownBeforeTheHeroDiesAndLeavesItsRemains)
{
    const uint32_t voz = addHero(V3f(60, 60, 0));
    Entity::addComponent(NameComponent::cid, voz, new NameComponent("Voz"));
    Entity::addComponent(AIComponent::cid, voz, new AIComponent(kMoodVoz));
    // The AI component was added after addHero had made its handle, so that handle has to be
    // replaced before the phase looks through the heroes.
    GameScene::_heroes[1] = System::Ent(voz);  // the handle sees the new kind
    gear().counts = {{kItemVoz, 2}};
    Flux::fluxEid = _hero;
    Flux::fluxType = 27;
    System::Ent ent = hero();
    System::Ent companion(voz);
    // One block (12 high here) below the hero, at (100, 100).
    const V3f target(100, 88, 0);
    auto& fall = *static_cast<PhaseVozDeath*>(phases[kPhaseVozDeath]);
    // A second death in the same run builds its own path from where the
    // companion stands then.
    for (const V3f& start : {V3f(60, 60, 0), V3f(150, 40, 0)}) {
        SCOPED_TRACE(start.x);
        companion.position->pos = start;
        Flux::fluxPhase = kPhaseVozDeath;
        startPhase();
        // Fourteen points: the start, eleven swaying ones, and the target twice. The repeated
        // target lets the companion rest where it landed for the last stretch.
        ASSERT_EQ(fall.path.size(), 14u);
        EXPECT_EQ(fall.path.front(), start);
        EXPECT_EQ(fall.path[12], target);
        EXPECT_EQ(fall.path.back(), target);
        // Eleven swaying steps of 0.1 to 0.28 s, then 2 s and 0.2 s.
        EXPECT_NEAR(Flux::fluxDuration, 4.4, 1e-9);
        for (int n = 1; n <= 11; ++n) {
            // The unswayed fall is cut into 12 equal parts, so from (60, 60) to (100, 88) point 6
            // would be (80, 74). The sway is an ellipse of 15 across and 10.605 up; scaling y by
            // 15 / 10.605 makes it a circle of radius 15, and the extra 0.01 allows for rounding.
            const float f = n / 12.0f;
            const V3f straight = start * (1 - f) + target * f;
            EXPECT_LE(std::hypot(fall.path[n].x - straight.x, (fall.path[n].y - straight.y) * 15 / 10.605f), 15.01f)
                << "step " << n << " sways off its circle";
        }
        EXPECT_NE(companion.ai->flags & AIComponent::kRunWhilePaused, 0u) << "the companion freezes with play";
        EXPECT_EQ(companion.render->animName, "dying");
        // The hero is flipped when the companion starts to its left: at 60 it is, at 150 it is
        // not.
        EXPECT_EQ(hero().render->flipX, start.x < 100) << "the hero does not face the companion";
        // animate takes the share of the phase that has passed, so it can be fed directly without
        // the clock. The last value is exactly 1, which has to land on the target and switch to
        // the final animation.
        for (int frame = 0; frame <= 240; ++frame) {
            fall.animate(frame / 240.0);
        }
        EXPECT_EQ(companion.position->pos, target);
        EXPECT_EQ(companion.render->animName, "die");
        fall.end(ent);
    }

    // The story takes the farewell; with nothing of it running the phase
    // ends, and the hero kneels before the remains.
    Flux::fluxPhase = kPhaseVozDeath2;
    startPhase();
    // The open length of 999 hands the timing to the story. No story is loaded here, so the first
    // tick finds nothing running and sets the timer to 0.
    EXPECT_EQ(Flux::fluxDuration, 999);
    EXPECT_TRUE(StorySystem::getStatus("vozDeath"));
    phases[kPhaseVozDeath2]->tick(kScriptStep);
    EXPECT_EQ(Flux::fluxTimer, 0);
    phases[kPhaseVozDeath2]->end(ent);
    EXPECT_NE(hero().input->flags & InputComponent::kOnKnees, 0u);
    EXPECT_EQ(gear().count(kItemVoz), 0);
    EXPECT_EQ(gear().count(85), 2);
    EXPECT_EQ(Flux::fluxItem, 85) << "the remains are the next phase's item";
    EXPECT_EQ(NameComponent::find("Voz", 0, 0), 0u) << "the companion's entity stays";
    // Story statuses are global and would otherwise still be set for a later test.
    StorySystem::setStatus("vozDeath", false);
}

// ---- teleporting ----------------------------------------------------------------------------

TEST_F(ScriptedPhases, LeavingByTeleportPicksTheDestinationOnceAndClosesOutOfAGoal)
{
    System::Ent ent = hero();
    // The map is asked for by putting the gear phase in front of the queue with "Map" as its
    // string. The phase before was the sheathing, so the map has not been shown yet.
    leaveWithTheTeleportItem({kPhaseFadeout, kPhaseFadein, kPhaseTeleportIn});
    EXPECT_EQ(Flux::fluxPhases.front(), kPhaseGear) << "the map first";
    EXPECT_EQ(Flux::fluxString, "Map");
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 2.72);

    Flux::fluxPhases = {kPhaseFadeout, kPhaseFadein, kPhaseTeleportIn};
    // With the arrival as the phase before, begin must leave the queue as it was. The string is
    // emptied too, so nothing of the first call remains.
    Flux::fluxPreviousPhase = kPhaseTeleportIn;
    Flux::fluxString.clear();
    phases[kPhaseTeleportOut]->begin(ent);
    EXPECT_EQ(Flux::fluxPhases.front(), kPhaseFadeout) << "the map is shown once";

    const V3i goal(2, 2, 1);
    gametest::addArea(goal, kFlagGoal);
    // The doors replace the fade only for the first pair, which leaves a goal for a place with
    // another z. From the same goal to z 1, or from an ordinary room to z 0, the fade stays in
    // front.
    for (const auto& [from, to, first] : {std::tuple<V3i, V3i, int>{goal, V3i(0, 0, 0), kPhaseClose},
                                          {goal, V3i(1, 1, 1), kPhaseFadeout},
                                          {kRoom, V3i(0, 0, 0), kPhaseFadeout}}) {
        Flux::oldAreaPos = from;
        Flux::newAreaPos = to;
        Flux::fluxPhases = {kPhaseFadeout, kPhaseFadein, kPhaseTeleportIn};
        phases[kPhaseTeleportOut]->end(ent);
        EXPECT_EQ(Flux::fluxPhases.front(), first) << from.desc() << " to " << to.desc();
    }
}

TEST_F(ScriptedPhases, DuringACountdownTheTeleportGoesToTheOverworldStart)
{
    Flux::newAreaPos = V3i(3, 3, 1);
    // The countdown has to run before begin, which is where the destination is chosen. The (3, 3,
    // 1) set above is then replaced, so the test can tell that the choice was made anew.
    RenderSystem::setCountdown(30);
    leaveWithTheTeleportItem({});
    EXPECT_EQ(Flux::newAreaPos, World::getStartPos(0));
    EXPECT_TRUE(Flux::fluxPhases.empty()) << "no map with the clock running";
}

TEST_F(ScriptedPhases, ArrivingAtFullHealthSwitchesTheRefillOff)
{
    const uint32_t refill = addNamed("Refill", V3f(50, 50, 0));
    Entity::addComponent(CollisionComponent::cid, refill,
                         new CollisionComponent(CollisionComponent::kStatic, 0, V3f(8, 8, 8), 0, 0));
    System::Ent ent = hero();
    Flux::fluxEid = _hero;
    // The order matters, because switching off sets the refill's category to 0 and nothing here
    // sets it back. At 11 of 12 hit points it must stay solid, and at 12 it goes.
    for (const auto& [hp, category] : {std::pair<int, uint64_t>{11, CollisionComponent::kStatic}, {12, 0}}) {
        hero().health->hp = hp;
        Flux::fluxItem = kItemTeleport;
        phases[kPhaseTeleportIn]->begin(ent);
        EXPECT_DOUBLE_EQ(Flux::fluxDuration, 1.6);
        phases[kPhaseTeleportIn]->end(ent);
        EXPECT_EQ(Flux::fluxItem, 0);
        EXPECT_EQ(System::Ent(refill).collision->category, category) << hp << " hit points";
    }
}

// ---- the doors ------------------------------------------------------------------------------

// The black door panels standing on the play scene: its layers at global
// z 19999 but the transitions' fade layer.
int doorPanels()
{
    int n = 0;
    for (gx::Node* child : GameScene::getMainScene()->getChildren()) {
        // The fade layer is a colour layer as well, so it is left out by its pointer; the global z
        // order then tells the panels from other colour layers.
        const bool panel = dynamic_cast<gx::LayerColor*>(child) != nullptr && child != Flux::fadeLayer;
        n += panel && child->getGlobalZOrder() == 19999 ? 1 : 0;
    }
    return n;
}

// A phase in the table for one test, the game's own put back after it.
class PhaseStandIn {
public:
    PhaseStandIn(int kind, Phase& standIn) : _kind(kind), _kept(phases[kind]) { phases[kind] = &standIn; }
    ~PhaseStandIn() { phases[_kind] = _kept; }
    PhaseStandIn(const PhaseStandIn&) = delete;
    PhaseStandIn& operator=(const PhaseStandIn&) = delete;

private:
    int _kind;
    Phase* _kept;
};

// A home area starts its music in the update that builds it, behind the
// shut doors; any other area once the doors have parted. The display
// pings as they part, unless the hero still lies where it woke.
TEST_F(ScriptedPhases, AHomeAreaStartsItsMusicAsItIsBuiltOthersWhenTheDoorsHaveParted)
{
    const struct {
        const char* what;
        int x;
        int pattern;
        bool lyingDown;
    } rows[] = {
        {"home, the hero lying down", 0, kPatternHome, true},
        {"elsewhere, the hero up", 1, kPatternNone, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const V3i place(r.x, 1, 0);  // the overworld, no sword yet: the home music
        gametest::addArea(place).pattern = r.pattern;
        // Music and HUD are reset for each row, so what is heard and seen afterwards comes from
        // this row's opening.
        MusicSystem::stop();
        MusicSystem::clear();
        GameScene::unpingHud();
        InputComponent& input = *hero().input;
        input.flags = r.lyingDown ? input.flags | InputComponent::kLyingDown : input.flags & ~InputComponent::kLyingDown;

        Flux::transition(place, _hero, kFluxOpen);
        ASSERT_TRUE(Flux::is(kFluxOpen));
        EXPECT_FALSE(MusicSystem::isPlaying()) << "nothing before the area is built";
        // This single frame builds the area. Only the home row may have its music already, and
        // both still have the two door panels in front.
        frame(kScriptStep);
        EXPECT_EQ(MusicSystem::isMusicFile("event:/Home"), r.pattern == kPatternHome) << "the area just built";
        EXPECT_EQ(doorPanels(), 2) << "behind the doors";
        int steps = 0;
        while (Flux::isFluxing() && steps < 200) {
            frame(kScriptStep);
            ++steps;
        }
        // 1.618 s is about 97 steps. The frame that built the area was run before the counting
        // began, which the tolerance of four steps allows for.
        EXPECT_NEAR(steps * kScriptStep, 1.618, 4 * kScriptStep);
        EXPECT_EQ(doorPanels(), 0);
        EXPECT_TRUE(MusicSystem::isMusicFile("event:/Home")) << "playing once the doors have parted";
        GameScene::pingHudNow();
        EXPECT_EQ(GameScene::isHudVisible(), !r.lyingDown);
        Area::area(place).deleteEntities();
    }
}

// The shut doors are still on the scene when the next phase draws its
// first frame, and gone after that update; the area left loses its
// entities.
TEST_F(ScriptedPhases, TheShutDoorsStayUntilTheNextPhaseHasDrawnAFrame)
{
    // Stands in for the fade-in and notes how many panels there are when it is first animated. The
    // -1 means not animated yet, so later frames do not overwrite the first count.
    struct Next : Phase {
        void begin(System::Ent&) override { Flux::fluxDuration = 1; }
        void animate(double) override
        {
            if (doorsAtFirstFrame < 0) {
                doorsAtFirstFrame = doorPanels();
            }
        }
        int doorsAtFirstFrame = -1;
    } next;
    const PhaseStandIn standIn(kPhaseFadein, next);
    const V3i left(2, 2, 1);
    Area& old = gametest::addArea(left);
    old.active = true;
    const uint32_t owned = Entity::create();
    old.entities.push_back(owned);

    Flux::oldAreaPos = left;
    Flux::fluxEid = _hero;
    Flux::fluxType = 4;  // a teleport out of a goal
    Flux::fluxPhase = kPhaseClose;
    Flux::fluxPhases = {kPhaseFadein};
    startPhase();
    EXPECT_EQ(doorPanels(), 2);
    int steps = 0;
    while (Flux::fluxPhase == kPhaseClose && steps < 200) {
        frame(kScriptStep);
        ++steps;
    }
    EXPECT_NEAR(steps * kScriptStep, 1.618, 4 * kScriptStep);
    EXPECT_EQ(next.doorsAtFirstFrame, 2) << "the next phase's first frame is drawn behind the doors";
    EXPECT_EQ(doorPanels(), 0) << "gone after that update";
    EXPECT_FALSE(Entity::exists(owned));
    Flux::forceEndPhase();
}

// After the second sword is lifted, or a teleport, a ready tower preview
// plays before the screen opens again; not after other transitions, and
// not when the story holds it back.
TEST_F(ScriptedPhases, AReadyTowerPreviewPlaysBeforeTheFadeInAfterTheSwordOrATeleport)
{
    testsupport::writeFile(_dir.file("Story.txt"), "towerPreview1\n\tis  manual\n\tactions\n\t\tdelay  1\n");
    gx::FileUtils::getInstance()->purgeCachedEntries();
    // Ready means that the story file written above has been loaded. Types 7 and 4 lead to the
    // cutscene when it is ready; type 7 without it and type 2 with it go straight to the fade-in.
    const struct {
        FluxType type;
        bool ready;
        int first;
    } rows[] = {{7, true, kPhaseCutscene}, {4, true, kPhaseCutscene}, {7, false, kPhaseFadein}, {2, true, kPhaseFadein}};
    System::Ent ent = hero();
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << (r.ready ? ", ready" : ""));
        StorySystem::clear();
        if (r.ready) {
            StorySystem::load(kRoom.z);
        }
        Flux::fluxType = r.type;
        Flux::oldAreaPos = kRoom;
        Flux::fluxPhases = {kPhaseFadein};
        Flux::fluxString.clear();
        phases[kPhaseClose]->begin(ent);
        // The choice is made in end, so begin and end are called back to back without playing the
        // doors' 1.618 s. The frame at the end of the pass gives the doors an update of their own
        // before the next row shuts them again.
        phases[kPhaseClose]->end(ent);
        EXPECT_EQ(Flux::fluxPhases.front(), r.first);
        EXPECT_EQ(Flux::fluxString, r.first == kPhaseCutscene ? "SceneTowerPreview" : "");
        frame(kScriptStep);
    }
    StorySystem::clear();
}

// Zero's theft runs five segments, the last switching its mode; without
// Zero the phase ends at once and changes nothing.
TEST_F(ScriptedPhases, ZeroStealsOverFiveSegmentsAndWithoutZeroTheSceneEndsAtOnce)
{
    auto& steal = *static_cast<PhaseZeroSteal*>(phases[kPhaseZeroSteal]);
    System::Ent ent = hero();
    // A length other than 0 beforehand, so the 0 found after begin shows that the phase set it
    // itself. animate may still be called after that and has to cope without the entity.
    Flux::fluxDuration = 5;
    steal.begin(ent);
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 0);
    steal.animate(0.9);

    const uint32_t zero = addNamed("Zero", V3f(50, 50, 0));
    Entity::addComponent(AIComponent::cid, zero, new AIComponent(kMoodAlert));
    const AIComponent& ai = *System::Ent(zero).ai;
    steal.begin(ent);
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 10);
    EXPECT_DOUBLE_EQ(ai.timer, 3.0);
    EXPECT_EQ(ai.mode, 3);
    // Frame by frame: 6.9 s into the scene it is in the fourth segment,
    // 7.0 s the last begins.
    double alpha = 0;
    // The share counts against 10 s, so 0.69 is 6.9 s and the last segment starts at 0.70. It is
    // raised in small steps and carried over into the second loop, because the segments are passed
    // through in order as they are in play.
    for (; alpha < 0.69; alpha += 0.01) {
        steal.animate(alpha);
    }
    EXPECT_EQ(ai.mode, 3);
    for (; alpha < 0.72; alpha += 0.01) {
        steal.animate(alpha);
    }
    EXPECT_EQ(ai.mode, 4);
}

// ---- the elevator, the bike, the statue, the awakening --------------------------------------------

TEST_F(ScriptedPhases, AnElevatorWithoutAPlatformStillRunsFourSecondsAndMovesNoOne)
{
    Flux::fluxEid = _hero;
    // Both directions are run, since without an exit to serve as platform each has to keep its
    // full four seconds while moving nobody and making neither hum nor beam.
    for (int kind : {kPhaseElevatorUp, kPhaseElevatorDown}) {
        SCOPED_TRACE(kind);
        Flux::fluxType = kind == kPhaseElevatorUp ? 8 : 9;
        Flux::fluxPhase = kind;
        Flux::fluxPhases.clear();
        startPhase();
        EXPECT_DOUBLE_EQ(Flux::fluxDuration, 4.0);
        EXPECT_EQ(Flux::newHeroPos[_hero], V3f(100, 100, 0)) << "the end point keeps its start";
        EXPECT_TRUE(Flux::fluxSoundIds.empty()) << "no hum";
        EXPECT_EQ(GameScene::getMainLayer()->getChildByTag(Anims::kScreenBeamTag), nullptr) << "no beam";
        int steps = 0;
        while (Flux::isFluxing() && steps < 1000) {
            frame(kScriptStep);
            ++steps;
        }
        EXPECT_NEAR(steps * kScriptStep, 4.0, 2.5 * kScriptStep);
        EXPECT_EQ(hero().position->pos, V3f(100, 100, 0));
    }
}

// Of several stairs and elevator exits the first in the store is the
// platform; other exits are not. In an area whose elevator goes up, the up
// phase is the departure, 200 units up, and the down phase the arrival from
// above, down to the ground: four seconds each in the platform's beam, the
// platform under the hero until it is put back.
TEST_F(ScriptedPhases, TheElevatorRidesTheFirstPlatformInStoreOrderInItsBeam)
{
    const auto addExit = [](FluxType flux, const V3f& at) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        Entity::addComponent(ExitComponent::cid, eid, new ExitComponent(kRoom, flux));
        return eid;
    };
    // This exit is first in the store but has type 1, so it must be passed over. The one of type 9
    // comes next and wins over the later type 8, although 8 is the area's own elevator type: the
    // order decides, not the match.
    addExit(1, V3f(10, 10, 0));  // the edge
    const uint32_t platform = addExit(9, V3f(100, 90, 0));
    addExit(8, V3f(200, 90, 0));
    EXPECT_EQ(findExit(), platform);

    ASSERT_EQ(World::getElevatorFluxType(Area::area()), 8);
    Flux::fluxEid = _hero;
    const struct {
        int kind;
        V3f start;
        float endZ;
    } rows[] = {{kPhaseElevatorUp, V3f(100, 100, 0), 200}, {kPhaseElevatorDown, V3f(100, 100, 200), 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        // Set before startPhase, which copies the hero's position into the start and end entries.
        // The ride down therefore begins at 200 and ends at 0.
        hero().position->pos = r.start;
        Flux::fluxType = r.kind == kPhaseElevatorUp ? 8 : 9;
        Flux::fluxPhase = r.kind;
        Flux::fluxPhases.clear();
        startPhase();
        EXPECT_DOUBLE_EQ(Flux::fluxDuration, 4.0);
        EXPECT_FLOAT_EQ(Flux::newHeroPos[_hero].z, r.endZ);
        EXPECT_NE(GameScene::getMainLayer()->getChildByTag(Anims::kScreenBeamTag), nullptr) << "the beam";
        // The platform is moved by the running phase, not by begin, so it gets two frames before
        // it is compared with the hero. It is kept 3 units to the left of the hero's x.
        frame(kScriptStep);
        frame(kScriptStep);
        EXPECT_EQ(System::Ent(platform).position->pos.x, hero().position->pos.x - 3) << "under the hero";
        int steps = 0;
        while (Flux::isFluxing() && steps < 400) {
            frame(kScriptStep);
            ++steps;
        }
        EXPECT_FLOAT_EQ(hero().position->pos.z, r.endZ);
        EXPECT_EQ(System::Ent(platform).position->pos, V3f(100, 90, 0)) << "back in its place";
        // The beam is taken away by hand, so that finding one in the second row proves that row
        // made its own.
        Anims::removeLightBeam();
    }
}

TEST_F(ScriptedPhases, TheBikeRisesAfterItsMountAndRidesFasterNeverPastHalfTheArea)
{
    auto& bike = *static_cast<PhaseBikeMount*>(phases[kPhaseBikeMount]);
    Flux::fluxEid = _hero;
    System::Ent ent = hero();
    Flux::fluxDuration = 0;
    GameLocal::permadeath = true;
    bike.begin(ent);
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 4.0) << "also in permadeath";
    EXPECT_EQ(Flux::newHeroPos[_hero], V3f(0, 0, 0)) << "the phase places the hero itself";
    EXPECT_DOUBLE_EQ(bike.mountLength, 0) << "no bike, no mount";

    // As with a mount animation of one second.
    bike.mountPos = V3f(100, 100, 0);
    // These fields stand for a mount that lasted 1 s. The hero then rises for the pause of 0.7 s
    // and rides from 1.7 s until the phase ends at 4.0 s, which leaves 2.3 s of riding.
    bike.mountLength = 1.0;
    bike.pause = 0.7;
    // Puts the phase at a given moment by setting the timer to what would be left, for example
    // 2.65 at 1.35 s, and runs one tick. The ride adds to the position, so a call during it also
    // moves the hero on by one step.
    const auto at = [&](double elapsed) {
        Flux::fluxTimer = Flux::fluxDuration - elapsed;
        bike.tick(kScriptStep);
        return hero().position->pos;
    };
    hero().position->pos = bike.mountPos;
    EXPECT_FLOAT_EQ(at(1.0).y, 100) << "still mounting";
    EXPECT_FLOAT_EQ(at(1.35).y, 100 + 12 * 0.35f / 3);
    // Just before the ride starts the rise is complete: 12 * 0.7 / 3 is 2.8, so y is 102.8, and it
    // has to hold that height to the end.
    EXPECT_NEAR(at(1.7 - 1e-9).y, 100 + 2.8f, 1e-4) << "risen 12 x 0.7 / 3";
    const float x0 = at(1.7).x;
    const float x1 = at(1.71).x;
    // The speed grows evenly from 20 to 270 units a second over the ride. At 1.71 s it is 20 + 250
    // * 0.01 / 2.3, about 21.09, and at 4.0 s the full 270. Dividing one step's way by the step
    // gives the speed back.
    EXPECT_NEAR((x1 - x0) / kScriptStep, 20 + 250 * (0.01 / 2.3), 0.01) << "rides off slowly";
    const float x2 = at(4.0).x;
    EXPECT_NEAR((x2 - x1) / kScriptStep, 270, 0.01) << "and fast at the end";
    EXPECT_NEAR(at(4.0).y, 102.8f, 1e-4) << "at the height it rose to";

    // Places the hero exactly at the limit, half the area's width from where it mounted. A tick in
    // mid-ride must then leave x alone.
    hero().position->pos.x = bike.mountPos.x + 0.5f * Area::area().size.x;
    const float stop = hero().position->pos.x;
    EXPECT_FLOAT_EQ(at(3.0).x, stop) << "never past half the area's width";
    bike.end(ent);
    // A result of 0 means that the animation's name starts with "lyingDown", whatever follows it.
    EXPECT_EQ(hero().render->animName.find("lyingDown"), 0u);
}

// The statue loses its hit points at once; 0.942 s in it lies across five
// times its width and its trigger goes, and a moment later dust rises
// along it; the story hears of it as the phase ends.
TEST_F(ScriptedPhases, TheStatueFallsAcrossFiveTimesItsWidthInADustCloud)
{
    const uint32_t statue = addNamed("StatueFalls", V3f(200, 150, 0));
    Entity::addComponent(HealthComponent::cid, statue, new HealthComponent(8, 8, 0, 0, 0));
    Entity::addComponent(CollisionComponent::cid, statue,
                         new CollisionComponent(CollisionComponent::kStatic, 0, V3f(20, 12, 16), 0, 0));
    const uint32_t trigger = addNamed("TriggerStatueFalls", V3f(200, 130, 0));
    // The trigger is entered in the area's list like an entity that belongs there, so that the
    // phase can take it out of the area.
    Area::area().entities.push_back(trigger);
    Flux::fluxEid = _hero;
    Flux::fluxType = 26;
    Flux::fluxPhase = kPhaseStatueFalls;
    Flux::fluxPhases.clear();
    startPhase();
    EXPECT_EQ(System::Ent(statue).health->hp, 0) << "brought down at once";
    // The play layer's nodes shown (its sprites come from a pool, hidden
    // while not handed out; the dust puffs are stepped without actions).
    const auto busyNodes = [] {
        int n = 0;
        for (const gx::Node* child : GameScene::getMainLayer()->getChildren()) {
            n += child->isVisible() ? 1 : 0;
        }
        return n;
    };
    // Taken after begin, so the nodes the phase shows at once are already in the count and an
    // increase later can only be something new.
    const int before = busyNodes();
    // The fall at 0.942 s lies between the two checks: after 54 frames (0.9 s) the statue is still
    // 20 wide, after 6 more (1.0 s) it is 100.
    frames(0.9);
    EXPECT_FLOAT_EQ(System::Ent(statue).collision->size.x, 20);
    EXPECT_FALSE(StorySystem::getStatus("statueFalls"));
    frames(0.1);
    EXPECT_FLOAT_EQ(System::Ent(statue).collision->size.x, 100) << "lying across";
    int steps = 0;
    while (Flux::isFluxing() && steps < 10) {
        frame(kScriptStep);
        ++steps;
    }
    EXPECT_FALSE(Flux::isFluxing());
    EXPECT_TRUE(StorySystem::getStatus("statueFalls"));
    EXPECT_FALSE(Entity::exists(trigger));
    // The phase is over before the dust appears, so the puffs have to come from something that
    // goes on running without it. A quarter of a second later at least six more nodes are showing.
    EXPECT_EQ(busyNodes(), before) << "no dust yet";
    frames(0.25);
    EXPECT_GE(busyNodes(), before + 6) << "dust along the statue";
}

TEST_F(ScriptedPhases, TheStatueMovesTheFluxHeroOneUnitAndTheCompanionSixTilesBack)
{
    Flux::fluxEid = _hero;
    for (int heroes : {1, 2}) {
        SCOPED_TRACE(heroes);
        if (heroes == 2) {
            addHero(V3f(140, 120, 0));
        }
        Flux::fluxType = 26;
        Flux::fluxPhase = kPhaseStatueFalls;
        Flux::fluxPhases.clear();
        startPhase();
        EXPECT_EQ(Flux::newHeroPos[_hero], V3f(100, 99, 0));
        if (heroes == 2) {
            // The companion's end point is measured from the first hero and not from its own place
            // at (140, 120): same x, and six blocks of 12 lower, which is y 28.
            EXPECT_EQ(Flux::newHeroPos[GameScene::_heroEids[1]], V3f(100, 100 - 6 * 12.0f, 0));
        } else {
            EXPECT_EQ(Flux::newHeroPos.size(), 1u);
        }
        int steps = 0;
        while (Flux::isFluxing() && steps < 200) {
            frame(kScriptStep);
            ++steps;
        }
        EXPECT_FLOAT_EQ(hero().position->pos.y, 99);
        // The phase has really moved the hero to y 99, so it is put back for the second pass,
        // which expects the same 99 from a start of 100.
        hero().position->pos = V3f(100, 100, 0);
    }
}

TEST_F(ScriptedPhases, HoldingSkipEndsTheAwakeningWithTheScreenBlackAndTheHeroesBack)
{
    const V3i left(2, 2, 1);
    gametest::addArea(left);
    Flux::oldAreaPos = left;
    Flux::fluxEid = _hero;
    Flux::fluxType = 25;
    Flux::fluxPhase = kPhaseEvilAwakening;
    Flux::fluxPhases.clear();
    startPhase();
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 6.9);
    EXPECT_FALSE(hero().render->sprite->isVisible());
    hero().input->setButtonDown(kButtonB, true);
    int steps = 0;
    while (Flux::isFluxing() && steps < 400) {
        // The length of a hold grows with these ticks, and the transitions-only drive leaves them
        // to the test. The button goes down once and stays down until the phase gives way after
        // 1.618 s, about 97 steps, well short of its 6.9 s.
        hero().input->tickButtonStates(kScriptStep);
        frame(kScriptStep);
        ++steps;
    }
    EXPECT_NEAR(steps * kScriptStep, 1.618, 3 * kScriptStep) << "ended by the hold";
    // Running to its end the phase would leave the layer clear, as fadeOpacity(1) is 0. A skip has
    // to leave it fully black instead.
    EXPECT_EQ(_fade->getOpacity(), 255);
    EXPECT_TRUE(hero().render->sprite->isVisible());
    // The layer stays black until five sixths of the phase and then clears evenly over the last
    // sixth. Halfway through that, at 11/12, the exact value is 127.5, which is cut down to 127.
    EXPECT_EQ(PhaseEvilAwakening::fadeOpacity(5.0 / 6.0), 255);
    EXPECT_EQ(PhaseEvilAwakening::fadeOpacity(11.0 / 12.0), 127);
    EXPECT_EQ(PhaseEvilAwakening::fadeOpacity(1.0), 0);
}

}  // namespace
