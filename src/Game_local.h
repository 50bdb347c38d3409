#pragma once
// State of the game shell shared by the Game_*.cpp files and nobody else.
// Main thread only.

#include <string>
#include <vector>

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

}  // namespace GameLocal
