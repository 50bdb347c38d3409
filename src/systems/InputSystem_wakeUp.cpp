// Standing up from a pose: sitting, lying down, kneeling or celebrating.
#include <algorithm>
#include <cmath>
#include <memory>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "systems/InputSystem.h"
#include "systems/RenderSystem.h"

namespace {

// The length of the "unsit" animation is clamped to these bounds, so 0.1 s counts as 0.3 and 5 s
// as 3.
constexpr float kMinSitDuration = 0.3f;
constexpr float kMaxSitDuration = 3.0f;
constexpr double kKneesDuration = 0.4;
constexpr double kLyingDuration = 1.0;
// Waking from lying down in a swordless entrance is a strange experience.
constexpr double kPsychedelicSeconds = 7.0;

// The duration times both the return of the collision box and the glide of the offsets, so the two
// end together.
struct WakeUp {
    const char* animation;
    const char* sound;
    double duration;
};

// The shadow and the reflection move from where the pose put them to their
// standing offsets over the wake-up's duration.
void glideOffsets(uint32_t eid, int shadowY, double duration)
{
    const int shadowFrom = Entity::get<ShadowComponent>(eid).offsetY;
    const int reflectionFrom = Entity::get<ReflectionComponent>(eid).offsetY;
    // Runs on later ticks, when either component may be gone, so each is checked again. With a
    // shadow going from 10 to 2 and a reflection from 8, t = 0.5 gives 6 and 4; t = 1 gives 2 and
    // 0.
    const auto apply = [shadowFrom, reflectionFrom, shadowY](uint32_t id, double t) {
        if (Entity::getComponent(ShadowComponent::cid, id) != nullptr) {
            Entity::getWritable<ShadowComponent>(id).offsetY =
                static_cast<int>(std::lround(shadowFrom + (shadowY - shadowFrom) * t));
        }
        if (Entity::getComponent(ReflectionComponent::cid, id) != nullptr) {
            Entity::getWritable<ReflectionComponent>(id).offsetY =
                static_cast<int>(std::lround(reflectionFrom * (1.0 - t)));
        }
    };
    // A zero duration, as after celebrating, rounds to no steps: the final offsets are set at once
    // and nothing is scheduled.
    const int steps = static_cast<int>(std::lround(duration / Tick::kStep));
    if (steps <= 0) {
        apply(eid, 1.0);
        return;
    }
    // The count has to outlive this call, so the callback shares ownership of it. It is raised
    // before use: the first call gives 1/steps and the last exactly 1, which lands on the standing
    // offsets.
    auto step = std::make_shared<int>(0);
    Tick::scheduleForEntity(eid, Tick::kStep, Tick::kStep, steps, [apply, step, steps](uint32_t id) {
        apply(id, static_cast<double>(++*step) / steps);
    });
}

}  // namespace

bool InputSystem::useWakeUp(System::Ent& ent)
{
    InputComponent& input = *ent.input;
    const uint32_t pose = input.flags & InputComponent::kPoses;
    // False means nothing was changed: there is no pose to leave, a cooldown is running, or the
    // current animation may not be interrupted.
    if (pose == 0 || input.hasCooldowns()) {
        return false;
    }
    const RenderComponent& render = *ent.render;
    if (!render.animName.empty() && (render.flags & RenderComponent::kAnimOverridable) == 0) {
        return false;
    }
    const int shadowY = static_cast<int>(ent.profile->getFloat("shadow.offsetY", 0));
    const Area& area = Area::area();
    WakeUp wake{};
    // If several pose bits are set, the first match wins: sitting, then kneeling, then lying. What
    // remains is celebrating, which ends without a delay.
    if ((pose & InputComponent::kSitting) != 0) {
        // The area's pattern changes only the sound; animation and duration stay the same.
        const bool slow = area.pattern == kPatternBeforeBoss3;
        wake = {"unsit", slow ? "unsit" : "unsitFast",
                clampf(ent.getAnimDuration("unsit"), kMinSitDuration, kMaxSitDuration)};
    } else if ((pose & InputComponent::kOnKnees) != 0) {
        wake = {"kneesUp", "kneesUp", kKneesDuration};
    } else if ((pose & InputComponent::kLyingDown) != 0) {
        wake = {"wakeUp", "wakeUp", kLyingDuration};
    } else {
        wake = {"uncelebrate", "uncelebrate", 0};
    }

    // Every pose bit goes at once, so a second call stops at the check above. The local copy keeps
    // the old pose for the lens effect below.
    input.flags &= ~InputComponent::kPoses;
    if (ent.health->full()) {
        ent.health->rechargeDuration = 0;
    }
    // Solid again once standing: the collision box comes back from the
    // profile, weightless.
    Tick::scheduleForEntity(ent.eid, static_cast<float>(wake.duration), [](uint32_t id) {
        if (Entity::getComponent(CollisionComponent::cid, id) == nullptr) {
            return;
        }
        const ProfileComponent& profile = Entity::get<ProfileComponent>(id);
        CollisionComponent& collision = Entity::getWritable<CollisionComponent>(id);
        collision.mass = 0;
        collision.mask = static_cast<uint64_t>(
            Kit::parseFlags(profile.getString("collision.mask", ""), Words::kFilters));
    });
    if (ent.render->full()) {
        ent.render->setAnimation(wake.animation, 0, RenderSystem::getAnimKey(ent, "idle", false), -1);
        // Set after the animation starts. Without the overridable flag another wake-up cannot cut
        // in, and while input is locked MoveSystem takes no walking direction from it.
        ent.render->flags = (ent.render->flags & ~RenderComponent::kAnimOverridable) |
                            RenderComponent::kAnimInputLocked;
    }
    if (ent.profile->profile != nullptr) {
        ent.profile->profile->playSound(wake.sound, false, ent.eid, false);
    }
    glideOffsets(ent.eid, shadowY, wake.duration);
    // An exact comparison: lying down combined with another pose bit does not count, and the area
    // needs both flags.
    if (pose == InputComponent::kLyingDown && (area.flags & kFlagEntrance) != 0 &&
        (area.flags & kFlagSwordless) != 0) {
        Lens::pushEffect(new Lens::Psychedelic(kPsychedelicSeconds));
    }
    GameScene::pingHud(true);
    return true;
}
