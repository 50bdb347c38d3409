// Game pads on a scripted joystick source: device hashes and types,
// thresholds and axis halves, hats and buttons, one report per press and
// release per step, and rescans.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "play/Controllers.h"
#include "game/FakePads.h"
#include "game/GameFixture.h"
#include "play/Input.h"
#include "base/KitTypes.h"
#include "play/Tick.h"
#include "systems/InputSystem.h"
#include "systems/InputSystem_testing.h"

namespace {

constexpr double kStep = Tick::kStep;

using gametest::FakePads;
using gametest::FakeSource;

// Tests feed the pads in two ways: by changing _pads.states, which the source reads during
// preTick, or by calling axisMoved, povMoved and buttonChanged directly. Either way the press or
// release reaches inputstate::inputBuffer only with the next preTick.
class ControllersTest : public gametest::GameFixture {
protected:
    // The pad is only scripted here. Controllers finds it on its first preTick, so each test makes
    // that call before it asks for slot 0's hash, and a test may still swap the pads before it.
    void SetUp() override
    {
        GameFixture::SetUp();
        inputstate::reset();
        Input::resetHeldKeyCode();
        addPad(3, "Microsoft X-Box 360 pad", 2, 1, 11);
        // The source goes on reading _pads, so later changes to the script are seen without
        // setting it again.
        controllers().setSource(std::make_unique<FakeSource>(_pads));
    }

    void TearDown() override
    {
        gametest::restoreDesktopPads();
        inputstate::reset();
        Input::resetHeldKeyCode();
    }

    static Controllers& controllers() { return Controllers::get(); }

    void addPad(int id, const std::string& vendor, int axes, int povs, int buttons)
    {
        _pads.add(id, vendor, axes, povs, buttons);
    }

    // The pad's hash fills the upper 16 bits and the control the lower 16: hash 0x1234 with
    // control 1040 (0x410) gives 0x12340410. The slot must already be filled by a preTick.
    uint32_t code(uint32_t control, int slot = 0) const
    {
        return (static_cast<uint32_t>(controllers().getSlotHash(slot)) << 16) | control;
    }

    // Binds a control of pad 0 to a button of player 0.
    uint32_t bind(uint32_t control, ButtonType button)
    {
        const uint32_t c = code(control);
        Input::setBinding(c, button, 0);
        return c;
    }

    // The press and release waiting for the code (not which came last).
    uint32_t pending(uint32_t c) const
    {
        // A code missing from the buffer gives 0, the same as one with neither bit set.
        auto found = inputstate::inputBuffer.find(c);
        const uint32_t bits = found != inputstate::inputBuffer.end() ? found->second : 0;
        return bits & (inputstate::kPendingPress | inputstate::kPendingRelease);
    }

    FakePads _pads;
};

TEST_F(ControllersTest, APadIsNamedByTheHashOfItsDescription)
{
    controllers().preTick(kStep);
    ASSERT_EQ(Input::getControllerCount(), 1);
    // Id 3, 11 buttons, 2 axes and 1 hat; the buttons come first here but last in addPad.
    const std::string text = "linux.3.11.2.0.1.0.Microsoft X-Box 360 pad.";
    EXPECT_EQ(controllers().getSlotHash(0), Kit::hash16(text.c_str()));
    EXPECT_EQ(Input::getDeviceID(code(0)), text);
    EXPECT_EQ(controllers().getDeviceType(controllers().getSlotHash(0)), kInputXbox360);
    EXPECT_EQ(controllers().getDeviceType(1), kInputKeyboard) << "a device not known";

    // One bound control is enough for the pad to count as set up.
    EXPECT_TRUE(Input::needsBindings());
    bind(1040, kButtonA);
    EXPECT_FALSE(Input::needsBindings());
}

TEST_F(ControllersTest, VendorNamesGiveTheInputType)
{
    // Drops the pad from SetUp before the first scan, so only these four are found.
    _pads.clear();
    addPad(0, "Sony PLAYSTATION(R)3 Controller", 2, 0, 4);
    addPad(1, "Wireless Controller", 2, 0, 4);
    addPad(2, "", 2, 0, 4);
    addPad(3, "Generic USB Joystick", 2, 0, 4);
    controllers().preTick(kStep);
    // The list starts with an entry to show that the types are appended, one for each pad with
    // repeats kept, and that what was there stays.
    std::vector<InputType> types{kInputTouch};
    Input::getControllerTypes(types);
    EXPECT_EQ(types, (std::vector<InputType>{kInputTouch, kInputPs, kInputPs, kInputMisc, kInputMisc}));
}

TEST_F(ControllersTest, AnAxisPressesOneHalfPastTheThreshold)
{
    controllers().preTick(kStep);
    struct Case {
        int value;
        bool positivePressed;
        bool negativePressed;
    };
    // The threshold itself counts as pressed: 15073 is not enough, 15074 is. The closing 0 brings
    // the axis back to rest for the checks after the loop.
    const Case cases[] = {{15073, false, false}, {15074, true, false}, {-15074, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        controllers().axisMoved(controllers().getSlotHash(0), 0, c.value);
        // Binding after the move still works, because the press is not reported until the preTick
        // below.
        const uint32_t positive = bind(1000, kButtonRight);
        const uint32_t negative = bind(1001, kButtonLeft);
        controllers().preTick(kStep);
        // Only the press bit is compared, so a release left by the case before does not matter.
        EXPECT_EQ((pending(positive) & inputstate::kPendingPress) != 0, c.positivePressed);
        EXPECT_EQ((pending(negative) & inputstate::kPendingPress) != 0, c.negativePressed);
        inputstate::inputBuffer.clear();
    }
    EXPECT_EQ(controllers().getValues().at(code(1000)), 0);
    EXPECT_EQ(controllers().getValues().at(code(1001)), 0) << "0 sets both halves";
}

TEST_F(ControllersTest, AnAxisFromAHalfStraightToRestReleasesIt)
{
    controllers().preTick(kStep);
    const uint32_t negative = bind(1001, kButtonLeft);
    controllers().axisMoved(controllers().getSlotHash(0), 0, -20000);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(negative), inputstate::kPendingPress);
    // A value of 0 has no sign to tell which half it came from, so both halves are set to 0 and
    // the pressed one is released. The buffer was not cleared, so the earlier press still shows.
    controllers().axisMoved(controllers().getSlotHash(0), 0, 0);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(negative), inputstate::kPendingPress | inputstate::kPendingRelease);
    EXPECT_EQ(controllers().getValues().at(code(1000)), 0);
}

TEST_F(ControllersTest, AnAxisAtItsEndWhileThePadsSettleIsDropped)
{
    controllers().preTick(kStep);
    const uint32_t negative = bind(1001, kButtonLeft);
    const uint16_t hash = controllers().getSlotHash(0);
    // The first preTick has just found the pad, so this full deflection falls in the settling
    // time. It is not even stored, which is why the values are checked with count and not at.
    controllers().axisMoved(hash, 0, -32768);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(negative), 0u);
    EXPECT_EQ(controllers().getValues().count(code(1001)), 0u);
    for (int i = 0; i < 60; ++i) {
        controllers().preTick(kStep);
    }
    controllers().axisMoved(hash, 0, -32768);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(negative), inputstate::kPendingPress) << "a second later it counts";
}

TEST_F(ControllersTest, AnInvertedHalfIsPressedBetweenRestAndTheThreshold)
{
    controllers().preTick(kStep);
    // Each axis takes two codes from 1000, the positive half first: index 1 gives 1000 + 2 * 1 + 1
    // = 1003.
    const uint32_t trigger = bind(1003, kButtonR);  // axis 2's negative half
    Input::setInvertedAxis(trigger, true);
    const uint16_t hash = controllers().getSlotHash(0);
    // Without this wait the -32768 below would be dropped, and finding no press would say nothing
    // about the inversion.
    for (int i = 0; i < 60; ++i) {
        controllers().preTick(kStep);  // past the settling second
    }
    controllers().axisMoved(hash, 1, -32768);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(trigger), 0u) << "at rest";
    // An inverted half rests at its far end, so -100, well short of the threshold, is a press.
    // Crossing to +100 moves the value to code 1002 and releases 1003.
    controllers().axisMoved(hash, 1, -100);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(trigger), inputstate::kPendingPress);
    controllers().axisMoved(hash, 1, 100);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(trigger), inputstate::kPendingPress | inputstate::kPendingRelease);
    EXPECT_EQ(controllers().getValues().at(code(1002)), 100);
    Input::clearInvertedAxes();
}

TEST_F(ControllersTest, HatsAndButtonsBecomeCodes)
{
    controllers().preTick(kStep);
    const uint16_t hash = controllers().getSlotHash(0);
    // The first hat's codes run east 1024, west 1025, north 1026, south 1027. A diagonal turns on
    // two of them and writes 0 to the others.
    controllers().povMoved(hash, 0, JoystickSource::kPovNorth | JoystickSource::kPovEast);
    const auto& values = controllers().getValues();
    EXPECT_EQ(values.at(code(1026)), Controllers::kOn) << "north";
    EXPECT_EQ(values.at(code(1024)), Controllers::kOn) << "east";
    EXPECT_EQ(values.at(code(1027)), 0) << "south";
    EXPECT_EQ(values.at(code(1025)), 0) << "west";
    // Button codes start at 1040 and stop at 1055, so button 20 lands on 1055 and not on 1060. A
    // negative index adds no code at all.
    controllers().buttonChanged(hash, 20, true);
    EXPECT_EQ(values.at(code(1055)), Controllers::kOn);
    const size_t before = values.size();
    controllers().buttonChanged(hash, -1, true);
    EXPECT_EQ(values.size(), before);
}

TEST_F(ControllersTest, ReadingsBecomeOnePressAndOneReleasePerStep)
{
    controllers().preTick(kStep);
    const uint32_t a = bind(1040, kButtonA);
    _pads.states[0].buttons[0] = true;
    controllers().preTick(kStep);
    EXPECT_EQ(pending(a), inputstate::kPendingPress);
    EXPECT_EQ(Input::getHeldKeyCode(), a);
    InputSystem::preTick(kStep);  // applied
    inputstate::inputBuffer.clear();

    // Down and up again within one step: both reported, the press first.
    _pads.states[0].buttons[0] = false;
    controllers().preTick(kStep);
    EXPECT_EQ(Input::getHeldKeyCode(), 0u);
    inputstate::inputBuffer.clear();
    // Both changes come between two steps. Looking only at the final state would find the button
    // up and lose the tap.
    controllers().buttonChanged(controllers().getSlotHash(0), 0, true);
    controllers().buttonChanged(controllers().getSlotHash(0), 0, false);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(a), inputstate::kPendingPress | inputstate::kPendingRelease);

    // A release never reported pressed is not reported.
    inputstate::inputBuffer.clear();
    const uint32_t b = bind(1041, kButtonB);
    controllers().buttonChanged(controllers().getSlotHash(0), 1, false);
    controllers().preTick(kStep);
    EXPECT_EQ(pending(b), 0u);
}

TEST_F(ControllersTest, AxisMovementNeverDisplacesAHeldButton)
{
    controllers().preTick(kStep);
    const uint16_t hash = controllers().getSlotHash(0);
    controllers().buttonChanged(hash, 0, true);
    controllers().preTick(kStep);
    // Nothing is bound in this test: the held code follows the controls themselves.
    EXPECT_EQ(Input::getHeldKeyCode(), code(1040));
    controllers().axisMoved(hash, 0, 30000);
    controllers().preTick(kStep);
    EXPECT_EQ(Input::getHeldKeyCode(), code(1040));
    controllers().buttonChanged(hash, 0, false);
    controllers().preTick(kStep);
    // The axis is still at 30000, yet it does not take over when the button is let go. It has to
    // move again to become the held control.
    EXPECT_EQ(Input::getHeldKeyCode(), 0u);
    controllers().axisMoved(hash, 0, 0);
    controllers().preTick(kStep);
    controllers().axisMoved(hash, 0, -30000);
    controllers().preTick(kStep);
    EXPECT_EQ(Input::getHeldKeyCode(), code(1001));

    Input::resetHeldKeyCode();
    Input::setHeldTouchCode(995);
    controllers().buttonChanged(hash, 1, true);
    controllers().preTick(kStep);
    EXPECT_EQ(Input::getHeldKeyCode(), 995u) << "a pad never replaces another kind of control";
}

TEST_F(ControllersTest, PadsAreLookedForAgainOnlyWhenRescansAreOn)
{
    controllers().preTick(kStep);
    EXPECT_EQ(_pads.counted, 1);
    for (int i = 0; i < 200; ++i) {
        controllers().preTick(kStep);
    }
    EXPECT_EQ(_pads.counted, 1) << "only at launch";
    // The idle time also ran while rescans were off, so the very next step scans and finds the new
    // pad.
    controllers().enableRefresh(true);
    addPad(9, "Sony", 2, 0, 4);
    controllers().preTick(kStep);
    EXPECT_EQ(_pads.counted, 2) << "idle long enough already";
    EXPECT_EQ(Input::getControllerCount(), 2);
    const int steps = static_cast<int>(Controllers::kRefreshIdle / kStep);
    for (int i = 0; i < 60; ++i) {
        controllers().preTick(kStep);
    }
    // The button is never let go, yet the rescan still comes: only the change restarts the idle
    // time, not the holding.
    _pads.states[0].buttons[2] = true;  // activity puts the next rescan off
    // With the 60 steps above this makes steps + 58, past the limit had the press not restarted
    // the count. The 6 steps that follow carry it over, with room for the rounding of steps.
    for (int i = 0; i < steps - 2; ++i) {
        controllers().preTick(kStep);
    }
    EXPECT_EQ(_pads.counted, 2);
    for (int i = 0; i < 6; ++i) {
        controllers().preTick(kStep);
    }
    EXPECT_EQ(_pads.counted, 3);

    // Twice the idle time passes without a scan, and both known pads are kept.
    _pads.available = false;  // no window: nothing changes
    for (int i = 0; i < 2 * steps; ++i) {
        controllers().preTick(kStep);
    }
    EXPECT_EQ(_pads.counted, 3);
    EXPECT_EQ(Input::getControllerCount(), 2);
}

}  // namespace
