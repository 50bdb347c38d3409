#pragma once
// The game's animated effects and notices. Main thread only.

#include <string>
#include <vector>

#include "Constants.h"

class Sprite;
namespace gx {
class Animation;
}

class Anims {
public:
    // The action tag of an entity sprite's frame animation.
    static constexpr int kAnimateTag = 2;

    // Runs the frame animation on the sprite (action tag kAnimateTag): once
    // for loops 0 (or below -1), loops extra times for loops above 0, for
    // ever for -1. Nothing for an animation of no length.
    static void animate(Sprite* sprite, gx::Animation* animation, int loops);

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
};
