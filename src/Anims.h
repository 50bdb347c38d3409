#pragma once
// The game's animated effects and notices. Main thread only.

#include <string>
#include <vector>

#include "Constants.h"

class Sprite;
namespace gx {
class Animation;
class Node;
class Vec2;
}  // namespace gx

class Anims {
public:
    // The action tag of an entity sprite's frame animation.
    static constexpr int kAnimateTag = 2;

    // Runs the frame animation on the sprite (action tag kAnimateTag): once
    // for loops 0 (or below -1), loops extra times for loops above 0, for
    // ever for -1. Nothing for an animation of no length.
    static void animate(Sprite* sprite, gx::Animation* animation, int loops);

    // A breathing halo and a growing, fading ring in the item's colour
    // around the node's middle; nothing for an item drawn black.
    static void itemGlow(gx::Node& node, ItemType item);
    // Forever: the ring shows at once at that scale and opacity 111, then
    // scales by factor and fades out, each easing out over duration.
    static void pulseRing(Sprite* ring, float scaleX, float scaleY, float factor, float duration);
    // One spark that hops off the entity, away from the point it was hit
    // from (or that it came from), on the play scene's world layer.
    static void sparkle(unsigned eid, const gx::Vec2& from);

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
