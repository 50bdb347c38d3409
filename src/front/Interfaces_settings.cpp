// The settings hub and its graphics and input pages (the sound page is in
// Interfaces_sound.cpp), the option tables their rows step through, and the
// waiting text of the community screens.
//
// Every value lives in the settings of the save file; a row steps it through
// its table without wrapping, and the launch reads the same keys, so what is
// chosen here holds in the next run too.
#include "front/Interfaces.h"

#include <cfloat>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/Kit_text.h"
#include "base/Kit_log.h"
#include "base/Kit_shapes.h"
#include "front/Interface.h"
#include "look/Kit_display.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "scene/GXNode.h"
#include "services/Steam.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"

namespace Interfaces {

std::vector<std::string> kWindowOptions = {"fullscreen", "full", "2160p", "1440p", "1080p",
                                           "720p",       "840p", "420p",  "240p"};
std::vector<std::string> kRatioOptions = {"auto", "16x9", "7x4", "3x2", "4x3"};
std::vector<std::string> kFPSOptions = {"30", "60", "90", "120", "240", "max"};
std::vector<std::string> kVsyncOptions = {"0", "1"};
std::vector<std::string> kQualityOptions = {"0", "1"};
std::vector<std::string> kHudOptions = {"0", "1", "2"};
std::vector<std::string> kAchievementOptions = {"0", "1"};
std::vector<std::string> kPlayer2Options = {"0", "1", "2"};
std::vector<std::string> kRumbleOptions = {"0", "1"};
std::vector<std::string> kPadSpeakerOptions = {"0", "1"};
std::vector<std::string> kBeepOptions = {"0", "1"};
std::vector<std::string> kLanguageOptions = {"en"};

}  // namespace Interfaces

namespace {

constexpr float kRowX = -0.4256f;
// The restart notice under the window and ratio rows.
constexpr int kNoticeTag = 1;

// The window and ratio values seen the first time their rows were shown in
// this run: the window is made at launch, so leaving them asks for a restart.
std::string firstWindowSize;
std::string firstWindowRatio;

Choice& pushRow(const char* textKey, float y)
{
    Choice& choice = Interface::get()->pushChoice();
    choice.text = Game::getLocalizedString(textKey);
    choice.position = gx::Vec2(kRowX, y);
    return choice;
}

void pushScreenEntry(const char* textKey, float y, const Screen& next)
{
    pushRow(textKey, y).nextScreen = next;
}

// One value row of a settings page: its label, the value written when the
// setting is empty, and what a change applies at once (called with the
// value before and after the step).
struct SettingRow {
    const char* setting;
    const char* textKey;
    const std::vector<std::string>* options;
    const char* whenEmpty;  // null: nothing written
    void (*apply)(Choice& self, const std::string& before, const std::string& after);
    std::string* firstValue;  // non-null: the row shows the restart notice
};

float noticeOffset()
{
    const std::string language = Game::getStringSetting("language", false);
    return language == "jp" ? 0.0f : (language == "tw" ? 5.0f : -5.0f);
}

void updateRow(Choice& self, const SettingRow& row)
{
    if (row.whenEmpty != nullptr && Game::getStringSetting(row.setting, false).empty()) {
        Game::setStringSetting(row.setting, row.whenEmpty);
    }
    self.setLabelForSetting(row.setting, row.textKey);
    if (row.firstValue == nullptr) {
        return;
    }
    const std::string value = Game::getStringSetting(row.setting, false);
    if (row.firstValue->empty()) {
        *row.firstValue = value;
    }
    if (value != *row.firstValue) {
        if (self.node != nullptr && self.node->getChildByTag(kNoticeTag) == nullptr) {
            Kit::log("Settings: %s is %s, from the next start on\n", row.setting, value.c_str());
        }
        FontDesc notice = kFont;
        notice.scale = 0.7f * kFont.scale;
        self.addLabel(kNoticeTag, notice, Game::getLocalizedString("menuSettingsWindowNotice"),
                      gx::Vec2(8, noticeOffset()), gx::Vec2::ZERO, 0.808f, notice.scale);
    }
}

void pushSettingRow(const SettingRow& row, float y)
{
    Choice& choice = pushRow(row.textKey, y);
    // The rows live in static tables, so the callbacks keep a pointer.
    const SettingRow* kept = &row;
    choice.onUpdate = [kept](Choice& self) { updateRow(self, *kept); };
    choice.onChange = [kept](Choice& self, bool forward) {
        const std::string before = Game::getStringSetting(kept->setting, false);
        self.cycleStringSetting(kept->setting, *kept->options, forward);
        if (kept->apply != nullptr) {
            kept->apply(self, before, Game::getStringSetting(kept->setting, false));
        }
    };
}

// ---- what the graphics and input rows apply ----------------------------------------

void applyWindow(Choice&, const std::string&, const std::string& after)
{
    if (after != "full") {
        return;
    }
    // A borderless window takes the screen's own shape.
    Game::setStringSetting("windowRatio", Interfaces::kRatioOptions.front());
    Interface* widget = Interface::get();
    if (widget->choices.size() > 1 && widget->choices[1].onUpdate) {
        widget->choices[1].onUpdate(widget->choices[1]);
    }
}

void applyFPS(Choice&, const std::string&, const std::string& after)
{
    Game::setFPS(after == "max" ? FLT_MAX : Game::getFloatSetting("maxFPS", false));
}

void applyQuality(Choice&, const std::string& before, const std::string& after)
{
    if (before == after) {
        return;
    }
    RenderSystem::setPerformance(static_cast<int>(parseInt(after)));
    Tick::scheduleAfterUpdate([] { GameScene::resetBuffers(); });
}

void applyHud(Choice&, const std::string& before, const std::string& after)
{
    if (before != after) {
        GameScene::setHudType(static_cast<HudType>(parseInt(after)));
    }
}

void applyPlayer2(Choice&, const std::string&, const std::string& after)
{
    // 1 leaves the second hero to the computer; only 2 hands it to a person.
    Input::setHuman(1, after == "2");
}

void applyRumble(Choice&, const std::string&, const std::string&)
{
    Input::enableControllerRumble(!Game::getBoolSetting("disableRumble", false));
}

const SettingRow kGraphicsRows[] = {
    {"windowSize", "menuSettingsWindow", &Interfaces::kWindowOptions, nullptr, &applyWindow, &firstWindowSize},
    {"windowRatio", "menuSettingsRatio", &Interfaces::kRatioOptions, "auto", nullptr, &firstWindowRatio},
    {"maxFPS", "menuSettingsFPS", &Interfaces::kFPSOptions, nullptr, &applyFPS, nullptr},
    {"graphicsPerformance", "menuSettingsQuality", &Interfaces::kQualityOptions, "0", &applyQuality, nullptr},
    {"hud", "menuSettingsHud", &Interfaces::kHudOptions, "0", &applyHud, nullptr},
    {"showAchievements", "menuSettingsAchievement", &Interfaces::kAchievementOptions, "0", nullptr, nullptr},
};
const float kGraphicsRowY[] = {0.3958f, 0.27f, 0.1442f, 0.0184f, -0.1074f, -0.2332f};

const SettingRow kInputRows[] = {
    {"enablePlayer2", "menuSettingsPlayer2", &Interfaces::kPlayer2Options, "0", &applyPlayer2, nullptr},
    {"disableRumble", "menuSettingsRumble", &Interfaces::kRumbleOptions, "0", &applyRumble, nullptr},
};

// ---- the language row -------------------------------------------------------------------

void updateLanguage(Choice& self)
{
    self.setLabelForSetting("language", "menuSettingsLanguage");
}

void changeLanguage(Choice& self, bool forward)
{
    Interface* widget = Interface::get();
    const std::string before = Game::getStringSetting("language", false);
    const int selected = widget->selection;
    self.cycleStringSetting("language", Interfaces::kLanguageOptions, forward);
    const std::string after = Game::getStringSetting("language", false);
    if (after == before) {
        return;
    }
    // Rebuilding destroys this row (and this callback with it): nothing of
    // either is touched after the show.
    Game::setLanguage(after);
    widget->show(&Interfaces::settings, nullptr);
    widget->cooldown = 0.7;
    widget->select(selected);
}

}  // namespace

namespace Interfaces {

void resetFirstVisitValues()
{
    firstWindowSize.clear();
    firstWindowRatio.clear();
}

const char* getLoadingStringKey()
{
    if (Kit::communityIsLoggedIn()) {
        return "menuLoading";
    }
    return std::string(Kit::communityGetPlatformName()) == "Steam" ? "menuDisconnectSteam" : "menuDisconnect";
}

void settings()
{
    Kit::communitySetPrivate(false);
    Interface* widget = Interface::get();
    const bool inGame = (widget->flags & Interface::kInGame) != 0;
    widget->screen = &settings;
    widget->flags |= Interface::kCycleValues;
    widget->backScreen = inGame ? Screen(&pause) : Screen(&saves);
    Input::enableControllerRefresh(false);
    if (inGame) {
        MusicSystem::pause(true);
    }
    pushScreenEntry("menuGraphics", 0.3958f, &graphics);
    pushScreenEntry("menuSound", 0.29f, &sound);
    pushScreenEntry("menuInput", 0.1842f, &input);
    pushScreenEntry("menuAchievements", 0.0784f, &achievements);
    pushScreenEntry("menuLeaderboard", -0.0274f, &leaderboards);
    if (kLanguageOptions.size() < 2) {
        kLanguageOptions = Game::getLanguages();
    }
    Choice& language = pushRow("menuSettingsLanguage", -0.1332f);
    language.onUpdate = &updateLanguage;
    language.onChange = &changeLanguage;
    pushScreenEntry("ssoContactMe", -0.239f, &ssoMagic);
    pushScreenEntry("menuBack", -0.3448f, widget->backScreen);
}

void graphics()
{
    Interface* widget = Interface::get();
    widget->screen = &graphics;
    widget->backScreen = &settings;
    widget->flags |= Interface::kCycleValues;
    for (size_t i = 0; i < std::size(kGraphicsRows); ++i) {
        pushSettingRow(kGraphicsRows[i], kGraphicsRowY[i]);
    }
    pushScreenEntry("menuBack", -0.359f, &settings);
}

void input()
{
    Interface* widget = Interface::get();
    widget->screen = &input;
    widget->backScreen = &settings;
    widget->flags |= Interface::kCycleValues;
    Input::enableControllerRefresh(true);
    pushSettingRow(kInputRows[0], 0.3958f);
    pushSettingRow(kInputRows[1], 0.27f);
    pushScreenEntry("menuAddBindings", 0.1442f, &controller1);
    pushScreenEntry("menuAddBindings2", 0.0184f, &controller2);
    // The resets delete keys: they stand out in red.
    const gx::Color3B warning = mix(widget->textColor, gx::Color3B::RED, 0.75);
    const std::string language = Game::getStringSetting("language", false);
    const bool narrow = Kit::pixel() == 1 && (language == "fr" || language == "ru");
    const std::pair<const char*, float> resets[] = {{"menuResetBindings", -0.1074f},
                                                   {"menuResetBindings2", -0.2332f}};
    for (const auto& [key, y] : resets) {
        Choice& reset = pushRow(key, y);
        reset.nextScreen = y > -0.2f ? Screen(&controller1reset) : Screen(&controller2reset);
        reset.color = warning;
        if (narrow) {
            reset.scale = 0.9f * kMenuFontScale;
        }
    }
    pushScreenEntry("menuBack", -0.359f, &settings);
}

}  // namespace Interfaces
