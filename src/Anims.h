#pragma once
// The game's animated effects and notices. Main thread only.

#include <string>
#include <vector>

#include "Constants.h"
#include "KitTypes.h"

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

    // A short development notice in the lower middle of the play scene that
    // fades out; a new one replaces the text of the shown one. Nothing for
    // an empty text or before the play scene is built.
    static void debugAlert(const std::string& text);

    // ---- effects the simulation asks for ---------------------------------------
    // Each request waits, oldest first, until the play scene takes the list
    // to draw it; the 256 newest are kept. Asking allocates nothing.
    struct Effect {
        const char* kind;  // "ripple", "skid", "knockbackDust", "footprint", "flash", and
                           // the name of each function below that asks for one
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

    // ---- deaths, mechanisms and completion ---------------------------------------
    // The entity's death look (animated while its area is active).
    static void death(uint32_t eid, bool animate);
    // The body sinks into water or falls into a pit (count: the tile type).
    static void sinkOrFall(uint32_t eid, TileType tile, bool animate);
    // The entity's light shrinks away over seconds.
    static void shrinkLight(uint32_t eid, float seconds);
    // Drops of blood around a point (count: the drops).
    static void blood(const V3f& pos, int drops);
    // A puff of smoke and a beam of light where a foe vanished.
    static void smoke(const V3f& pos, int count);
    static void lightBeam(const V3f& pos, float duration);
    // The camera closes in on a point after delay seconds and stays there
    // for duration seconds (the request's duration).
    static void zoomInOn(const V3f& point, float delay, float zoomTime, float duration);
    // One blast of a dying boss; its item (count, 0 for none) is thrown out
    // at the boss's position as a pickup.
    static void bossExplosion(uint32_t eid, const V3f& size, ItemType item);
    // The entity's hit points shown as its sprite frame.
    static void hpToFrame(uint32_t eid);
    // The scale of the entity's light (the request's duration).
    static void setLightScale(uint32_t eid, float scale);
    // The entity's light fades out after delay over duration and goes.
    static void removeLight(uint32_t eid, float delay, float duration);
    static void lowerFirePillar(uint32_t eid);
    // A gate sinks into the ground; the seconds it takes (0 when not
    // animated: it is down at once).
    static float mooring(uint32_t eid, bool animate);
    static constexpr float kMooringDuration = 1.0f;
    // The area's item rises on a platform (count: the item).
    static void itemPlatform(ItemType item, float seconds);
    // A switch item shows the area's progress (the request's duration);
    // count: 1 when done, 3 when just earned.
    static void switchOverlay(uint32_t eid, float progress, bool done, bool justEarned);
    static void puzzleComplete();
    // The camera shows the way to the area at pos (x, y, z of the request).
    static void segue(const V3i& pos, float seconds);
    // Effects of one kind still waiting (not taken).
    static int countEffects(const char* kind);
    static std::vector<Effect> takeEffects();
};
