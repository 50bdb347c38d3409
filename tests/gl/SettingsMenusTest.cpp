// The settings screens and the binding panel on a real context, driven by a
// player's buttons: the option rows read back from the settings tree, the
// language switch rebuilding the hub, and the panel's holds, steps and ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuScreenFixture.h"
#include "base/Kit_shapes.h"
#include "base/Words.h"
#include "front/ControllerInterface.h"
#include "look/Kit_display.h"
#include "play/Input_testing.h"
#include "text/GXLabel.h"

namespace {

using testsupport::fakeNow;

// The screens are reached through the one Interface object: a test shows a page, moves with select
// and tap, then compares the settings and the row labels with what it expects.
class SettingsMenus : public gltest::MenuScreenFixture {
protected:
    // A setting with no value yet comes back as an empty string, which the first-visit test relies
    // on for maxFPS.
    std::string setting(const char* name) const { return Game::getStringSetting(name, false); }
    // Whether the entry carries the restart notice.
    static bool hasNotice(const Choice& choice)
    {
        // The null check on the node must come first, as the lookup goes through it. A missing
        // child and a child of another type both give false, because dynamic_cast yields null for
        // either. The static_cast in the next test uses the same tag.
        return choice.node != nullptr && dynamic_cast<gx::Label*>(choice.node->getChildByTag(1)) != nullptr;
    }
};

// Each case stores a value, opens the page on it, presses once, then checks the stored result and
// the row's text.
TEST_F(SettingsMenus, GraphicsRowsClampAndReadBackUnknownValuesAsTheFirstOption)
{
    struct Case {
        const char* name;
        // Index into the page's choices, so it must stay below the seven entries asserted in the
        // loop.
        int row;
        const char* setting;
        // Put in the tree before the page opens; it need not be one of the row's options, as "5x5"
        // and "75" show.
        const char* stored;
        ButtonType press;
        const char* expected;
    };
    // An unknown value does not step from some nearby option. With "75" stored, left gives "30",
    // and with "5x5" stored, right gives "auto", whereas right from a stored "auto" gives "16x9"
    // in the next test.
    const Case cases[] = {
        {"right at the last window keeps it", 0, "windowSize", "240p", kButtonRight, "240p"},
        {"left at the first window keeps it", 0, "windowSize", "fullscreen", kButtonLeft, "fullscreen"},
        {"720p comes before 840p", 0, "windowSize", "720p", kButtonRight, "840p"},
        {"an unknown shape steps to the first", 1, "windowRatio", "5x5", kButtonRight, "auto"},
        {"right at no limit keeps it", 2, "maxFPS", "max", kButtonRight, "max"},
        {"an unknown frame rate steps to the first", 2, "maxFPS", "75", kButtonLeft, "30"},
        {"left at high quality keeps it", 3, "graphicsPerformance", "0", kButtonLeft, "0"},
        {"right at a hidden display keeps it", 4, "hud", "2", kButtonRight, "2"},
        {"pop-ups step off", 5, "showAchievements", "0", kButtonRight, "1"},
    };
    Interface* widget = Interface::get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Store first, then show: the page is built again for each case, so a row starts from this
        // value and not from what the case before left behind.
        Game::setStringSetting(c.setting, c.stored);
        widget->show(&Interfaces::graphics, _parent);
        // Stops the test before a row index could run past the end of the list.
        ASSERT_EQ(widget->choices.size(), 7u);
        widget->select(c.row);
        EXPECT_TRUE(tap(c.press));
        EXPECT_EQ(setting(c.setting), c.expected);
        // The row shows what the tree holds.
        EXPECT_NE(widget->choices[static_cast<size_t>(c.row)].label->getString().find(std::string("< ") + c.expected),
                  std::string::npos)
            << widget->choices[static_cast<size_t>(c.row)].label->getString();
    }
    // The frame-rate rows set the director's pace: back to the usual.
    Game::setFPS(60);
}

// The page is opened with just the window size stored, so the values read right after it are those
// the page wrote by itself. The second half follows the link from the window row to the shape row.
TEST_F(SettingsMenus, FirstGraphicsVisitWritesItsDefaultsAndBorderlessResetsTheShapeAtOnce)
{
    // The shape "auto" gets a name here and "16x9" gets none, so the label checks below are made
    // while the shape is "auto". The file has to exist before loadStrings reads it.
    writeData("Strings-en.txt",
              "menuSettingsWindow  Window\nmenuSettingsRatio  Shape\nmenuSettingsRatio-auto  Auto\n"
              "menuSettingsWindowNotice  Restart\n");
    Game::loadStrings("en");
    // Full screen is the first window option, so the row starts without a notice and one step
    // right gives "full".
    Game::setStringSetting("windowSize", "fullscreen");
    Interface* widget = Interface::get();
    widget->show(&Interfaces::graphics, _parent);
    EXPECT_EQ(setting("windowRatio"), "auto");
    EXPECT_EQ(setting("graphicsPerformance"), "0");
    EXPECT_EQ(setting("hud"), "0");
    EXPECT_EQ(setting("showAchievements"), "0");
    EXPECT_EQ(setting("maxFPS"), "") << "the frame-rate row writes nothing";
    EXPECT_EQ(widget->choices[1].label->getString(), "Shape < Auto >");
    EXPECT_FALSE(hasNotice(widget->choices[0]));

    // A chosen shape, then the window stepped from full screen to
    // borderless: the shape is back to auto at once.
    widget->select(1);
    EXPECT_TRUE(tap(kButtonRight));
    EXPECT_EQ(setting("windowRatio"), "16x9");
    EXPECT_TRUE(hasNotice(widget->choices[1])) << "the shape left its first value";
    widget->select(0);
    EXPECT_TRUE(tap(kButtonRight));
    EXPECT_EQ(setting("windowSize"), "full");
    EXPECT_EQ(setting("windowRatio"), "auto");
    // The cursor is on the window row and the page has not been shown again, so the shape row's
    // label must have been refreshed by the other row's change.
    EXPECT_EQ(widget->choices[1].label->getString(), "Shape < Auto >") << "shown at once";
    ASSERT_TRUE(hasNotice(widget->choices[0]));
    // The cast is unchecked; the assertion just above has proved that the child exists and is a
    // label.
    EXPECT_EQ(static_cast<gx::Label*>(widget->choices[0].node->getChildByTag(1))->getString(), "Restart");
    EXPECT_TRUE(tap(kButtonLeft));
    EXPECT_EQ(setting("windowSize"), "fullscreen");
    EXPECT_TRUE(hasNotice(widget->choices[0])) << "kept until the page is rebuilt";
    widget->show(&Interfaces::graphics, _parent);
    // Both settings are back at their first values when the page is rebuilt, so neither row has a
    // reason for a notice.
    EXPECT_FALSE(hasNotice(widget->choices[0]));
    EXPECT_FALSE(hasNotice(widget->choices[1]));

    // Seven steps right reach 420p (720p before 840p).
    for (int i = 0; i < 7; ++i) {
        // The first tap gives "full", as before, so counting full screen as 0, "420p" is option 7.
        EXPECT_TRUE(tap(kButtonRight));
    }
    EXPECT_EQ(setting("windowSize"), "420p");
    EXPECT_TRUE(hasNotice(widget->choices[0]));
}

// Volumes are stored as fractions and shown as tenths: 1.0 reads 10 and 0.5 reads 5. A tap on the
// music row moves it by one tenth.
TEST_F(SettingsMenus, VolumesShowTenthsAndTenLeftsFromFullReachNothingAndStay)
{
    writeData("Strings-en.txt", "menuSettingsMusic  Music\nmenuSettingsSound  Sound\n");
    Game::loadStrings("en");
    Game::setFloatSetting("musicVolume", 1.0f);
    Game::setFloatSetting("soundVolume", 0.5f);
    Interface* widget = Interface::get();
    widget->show(&Interfaces::sound, _parent);
    ASSERT_EQ(widget->choices.size(), 4u);
    EXPECT_EQ(widget->choices[0].label->getString(), "Music < 10 >");
    EXPECT_EQ(widget->choices[1].label->getString(), "Sound < 5 >");
    EXPECT_EQ(setting("disableBeep"), "0") << "written when empty";
    // No row is selected first: a freshly shown page starts on its first row, here the music
    // volume.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(tap(kButtonLeft));
    }
    EXPECT_EQ(widget->choices[0].label->getString(), "Music < 0 >");
    // A tenth has no exact binary form, so ten subtractions may leave a tiny remainder; hence the
    // tolerance.
    EXPECT_NEAR(Game::getFloatSetting("musicVolume", false), 0.0f, 1e-4f);
    // An eleventh left at the bottom. The right after it must show 1; had the value gone below
    // zero, one step up would bring it back to 0.
    EXPECT_TRUE(tap(kButtonLeft));
    EXPECT_NEAR(Game::getFloatSetting("musicVolume", false), 0.0f, 1e-4f);
    EXPECT_TRUE(tap(kButtonRight));
    EXPECT_EQ(widget->choices[0].label->getString(), "Music < 1 >");
    // Back from the page leads to the hub.
    EXPECT_TRUE(tap(kButtonB));
    EXPECT_EQ(*widget, &Interfaces::settings);
}

TEST_F(SettingsMenus, ChangingTheLanguageRebuildsTheHubInItAndIgnoresInputForAMoment)
{
    writeData("Strings-en.txt", "menuGraphics  Graphics\nmenuSettingsLanguage  Language\n");
    // French names itself (as written, not in capitals); the others show
    // their codes, Traditional Chinese as "TC".
    writeData("Strings-fr.txt",
              "menuGraphics  Graphismes\nmenuSettingsLanguage  Langue\nmenuSettingsLanguage-fr  Français\n");
    writeData("Strings-tw.txt", "menuGraphics  圖形\nmenuSettingsLanguage  語言\n");
    GameLocal::languageCodes = {"en", "fr", "tw"};
    // The list is static and may have been filled by an earlier visit. Cut down to one entry, it
    // lets the check below see the page fill it from languageCodes.
    Interfaces::kLanguageOptions = {"en"};
    Game::setStringSetting("language", "en");
    Game::loadStrings("en");
    Interface* widget = Interface::get();
    widget->show(&Interfaces::settings, _parent);
    EXPECT_EQ(Interfaces::kLanguageOptions, (std::vector<std::string>{"en", "fr", "tw"}))
        << "filled at the first visit";
    // Guards the fixed indexes below: 0 is the graphics entry and 5 the language row.
    ASSERT_EQ(widget->choices.size(), 8u);
    EXPECT_EQ(widget->choices[0].text, "Graphics");
    // The English file has no name for "en", so the row falls back to the code in capitals.
    EXPECT_EQ(widget->choices[5].label->getString(), "Language < EN >");

    widget->select(5);
    EXPECT_TRUE(tap(kButtonRight));
    EXPECT_EQ(setting("language"), "fr");
    EXPECT_EQ(savedSetting("language"), "fr") << "the change is written";
    ASSERT_EQ(*widget, &Interfaces::settings);
    EXPECT_EQ(widget->choices[0].text, "Graphismes");
    EXPECT_EQ(widget->choices[5].label->getString(), "Langue < Français >");
    // The rebuild keeps the cursor on the language row, so a player can go on stepping through the
    // languages.
    EXPECT_EQ(widget->selection, 5);

    // 0.7 s of steps take no input (the tap above spent half a second of
    // the clock but no steps); then down moves again.
    for (int i = 0; i < 38; ++i) {
        (void)step({i % 2 == 0 ? kButtonDown : kButtonNone});
    }
    // Down was pressed in 19 of the 38 steps with a release between each, so these were separate
    // presses and not one long one. At 60 steps a second that is about 0.63 s, still inside the
    // pause.
    EXPECT_EQ(widget->selection, 5);
    // Eight more make 46 steps, about 0.77 s, which is past the 0.7 s.
    for (int i = 0; i < 8; ++i) {
        (void)step({});
    }
    EXPECT_TRUE(tap(kButtonDown));
    EXPECT_EQ(widget->selection, 6);
    widget->select(5);
    EXPECT_TRUE(tap(kButtonRight));
    EXPECT_EQ(widget->choices[5].label->getString(), "語言 < TC >");
    // The second language change starts the pause again. Without these steps the next tap would be
    // ignored, and the language would stay the same for the wrong reason.
    for (int i = 0; i < 46; ++i) {
        (void)step({});
    }
    // Stepping past the last language changes nothing and rebuilds nothing.
    widget->select(5);
    // A rebuild makes new labels, so an unchanged pointer shows that the page was left alone.
    gx::Label* before = widget->choices[0].label;
    EXPECT_TRUE(tap(kButtonRight));
    EXPECT_EQ(setting("language"), "tw");
    EXPECT_EQ(widget->choices[0].label, before);
    // The list outlives this test, so it goes back to the single entry.
    Interfaces::kLanguageOptions = {"en"};
}

// The row has at least three values, "0", "1" and "2". The test climbs to "2" and steps back,
// checking that isHuman follows each change at once.
TEST_F(SettingsMenus, OnlyTheValueTwoMakesTheSecondPlayerHuman)
{
    Interface* widget = Interface::get();
    widget->show(&Interfaces::input, _parent);
    ASSERT_EQ(widget->choices.size(), 7u);
    EXPECT_EQ(setting("enablePlayer2"), "0");
    EXPECT_EQ(setting("disableRumble"), "0");
    EXPECT_TRUE(tap(kButtonRight));
    EXPECT_EQ(setting("enablePlayer2"), "1");
    EXPECT_FALSE(Input::isHuman(1));
    EXPECT_TRUE(tap(kButtonRight));
    EXPECT_EQ(setting("enablePlayer2"), "2");
    EXPECT_TRUE(Input::isHuman(1));
    EXPECT_TRUE(tap(kButtonLeft));
    EXPECT_FALSE(Input::isHuman(1));
    // The reset entries stand out in red.
    EXPECT_GT(widget->choices[4].color.r, widget->choices[4].color.g);
    EXPECT_EQ(widget->choices[4].color, mix(widget->textColor, gx::Color3B::RED, 0.75));
}

// Walks down from the pause menu to the graphics page and back up to the hub, then inspects the
// hub's own back target without following it.
TEST_F(SettingsMenus, ThePauseAndSlotMenusOpenTheHubAndItsBackLeadsToTheSlots)
{
    Interface* widget = Interface::get();
    widget->show(&Interfaces::pause, _parent);
    widget->select(1);
    EXPECT_TRUE(tap(kButtonA));
    ASSERT_EQ(*widget, &Interfaces::settings);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(*widget, &Interfaces::graphics);
    EXPECT_TRUE(tap(kButtonB));
    EXPECT_EQ(*widget, &Interfaces::settings);
    // Outside the game the hub's back leads to the slots (which need the
    // title screen to show).
    void (*const* back)() = widget->backScreen.target<void (*)()>();
    // target gives null when the function is empty or holds another kind of callable, such as a
    // lambda, so this must pass before the dereference. Comparing the pointer avoids opening the
    // slots screen.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, &Interfaces::saves);
}

// ---- the binding panel ---------------------------------------------------------------------

class BindingPanel : public gltest::MenuScreenFixture {
protected:
    // Finds the panel among the page's extra items, or gives null when the page has none. Tests
    // ask again after each hold, since finishing the last step changes the page and an older
    // pointer may be dead.
    ControllerInterface* panel() const
    {
        for (gx::Node* item : Interface::get()->extraItems) {
            if (auto* found = dynamic_cast<ControllerInterface*>(item)) {
                return found;
            }
        }
        return nullptr;
    }
    // Holds the code for the seconds (one step at the start, one at the
    // end), then lets go.
    void hold(uint32_t code, double seconds)
    {
        // Clears any earlier code so that the hold starts at the first step below.
        Input::resetHeldKeyCode();
        Input::setHeldControllerCode(code);
        (void)step({});
        // The clock jumps between two steps: the panel sees the code at both ends, and the
        // difference is the time held. The step after the release also runs the panel once more,
        // which matters to its timers.
        fakeNow += seconds;
        (void)step({});
        Input::resetHeldKeyCode();
        (void)step({});
    }
    static std::string stored(const std::string& keyWord)
    {
        // Bindings are filed under the control's word, with the button and the player's index as
        // value, such as "up,0".
        return Game::getSaveKeyVal("bindings." + keyWord);
    }
};

// A keyboard code for each of the twelve steps: keys A.. of the key table.
constexpr uint32_t kFirstKey = 30;

// The hold is measured on the hand clock; a hair over the hold time stands
// for "held for 0.618 s" without depending on how 64 + 0.618 rounds.
constexpr double kFullHold = ControllerInterface::kHoldTime + 1e-6;

// Tries 0.6 s, just short of the hold time, then a full hold, then two half-second holds on
// different keys.
TEST_F(BindingPanel, AHoldOfTheFullTimeStoresTheBindingAndAShorterOneNothing)
{
    Interface* widget = Interface::get();
    widget->show(&Interfaces::controller1, _parent);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->step, 1);
    EXPECT_TRUE(panel()->promptLabel->isVisible());
    hold(kFirstKey, 0.6);
    EXPECT_EQ(panel()->step, 1);
    // Either no node or an empty one counts as nothing stored.
    EXPECT_TRUE(Game::getSaves().getChild("bindings").isNull() || Game::getSaves().getChild("bindings").size() == 0);

    // Done by hand and not through hold, which clears the code itself and would hide whether the
    // panel does so.
    Input::setHeldControllerCode(kFirstKey);
    (void)step({});
    fakeNow += kFullHold;
    (void)step({});
    EXPECT_EQ(panel()->step, 2) << "the next button is asked at once";
    // The panel drops the code once it is bound, so the same press cannot run on into the next
    // button.
    EXPECT_EQ(Input::getHeldKeyCode(), 0u);
    EXPECT_EQ(Input::getBinding(kFirstKey), Binding(kButtonUp, 0));
    const std::string word = Words::lookup(Words::kKeyboard, kFirstKey);
    // With an empty word the lookup below would ask for the bare "bindings." key.
    ASSERT_FALSE(word.empty());
    EXPECT_EQ(stored(word), "up,0");
    // Changing the held control starts the hold over.
    Input::setHeldControllerCode(kFirstKey + 1);
    (void)step({});
    fakeNow += 0.5;
    (void)step({});
    Input::resetHeldKeyCode();
    Input::setHeldControllerCode(kFirstKey + 2);
    (void)step({});
    // Two holds of 0.5 s add up to more than 0.618 s, so the step would advance here if time
    // carried over from one key to the next.
    fakeNow += 0.5;
    (void)step({});
    EXPECT_EQ(panel()->step, 2);
    // The back button is one of those bound: it does not leave the panel.
    EXPECT_TRUE(tap(kButtonB));
    EXPECT_EQ(*widget, &Interfaces::controller1);
}

TEST_F(BindingPanel, PlayerOneBindsTwelveButtonsWithTheMarkerOverEachAndReturnsToTheBackScreen)
{
    // Offsets from the pad picture in game pixels, in step order and matched by index with the
    // buttons below. For step 1, up, the marker sits 53 pixels left of the picture's position and
    // 6 above it.
    const gx::Vec2 offsets[] = {{-53, 6},  {-53, -15}, {-64, -4}, {-42, -4}, {39, -13}, {61, -13},
                                {39, 7},   {61, 7},    {-55, 29}, {55, 29},  {-13, -13}, {5, -13}};
    const ButtonType buttons[] = {kButtonUp, kButtonDown, kButtonLeft, kButtonRight, kButtonA,      kButtonB,
                                  kButtonX,  kButtonY,    kButtonL,    kButtonR,     kButtonSelect, kButtonStart};
    Interface* widget = Interface::get();
    widget->show(&Interfaces::controller1, _parent);
    // Another back screen, as the title sets its slots (which need the title
    // screen to show).
    widget->backScreen = &Interfaces::settings;
    const auto px = static_cast<float>(Kit::pixel());
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k + 1);
        ControllerInterface* p = panel();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->step, k + 1);
        EXPECT_EQ(p->binding, Binding(buttons[k], 0));
        EXPECT_EQ(p->marker->getPosition(), p->controllerSprite->getPosition() + offsets[k] * px);
        // Each step gets its own key, 30 to 41, so no binding replaces an earlier one and twelve
        // are left at the end.
        hold(kFirstKey + static_cast<uint32_t>(k), kFullHold);
    }
    EXPECT_EQ(*widget, &Interfaces::settings);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(Input::getBinding(kFirstKey + static_cast<uint32_t>(k)), Binding(buttons[k], 0));
    }
    EXPECT_EQ(Game::getSaves().getChild("bindings").size(), 12u);
    EXPECT_TRUE(Input::hasCustomBindings());
}

TEST_F(BindingPanel, PlayerTwoEndsAfterBAndTheResetScreenDeletesTheirBindingsFirst)
{
    // Two keys for the same button, differing in the player index (0 is player one), so the reset
    // has to choose by player. Codes 50 and 51 lie clear of the keys bound below.
    Game::saveBinding(kFirstKey + 20, Binding(kButtonA, 1));
    Game::saveBinding(kFirstKey + 21, Binding(kButtonA, 0));
    Interface* widget = Interface::get();
    widget->show(&Interfaces::controller2reset, _parent);
    // The reset screen does not stay open: it deletes, then passes on to the binding page.
    EXPECT_EQ(*widget, &Interfaces::controller2);
    EXPECT_FALSE(Input::getBinding(kFirstKey + 20).isValid()) << "player 2's binding is gone";
    EXPECT_EQ(Input::getBinding(kFirstKey + 21), Binding(kButtonA, 0)) << "player 1's stays";
    // Up, down, left, right, A and B: B is the sixth step and the last one for player two.
    for (int k = 0; k < 6; ++k) {
        ASSERT_NE(panel(), nullptr);
        EXPECT_EQ(panel()->step, k + 1);
        hold(kFirstKey + static_cast<uint32_t>(k), kFullHold);
    }
    EXPECT_EQ(*widget, &Interfaces::input) << "the input page after B";
    EXPECT_EQ(Input::getBinding(kFirstKey + 5), Binding(kButtonB, 1));
    // Key 36 would have been the seventh; the loop did not reach it.
    EXPECT_FALSE(Input::getBinding(kFirstKey + 6).isValid());
}

TEST_F(BindingPanel, ASteamControllerOpensThePlatformsWindowStoresNothingAndEndsAfterFourSeconds)
{
    Input::setInputType(kInputSteam);
    Interface* widget = Interface::get();
    widget->show(&Interfaces::controller1, _parent);
    // The upper 16 bits name the device and the lower 16 the control on it. The device check below
    // expects the same number with the lower half zero.
    const uint32_t padCode = 0x1a2b0000u | 1004u;
    hold(padCode, kFullHold);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(Input::getExternalBindingDevice(), 0x1a2b0000u);
    EXPECT_FALSE(Input::getBinding(padCode).isValid());
    EXPECT_TRUE(Game::getSaves().getChild("bindings").isNull() || Game::getSaves().getChild("bindings").size() == 0);
    EXPECT_FALSE(panel()->marker->isVisible());
    // The timer is set to 4 in the step that completes the hold; the release step in hold then
    // takes off one sixtieth.
    EXPECT_DOUBLE_EQ(panel()->finishTimer, 4 - 1.0 / 60) << "counted down in the step after the hold";
    // With the release step this makes 201 steps, or 3.35 s of the four.
    for (int i = 0; i < 200; ++i) {
        (void)step({});
    }
    EXPECT_EQ(*widget, &Interfaces::controller1) << "still waiting at 3.4 s";
    // Now 241 steps, just over 4 s, so the panel has closed by itself.
    for (int i = 0; i < 40; ++i) {
        (void)step({});
    }
    EXPECT_EQ(*widget, &Interfaces::input);
    inputtypes::reset();
}

}  // namespace
