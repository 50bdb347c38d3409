#pragma once
// The game's animated effects and notices. Main thread only.

#include <string>
#include <vector>

#include "Constants.h"

class Anims {
public:
    // Shows the notice of a newly unlocked achievement. Notices wait, oldest
    // first, until the play scene takes them to draw; a type without a word
    // shows nothing.
    static void achievement(AchievementType type);
    // The picture of that notice: "Achievement" + the achievement's word with
    // its first letter upper-cased + ".png"; empty for a type without a word.
    static std::string achievementImage(AchievementType type);
    // The pictures of the notices waiting to be drawn; taking them empties
    // the list.
    static std::vector<std::string> takeAchievementNotices();

    // A short development notice in the lower middle of the play scene that
    // fades out; a new one replaces the text of the shown one. Nothing for
    // an empty text or before the play scene is built.
    static void debugAlert(const std::string& text);
};
