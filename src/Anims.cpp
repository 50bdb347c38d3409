// The game's animated effects and notices.
#include "Anims.h"

#include <cctype>

#include "Words.h"

namespace {

std::vector<std::string>& achievementNotices()
{
    static std::vector<std::string> notices;
    return notices;
}

constexpr size_t kMaxEffects = 256;

struct EffectRing {
    Anims::Effect items[kMaxEffects];
    size_t first = 0;
    size_t count = 0;

    void push(const Anims::Effect& e)
    {
        if (count == kMaxEffects) {
            first = (first + 1) % kMaxEffects;
            --count;
        }
        items[(first + count) % kMaxEffects] = e;
        ++count;
    }
};

EffectRing& effects()
{
    static EffectRing ring;
    return ring;
}

}  // namespace

void Anims::ripple(const V3f& pos, int type)
{
    effects().push(Effect{"ripple", 0, pos, type, 0});
}

void Anims::skid(uint32_t eid, int puffs, float duration)
{
    effects().push(Effect{"skid", eid, V3f(), puffs, duration});
}

void Anims::knockbackDust(uint32_t eid, int puffs, float delay, float)
{
    effects().push(Effect{"knockbackDust", eid, V3f(), puffs, delay});
}

void Anims::footprint(uint32_t eid, bool left)
{
    effects().push(Effect{"footprint", eid, V3f(), left ? 1 : 0, 0});
}

void Anims::flash(uint32_t eid, float duration, int times, float, int)
{
    effects().push(Effect{"flash", eid, V3f(), times, duration});
}

std::vector<Anims::Effect> Anims::takeEffects()
{
    EffectRing& ring = effects();
    std::vector<Effect> taken;
    taken.reserve(ring.count);
    for (size_t i = 0; i < ring.count; ++i) {
        taken.push_back(ring.items[(ring.first + i) % kMaxEffects]);
    }
    ring.count = 0;
    ring.first = 0;
    return taken;
}

void Anims::achievement(AchievementType type)
{
    std::string image = achievementImage(type);
    if (!image.empty()) {
        achievementNotices().push_back(std::move(image));
    }
}

std::string Anims::achievementImage(AchievementType type)
{
    std::string word = Words::reverseLookup(Words::kAchievements, type);
    if (word.empty()) {
        return word;
    }
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return "Achievement" + word + ".png";
}

std::vector<std::string> Anims::takeAchievementNotices()
{
    std::vector<std::string> taken;
    taken.swap(achievementNotices());
    return taken;
}
