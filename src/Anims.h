#pragma once
// The game's animated effects and notices. Main thread only.

#include <string>
#include <vector>

#include "Constants.h"
#include "KitTypes.h"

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
