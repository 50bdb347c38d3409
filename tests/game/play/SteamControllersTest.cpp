// Controllers that the community service manages, through our service
// layer's controls: each is one more pad with its own device hash, the
// "steam" defaults and polled digital actions; action sets, the binding
// panel, and nothing at all without a signed-on service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "base/Kit_log.h"
#include "game/FakePads.h"
#include "game/GameFixture.h"
#include "play/Controllers.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/Steam.h"
#include "steam/SteamStandIn.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "systems/InputSystem.h"
#include "systems/InputSystem_testing.h"

namespace {

constexpr uint64_t kSteamFirst = 0x1234567801ull;
constexpr uint64_t kSteamSecond = 0x1234567802ull;

const std::vector<std::string> kInGameActions = {"up", "down", "left", "right", "A",     "B",      "X",       "Y",
                                          "L",  "R",    "select", "start", "p2up", "p2down", "p2left", "p2right",
                                          "p2A", "p2B"};
// Polling gives menu_A the same code as the in-game A, which is what lets a held button survive a
// change of set.
const std::vector<std::string> kMenuActions = {"menu_up", "menu_down", "menu_left", "menu_right", "menu_A", "menu_B"};

using gametest::steamHashOf;

class SteamControllers : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        SteamStandIn::reset();
        inputstate::reset();
        Input::resetHeldKeyCode();
        gametest::useFakePads(_pads);
    }
    void TearDown() override
    {
        // The fixture still owns _pads here; the desktop pads come back before that member is
        // destroyed.
        gametest::restoreDesktopPads();
        SteamStandIn::reset();
        inputstate::reset();
        Input::resetHeldKeyCode();
    }

    // The service runs with the game's two action sets and these
    // controllers connected; the game has signed in.
    static void serviceWith(const std::vector<uint64_t>& handles)
    {
        SteamStandIn::startService(480, 76561190000000001ull, "Me");
        // The order of definition matters: the sets are numbered as they are defined, and a test
        // below expects MenuControls to be number 2.
        SteamStandIn::defineActionSet("InGameControls", kInGameActions);
        SteamStandIn::defineActionSet("MenuControls", kMenuActions);
        for (uint64_t h : handles) {
            SteamStandIn::connectController(h);
        }
        Kit::communityLogin();
    }

    static void step() { Controllers::get().preTick(Tick::kStep); }

    static uint32_t pending(uint32_t code)
    {
        // Uses find rather than the index operator, so that asking about a code does not add an
        // entry for it. An unknown code reads as nothing pending.
        auto found = inputstate::inputBuffer.find(code);
        const uint32_t bits = found != inputstate::inputBuffer.end() ? found->second : 0;
        // Other bits of the entry are masked out, so tests can compare the result with a single
        // press or release flag.
        return bits & (inputstate::kPendingPress | inputstate::kPendingRelease);
    }

    gametest::FakePads _pads;
};

TEST_F(SteamControllers, EachControllerGetsItsOwnHashAndTheSteamDefaults)
{
    serviceWith({kSteamFirst, kSteamSecond});
    step();
    EXPECT_TRUE(SteamStandIn::controllerInitialised());
    EXPECT_EQ(Input::getControllerCount(), 2);
    std::vector<InputType> types;
    Input::getControllerTypes(types);
    EXPECT_EQ(types, (std::vector<InputType>{kInputSteam, kInputSteam}));
    // The rest of the test relies on this: with equal hashes both controllers would share one
    // range of codes and one set of bindings.
    ASSERT_NE(steamHashOf(kSteamFirst), steamHashOf(kSteamSecond));
    for (uint64_t h : {kSteamFirst, kSteamSecond}) {
        SCOPED_TRACE(h);
        const uint32_t base = static_cast<uint32_t>(steamHashOf(h)) << 16;
        EXPECT_EQ(Controllers::get().getDeviceType(steamHashOf(h)), kInputSteam);
        EXPECT_EQ(SteamStandIn::activeActionSet(h), "InGameControls");
        // The second argument of Binding is the player, counted from 0: one controller serves
        // both, with its p2 actions bound to player 1.
        EXPECT_EQ(Input::getBinding(base | 1000), Binding(kButtonUp, 0));
        EXPECT_EQ(Input::getBinding(base | 1047), Binding(kButtonStart, 0));
        EXPECT_EQ(Input::getBinding(base | 1004), Binding(kButtonUp, 1)) << "the second player's stick";
        EXPECT_EQ(Input::getBinding(base | 1049), Binding(kButtonB, 1));
        EXPECT_NE(savedText().find("linux." + std::to_string(Controllers::steamId(h)) + ".15.6.0.0.0.Steam Controller."),
                  std::string::npos);
    }
}

TEST_F(SteamControllers, AHeldButtonKeepsItsCodeAcrossTheMenuSet)
{
    serviceWith({kSteamFirst});
    step();
    const uint32_t a = (static_cast<uint32_t>(steamHashOf(kSteamFirst)) << 16) | 1040;
    SteamStandIn::setAction(kSteamFirst, "A", true);
    step();
    EXPECT_EQ(pending(a), inputstate::kPendingPress);
    EXPECT_EQ(Controllers::get().getValues().at(a), Controllers::kOn);
    // Drops the press already seen, so that a bit found later can only come from a later step.
    inputstate::inputBuffer.clear();

    step();
    EXPECT_EQ(pending(a), 0u) << "an unchanged action reports nothing";

    // A menu opens while A is held: the service reports its menu action on.
    Input::setActionSet("MenuControls");
    EXPECT_EQ(SteamStandIn::activeActionSet(kSteamFirst), "MenuControls");
    // No step may run between the change of set and this line. With the menu set active and menu_A
    // off, a step would report the button as released, as the end of this test shows.
    SteamStandIn::setAction(kSteamFirst, "menu_A", true);
    for (int i = 0; i < 3; ++i) {
        step();
    }
    EXPECT_EQ(pending(a), 0u);
    SteamStandIn::setAction(kSteamFirst, "A", false);  // the in-game action is not active: no matter
    step();
    EXPECT_EQ(pending(a), 0u);
    SteamStandIn::setAction(kSteamFirst, "menu_A", false);
    step();
    // The release arrives under the code that the in-game press used, so the game sees one press
    // and one release across the two sets.
    EXPECT_EQ(pending(a), inputstate::kPendingRelease);
}

TEST_F(SteamControllers, WithoutASignedOnServiceThereAreNone)
{
    struct Case {
        const char* name;
        bool running;
        bool loggedOn;
    };
    for (const Case& c : {Case{"no service", false, false}, Case{"signed off", true, false}}) {
        SCOPED_TRACE(c.name);
        SteamStandIn::reset();
        if (c.running) {
            SteamStandIn::startService(480, 1, "Me");
            SteamStandIn::setLoggedOn(c.loggedOn);
            SteamStandIn::defineActionSet("InGameControls", kInGameActions);
            // The controller is connected even when signed off, so a count of 0 comes from the
            // missing sign-on and not from an empty service.
            SteamStandIn::connectController(kSteamFirst);
        }
        Kit::communityLogin();
        gametest::useFakePads(_pads);
        step();
        Input::setActionSet("MenuControls");
        Input::launchExternalControllerBinding(static_cast<uint32_t>(steamHashOf(kSteamFirst)) << 16);
        EXPECT_EQ(Input::getControllerCount(), 0);
        EXPECT_FALSE(SteamStandIn::controllerInitialised());
        EXPECT_TRUE(SteamStandIn::bindingPanels().empty());
        // The default bindings must not be written either, since no controller was taken in.
        EXPECT_FALSE(Input::hasBindings(static_cast<uint32_t>(steamHashOf(kSteamFirst)) << 16));
    }
}

TEST_F(SteamControllers, ABoundControllerKeepsItsBindings)
{
    const uint32_t base = static_cast<uint32_t>(steamHashOf(kSteamFirst)) << 16;
    // Bound before the service starts, so the controller already has a binding when it is first
    // seen. This works because the hash follows from the handle alone.
    Input::setBinding(base | 1041, kButtonA, 1);
    const std::string log = gametest::capturedLog([] {
        serviceWith({kSteamFirst});
        step();
        // With refreshing on, the 100 steps give the message many chances to come up again.
        Controllers::get().enableRefresh(true);
        for (int i = 0; i < 100; ++i) {
            step();
        }
    });
    const std::string line = "Not setting Steam controller bindings for " + std::string(Kit::format("%x", base >> 16)) +
                             " because it already has bindings";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    // The second search starts one character past the first match, so it finds only a repeat.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "only until it is described";

    serviceWith({kSteamFirst});
    step();
    // Defaults are all or nothing: the single binding on 1041 keeps 1040 from getting its default.
    EXPECT_FALSE(Input::getBinding(base | 1040).isValid());
    EXPECT_EQ(Input::getBinding(base | 1041), Binding(kButtonA, 1));
}

TEST_F(SteamControllers, TheBindingPanelOpensForTheControllerThatMadeTheCode)
{
    serviceWith({kSteamFirst, kSteamSecond});
    step();
    Input::launchExternalControllerBinding((static_cast<uint32_t>(steamHashOf(kSteamSecond)) << 16) | 1042);
    EXPECT_EQ(SteamStandIn::bindingPanels(), (std::vector<uint64_t>{kSteamSecond}));
    // The upper half is 1, a hash that neither controller has, so the list of opened panels must
    // stay at one entry.
    Input::launchExternalControllerBinding(0x00010000u | 1042);  // no controller of the service
    EXPECT_EQ(SteamStandIn::bindingPanels().size(), 1u);

    const std::string log = gametest::capturedLog([] {
        serviceWith({kSteamFirst});
        step();
        Input::setActionSet("MenuControls");
    });
    const uint64_t menu = 2;  // the second set defined
    // The set's number is printed with %llx, and the cast makes the argument fit that format
    // whatever type uint64_t stands for.
    EXPECT_NE(log.find(Kit::format("Activated action set %llx for %x", static_cast<unsigned long long>(menu),
                                   steamHashOf(kSteamFirst))),
              std::string::npos)
        << log;
}

TEST_F(SteamControllers, AStepWithoutEventsAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "this build does not count allocations";
    }
    for (int i = 0; i < 4; ++i) {
        _pads.add(i, "Microsoft X-Box 360 pad", 6, 1, 11);
    }
    serviceWith({kSteamFirst, kSteamSecond});
    // The first step takes in all six devices, and that work may allocate; it must lie outside the
    // count.
    step();
    SteamStandIn::setAction(kSteamFirst, "B", true);
    // A held stick and a held button make the steps poll values that are not at rest. Both are set
    // before the warm-up, so their change events are also over when counting starts.
    _pads.states[2].axes[1] = -20000;
    for (int i = 0; i < 5; ++i) {
        step();  // the steady state: held controls, nothing changing
    }
    // Must be created after the warm-up steps, because the test allows no allocation at all in the
    // 20 steps that follow.
    testsupport::AllocationCount counter;
    for (int i = 0; i < 20; ++i) {
        step();
    }
    EXPECT_EQ(counter.allocations(), 0u);
}

}  // namespace
