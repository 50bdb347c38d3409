#pragma once
// State of the game shell shared by the Game_*.cpp files and nobody else.
// Main thread only.

#include <map>
#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "renderer/GXVec2.h"

class ValTree;

namespace GameLocal {

// The save root: the top-level entries of "Saves.txt", slots decoded.
ValTree& saves();
// "settings-" + the platform code.
const std::string& settingsKey();
// A setting was added or changed since the save file was last written.
extern bool settingsDirty;
// The player answered "Yes, Always" to the crash-report offer.
extern bool alwaysSendReport;
extern std::vector<std::string> languageCodes;
// Achievements the game grants (0 .. 31 once the settings are loaded).
extern std::vector<int> registeredAchievements;
extern bool testingRelease;
extern bool capturingScreen;

// The times of the current game, as a load restores them.
void setTimes(double playTime, double playtimePrevious, double gameTime);
void setPlayTime(double playTime);
extern bool permadeath;
// The saving indicator on the scene that holds everything (Game_savegame.cpp).
void showSaved();

// Runs the functions of Game::scheduleOnExit in order, then forgets them.
void runOnExit();
void setTouchPadPositions(const gx::Vec2& dpad, const gx::Vec2& abButtons, const gx::Vec2& ssButtons);
// ---- the text forms of a slot's values ------------------------------------
// Visited map positions: "x,y,z" joined by blanks; "," for none, so that
// a game that has visited nothing yet still counts as a game.
std::string positionsText(const std::vector<V3i>& positions);
// The valid positions of such a text.
std::vector<V3i> parsePositions(const std::string& text);
// Story values in name order joined by blanks: a value of 1 as the name
// alone, any other as name=value.
std::string storyText(const std::map<std::string, int>& values);
// The values of such a text: a later piece of a name overrides an earlier
// one; a piece of value 0 is dropped.
std::map<std::string, int> parseStory(const std::string& text);

}  // namespace GameLocal
