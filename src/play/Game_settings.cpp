// The settings: one subtree of the save file, read through typed getters,
// written by setters that only mark it dirty, completed with defaults and
// pushed into the services when the game starts.
#include "play/Game.h"

#include <charconv>

#include "play/Game_local.h"
#include "play/Input.h"
#include "base/Kit_files.h"
#include "base/Kit_random.h"
#include "services/Kit_sound.h"
#include "world/Dungeon.h"
#include "world/Maze.h"
#include "services/Steam.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "systems/HealthSystem.h"
#include "systems/StorySystem.h"
#include "platform/GXApplication.h"
#include "systems/RenderSystem.h"
#include "systems/InputSystem.h"
#include "systems/MusicSystem.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "renderer/GXVec2.h"

namespace GameLocal {
bool settingsDirty = false;
bool alwaysSendReport = false;
std::vector<std::string> languageCodes;
std::vector<int> registeredAchievements;
bool capturingScreen = false;

const std::string& settingsKey()
{
    static const std::string key = "settings-" + Game::getPlatformCode();
    return key;
}
}  // namespace GameLocal

using GameLocal::saves;
using GameLocal::settingsKey;

namespace {

// Every language the game has ever had strings for, in the order the menus
// list them.
const char* const kLanguageOrder[] = {"en", "de", "fr", "it", "es", "tw",
                                      "ru", "jp", "nl", "sv", "ro", "br"};

// The settings a first start writes, in this order: windowed games and the
// frame cap are chosen later in the graphics menu.
const char kDefaultSettings[] =
    "windowSize  full\n"
    "maxFPS  60\n"
    "musicVolume  1.0\n"
    "soundVolume  1.0\n";

// Where the news sign-up page lives unless the settings say otherwise.
const char kSignUpAddress[] = "https://halvaron.net/signup";

ValTree& settings()
{
    return saves().getChild(settingsKey());
}

// What an ignored getter answers: a node of its own, emptied on every use,
// so that nothing a caller writes into it survives.
ValTree& emptiedNode(ValTree& node)
{
    node.clear();
    return node;
}

void setSetting(const std::string& name, const std::string& text)
{
    ValTree& node = settings();
    if (node.isNull()) {
        // A setting written before the defaults made the subtree.
        saves().addChild(ValTree(settingsKey(), ""));
    }
    ValTree& child = settings().getChild(name);
    if (child.isNull() || child.getStr() != text) {
        GameLocal::settingsDirty = true;
    }
    if (child.isNull()) {
        settings().addChild(ValTree(name, text));
    } else {
        child.set(name, text);
    }
}

bool isLanguage(const std::string& code)
{
    for (const std::string& known : GameLocal::languageCodes) {
        if (known == code) {
            return true;
        }
    }
    return false;
}

std::string systemLanguage()
{
    gx::Application* application = gx::Application::getInstance();
    return application != nullptr ? application->getCurrentLanguageCode() : "en";
}

}  // namespace

const std::string& Game::getPlatformCode()
{
    // Names the settings subtree and the pads' binding family, so a save file
    // carried between the two systems keeps each one's settings apart.
#ifdef _WIN32
    static const std::string code = "windows";
#else
    static const std::string code = "linux";
#endif
    return code;
}

const std::vector<std::string>& Game::getLanguages()
{
    return GameLocal::languageCodes;
}

// ---- getters ---------------------------------------------------------------------

ValTree& Game::getSetting(const std::string& name, bool ignore)
{
    static ValTree blankTree;
    return ignore ? emptiedNode(blankTree) : settings().getChild(name);
}

ValTree& Game::querySetting(const std::string& path, bool ignore)
{
    static ValTree blankTree;
    return ignore ? emptiedNode(blankTree) : settings().query(path);
}

std::string Game::getStringSetting(const std::string& name, bool ignore)
{
    return getSetting(name, ignore).getStr();
}

int64_t Game::getIntSetting(const std::string& name, bool ignore)
{
    return getSetting(name, ignore).getInt();
}

float Game::getFloatSetting(const std::string& name, bool ignore)
{
    return static_cast<float>(getSetting(name, ignore).getFloat());
}

bool Game::getBoolSetting(const std::string& name, bool ignore)
{
    return getSetting(name, ignore).getInt() != 0;
}

// ---- setters ---------------------------------------------------------------------

void Game::setStringSetting(const std::string& name, const std::string& value)
{
    setSetting(name, value);
}

void Game::setIntSetting(const std::string& name, int64_t value)
{
    setSetting(name, std::to_string(value));
}

void Game::setFloatSetting(const std::string& name, float value)
{
    // Six significant digits, as "%g" writes them: 1.0 is stored as "1".
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    setSetting(name, std::string(text, end));
}

void Game::setBoolSetting(const std::string& name, bool value)
{
    setSetting(name, value ? "1" : "0");
}

void Game::flushSettings(bool showIndicator)
{
    if (!GameLocal::settingsDirty) {
        return;
    }
    if (flushSaveGame() && showIndicator) {
        GameLocal::showSaved();
    }
}

// ---- defaults and loading --------------------------------------------------------

void Game::applyDefaultSettings(bool flush)
{
    bool changed = false;
    if (settings().isNull()) {
        ValTree block(settingsKey(), "");
        block.parseData(kDefaultSettings);
        saves().addChild(block);
        changed = flush;
    }
    if (getStringSetting("windowSize", false).empty()) {
        setSetting("windowSize", "full");
        changed = changed || flush;
    }
    for (const char* name : {"musicVolume", "soundVolume"}) {
        if (getStringSetting(name, false).empty()) {
            setFloatSetting(name, 1.0f);
            changed = changed || flush;
        }
    }
    if (getStringSetting("language", false).empty()) {
        std::string code = systemLanguage();
        setSetting("language", isLanguage(code) ? code : "en");
        changed = changed || flush;
    }
    // The settings' sign-up entry opens this page; a save file may point it
    // elsewhere.
    if (getStringSetting("signUpAddress", false).empty()) {
        setSetting("signUpAddress", kSignUpAddress);
        changed = changed || flush;
    }
    if (GameLocal::alwaysSendReport) {
        setBoolSetting("alwaysSendReport", true);
        if (flush) {
            (void)flushSaveGame();
        }
    } else if (changed && flush) {
        (void)flushSaveGame();
    }
}

void Game::loadSettings()
{
    GameLocal::languageCodes.clear();
    for (const char* code : kLanguageOrder) {
        if (Kit::hasFile(std::string("Strings-") + code + ".txt")) {
            GameLocal::languageCodes.push_back(code);
        }
    }
    applyDefaultSettings(true);

    Kit::setGlobalMusicVolume(getFloatSetting("musicVolume", false));
    Kit::setGlobalSoundVolume(getFloatSetting("soundVolume", false));

    // Development switches are read with their stored values ignored: a save
    // file passed around cannot turn them on.
    GameLocal::capturingScreen = getBoolSetting("alwaysScreencap", true);
    (void)getIntSetting("screencapFPS", true);
    // Only the save file's own top-level entry counts, never a setting.
    GameLocal::testingRelease = saves().getChild("testRelease").getStr() == Kit::getProductRevision();
    Kit::setDeterministicRandVerbosity(static_cast<int>(getIntSetting("drandVerbosity", true)));
    World::setVerbosity(static_cast<int>(getIntSetting("worldVerbosity", true)));
    Maze::setVerbosity(static_cast<int>(getIntSetting("mazeVerbosity", true)));
    Dungeon::setVerbosity(static_cast<int>(getIntSetting("dungeonVerbosity", true)));
    StorySystem::setVerbosity(static_cast<int>(getIntSetting("storyVerbosity", true)));
    MusicSystem::setVerbosity(static_cast<int>(getIntSetting("musicVerbosity", true)));
    // Profile sounds pan against the music's listener, and a profile's
    // paused music fades as the music does.
    Profile::setHooks(Profile::Hooks{static_cast<float (*)(unsigned)>(&MusicSystem::getPanning),
                                     static_cast<float (*)(const gx::Vec2&)>(&MusicSystem::getPanning),
                                     &Anims::musicFade});
    Kit::setSoundVerbosity(static_cast<int>(getIntSetting("soundVerbosity", true)));
    RenderSystem::setVerbosity(static_cast<int>(getIntSetting("renderVerbosity", true)));
    Input::setHuman(0, true);
    Input::setHuman(1, getIntSetting("enablePlayer2", false) == 2);
    Input::enableControllerRumble(!getBoolSetting("disableRumble", false));
    Kit::enablePadSpeaker(!getBoolSetting("disablePadSpeaker", false));
    HealthSystem::enableLowHPBeep(!getBoolSetting("disableBeep", false));
    HealthSystem::enableInvincibility(getBoolSetting("invincible", true));
    // Debug command keys and input recording are development switches: a
    // stored value has no effect.
    static const char* const kDebugCommandSettings[kDebugCommandCount] = {
        "cmdKillself", "cmdKillall", "cmdGodmode", "cmdInvincible", "cmdDebug", "cmdSlow", "cmdFast"};
    for (int type = 0; type < kDebugCommandCount; ++type) {
        InputSystem::setDebugCommandCode(static_cast<DebugCommandType>(type),
                                         getStringSetting(kDebugCommandSettings[type], true));
    }
    RenderSystem::setPerformance(static_cast<int>(getIntSetting("graphicsPerformance", false)));
    if (getIntSetting("recording", true) != 0) {
        InputSystem::setPlaybackMode(kPlaybackRecord);
    }

    GameLocal::registeredAchievements.clear();
    for (int a = 0; a < 32; ++a) {
        GameLocal::registeredAchievements.push_back(a);
    }
}
