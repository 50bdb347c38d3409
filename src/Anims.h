#pragma once
// The game's animated effects and notices. Main thread only.

#include <string>
#include <vector>

#include "Constants.h"
#include "KitTypes.h"
#include "Kit_directions.h"

class Sprite;
namespace gx {
struct Color3B;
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

    // ---- the companion and secrets ---------------------------------------------------
    // The companion ("Voz") talks: unless it is talking already, its "talk"
    // animation plays loops extra times, then idles, and its profile plays
    // the sound key. delay seconds ahead on the step clock (now for 0).
    static void vozTalk(const std::string& soundKey, int loops, float delay, bool flag);
    // Debris bursts from the secret wall of a side of the area as it opens
    // (pos: the wall's middle, count: the side, duration 1 with a shake).
    static void secretWall(CompassDir side, bool shake);
    // Item particles rise from an entity (count of them, duration: spread
    // in degrees).
    static void itemParticles(uint32_t eid, int count, float spread);
    // A burst of the element bits around the entity, delay seconds ahead
    // (pos.x: scale, count: particles).
    static void elementExplosion(uint32_t eid, float delay, float scale, int count, uint64_t elements);
    // A diamond marker at a point for duration seconds (count: size).
    static void debugDiamond(const V3f& point, const gx::Color3B& color, float size, float duration);
};
