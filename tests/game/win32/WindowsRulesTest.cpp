// The Windows services' decisions, checked on any platform: the OS text,
// the screen clamp, the message box's buttons and answers, the timer period
// and the frame cap's vertical sync.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "win32/WindowsRules.h"

namespace {

using WindowsRules::BoxButtons;
using WindowsRules::BoxPress;

// Checks the rules behind the Windows services as plain functions from values to values, so no
// Windows call is needed. Nearly every test is a table of inputs with the expected result, run in
// a loop, and no state passes from one case to the next. A new rule or limit usually means a new
// row.
TEST(WindowsRules, OsTextNamesTheKnownReleasesAndTheBitness)
{
    struct Case {
        unsigned major, minor, build, revision;
        // Decides the bitness alone: the same 10.0.19045.3803 reads 64-bit with it and 32-bit
        // without.
        bool wow64;
        const char* text;
    };
    const Case cases[] = {
        {10, 0, 19045, 3803, true, "Windows 10 64-bit 10.0.19045.3803"},
        {10, 0, 19045, 3803, false, "Windows 10 32-bit 10.0.19045.3803"},
        {6, 3, 9600, 17415, true, "Windows 8.1 64-bit 6.3.9600.17415"},
        {6, 2, 9200, 16384, false, "Windows 8 32-bit 6.2.9200.16384"},
        {6, 1, 7601, 17514, true, "Windows 7 64-bit 6.1.7601.17514"},
        // No name for releases without one here: the bitness follows directly.
        {6, 0, 6002, 18005, false, "Windows 32-bit 6.0.6002.18005"},
        {5, 1, 2600, 0, false, "Windows 32-bit 5.1.2600.0"},
        {11, 0, 1, 65535, true, "Windows 64-bit 11.0.1.65535"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, WindowsRules::osVersionText(c.major, c.minor, c.build, c.revision, c.wow64));
    }
}

// Width and height are raised separately to at least 840 and 480. A height of 479 becomes 480,
// while 600 and a width of 1920 pass unchanged.
TEST(WindowsRules, ScreenSizesAreClampedToTheSmallestWindow)
{
    EXPECT_EQ(840, WindowsRules::clampScreenWidth(800));
    EXPECT_EQ(600, WindowsRules::clampScreenHeight(600));
    EXPECT_EQ(840, WindowsRules::clampScreenWidth(0));
    EXPECT_EQ(480, WindowsRules::clampScreenHeight(0));
    EXPECT_EQ(1920, WindowsRules::clampScreenWidth(1920));
    EXPECT_EQ(480, WindowsRules::clampScreenHeight(479));
}

TEST(WindowsRules, BoxButtonsFollowTheLabels)
{
    struct Case {
        const char* yes;
        const char* no;
        const char* cancel;
        bool relabel;
        BoxButtons buttons;
    };
    // The last label given decides the buttons: a cancel label makes three, otherwise a no label
    // makes two, otherwise there is one. A lone "OK" needs no new label, but "OK" with "Cancel"
    // does, since that box has the buttons yes and no.
    const Case cases[] = {
        {"OK", "", "", false, BoxButtons::ok},
        {"Yes", "Yes, Always", "No", true, BoxButtons::yesNoCancel},
        {"Quit", "Stay", "", true, BoxButtons::yesNo},
        {"OK", "Cancel", "", true, BoxButtons::yesNo},
        {"Understood", "", "", true, BoxButtons::ok},
        {"", "", "", true, BoxButtons::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.yes) + "/" + c.no + "/" + c.cancel);
        EXPECT_EQ(c.relabel, WindowsRules::wantsRelabel(c.yes, c.no, c.cancel));
        EXPECT_EQ(c.buttons, WindowsRules::boxButtonsFor(c.yes, c.no, c.cancel));
    }
}

// The answer is the position of the label pressed, counted from 0. A box with one button answers 0
// whatever the press, even for cancel, which means 2 in a box with three.
TEST(WindowsRules, BoxAnswerFollowsTheButtonNotTheHook)
{
    struct Case {
        BoxButtons buttons;
        BoxPress press;
        int answer;
    };
    const Case cases[] = {
        {BoxButtons::ok, BoxPress::other, 0},
        {BoxButtons::ok, BoxPress::cancel, 0},
        {BoxButtons::yesNo, BoxPress::yes, 0},
        {BoxButtons::yesNo, BoxPress::no, 1},
        {BoxButtons::yesNoCancel, BoxPress::yes, 0},
        {BoxButtons::yesNoCancel, BoxPress::no, 1},
        // Escape and the close button of a three-button box press Cancel.
        {BoxButtons::yesNoCancel, BoxPress::cancel, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer, WindowsRules::boxAnswer(c.buttons, c.press))
            << static_cast<int>(c.buttons) << " " << static_cast<int>(c.press);
    }
}

TEST(WindowsRules, TimerPeriodIsTheFinestBelowFiftyMilliseconds)
{
    struct Case {
        unsigned min, max, period;
    };
    // A finest period of 0 is raised to 1, then bounded by the coarsest, which is why 0 with a
    // coarsest of 0 stays 0. The limit is sharp: 49 is used, and 50 gives 0.
    const Case cases[] = {
        {1, 1000000, 1}, {0, 1000000, 1}, {15, 1000000, 15}, {49, 100, 49},
        // A timer this coarse is left alone.
        {50, 1000, 0}, {100, 1000, 0},
        // The coarsest period bounds the finest.
        {5, 3, 3}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.period, WindowsRules::timerPeriod(c.min, c.max)) << c.min << ".." << c.max;
    }
}

TEST(WindowsRules, FrameCapsAboveSixtyTurnVsyncOff)
{
    struct Case {
        float rate;
        const char* disableVsync;
    };
    // The text answers whether vsync is disabled, so "1" turns it off. A cap of exactly 60 keeps
    // vsync, and 60.5 shows that the rate is compared without rounding it down first.
    const Case cases[] = {{30, "0"}, {60, "0"}, {60.5f, "1"}, {90, "1"}, {120, "1"}, {240, "1"}, {FLT_MAX, "1"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(c.disableVsync, WindowsRules::vsyncSettingForRate(c.rate)) << c.rate;
    }
}

}  // namespace
