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

#include <cstdint>
#include <string>
#include <vector>

#include "Constants.h"
#include "KitTypes.h"

class ValTree;

class Game {
public:
    // ---- local players and time ------------------------------------------
    // The entity of local player 0 or 1; 0 for none and for any other index.
    static uint32_t getMyPlayerEid(int index);
    // Stores the entity of local player 0 or 1 and logs it; other indexes
    // change nothing.
    static void setMyPlayerEid(uint32_t eid, int index);
    // Play time of the current game; every whole minute of it also counts
    // towards the players' total-time statistic.
    static double getPlayTime();
    static void addPlayTime(double seconds);
    // The in-game clock: one day lasts 600 s of game time.
    static double getGameTime();
    static void addGameTime(double seconds);
    // Play and game time back to 0 (the statistics' mark stays).
    static void resetPlayTime();
    // Testing releases end themselves after 90 s of play time stepped.
    static bool isTestingRelease();
    static const std::string& getPlatformCode();
    // Language codes that have a strings file, in the game's fixed order.
    static const std::vector<std::string>& getLanguages();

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
    static void setSaveGameStartPos(const V3i& pos);
    static void setSaveHP(int hp);
    // Drops the current slot and the times; the callers write the file.
    static void eraseSaveGame();
    // Replaces the current slot with the plain tree text of a data file.
    static void loadSave(const std::string& filename);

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
