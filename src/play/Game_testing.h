#pragma once
// What tests reach of the game shell's shared state: the flags and lists a
// test sets before it calls into Game, the times a load restores, and the
// text forms of a slot's values. The Game files get it through
// Game_local.h. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "base/KitTypes.h"

namespace gx {
class Node;
}

namespace GameLocal {

// A setting was added or changed since the save file was last written.
extern bool settingsDirty;
// The player answered "Yes, Always" to the crash-report offer.
extern bool alwaysSendReport;
extern std::vector<std::string> languageCodes;
// Achievements the game grants (0 .. 31 once the settings are loaded).
extern std::vector<int> registeredAchievements;
extern bool testingRelease;
// The running game is a permadeath one (read from its slot's "mode" by
// loadGame).
extern bool permadeath;

// The node the run's scene hangs from (Game::parent), which the launch
// sets: effects that run on the scene as a whole need one.
void setParent(gx::Node* scene);

// Whether the data checked at launch were the shipped ones, as the launch
// leaves it (a won game's leaderboard entries depend on it).
void setChecksumSuccess(bool success);

// The times of the current game, as a load restores them.
void setTimes(double playTime, double playtimePrevious, double gameTime);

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
