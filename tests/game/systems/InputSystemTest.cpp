// Player input per step: the buffer between the devices and the heroes'
// buttons, the second player's hand-over, what buttons start, the debug
// command keys, and recording and replay.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/AreaTestSupport.h"
#include "flow/Flux.h"
#include "fx/Lens.h"
#include "flow/Flux_testing.h"
#include "play/Game.h"
#include "game/GameFixture.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "world/World.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "systems/InputSystem.h"
#include "systems/InputSystem_testing.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventKeyboard.h"
#include "scene/GXScene.h"
#include "support/AllocationCounter.h"
#include "halvaron_play/ReplayStart.h"
#include "support/SceneOnlyDrive.h"
#include "support/SteppedClock.h"

namespace {

// Drives the input system one fixed step at a time and checks what the heroes' buttons, items,
// transitions and recordings look like afterwards. Device events go through
// InputSystem::setButtonDown into a buffer, preTick moves them from there to a hero's
// InputComponent, and tick then acts on the button states, so a test has to buffer first and step
// second. The buffer, the item tables, the bindings and the pending transition are shared by the
// whole process, which is why the fixtures reset them around each test. The first fixture calls
// the passes directly while the game clock stands still; the second sends window events through a
// listener and lets a stepped clock run the same passes.
constexpr double kStep = Tick::kStep;
constexpr uint32_t kKeyUp = 28;      // "keyUpArrow", up for player 0
constexpr uint32_t kKeyEnter = 164;  // a
constexpr uint32_t kKeyEscape = 6;   // start
constexpr uint32_t kKeyTab = 8;      // select
constexpr uint32_t kKeyQ = 140;      // b
constexpr uint32_t kKeyZ = 149;      // x
constexpr uint32_t kKeyX = 147;      // y
// The high half holds 0x1234 and the low half 1040, the code that "button1" parses to in
// DebugCommandKeysAreKeptAsCodes. Tests bind the whole value, high half included, to the second
// player.
constexpr uint32_t kPadButton = (0x1234u << 16) | 1040;
// The tests put their own functions into this item type's entries of the use and release tables,
// so equipping it shows when a slot fires.
constexpr ItemType kTestItem = 7;

// Log of the use and release functions below, in call order. It outlives a single test, so SetUp
// empties it.
std::vector<std::string> handled;

// Fixture with one hero for player 0 in an area at the origin and the companion left to the
// computer. Tests that need a second hero add one with addPlayer(1).
class InputSystemTest : public gametest::GameFixture {
protected:
    // The hero comes last, after the old entities are gone and the area it stands in exists. The
    // bindings are completed here too: tests press the arrow, enter, tab and letter keys without
    // binding them first.
    void SetUp() override
    {
        GameFixture::SetUp();
        gametest::clearEntities();
        gametest::addArea(V3i::ZERO);
        World::getPos() = V3i::ZERO;
        Input::doneSettingBindings();
        // A hand-over to a human lasts for many steps, so one begun by an earlier test would
        // otherwise still be running in the next.
        Input::setHuman(1, false);
        inputstate::reset();
        Flux::fluxType = kFluxNone;
        Flux::fluxPhase = 0;
        Tick::clear();
        handled.clear();
        _hero = addPlayer(0);
    }

    void TearDown() override
    {
        // Tests overwrite entries of the static item function tables. Without this their functions
        // would stay in place for whatever runs next in the process.
        inputstate::restoreItemTables();
        inputstate::reset();
        Input::setHuman(1, false);
        Flux::fluxType = kFluxNone;
        // A phase left open (the gear screen) keeps its camera effects.
        Lens::clearAll();
        gametest::clearEntities();
    }

    // Adds a hero with an input component and makes it the given player's own. The new hero is
    // found as the last entry of _heroEids, so nothing may add another between addHero and that
    // read. The component is allocated here and handed to Entity::addComponent; nothing in the
    // tests deletes it.
    uint32_t addPlayer(int player)
    {
        gametest::addHero({});
        const uint32_t eid = GameScene::_heroEids.back();
        Entity::addComponent(InputComponent::cid, eid, new InputComponent(0, 0));
        Game::setMyPlayerEid(eid, player);
        return eid;
    }

    // Looks the component up on each call, so a test reads the state as it is after the latest
    // step instead of keeping a reference across steps.
    InputComponent& pad(uint32_t eid) { return Entity::getWritable<InputComponent>(eid); }

    // One step of the input system's own passes.
    void step()
    {
        // preTick has to run first: it moves the buffered event to the button, and tick then acts
        // on that state, so a press has its effect in the same step. Neither call moves
        // Tick::getTick() on, which the recording tests depend on.
        InputSystem::preTick(kStep);
        InputSystem::tick(kStep);
    }

    uint32_t _hero = 0;
};

TEST_F(InputSystemTest, ATapBetweenTwoStepsIsAPressThenARelease)
{
    // Both events arrive before a step. If they were applied together the press would be lost, so
    // the first preTick takes the press and the second the release.
    InputSystem::setButtonDown(kKeyUp, true, kInputKeyboard);
    InputSystem::setButtonDown(kKeyUp, false, kInputKeyboard);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kUp) << "nothing reaches the pad between steps";
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kPressed);
    EXPECT_EQ(inputstate::inputsProcessed, 1);
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kReleased);
    // The counter covers the latest step only: it is 1 after each of the two steps, not 2 after
    // the second.
    EXPECT_EQ(inputstate::inputsProcessed, 1);
    EXPECT_TRUE(inputstate::inputBuffer.empty());
}

// Between two steps the buffer keeps which of a press and a release came
// last, so the button ends the way the key ends, one change per step.
TEST_F(InputSystemTest, PressesAndReleasesBetweenStepsReachTheButtonInTheirOrder)
{
    InputSystem::setButtonDown(kKeyUp, true, kInputKeyboard);
    // The first step makes the button pressed, and the second, with nothing buffered, turns it to
    // held. The sequences below start from a held button.
    InputSystem::preTick(kStep);
    InputSystem::preTick(kStep);
    ASSERT_EQ(pad(_hero).states[kButtonUp], InputComponent::kHeld);

    // Let go and pressed again: the release first, then the press.
    InputSystem::setButtonDown(kKeyUp, false, kInputKeyboard);
    InputSystem::setButtonDown(kKeyUp, true, kInputKeyboard);
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kReleased);
    EXPECT_EQ(inputstate::inputsProcessed, 1);
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kPressed) << "the key is down";
    EXPECT_TRUE(inputstate::inputBuffer.empty());
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kHeld);

    // Released, pressed and released again: the button ends up, as the key.
    InputSystem::setButtonDown(kKeyUp, false, kInputKeyboard);
    InputSystem::setButtonDown(kKeyUp, true, kInputKeyboard);
    InputSystem::setButtonDown(kKeyUp, false, kInputKeyboard);
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kHeld) << "the press changes nothing on a held button";
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kReleased);
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kUp);
    EXPECT_TRUE(inputstate::inputBuffer.empty());
}

TEST_F(InputSystemTest, EventsWithoutAPlaceToGoAreDropped)
{
    // A code without a binding is dropped in setButtonDown and never reaches the buffer, unlike
    // the companion's event below, which is buffered and then discarded by the step.
    InputSystem::setButtonDown(500, true, kInputKeyboard);  // unbound
    EXPECT_TRUE(inputstate::inputBuffer.empty());

    Input::setBinding(kPadButton, kButtonA, 1);
    // With this setting at 1 the press does not turn the companion over to a human, so preTick
    // throws the event away without counting it. APlayerTwoPressHandsTheCompanionToAHumanForAWhile
    // uses 0 and gets the opposite result.
    Game::setIntSetting("enablePlayer2", 1);  // never human
    InputSystem::setButtonDown(kPadButton, true, kInputXbox360);
    EXPECT_EQ(inputstate::inputBuffer.size(), 1u);
    InputSystem::preTick(kStep);
    EXPECT_TRUE(inputstate::inputBuffer.empty()) << "the computer plays the companion";
    EXPECT_EQ(inputstate::inputsProcessed, 0);

    // Player 0 now has no entity. The event still counts as processed, because its player is
    // human, but no button changes, and the former hero's a button stays up.
    Game::setMyPlayerEid(0, 0);  // no hero: consumed without effect
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    InputSystem::preTick(kStep);
    EXPECT_TRUE(inputstate::inputBuffer.empty());
    EXPECT_EQ(inputstate::inputsProcessed, 1);
    EXPECT_EQ(pad(_hero).states[kButtonA], InputComponent::kUp);
}

TEST_F(InputSystemTest, APlayerTwoPressHandsTheCompanionToAHumanForAWhile)
{
    const uint32_t companion = addPlayer(1);
    Input::setBinding(kPadButton, kButtonA, 1);
    Game::setIntSetting("enablePlayer2", 0);
    // The hand-over happens inside setButtonDown, before any step. That is why the event which
    // causes it is already accepted by the following preTick and shows up as a press.
    InputSystem::setButtonDown(kPadButton, true, kInputXbox360);
    EXPECT_TRUE(Input::isHuman(1));
    step();
    EXPECT_EQ(pad(companion).states[kButtonA], InputComponent::kPressed) << "the first press itself counts";
    // The hand-over runs out after about 13.11 seconds of ticks. One tick was spent in step() and
    // the loop adds steps - 2, so steps - 1 have passed and the companion is still human. Two more
    // ticks make steps + 1, which goes past the limit even though the division was cut down to a
    // whole number.
    const int steps = static_cast<int>(13.11 / kStep);
    for (int i = 1; i < steps - 1; ++i) {
        InputSystem::tick(kStep);
    }
    EXPECT_TRUE(Input::isHuman(1));
    InputSystem::tick(kStep);
    InputSystem::tick(kStep);
    EXPECT_FALSE(Input::isHuman(1));
}

// Sets no cooldown, so a held button calls it again on each step.
void countUse(int slot, System::Ent& ent)
{
    handled.push_back("use " + std::to_string(slot));
}

// The half-second cooldown it sets is what limits a held button to one use in the test below.
void useWithCooldown(int slot, System::Ent& ent)
{
    handled.push_back("use " + std::to_string(slot));
    ent.input->setCooldown(slot, 0.5);
}

// Counts calls in place of the log, since adding strings to handled could allocate and spoil the
// allocation count.
int quietUses = 0;

// A use that leaves nothing on the heap.
void useQuietly(int slot, System::Ent& ent)
{
    ++quietUses;
    ent.input->setCooldown(slot, 0.1);
}

void countRelease(int slot, System::Ent&)
{
    handled.push_back("release " + std::to_string(slot));
}

TEST_F(InputSystemTest, AHeldSlotButtonUsesItsItemUntilACooldownStopsIt)
{
    Entity::getWritable<GearComponent>(_hero).equipped[0] = kTestItem;
    // The table is indexed by item type and the function receives the slot, so equipped[0] holding
    // kTestItem makes the a button log "use 0".
    InputSystem::kUseItemFuncs[kTestItem] = &countUse;
    InputSystem::kReleaseItemFuncs[kTestItem] = &countRelease;
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    step();
    step();
    step();
    EXPECT_EQ(handled, (std::vector<std::string>{"use 0", "use 0", "use 0"})) << "no cooldown: every step";
    InputSystem::setButtonDown(kKeyEnter, false, kInputKeyboard);
    step();
    EXPECT_EQ(handled.back(), "release 0");

    handled.clear();
    InputSystem::kUseItemFuncs[kTestItem] = &useWithCooldown;
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    // Sixty steps with the button held give a single use. The button has to be let go and pressed
    // again before the slot fires a second time.
    for (int i = 0; i < 60; ++i) {
        step();
    }
    EXPECT_EQ(handled, (std::vector<std::string>{"use 0"})) << "one use per press, however long it is held";
    InputSystem::setButtonDown(kKeyEnter, false, kInputKeyboard);
    step();
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    step();
    EXPECT_EQ(handled.size(), 2u) << "the next press, after the cooldown";
    // Two uses were logged since the table entry changed, yet the slot's counter reads 1, so it
    // does not add up over separate presses.
    EXPECT_EQ(pad(_hero).uses[0], 1u);
}

TEST_F(InputSystemTest, ASlotWhoseCooldownEndsWithinTheStepFiresInIt)
{
    Entity::getWritable<GearComponent>(_hero).equipped[1] = kTestItem;
    InputSystem::kUseItemFuncs[kTestItem] = &countUse;
    // Half a step is left, so the cooldown ends inside the coming step. The slot must fire in that
    // step rather than the next, and the remainder must stop at 0 instead of going to minus half a
    // step.
    pad(_hero).cooldowns[1] = kStep / 2;
    InputSystem::setButtonDown(140, true, kInputKeyboard);  // "keyQ": b
    step();
    EXPECT_EQ(handled, (std::vector<std::string>{"use 1"}));
    EXPECT_EQ(pad(_hero).cooldowns[1], 0);
}

TEST_F(InputSystemTest, ADeadOrPausedHeroUsesNothing)
{
    Entity::getWritable<GearComponent>(_hero).equipped[0] = kTestItem;
    InputSystem::kUseItemFuncs[kTestItem] = &countUse;
    Entity::addComponent(HealthComponent::cid, _hero, new HealthComponent(0, 12, 0, 0, 0));
    // The key is pressed once and never let go. The button therefore stays down through the dead
    // and the paused step, and the third step uses the item without a new press.
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    step();
    EXPECT_TRUE(handled.empty()) << "hp 0";

    Entity::getWritable<HealthComponent>(_hero).hp = 4;
    Game::setPaused(true, "test");
    step();
    Game::clearPaused();
    EXPECT_TRUE(handled.empty()) << "paused";
    step();
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(InputSystemTest, StartAndSelectReleasesAskForPauseAndGear)
{
    // The press and the release each get their own step, because it is the release of select that
    // asks for the gear screen.
    InputSystem::setButtonDown(kKeyTab, true, kInputKeyboard);
    step();
    InputSystem::setButtonDown(kKeyTab, false, kInputKeyboard);
    step();
    EXPECT_EQ(Flux::getType(), kFluxGear);

    // Takes away the gear transition just requested, so that the pause found at the end can only
    // come from the start button.
    gametest::clearTransition();
    Game::setPaused(true, "test");  // the pause counter does not stop it
    InputSystem::setButtonDown(kKeyEscape, true, kInputKeyboard);
    step();
    InputSystem::setButtonDown(kKeyEscape, false, kInputKeyboard);
    step();
    Game::clearPaused();
    EXPECT_EQ(Flux::getType(), kFluxPause);
}

TEST_F(InputSystemTest, APosedHeroStandsUpWithoutWalkingOff)
{
    pad(_hero).flags |= InputComponent::kSitting;
    // The cooldown sits on slot 3 while the pressed button is slot 0. A cooldown on a slot other
    // than the pressed one is enough to keep the hero seated.
    pad(_hero).cooldowns[3] = 0.05;
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    step();
    EXPECT_EQ(pad(_hero).flags & InputComponent::kPoses, InputComponent::kSitting) << "busy while cooling down";
    for (int i = 0; i < 3; ++i) {
        step();
    }
    EXPECT_EQ(pad(_hero).flags & InputComponent::kPoses, 0u) << "up once the cooldown has run out";

    pad(_hero).flags |= InputComponent::kLyingDown;
    InputSystem::setButtonDown(kKeyUp, true, kInputKeyboard);
    step();
    EXPECT_EQ(pad(_hero).flags & InputComponent::kPoses, 0u);
    // Standing up consumes the press: the button is put back to up although the key is still down,
    // and the next step finds no direction either. Otherwise the hero would walk off with the
    // press that only meant to wake it.
    EXPECT_EQ(pad(_hero).states[kButtonUp], InputComponent::kUp);
    step();
    EXPECT_EQ(pad(_hero).getCompassDirection(false), kCompassNone) << "the waking press does not walk";

    // A celebrating hero keeps its direction and opens the gear menu.
    pad(_hero).flags |= InputComponent::kCelebrate;
    // Each slot is made busy, yet the release of select still opens the gear screen and the
    // celebration flag survives it.
    pad(_hero).cooldowns.fill(1.0);
    InputSystem::setButtonDown(kKeyTab, true, kInputKeyboard);
    step();
    InputSystem::setButtonDown(kKeyTab, false, kInputKeyboard);
    step();
    EXPECT_EQ(Flux::getType(), kFluxGear);
    EXPECT_NE(pad(_hero).flags & InputComponent::kCelebrate, 0u);
}

// ---- the smith's bench ------------------------------------------------------------------

constexpr ItemType kFire = 11;
constexpr ItemType kIce = 12;
constexpr ItemType kTophat = 16;
constexpr ItemType kCaptainsNote = 98;

// Puts the hero in a smith's area, where a slot button lays its equipped item on the bench instead
// of using it. The inventory starts with charged ingredients and the captain's note.
class CraftingStep : public InputSystemTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it clears the entities and creates _hero, which
        // gear() looks up. The world position then has to point at the smith's area before
        // Area::area() can be asked whether crafting is possible.
        InputSystemTest::SetUp();
        Area& smith = gametest::addArea(kShip);
        smith.pattern = kPatternShipSmith;
        World::getPos() = kShip;
        // Elements and the top hat are used up and charged again: above 1 they
        // are charged.
        gear().counts = {{kFire, 2}, {kIce, 2}, {kTophat, 2}, {kCaptainsNote, 1}};
        StorySystem::clear();
        ASSERT_TRUE(Area::area().canCraft());
    }

    void TearDown() override
    {
        StorySystem::clear();
        InputSystemTest::TearDown();
    }

    GearComponent& gear() { return Entity::getWritable<GearComponent>(_hero); }

    // One press of the slot's button: a step down, the bench's transition
    // let go, a step up.
    void tap(uint32_t key)
    {
        InputSystem::setButtonDown(key, true, kInputKeyboard);
        step();
        // Read between the press and the clearing below. A test can then tell whether the press
        // asked for a transition, although none is left by the time tap returns.
        _flux = Flux::getType();
        gametest::clearTransition();
        InputSystem::setButtonDown(key, false, kInputKeyboard);
        step();
    }

    static constexpr V3i kShip{2, 1, -2};
    // The transition found after the press half of the latest tap, or kFluxNone if the press asked
    // for none.
    FluxType _flux = kFluxNone;
};

TEST_F(CraftingStep, EquippedIngredientsGoToTheBenchUntilItIsFull)
{
    InputSystem::kUseItemFuncs[kFire] = &countUse;
    // The index is the slot, in the order a, b, x, y, l, r. Fire is equipped twice, in slots 0 and
    // 3, to try the same ingredient a second time.
    gear().equipped = {kFire, kTophat, kIce, kFire, 0, 0};
    tap(kKeyEnter);  // a: slot 0
    EXPECT_EQ(gear().crafting, (std::array<ItemType, 2>{kFire, 0}));
    EXPECT_EQ(gear().equipped[0], 0);
    EXPECT_EQ(_flux, kFluxPlaceItem);
    EXPECT_TRUE(handled.empty()) << "at the bench the item is not used";

    // A refused item has to stay equipped and must not start a transition. Here it is refused as a
    // duplicate, although the second bench entry is still free.
    tap(kKeyX);  // y: slot 3, a fire already on the bench
    EXPECT_EQ(gear().crafting, (std::array<ItemType, 2>{kFire, 0}));
    EXPECT_EQ(gear().equipped[3], kFire);
    EXPECT_EQ(_flux, kFluxNone);

    tap(kKeyQ);  // b: slot 1
    EXPECT_EQ(gear().crafting, (std::array<ItemType, 2>{kFire, kTophat}));
    EXPECT_EQ(gear().equipped[1], 0);
    EXPECT_EQ(_flux, kFluxPlaceItem);

    // Ice is not on the bench yet, so this refusal comes from the full bench alone: both entries
    // are taken by fire and the top hat.
    tap(kKeyZ);  // x: slot 2, while both entries are taken
    EXPECT_EQ(gear().crafting, (std::array<ItemType, 2>{kFire, kTophat}));
    EXPECT_EQ(gear().equipped[2], kIce);
    EXPECT_EQ(_flux, kFluxNone);

    // Outside the smith's area the same button uses the item.
    World::getPos() = V3i::ZERO;
    // Slot 3 still holds the fire that the bench refused, so the press now reaches the use
    // function and logs "use 3".
    tap(kKeyX);
    EXPECT_EQ(handled, (std::vector<std::string>{"use 3"}));
}

TEST_F(CraftingStep, TheCaptainsNoteOnlyCallsTheDroidsmith)
{
    gear().equipped = {kCaptainsNote, 0, 0, 0, 0, 0};
    // With only the note in the inventory nothing can be crafted. The press then calls the
    // droidsmith without a warning, and the note neither leaves its slot nor goes to the bench.
    gear().counts = {{kCaptainsNote, 1}};
    ASSERT_EQ(gear().getCraftableItem(false), 0);
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    step();
    EXPECT_TRUE(StorySystem::getStatus("triggerDroidsmith"));
    EXPECT_FALSE(StorySystem::getStatus("craftingWarning")) << "nothing to craft yet";
    EXPECT_EQ(Flux::getType(), kFluxNone);
    EXPECT_EQ(gear().equipped[0], kCaptainsNote);
    EXPECT_EQ(gear().crafting, (std::array<ItemType, 2>{0, 0}));

    // A charged fire and a charged top hat make something craftable. The same button on the same
    // note now also raises the crafting warning.
    gear().counts = {{kCaptainsNote, 1}, {kFire, 2}, {kTophat, 2}};
    ASSERT_NE(gear().getCraftableItem(false), 0);
    // The key is still down from the first part, so it is let go for a step to make the following
    // one a new press.
    InputSystem::setButtonDown(kKeyEnter, false, kInputKeyboard);
    step();
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    step();
    EXPECT_TRUE(StorySystem::getStatus("craftingWarning"));
    EXPECT_TRUE(StorySystem::getStatus("triggerDroidsmith"));
}

// ---- the debug label -------------------------------------------------------------------

TEST_F(InputSystemTest, TheDebugLabelShowsTheBufferAndEveryButton)
{
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    step();
    step();
    EXPECT_EQ(inputstate::inputsProcessed, 0) << "the second step found nothing buffered";
    // Left in the buffer on purpose: the label has to show one waiting event while up still prints
    // 8, the number of the untouched buttons.
    InputSystem::setButtonDown(kKeyUp, true, kInputKeyboard);
    Input::resetHeldKeyCode();
    Input::setHeldControllerCode((0xbeefu << 16) | 1040);
    // The third number appears only for the six slot buttons and is the cooldown in hundredths, so
    // 0.254 on slot 1 prints as 25 in the b line.
    pad(_hero).setCooldown(1, 0.254);
    const std::string text = inputstate::debugText(pad(_hero));
    Input::resetHeldKeyCode();
    EXPECT_EQ(text,
              "processed: 0\n"
              "buffer: 1\n"
              "held: beef0410\n"
              "up: 8 0\n"
              "left: 8 0\n"
              "down: 8 0\n"
              "right: 8 0\n"
              "a: 2 2 0\n"
              "b: 8 0 25\n"
              "x: 8 0 0\n"
              "y: 8 0 0\n"
              "l: 8 0 0\n"
              "r: 8 0 0\n"
              "select: 8 0\n"
              "start: 8 0\n");
}

// A steady step over many entities with buttons, with key events of both
// players waiting in the buffer, allocates nothing (buffering a code's
// entry between steps may).
TEST_F(InputSystemTest, ASteadyStepAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted only in the sanitized build";
    }
    // The hero, the companion and the 198 entities below make 200 with buttons.
    const uint32_t companion = addPlayer(1);
    Entity::getWritable<GearComponent>(companion).equipped[0] = kTestItem;
    Entity::getWritable<GearComponent>(_hero).equipped[0] = kTestItem;
    InputSystem::kUseItemFuncs[kTestItem] = &useQuietly;
    quietUses = 0;
    for (int i = 0; i < 198; ++i) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(InputComponent::cid, eid, new InputComponent(0, 0));
    }
    // Keys 60 to 64 go to player 0 and 65 to 69 to player 1, with a on the even keys and up on the
    // odd ones. Each player thus has several keys for the same button.
    Input::clearBindings(0);
    for (int k = 0; k < 10; ++k) {
        Input::setBinding(static_cast<uint32_t>(60 + k), k % 2 == 0 ? kButtonA : kButtonUp, k < 5 ? 0 : 1);
    }
    // Without a human at the second pad its five keys would be discarded by preTick and half of
    // the intended work would be missing.
    Input::setHuman(1, true);
    Game::setIntSetting("controllerVerbosity", 0);
    size_t allocations = 0;
    for (int i = 0; i < 120; ++i) {
        for (int k = 0; k < 10; ++k) {
            // The parity of i + k flips each key on each round: in round 0 the even keys go down
            // and the odd ones up, in round 1 the reverse. No key repeats its last event, so
            // changes are waiting in each step.
            InputSystem::setButtonDown(static_cast<uint32_t>(60 + k), (i + k) % 2 == 0, kInputKeyboard);
        }
        for (uint32_t eid : Entity::getAll(InputComponent::cid)) {
            // Presses a direction directly on an eighth of the entities per round, chosen by the
            // entity id modulo 8, so that the entities without a player have changing buttons as
            // well.
            if (eid % 8 == static_cast<uint32_t>(i % 8)) {
                pad(eid).setButtonDown(static_cast<CompassDir>(i % 8), true);
            }
        }
        // Starts after the events are buffered, so only the three passes are measured. Of the 120
        // rounds the last 60 count.
        testsupport::AllocationCount count;
        InputSystem::preTick(kStep);
        InputSystem::tick(kStep);
        InputSystem::postTick(kStep);
        if (i >= 60) {  // once the tables have grown
            allocations += count.allocations();
        }
    }
    // Guards the zero below: a run in which no slot fired could allocate nothing and prove little.
    EXPECT_GT(quietUses, 0) << "the heroes' slots were used";
    EXPECT_EQ(allocations, 0u);
}

TEST_F(InputSystemTest, DebugCommandKeysAreKeptAsCodes)
{
    // The empty piece between the commas is skipped, "ff" is read as hexadecimal, and the later
    // "keyS" is added to the list rather than replacing it. The code set under type 7 appears in
    // neither list checked here.
    InputSystem::setDebugCommandCode(kCmdGodmode, "keyW,,button1,ff");
    InputSystem::setDebugCommandCode(kCmdGodmode, "keyS");
    InputSystem::setDebugCommandCode(static_cast<DebugCommandType>(7), "keyA");
    EXPECT_EQ(InputSystem::getDebugCommandCodes(kCmdGodmode), (std::vector<uint32_t>{146, 1040, 0xff, 142}));
    EXPECT_TRUE(InputSystem::getDebugCommandCodes(kCmdFast).empty());
}

// ---- recording and replay -------------------------------------------------------------

TEST_F(InputSystemTest, RecordingTextReadsBackToTheSameText)
{
    // An area record is tick,x,y,z and a button record is tick,player,name, with ~ marking a
    // release. Each record ends in a space, the last one too, and comparing the texts depends on
    // that.
    const std::string text = "5,3,2,0 100,0,a 110,0,~a ";
    V3i start;
    InputSystem::setPlaybackData(text, start);
    EXPECT_EQ(start, V3i(3, 2, 0));
    ASSERT_EQ(inputstate::savedInput.size(), 3u);
    EXPECT_TRUE(inputstate::savedInput[0].isArea());
    EXPECT_EQ(inputstate::savedInput[2].binding, Binding(kButtonA, 0));
    EXPECT_FALSE(inputstate::savedInput[2].down);
    EXPECT_EQ(InputSystem::getPlaybackData(), text);

    // Traced: "~bogus" becomes "~up", player 3 wraps to 1, "8" and "9,1" have too few fields and
    // are dropped, and the four-field piece is the area that sets start. The records read before
    // are replaced, not added to.
    InputSystem::setPlaybackData("  7,1,~bogus   7,3,a 8 9,1 10,1,2,3 ", start);
    EXPECT_EQ(InputSystem::getPlaybackData(), "7,1,~up 7,1,a 10,1,2,3 ")
        << "an unknown word is up, players wrap, short pieces are skipped";
    EXPECT_EQ(start, V3i(1, 2, 3));
    // Empty text clears the recording and leaves start invalid, so a caller can tell that there is
    // no area to begin in.
    InputSystem::setPlaybackData("", start);
    EXPECT_TRUE(inputstate::savedInput.empty());
    EXPECT_FALSE(start.isValid());
}

TEST_F(InputSystemTest, RecordingWritesTheAreaThenEveryEventHandedToTheHero)
{
    InputSystem::setPlaybackMode(kPlaybackRecord);
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    InputSystem::setButtonDown(kKeyEnter, false, kInputKeyboard);
    // Two passes are needed, because the press and the release of one key are handed over in
    // separate steps. Both records still carry the same tick, since the clock does not move
    // between them.
    InputSystem::preTick(kStep);
    InputSystem::preTick(kStep);
    const std::string t = std::to_string(Tick::getTick());
    EXPECT_EQ(InputSystem::getPlaybackData(), t + ",0,0,0 " + t + ",0,a " + t + ",0,~a ");

    // Saving while recording keeps the recording in the slot.
    Game::saveGame();
    EXPECT_EQ(Game::getSaveGameKeyVal("playback"), InputSystem::getPlaybackData());
}

TEST_F(InputSystemTest, AReplayTakesEachStepsRecordsInRecordingOrder)
{
    // Ticks out of order, and a release before a press in one tick: the
    // step replays its own records in the order they were written and
    // leaves the others as they stand.
    const std::string t = std::to_string(Tick::getTick());
    const std::string later = std::to_string(Tick::getTick() + 5);
    V3i start;
    // The area record stands last and is still found for start, so its place in the text does not
    // matter for that.
    InputSystem::setPlaybackData(later + ",0,b " + t + ",0,~a " + t + ",0,a " + t + ",0,3,0 ", start);
    EXPECT_EQ(start, V3i(0, 3, 0));
    InputSystem::setPlaybackMode(kPlaybackPlay);
    InputSystem::preTick(kStep);
    // Both reach the buffer in one step, so the later one waits a step.
    EXPECT_EQ(pad(_hero).states[kButtonA], InputComponent::kUp) << "the release came first";
    EXPECT_EQ(InputSystem::getPlaybackData(), later + ",0,b ");
    // The clock stands still here: the same tick again finds nothing left
    // to replay, and the waiting press is applied.
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonA], InputComponent::kPressed) << "the press came last";
    EXPECT_EQ(InputSystem::getPlaybackData(), later + ",0,b ");
}

TEST_F(InputSystemTest, AScriptedRecordingReadsBackAsItsButtons)
{
    // Each entry gives a button, the tick of its press and how long it is held: right goes down at
    // 12 and up at 12 + 120 = 132, up goes down at 132 and up at 192. At tick 132 the release is
    // written before the press.
    const std::string text = playtool::recordingOf(V3i(2, 1, 0), 10, {{"right", 12, 120}, {"up", 132, 60}});
    EXPECT_EQ(text, "10,2,1,0 12,0,right 132,0,~right 132,0,up 192,0,~up ");
    V3i start;
    InputSystem::setPlaybackData(text, start);
    EXPECT_EQ(start, V3i(2, 1, 0));
    EXPECT_EQ(InputSystem::getPlaybackData(), text);
}

TEST_F(InputSystemTest, AReplayFeedsTheRecordedButtonsAtTheirStep)
{
    const int t = Tick::getTick();
    V3i start;
    InputSystem::setPlaybackData(std::to_string(t) + ",0,0,0 " + std::to_string(t) + ",0,a " +
                                     std::to_string(t + 1) + ",0,~a ",
                                 start);
    InputSystem::setPlaybackMode(kPlaybackPlay);
    InputSystem::setButtonDown(kKeyUp, true, kInputKeyboard);
    EXPECT_TRUE(inputstate::inputBuffer.empty()) << "a real device is not heard during a replay";
    // Two of the three records belong to tick t, the area and the press, and both are taken here.
    // The release at t + 1 is the one record left.
    InputSystem::preTick(kStep);
    EXPECT_EQ(pad(_hero).states[kButtonA], InputComponent::kPressed);
    EXPECT_EQ(inputstate::savedInput.size(), 1u) << "replayed records leave the recording";

    // A real release of a quit button asks for the pause, which ends the replay.
    InputSystem::setButtonDown(kKeyEnter, false, kInputKeyboard);
    EXPECT_EQ(Flux::getType(), kFluxPause);
    EXPECT_TRUE(inputstate::inputBuffer.empty());
    InputSystem::setPlaybackMode(kPlaybackNone);
}

// ---- the whole road: window event, listener, buffer, fixed step ----------------------

// The game's clock with only the input system's passes in its step.
TickDrive inputOnly()
{
    // Starts from the scene-only drive, swaps the game scene's tick for an empty function and
    // installs the three input passes, so a button changes on a frame through input alone.
    TickDrive drive = testsupport::sceneOnly(false);
    drive.gameSceneTick = [](double) {};
    drive.inputPreTick = &InputSystem::preTick;
    drive.inputTick = &InputSystem::tick;
    drive.inputPostTick = &InputSystem::postTick;
    return drive;
}

// Fixture for the full path from a window key event to hero 0's button, stepped by frames of a
// controlled clock. It does not share GameFixture, so it builds its area, hero and input component
// itself.
class KeyRoadTest : public testsupport::SteppedClock {
protected:
    void SetUp() override
    {
        SteppedClock::SetUp();
        gametest::clearEntities();
        gametest::addArea(V3i::ZERO);
        World::getPos() = V3i::ZERO;
        Input::clearBindings(0);
        Input::clearBindings(1);
        // Comes after both clears, because it fills in the bindings: the arrow key below reaches
        // hero 0's up button without any setBinding in that test.
        Input::doneSettingBindings();
        inputstate::reset();
        Flux::fluxType = kFluxNone;
        gametest::addHero({});
        _hero = GameScene::_heroEids.back();
        Entity::addComponent(InputComponent::cid, _hero, new InputComponent(0, 0));
        Game::setMyPlayerEid(_hero, 0);
        // The drive is set before the loop starts, so the loop's steps run only the input passes.
        // The listener is attached last, to the scene running at that moment.
        tickDrive() = inputOnly();
        startLoop();
        Input::createEventListener(gx::Director::getInstance()->getRunningScene());
    }

    void TearDown() override
    {
        // The stepped clock is taken down first, before the input state and the entities that its
        // steps work on are cleared.
        SteppedClock::TearDown();
        inputstate::reset();
        gametest::clearEntities();
    }

    static void key(gx::EventKeyboard::KeyCode code, bool pressed)
    {
        gx::EventKeyboard event(code, pressed);
        // The event lives on this stack frame, which works because the listeners run during the
        // dispatch. The test reads the held key code right after the call.
        gx::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    const InputComponent& pad() const { return Entity::get<InputComponent>(_hero); }

    uint32_t _hero = 0;
};

TEST_F(KeyRoadTest, AKeyPressReachesHeroZerosButtonAtTheNextStep)
{
    key(gx::EventKeyboard::KeyCode::KEY_UP_ARROW, true);
    EXPECT_EQ(Input::getHeldKeyCode(), kKeyUp);
    EXPECT_EQ(pad().states[kButtonUp], InputComponent::kUp) << "only buffered until the step";
    frames(1);
    EXPECT_EQ(pad().states[kButtonUp], InputComponent::kPressed);
    EXPECT_EQ(pad().getCompassDirection(false), kCompassN);
    frames(1);
    EXPECT_EQ(pad().states[kButtonUp], InputComponent::kHeld);

    key(gx::EventKeyboard::KeyCode::KEY_UP_ARROW, false);
    EXPECT_EQ(Input::getHeldKeyCode(), 0u);
    frames(1);
    EXPECT_EQ(pad().states[kButtonUp], InputComponent::kReleased);

    // Without the listener node the keys go nowhere.
    Input::removeEventListener(gx::Director::getInstance()->getRunningScene());
    // The button had just been released, so without a new press it falls back to up in this frame.
    // Had the event still reached the buffer, the button would read pressed.
    key(gx::EventKeyboard::KeyCode::KEY_UP_ARROW, true);
    frames(1);
    EXPECT_EQ(pad().states[kButtonUp], InputComponent::kUp);
}

// The replay's share of a steady step: with a recording playing to hero 0
// and 200 entities' buttons ticking, a step with no record due allocates
// nothing. (A step that replays a press buffers it and counts the input
// type's vote as a real press does; those are the buffer's costs, not the
// replay's, and are counted apart.)
size_t steadyAllocations = 0;
// Number of steps since the last reset in which at least one record was replayed.
size_t replayingSteps = 0;

void countedPreTick(double step)
{
    // Replayed records leave savedInput, so an unchanged size after the pass means that no record
    // was due. Only such steps add to the allocation total.
    const size_t before = inputstate::savedInput.size();
    testsupport::AllocationCount count;
    InputSystem::preTick(step);
    if (inputstate::savedInput.size() == before) {
        steadyAllocations += count.allocations();
    } else {
        ++replayingSteps;
    }
}

TEST_F(KeyRoadTest, ASteadyReplayStepAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted only in the sanitized build";
    }
    for (int i = 0; i < 199; ++i) {
        Entity::addComponent(InputComponent::cid, Entity::create(), new InputComponent(0, 0));
    }
    Input::setBinding(kKeyEnter, kButtonA, 0);
    // The first records are due at the tick after the current one, so none of them is already past
    // when the replay begins.
    const int first = Tick::getTick() + 1;
    std::string text = std::to_string(first) + ",0,0,0 ";
    for (int k = 0; k < 400; ++k) {
        // One record every third tick, presses on even k and releases on odd k. The 400 records
        // reach up to first + 1197, well beyond the 720 frames run below, so the recording does
        // not run out while counting.
        text += std::to_string(first + 3 * k) + (k % 2 == 0 ? ",0,a " : ",0,~a ");
    }
    V3i start;
    InputSystem::setPlaybackData(text, start);
    InputSystem::setPlaybackMode(kPlaybackPlay);
    tickDrive().inputPreTick = &countedPreTick;
    // These frames use up the first 40 records, k = 0 to 39. Their allocations are discarded by
    // the resets that follow.
    frames(120);  // the index is made and the tables grow
    steadyAllocations = 0;
    replayingSteps = 0;
    int presses = 0;
    for (int i = 0; i < 600; ++i) {
        frames(1);
        // A button reads pressed for a single step before it turns to held, so each press is
        // counted once. The 600 frames cover 600 / 3 = 200 records, half of them presses, hence
        // the 100 expected below.
        presses += pad().states[kButtonA] == InputComponent::kPressed ? 1 : 0;
    }
    InputSystem::setPlaybackMode(kPlaybackNone);
    EXPECT_EQ(replayingSteps, 200u) << "a record every third step was replayed";
    EXPECT_EQ(presses, 100) << "every recorded press reached hero 0";
    EXPECT_EQ(steadyAllocations, 0u);
}

}  // namespace
