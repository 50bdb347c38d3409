#pragma once
// The game's animated effects and notices. Main thread only.

#include <string>
#include <vector>

#include "Constants.h"
#include "KitTypes.h"

class Sprite;
namespace gx {
class Animation;
class Label;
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

    // ---- fades and interface indicators (Anims_fade.cpp) -------------------------
    // The action tag of a node's opacity fade, and of the position locator.
    static constexpr int kFadeTag = 5;
    static constexpr int kLocatorTag = 12;
    // Stops the node's running fade; then with seconds <= 0 sets the to
    // opacity at once, else starts from from (0..255; -1 the current
    // opacity) and fades to to, eased in (sine) when ease is set.
    static void fade(gx::Node* node, float seconds, int from, int to, bool ease);
    // The same after delay seconds (key "delayedFade"), the node shown when
    // it starts; a from of 0 hides the node until then.
    static void fade(gx::Node* node, float delay, float seconds, int from, int to, bool ease);
    // Three shrinking flashes (scale, then half, then a quarter) within
    // duration seconds; the node ends visible at scale 1.
    static void positionLocator(gx::Node* node, float scale, double duration);
    // The quantity label of an item icon: bottom right at position on the
    // icon, the small font for more than two digits, grey (dimmed: half).
    static gx::Label* itemQuantity(gx::Node* icon, const gx::Vec2& position, int quantity, bool dim);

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

    // A short development notice in the lower middle of the play scene that
    // fades out; a new one replaces the text of the shown one. Nothing for
    // an empty text or before the play scene is built.
    static void debugAlert(const std::string& text);

    // ---- effects the simulation asks for ---------------------------------------
    // Each request waits, oldest first, until the play scene takes the list
    // to draw it; the 256 newest are kept. Asking allocates nothing.
    struct Effect {
        const char* kind;  // "ripple", "skid", "knockbackDust", "footprint", "flash"
        uint32_t eid;      // 0 for an effect at a point
        V3f pos;
        int count;         // ripple type, dust puffs, skid puffs, flashes; 1 for a left footprint
        float duration;
    };
    // Rings on the water or ground at a point.
    static void ripple(const V3f& pos, int type);
    // Dust behind a turning runner.
    static void skid(uint32_t eid, int puffs, float duration);
    // Dust thrown up by a knock-back.
    static void knockbackDust(uint32_t eid, int puffs, float delay, float spread);
    static void footprint(uint32_t eid, bool left);
    // The entity's sprite blinks.
    static void flash(uint32_t eid, float duration, int times, float interval, int blend);
    static std::vector<Effect> takeEffects();
};
