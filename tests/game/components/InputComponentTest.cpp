// The virtual game pad: button states across steps, compass directions from
// buttons, cooldowns and uses, and the forms an entity's pad is made in.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "play/Game.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "base/ValTree.h"
#include "components/InputComponent.h"
#include "support/SceneOnlyDrive.h"
#include "support/SteppedClock.h"

namespace {

constexpr double kStep = 1.0 / 60;

// The two-argument constructor starts with all directions allowed, so the flags are replaced
// afterwards. Bit n of the flags allows the compass direction with value n; passing 0 allows none.
InputComponent activePad(uint32_t flags = kCompassAll)
{
    InputComponent pad(0, 0);
    pad.flags = flags;
    return pad;
}

// Presses the buttons in order, one step apart, so each is newer than the
// one before.
void pressInOrder(InputComponent& pad, std::initializer_list<ButtonType> buttons)
{
    for (ButtonType b : buttons) {
        // The tick comes before the press, so on return the last button is still kPressed with a
        // press time of 0. A test that wants to release that button has to tick once more first.
        pad.tickButtonStates(kStep);
        ASSERT_TRUE(pad.setButtonDown(b, true));
    }
}

// Holds the game paused for a scope. The destructor lifts the pause even when a failed ASSERT
// leaves the test early, so the pause cannot leak into the next test.
class PausedGame {
public:
    PausedGame() { Game::setPaused(true, "test"); }
    ~PausedGame() { Game::clearPaused(); }
};

// Walks one button through the whole cycle: kUp, kPressed, kHeld, kReleased, kUp. setButtonDown
// makes the changes to kPressed and kReleased, and tickButtonStates makes the other two. A false
// result means the change was not taken and has to be asked for again after a tick; true means the
// button is already as wanted or has just changed.
TEST(InputComponentTest, APressAndAReleaseOfOneButtonNeverShareAStep)
{
    InputComponent pad = activePad();
    ASSERT_TRUE(pad.setButtonDown(kButtonA, true));
    EXPECT_EQ(pad.states[kButtonA], InputComponent::kPressed);
    EXPECT_EQ(pad.pressTimes[kButtonA], 0);
    EXPECT_FALSE(pad.setButtonDown(kButtonA, false)) << "pressed this step: the release waits";
    EXPECT_TRUE(pad.isButtonDown(kButtonA, false));

    pad.tickButtonStates(kStep);
    EXPECT_EQ(pad.states[kButtonA], InputComponent::kHeld);
    // Times count from 0 at the change and grow by the ticked amount, so one tick gives 1/60 s.
    EXPECT_DOUBLE_EQ(pad.pressTimes[kButtonA], kStep);
    EXPECT_TRUE(pad.setButtonDown(kButtonA, true)) << "already down: nothing to do";
    EXPECT_DOUBLE_EQ(pad.pressTimes[kButtonA], kStep) << "a repeated press keeps the time";
    ASSERT_TRUE(pad.setButtonDown(kButtonA, false));
    EXPECT_EQ(pad.states[kButtonA], InputComponent::kReleased);
    EXPECT_TRUE(pad.didReleaseButton(kButtonA, false));
    EXPECT_FALSE(pad.setButtonDown(kButtonA, true)) << "released this step: the press waits";

    pad.tickButtonStates(kStep);
    EXPECT_EQ(pad.states[kButtonA], InputComponent::kUp);
    EXPECT_DOUBLE_EQ(pad.releaseTimes[kButtonA], kStep);
    EXPECT_TRUE(pad.setButtonDown(kButtonA, true));
    EXPECT_EQ(pad.releaseTimes[kButtonB], -1) << "a button never touched stays never";
    // An index that is no button is refused like a change that came too early, so the result alone
    // does not tell the two apart.
    EXPECT_FALSE(pad.setButtonDown(12, true));
    EXPECT_FALSE(pad.setButtonDown(kButtonNone, true));
}

TEST(InputComponentTest, TheBlankPadIgnoresChangesAndAnswersNo)
{
    InputComponent blank;
    EXPECT_TRUE(blank.empty());
    // The blank pad answers true although the state stays kUp, so a caller that repeats a refused
    // change does not go on asking.
    EXPECT_TRUE(blank.setButtonDown(kButtonA, true));
    EXPECT_EQ(blank.states[kButtonA], InputComponent::kUp);
    blank.setButtonDown(kCompassN, true);
    blank.setAllButtonsDown(true);
    EXPECT_FALSE(blank.hasButtonsDown(true));
    EXPECT_EQ(blank.getCompassDirection(true), kCompassNone);
    EXPECT_EQ(blank.findDoubleTap(10), kButtonNone);
}

TEST(InputComponentTest, TheFormsOfAPad)
{
    const InputComponent title(0, 0);
    EXPECT_TRUE(title.active);
    EXPECT_EQ(title.flags, kCompassAll);
    EXPECT_EQ(title.useLimits, (std::array<uint32_t, 6>{{1, 1, 1, 1, 1, 1}}));
    // Each limit is one more than the number passed: 2 gives 3 uses for the first slot and 1 gives
    // 2 for the second. The other four slots stay at 1.
    const InputComponent twice(2, 1);
    EXPECT_EQ(twice.useLimits, (std::array<uint32_t, 6>{{3, 2, 1, 1, 1, 1}}));
    // A negative first argument makes a pad that is switched off and allows no direction.
    const InputComponent off(-1, 0);
    EXPECT_FALSE(off.active);
    EXPECT_EQ(off.flags, 0u);

    ValTree data;
    data.parseData("flags  four,sitting");
    const InputComponent fromData(data);
    EXPECT_TRUE(fromData.active);
    // 0x155 is 0x55, the bits of the four straight directions, plus bit 8, which lies above the
    // eight direction bits.
    EXPECT_EQ(fromData.flags, 0x155u);
    EXPECT_EQ(fromData.useLimits, (std::array<uint32_t, 6>{{1, 1, 1, 1, 1, 1}}));
    EXPECT_EQ(fromData.states[kButtonUp], InputComponent::kUp);
    // The extra parentheses are needed: without them the line would declare a function named
    // noFlags instead of building a pad.
    const InputComponent noFlags((ValTree()));
    EXPECT_TRUE(noFlags.active);
    EXPECT_EQ(noFlags.flags, 0u);
}

TEST(InputComponentTest, CompassDirectionsFromTheButtons)
{
    struct Case {
        const char* name;
        std::initializer_list<ButtonType> pressed;  // in order, one step apart
        uint32_t flags;
        CompassDir expected;
    };
    // 0x55 sets bits 0, 2, 4 and 6, so NE, value 5, has no bit of its own. Up with right still
    // gives NE, which shows that a diagonal is accepted without its own bit. When three buttons
    // are down there is no single diagonal, and the newest press, here left, decides.
    const Case cases[] = {
        {"up alone", {kButtonUp}, kCompassAll, kCompassN},
        {"up and right are a diagonal", {kButtonUp, kButtonRight}, 0x55, kCompassNE},
        {"down and left", {kButtonDown, kButtonLeft}, 0x55, kCompassSW},
        {"three: the latest pressed", {kButtonUp, kButtonRight, kButtonLeft}, kCompassAll, kCompassW},
        {"a straight direction must be allowed", {kButtonUp}, 0, kCompassNone},
        {"only east allowed", {kButtonLeft, kButtonRight}, 1u << kCompassE, kCompassE},
        {"nothing down", {}, kCompassAll, kCompassNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputComponent pad = activePad(c.flags);
        pressInOrder(pad, c.pressed);
        EXPECT_EQ(pad.getCompassDirection(false), c.expected);
    }
}

TEST(InputComponentTest, LettingGoOfADiagonalStillReadsAsItForOneStep)
{
    InputComponent pad = activePad();
    pressInOrder(pad, {kButtonUp, kButtonRight});
    pad.tickButtonStates(kStep);
    // Up is now kReleased and still counts towards the diagonal in this step. The next tick makes
    // it kUp, and right alone gives E.
    ASSERT_TRUE(pad.setButtonDown(kButtonUp, false));
    EXPECT_EQ(pad.getCompassDirection(false), kCompassNE);
    pad.tickButtonStates(kStep);
    EXPECT_EQ(pad.getCompassDirection(false), kCompassE);
    {
        // The last argument says whether to answer during a pause. With false the pad reads as if
        // nothing were down, with true it reports the real state; the pause does not change the
        // states themselves.
        PausedGame paused;
        EXPECT_EQ(pad.getCompassDirection(false), kCompassNone);
        EXPECT_EQ(pad.getCompassDirection(true), kCompassE);
        EXPECT_FALSE(pad.isButtonDown(kButtonRight, false));
        EXPECT_TRUE(pad.hasButtonsDown({kButtonRight}, true));
    }
}

TEST(InputComponentTest, PressingACompassDirectionReleasesTheOldOne)
{
    InputComponent pad = activePad();
    pad.setButtonDown(kCompassNE, true);
    EXPECT_EQ(pad.states[kButtonUp], InputComponent::kPressed);
    EXPECT_EQ(pad.states[kButtonRight], InputComponent::kPressed);
    pad.tickButtonStates(kStep);
    pad.setButtonDown(kButtonLeft, true);  // pressed this step: left alone
    // The tick has made up and right kHeld, so S can release them while it presses down. Left is
    // still kPressed, and a press and a release may not share a step.
    pad.setButtonDown(kCompassS, true);
    EXPECT_EQ(pad.states[kButtonDown], InputComponent::kPressed);
    EXPECT_EQ(pad.states[kButtonUp], InputComponent::kReleased);
    EXPECT_EQ(pad.states[kButtonRight], InputComponent::kReleased);
    EXPECT_EQ(pad.states[kButtonLeft], InputComponent::kPressed);
    EXPECT_EQ(pad.releaseTimes[kButtonUp], 0);

    pad.tickButtonStates(kStep);
    pad.setButtonDown(kCompassS, false);
    EXPECT_EQ(pad.states[kButtonDown], InputComponent::kReleased);
    // Goes straight to kUp, skipping the step of kReleased that an ordinary release spends there.
    pad.clearDirection();
    EXPECT_EQ(pad.states[kButtonDown], InputComponent::kUp);
    EXPECT_FALSE(pad.didReleaseButtons(false)) << "cleared directions do not count as released";
}

TEST(InputComponentTest, AllButtonsAtOnce)
{
    InputComponent pad = activePad();
    pad.setButtonDown(kButtonA, true);
    pad.tickButtonStates(kStep);
    pad.setButtonDown(kButtonB, true);  // pressed this step
    // A has been ticked to kHeld and can be let go; B is one call old and stays. The opposite call
    // below obeys the same rule, so A, just released, is not pressed again.
    pad.setAllButtonsDown(false);
    EXPECT_EQ(pad.states[kButtonA], InputComponent::kReleased);
    EXPECT_EQ(pad.states[kButtonB], InputComponent::kPressed) << "only held buttons are let go";
    pad.setAllButtonsDown(true);
    EXPECT_EQ(pad.states[kButtonStart], InputComponent::kPressed);
    EXPECT_EQ(pad.states[kButtonA], InputComponent::kReleased) << "only buttons up are pressed";
    // One released button in the list is enough. X was only pressed, and 40 is no button, so the
    // second list has none.
    EXPECT_TRUE(pad.didReleaseButtons({kButtonX, kButtonA}, false));
    EXPECT_FALSE(pad.didReleaseButtons({kButtonX, 40}, false));
}

TEST(InputComponentTest, CooldownsCountUsesUpToTheLimit)
{
    // The first slot's limit is 1 + 1 = 2, so the third use below still starts a cooldown and
    // returns true but leaves the count at 2. Slots run from 0 to 5; -1 and 6 are refused.
    InputComponent pad(1, 0);
    EXPECT_FALSE(pad.setCooldown(6, 1.0));
    EXPECT_FALSE(pad.setCooldown(-1, 1.0));
    EXPECT_FALSE(pad.hasCooldowns());
    EXPECT_TRUE(pad.setCooldown(0, 0.5));
    EXPECT_TRUE(pad.setCooldown(0, 0.5));
    EXPECT_TRUE(pad.setCooldown(0, 0.5));
    EXPECT_EQ(pad.uses[0], 2u) << "kept at the slot's limit";
    EXPECT_TRUE(pad.hasCooldown(0));
    EXPECT_FALSE(pad.hasCooldown(1));
    EXPECT_FALSE(pad.hasCooldown(6));
    pad.clear();
    EXPECT_EQ(pad.uses[0], 0u);
    EXPECT_FALSE(pad.hasCooldowns());
    EXPECT_EQ(pad.useLimits[0], 2u) << "clear keeps the limits";
    EXPECT_TRUE(pad.active);
}

TEST(InputComponentTest, ADoubleTapIsAPressSoonAfterARelease)
{
    InputComponent pad = activePad();
    pad.setButtonDown(kButtonB, true);
    pad.tickButtonStates(kStep);
    // The release time is still -1 here. That is a number below 0.5, so a button with no earlier
    // release has to be told apart from one released just now.
    EXPECT_EQ(pad.findDoubleTap(0.5), kButtonNone) << "never released before";
    pad.setButtonDown(kButtonB, false);
    pad.tickButtonStates(0.1);
    pad.setButtonDown(kButtonB, true);
    EXPECT_EQ(pad.findDoubleTap(0.05), kButtonNone) << "up for 0.1 s";
    // The limit itself still counts: a gap of 0.1 s passes a limit of 0.1.
    EXPECT_EQ(pad.findDoubleTap(0.1), kButtonB);
    pad.doubleTapLock = 1;
    EXPECT_EQ(pad.findDoubleTap(0.5), kButtonNone);
    pad.doubleTapLock = 0;
    PausedGame paused;
    EXPECT_EQ(pad.findDoubleTap(0.5), kButtonNone);
}

// The nearest allowed direction depends on the step's parity.
class InputComponentSteps : public testsupport::SteppedClock {
protected:
    void SetUp() override
    {
        SteppedClock::SetUp();
        TickDrive drive = testsupport::sceneOnly(false);
        // An empty scene tick lets frames() move the step counter on without running a game scene.
        drive.gameSceneTick = [](double) {};
        tickDrive() = drive;
        startLoop();
        Tick::clear();
    }
};

TEST_F(InputComponentSteps, TheNearestAllowedDirectionAlternatesSidesByStep)
{
    const InputComponent eastWest = activePad((1u << kCompassE) | (1u << kCompassW));
    const InputComponent none = activePad(0);
    const InputComponent all = activePad();
    std::set<CompassDir> seen;
    // Two steps in a row have opposite parity, whichever comes first, so both branches are
    // covered. From N, E and W are equally far; on odd steps the search goes N 4 -> NW 3 -> W 2.
    // The set at the end proves that both sides really came up.
    for (int i = 0; i < 2; ++i) {
        frames(1);
        const bool even = Tick::getTick() % 2 == 0;
        SCOPED_TRACE(even ? "even step" : "odd step");
        const CompassDir turned = eastWest.adjustDir(kCompassN);
        // Clockwise (growing values) first on even steps: N 4 -> NE 5 -> E 6.
        EXPECT_EQ(turned, even ? kCompassE : kCompassW);
        seen.insert(turned);
        EXPECT_EQ(none.adjustDir(kCompassN), kCompassS) << "nothing allowed: the opposite";
        EXPECT_EQ(all.adjustDir(kCompassSE), kCompassSE);
        EXPECT_EQ(all.adjustDir(kCompassNone), kCompassNone);
    }
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
