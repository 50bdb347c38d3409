/*
 * Loads, changes and saves the game's settings, then checks both the values in memory and the text
 * that reaches the save file. Most tests put a settings subtree into the static saves, by parsing
 * text or through the setters, then load it or fill in its defaults. Results are read back through
 * the typed getters or from a fresh parse of the written file. Loading also pushes values into the
 * input and health code, which is static too, so tests that loop over cases clear the saves first
 * and some undo their changes at the end.
 */
#include <gtest/gtest.h>

#include "game/FakePads.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "entity/Entity.h"
#include "game/GameFixture.h"
#include "components/HealthComponent.h"
#include "systems/HealthSystem.h"
#include "platform/GXApplication.h"

namespace {

using gametest::GameFixture;

// The system language comes from the running application.
class LanguageApp : public gx::Application {
public:
    // The overrides exist only because the base class demands them: the tests construct the
    // application and never run it.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Sets LANG for one scope.
class ScopedLang {
public:
    explicit ScopedLang(const char* value)
    {
        if (const char* old = std::getenv("LANG")) {
            // The value is copied into a string because the pointer from getenv may become invalid
            // once setenv changes the environment.
            _old = old;
        }
        if (value != nullptr) {
            setenv("LANG", value, 1);
        } else {
            unsetenv("LANG");
        }
    }
    ~ScopedLang()
    {
        if (_old) {
            setenv("LANG", _old->c_str(), 1);
        } else {
            unsetenv("LANG");
        }
    }

private:
    // Empty means LANG was not set at all, which differs from being set to an empty text, so the
    // destructor knows whether to restore or to unset it.
    std::optional<std::string> _old;
};

// Lists the direct children only, in stored order and with repeats kept, so a comparison also
// checks the order of writing.
std::vector<std::string> keysOf(const ValTree& node)
{
    std::vector<std::string> keys;
    for (const ValTree& child : node) {
        keys.push_back(child.getKey());
    }
    return keys;
}

const char kSettings[] = "settings-linux";

class GameSettings : public GameFixture {};

TEST_F(GameSettings, FirstRunWritesTheDefaultsInOrder)
{
    writeData("Strings-en.txt", "menuCorrupt  Corrupt\n");
    LanguageApp app;
    // The application and LANG must both be in place before loading, which takes the language from
    // them: en_GB.UTF-8 is cut down to en.
    ScopedLang lang("en_GB.UTF-8");
    Game::loadSettings();

    // The parsed tree needs a name of its own, because the reference on the next line points into
    // it.
    const ValTree saved = savedTree();
    const ValTree& settings = saved.getChild(kSettings);
    EXPECT_EQ(keysOf(settings),
              (std::vector<std::string>{"windowSize", "maxFPS", "musicVolume", "soundVolume", "language",
                                        "signUpAddress"}));
    EXPECT_EQ(settings.getChild("windowSize").getStr(), "full");
    // The first start stores the text 1.0, while a volume added later to an existing subtree is
    // stored as 1. Both read as the same number.
    EXPECT_EQ(settings.getChild("musicVolume").getStr(), "1.0");
    EXPECT_EQ(settings.getChild("language").getStr(), "en");
    EXPECT_FLOAT_EQ(Game::getFloatSetting("musicVolume", false), 1.0f);
    EXPECT_EQ(Game::getIntSetting("maxFPS", false), 60);
    EXPECT_EQ(Game::getLanguages(), std::vector<std::string>{"en"});
}

TEST_F(GameSettings, LanguageFollowsTheSystemWhenItsStringsExist)
{
    writeData("Strings-en.txt", "a  A\n");
    writeData("Strings-de.txt", "a  Ä\n");
    LanguageApp app;
    const struct {
        const char* lang;
        const char* expected;
    } cases[] = {{"de_DE.UTF-8", "de"}, {"ja_JP", "en"}, {nullptr, "en"}};
    // German has a strings file and is taken, while Japanese has none and falls back to English,
    // as does an unset LANG.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang != nullptr ? c.lang : "(unset)");
        // Without this the language stored in the round before would count as the player's choice
        // and the system language would not be asked.
        Game::getSaves().clear();
        ScopedLang lang(c.lang);
        Game::loadSettings();
        EXPECT_EQ(Game::getStringSetting("language", false), c.expected);
    }
}

TEST_F(GameSettings, AMissingVolumeIsAddedAsOneAndWritten)
{
    Game::getSaves().parseData("settings-linux\n\twindowSize  720p\n\tsoundVolume  0.5\n\tlanguage  en\n");
    // Only what is missing is filled in: the volume of 0.5 and the window size of 720p must come
    // through unchanged.
    Game::applyDefaultSettings(true);
    const ValTree saved = savedTree();
    const ValTree& settings = saved.getChild(kSettings);
    EXPECT_EQ(settings.getChild("musicVolume").getStr(), "1");
    EXPECT_EQ(settings.getChild("soundVolume").getStr(), "0.5");
    EXPECT_EQ(settings.getChild("windowSize").getStr(), "720p");
    // An existing subtree never gets the frame cap of the first start.
    EXPECT_TRUE(settings.getChild("maxFPS").isNull());
}

TEST_F(GameSettings, NothingIsWrittenWhenNothingChanged)
{
    Game::getSaves().parseData(
        "settings-linux\n\twindowSize  full\n\tmusicVolume  1\n\tsoundVolume  1\n\tlanguage  en\n"
        "\tsignUpAddress  https://halvaron.net/signup\n");
    // Every default checked here is already stored, and the setters repeat the stored texts: 1.0f
    // is written as 1, which equals what is there. Nothing counts as changed, so even a flush
    // creates no file.
    Game::applyDefaultSettings(true);
    Game::setStringSetting("windowSize", "full");
    Game::setFloatSetting("musicVolume", 1.0f);
    Game::flushSettings(true);
    EXPECT_FALSE(std::filesystem::exists(_root.file("Saves.txt")));

    // A key that is new does count as a change, which shows that the same flush call writes when
    // there is something to write.
    Game::setBoolSetting("disableBeep", true);
    Game::flushSettings(true);
    EXPECT_EQ(savedTree().query("settings-linux.disableBeep").getStr(), "1");
}

TEST_F(GameSettings, StoredTextsReadAsTypedValues)
{
    Game::getSaves().parseData(
        "settings-linux\n\tflagTrue  true\n\tflagTwo  2\n\tflagZero  0\n\tvolume  0.25\n"
        "\tword  abc\n\tgodMode  1\n");
    // A boolean follows the integer value of the text, so 2 is true, while the word true and the
    // fraction 0.25 both give 0 and read as false. Words and missing names read as zero instead of
    // failing.
    const struct {
        const char* name;
        bool asBool;
        int64_t asInt;
        float asFloat;
    } cases[] = {
        {"flagTrue", false, 0, 0.0f}, {"flagTwo", true, 2, 2.0f}, {"flagZero", false, 0, 0.0f},
        {"volume", false, 0, 0.25f},  {"word", false, 0, 0.0f},   {"missing", false, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Game::getBoolSetting(c.name, false), c.asBool);
        EXPECT_EQ(Game::getIntSetting(c.name, false), c.asInt);
        EXPECT_FLOAT_EQ(Game::getFloatSetting(c.name, false), c.asFloat);
    }
    // A development switch read with its stored value ignored stays off,
    // and writing into the ignored answer stores nothing.
    EXPECT_FALSE(Game::getBoolSetting("godMode", true));
    Game::getSetting("seed", true).set("seed", "ABCDEF");
    EXPECT_EQ(Game::getStringSetting("seed", true), "");
    EXPECT_TRUE(Game::getSetting("seed", false).isNull());
}

TEST_F(GameSettings, SettersWriteTheGameTextForms)
{
    Game::setFloatSetting("a", 0.25f);
    Game::setFloatSetting("b", 1.0f);
    // Floats are written with six significant digits and no trailing zeros, so a third comes back
    // as 0.333333 and not as the exact float.
    Game::setFloatSetting("c", 1.0f / 3.0f);
    Game::setIntSetting("d", -7);
    Game::setBoolSetting("e", false);
    EXPECT_EQ(Game::getStringSetting("a", false), "0.25");
    EXPECT_EQ(Game::getStringSetting("b", false), "1");
    EXPECT_EQ(Game::getStringSetting("c", false), "0.333333");
    EXPECT_EQ(Game::getStringSetting("d", false), "-7");
    EXPECT_EQ(Game::getStringSetting("e", false), "0");
    // The setters only mark the settings as changed; the mark is cleared once the save file has
    // been written.
    EXPECT_TRUE(GameLocal::settingsDirty);
    ASSERT_TRUE(Game::flushSaveGame());
    EXPECT_FALSE(GameLocal::settingsDirty);
}

TEST_F(GameSettings, OnlyTwoMakesTheSecondPlayerHuman)
{
    const struct {
        const char* value;
        // The empty text comes after 2 on purpose of order: loading must also switch the second
        // player back off, not just on.
        bool human;
    } cases[] = {{"1", false}, {"2", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Game::getSaves().clear();
        Game::setStringSetting("enablePlayer2", c.value);
        Game::loadSettings();
        EXPECT_TRUE(Input::isHuman(0));
        EXPECT_EQ(Input::isHuman(1), c.human);
    }
    // Whether a player is human is static input state, so it is put back for the tests that
    // follow.
    Input::setHuman(1, false);
}

TEST_F(GameSettings, LoadingSwitchesRumbleAndLeavesInvincibilityOff)
{
    gametest::PlayerPad pad;
    Entity::alloc();
    const uint32_t eid = Entity::create();
    Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(40, 40, 0, 0, 0));
    // Off comes first, so the second round proves that loading turns rumble on again and does not
    // merely leave it alone.
    for (bool off : {true, false}) {
        SCOPED_TRACE(off);
        Game::getSaves().clear();
        Game::setBoolSetting("disableRumble", off);
        Game::setBoolSetting("invincible", true);  // a development switch: inert
        Game::loadSettings();
        Input::clearRumbles();
        Input::rumbleController(0, 0.1f, 0.1f, 0.1f, 1.0f, 0.0f);
        EXPECT_EQ(Input::getRumbles().size(), off ? 0u : 1u);
        // The loss of 4 of the 40 health points must be accepted in both rounds although the
        // invincible setting is stored as on.
        EXPECT_TRUE(HealthSystem::forceChangeHP(eid, -4, 0));
    }
    Input::clearRumbles();
    Entity::dealloc();
}

TEST_F(GameSettings, AlwaysSendReportIsStoredWithTheDefaults)
{
    GameLocal::alwaysSendReport = true;
    // The other defaults are given in full, so the write is due to the flag alone. The text
    // searched for starts with a tab because the key is a child of the settings subtree.
    Game::getSaves().parseData(
        "settings-linux\n\twindowSize  full\n\tmusicVolume  1\n\tsoundVolume  1\n\tlanguage  en\n"
        "\tsignUpAddress  https://halvaron.net/signup\n");
    Game::applyDefaultSettings(true);
    EXPECT_NE(savedText().find("\talwaysSendReport  1\n"), std::string::npos);
}

}  // namespace
