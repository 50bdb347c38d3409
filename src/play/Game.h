#pragma once
// The game shell's state that outlives one screen: the save file with its
// settings, bindings, win count and three save slots; the strings of the
// chosen language with its fonts and the profanity filter; and the play
// facts many parts ask for (local players, play and game time).
//
// Everything is static state of the Game_*.cpp files, reached through the
// static operations below. Changes go into the in-memory save tree at once;
// "Saves.txt" is rewritten whole by flushSaveGame, through a temporary file
// and a rename, so a failed write leaves the last good file in place.
// Main thread only.
//
// Game is also the application object: main constructs exactly one and runs
// the engine's loop on it. The constructor does what must happen before the
// window exists (the crash-report offer, the refusals, the log, the save
// file, settings, strings, the asset checksum) and opens the window;
// applicationDidFinishLaunching builds the run's one scene and picks the
// first screen; the destructor runs the exit list and writes the clean-exit
// line that the next start looks for (Game_launch.cpp).
//
// Files: Game.cpp (players, times, pause, wind, touch-pad positions, named
// callbacks, the exit list), Game_launch.cpp (start-up, launch and exit),
// Game_saves.cpp (the save file and its slots), Game_savegame.cpp (saving
// and restoring the running game), Game_settings.cpp (the settings
// subtree), Game_bindings.cpp (input bindings), Game_strings.cpp (the
// language's texts, fonts and profanity filter), Game_achievements.cpp
// (achievements granted once per game), Game_shaders.cpp (the shading
// programs, compiled at launch or on first use).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "platform/GXApplication.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"

class ValTree;
namespace gx {
class Node;
}

class Game : public gx::Application {
public:
    // ---- start-up, launch and exit -------------------------------------------
    Game();
    ~Game() override;
    // False when the constructor refused to start: the engine's loop then
    // ends at once.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The screen a launch starts with.
    enum FirstSceneType : int {
        kFirstSceneMenu = 0,      // the intro (with a game pad) or the preview
        kFirstSceneGame = 1,      // straight into the saved game
        kFirstSceneTitle = 2,     // a testing release: the title
    };
    static FirstSceneType getFirstSceneType();
    // The run's one engine scene; null before the launch and after exit.
    static gx::Node* parent();
    // Makes a layer of class T, initialises it and adds it to the scene.
    template <class T>
    static void runLayer();
    // Adds a node to the run's scene; nothing before the launch.
    static void addToScene(gx::Node* node);
    // fps above 1, else 60; kept within 30..12000.
    static void setFPS(float fps);
    // Whether the "windowSize" setting asks for a full-screen window.
    static bool isFullscreen();
    // The aspect the "windowRatio" setting forces: 1 for none.
    static double getWindowRatio();
    // The window asked for on a work area of width x height at this screen
    // scale, by the "windowSize" and "windowRatio" settings.
    static gx::Rect getWindowRect(unsigned width, unsigned height, float scale);
    // The design height for a window of this aspect (width / height): 420
    // design units wide, 236..315 high.
    static float getDesignHeight(float aspect);
    // Whether the start-up's asset checksum matched.
    static bool isChecksumSuccess();
    // The shared profile's sheets wait until the first screen's first frame
    // is on screen (unless that screen is play), then load a step a frame.
    // These load them now: one sheet a screen draws from at its start, or
    // every one left, before play or a menu needs them. Once every sheet is
    // in, SceneLayer::initialLoadComplete holds again.
    static void loadSharedSheet(const std::string& sheet);
    static void finishSharedSheets();

    // ---- players, time and play state --------------------------------------
    // The entity of local player 0 or 1; 0 for none and for any other index.
    static uint32_t getMyPlayerEid(int index);
    // Stores the entity of local player 0 or 1 and logs it; other indexes
    // change nothing.
    static void setMyPlayerEid(uint32_t eid, int index);
    // Entities by name (a missing name reads 0 and is kept as 0).
    static uint32_t getPlayerEid(const std::string& name);
    static void setPlayerEid(const std::string& name, uint32_t eid);
    static void clearPlayerEids();

    // Play time of the current game; every whole minute of it also counts
    // towards the players' total-time statistic.
    static double getPlayTime();
    static void addPlayTime(double seconds);
    // The in-game clock: one day lasts 600 s of game time.
    static double getGameTime();
    static void addGameTime(double seconds);
    // Play and game time back to 0 (the statistics' mark stays).
    static void resetPlayTime();
    // 1 for the first 64 s of play, falling to 0 at 340 squared seconds.
    static double getTimePercent();
    // The time of day in [0, 1): a new game starts in the early morning.
    // The outro always shows the same evening.
    static double getHour();
    // Daylight 0..1 at that hour.
    static double getLight();

    // A local player exists and the game is neither paused nor quitting.
    static bool isPlayingGame();
    // Input is locked while any reason to pause holds; each pause is undone
    // by one unpause, and the count never stays below 0.
    static bool isPaused();
    static void setPaused(bool paused, const char* reason);
    static void clearPaused();
    // The same for the whole run: the wind blows one way on even days since
    // the epoch and the other way on odd ones.
    static gx::Vec2 getWindVector();
    // Makes the wind blow one way whatever the day (x: 1 east, -1 west; 0
    // gives the calendar's way again): a run replayed on another day than it
    // was recorded on would see leaves and drops carried the other way.
    static void setWindX(float x);
    static const gx::Vec2& getDpadPos();
    static const gx::Vec2& getAbButtonPos();
    static const gx::Vec2& getSsButtonPos();
    static bool isCapturingScreen();
    static void setScreenCapture(bool capturing);
    static void autoCaptureScreen(double frameTime);

    // Testing releases end themselves after 90 s of play time stepped.
    static bool isTestingRelease();
    static void setTestingRelease(bool testing);
    static const std::string& getPlatformCode();
    // Language codes that have a strings file, in the game's fixed order.
    static const std::vector<std::string>& getLanguages();
    static const std::vector<int>& getRegisteredAchievements();
    // Grants an achievement once per game (never while recorded input plays
    // back); the last of the list also grants the award for all of them.
    static void setAchievement(AchievementType type);
    // Records a defeated foe kind or a met character in the current slot;
    // the whole list grants its achievement.
    static void trackFoes(const std::string& name);
    static void trackNPCs(const std::string& name);

    // ---- exit and named callbacks --------------------------------------------
    // Run in order when the game ends.
    static void scheduleOnExit(const std::function<void()>& function);
    // Replaces a callback of the same name.
    static void addCallback(const std::string& name, const std::function<void()>& function);
    // Removes the callback and then calls it once, so it may add itself
    // again; an unknown name does nothing.
    static void triggerCallback(const std::string& name);
    // Reads the save file again and applies its settings, then calls done.
    static void loadData(const std::function<void()>& done);

    // ---- settings ----------------------------------------------------------
    // Each getter ignores the stored value when ignore is true (development
    // switches are read that way and so have no effect): empty text, 0, false.
    static ValTree& getSetting(const std::string& name, bool ignore);
    static ValTree& querySetting(const std::string& path, bool ignore);
    static std::string getStringSetting(const std::string& name, bool ignore);
    static int64_t getIntSetting(const std::string& name, bool ignore);
    static float getFloatSetting(const std::string& name, bool ignore);
    // True when the integer value is not 0 (so the text "true" reads false).
    static bool getBoolSetting(const std::string& name, bool ignore);
    // Setters only mark the settings dirty when the text changes; the file
    // is written by flushSettings or the next flushSaveGame.
    static void setStringSetting(const std::string& name, const std::string& value);
    static void setIntSetting(const std::string& name, int64_t value);
    static void setFloatSetting(const std::string& name, float value);
    static void setBoolSetting(const std::string& name, bool value);
    // Writes the save file when a setting changed since the last write.
    static void flushSettings(bool showIndicator);
    // Adds the missing defaults; writes the file when one was added and
    // flush is true.
    static void applyDefaultSettings(bool flush);
    // Builds the language list, applies the defaults and pushes the loaded
    // values into the services that exist. Once at start-up.
    static void loadSettings();

    // ---- the save file -----------------------------------------------------
    // Where "Saves.txt" lives (the game root's one, set at start-up).
    static void setSavePath(const std::string& path);
    static const std::string& getSavePath();
    // Reads the save file into the save tree (appending to what it holds)
    // and decodes the three slots. False when the file cannot be read or is
    // empty. A file read only in part is kept as "Saves.txt.bad" before the
    // first write replaces it.
    static bool readSaveFile();
    // Writes the whole save tree, slots encoded; false (and a log line) when
    // the file could not be written.
    static bool flushSaveGame();
    // The save tree itself (the start-up reads it; tests look inside).
    static ValTree& getSaves();

    // Paths are dotted and relative to the save root. An empty value removes
    // the entry; a missing entry is added with its missing levels.
    static void setSaveKeyVal(const std::string& path, const std::string& value);
    static std::string getSaveKeyVal(const std::string& path);
    // The same inside the current slot; an empty key is the slot itself.
    static void setSaveGameKeyVal(const std::string& key, const std::string& value);
    static std::string getSaveGameKeyVal(const std::string& key);
    static ValTree& getSaveGameKey(const std::string& key);
    static int getSaveGameIndex();
    static void setSaveGameIndex(int index);  // clamped to 0..255
    static bool isPermadeath();
    // Whether the slot's "positions" holds anything.
    static bool hasSaveGame(int slot);
    static bool hasAnySaveGame();
    static int getWins();
    static void setWins(int wins);

    // ---- games in the current slot -----------------------------------------
    static void newGame(const std::string& seed);
    // Writes the running game (the first player's gear and button choices,
    // the play time) into the current slot and the file.
    static void saveGame();
    // The same after storing the health (hero 0's own when hp is negative)
    // and the position to start from.
    static void saveGame(const V3i& pos, int hp);
    // Restores the running game from the current slot.
    static void loadGame();
    // Moves the world to the saved position ("p"): a refill, an entrance,
    // the sword cave, an underground entrance and two special rooms keep it,
    // any other area gives way to its level's start.
    static void loadPos();
    static void setSaveGameStartPos(const V3i& pos);
    static void setSaveHP(int hp);
    // Drops the current slot and the times; the callers write the file.
    static void eraseSaveGame();
    // Replaces the current slot with the plain tree text of a data file.
    static void loadSave(const std::string& filename);
    // The same with the text itself.
    static void loadSaveText(const std::string& text);
    // Plays the current slot's recording ("playback") by itself: the input
    // playback mode becomes playback, the recording is read, the slot starts
    // in its first area and the play scene is made with the opening. start
    // is that area (invalid for a recording without one). False when no
    // world could be made; the mode is then none again.
    static bool playRecording(V3i& start);

    // ---- shaders (Game_shaders.cpp) -----------------------------------------
    // The game's GLSL sources by file name ("Blend.frag", "Blends.h"), each
    // as base64 text (Shaders.cpp, written by scripts/embed-shaders.py).
    static const std::map<std::string, std::string> shaders;
    // The decoded source of name + "." + extension (name alone for an empty
    // extension), up to a zero byte; out stays as it was for a name the
    // table lacks.
    static void getShaderSource(const std::string& name, const std::string& extension, std::string& out);
    // Replaces each line naming an include ("#include \"Blends.h\"") by that
    // source and drops empty lines; one level deep.
    static void parseIncludes(std::string& source);
    // Builds the program of the named stages (an empty name: the engine's
    // default sprite stage) into the engine's program cache under the
    // fragment name, else the vertex name. False when it did not build.
    static bool cacheShader(const std::string& vertexName, const std::string& fragmentName);
    // Every program the game draws with, in the launch order; the two
    // reflection programs only without noReflection. The number built.
    static int cacheShaders(bool noReflection);
    // The same programs built later instead: each is built the first time
    // the program cache is asked for it, or by cacheNextShader, whichever
    // comes first. The number waiting.
    static int cacheShadersLater(bool noReflection);
    // Builds the next waiting program; false when none waits.
    static bool cacheNextShader();
    static int getWaitingShaderCount();

    // ---- language strings, fonts and the profanity filter ------------------
    // Loads the strings of a language (English fills the keys it lacks; an
    // unknown code gives English) and the profanity list.
    static void loadStrings(const std::string& code);
    // The four current fonts follow the language.
    static void setFonts(const std::string& code);
    // Stores the language (en for a code without strings), writes the save
    // file and loads its strings and fonts.
    static void setLanguage(const std::string& code);
    // The text of a key; empty when missing.
    static std::string getLocalizedString(const std::string& key);
    static bool hasLocalizedString(const std::string& key);
    // Masks every listed word in the text with "-", byte for byte.
    static void filterProfanity(std::string& text);

    // ---- input bindings ----------------------------------------------------
    // Restores every stored binding and inverted axis into the input layer.
    static void loadBindings();
    // Stores one binding, writes the file and applies it.
    static void saveBinding(uint32_t code, const Binding& binding);
    // Stores the inverted axes of the game pads in the list, writes the file.
    static void saveInvertedAxes(const std::vector<uint32_t>& codes);
    // Removes one player's stored bindings (Steam controllers' excepted)
    // from the save tree and the input layer; the file is not written.
    static void clearBindings(int player);
};

template <class T>
void Game::runLayer()
{
    T* layer = new T();
    if (layer->init()) {
        addToScene(layer);
    }
    // The scene holds the only reference from now on.
    layer->release();
}
