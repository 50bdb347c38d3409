// Entity presentation.
#include "systems/RenderSystem.h"

#include "Profile.h"
#include "components/AttackComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"

namespace {

float _fluxAlpha = 1.0f;
int _verbosity = 0;

}  // namespace

void RenderSystem::animate(double frameTime, double alpha) {}

void RenderSystem::setFluxAlpha(float alpha)
{
    _fluxAlpha = alpha;
}

namespace {

// The profile has the animation for the entity's skin, or plainly.
bool hasAnim(const System::Ent& ent, const std::string& name)
{
    const Profile* profile = ent.profile->profile;
    return profile != nullptr &&
           (profile->hasAnimation(name + ent.render->skin) || profile->hasAnimation(name));
}

}  // namespace

std::string RenderSystem::getAnimKey(const System::Ent& ent, const std::string& name, bool forced)
{
    if (name.empty()) {
        return name;
    }
    const CompassDir dir = ent.getAnyDir();
    std::string base = name;
    if (ent.attack->full() && (name == "idle" || name == "run")) {
        base = name + "2";
        if (ent.attack->attackCount % 2 == 0 || !hasAnim(ent, base)) {
            base = name;
        }
    }
    const char* suffix = nullptr;
    if (dir == kCompassN) {
        suffix = "N";
    } else if (dir == kCompassS) {
        suffix = "S";
    } else if (!forced && (dir == kCompassNW || dir == kCompassNE)) {
        suffix = "NE";
    } else if (!forced && (dir == kCompassSW || dir == kCompassSE)) {
        suffix = "SE";
    }
    if (suffix != nullptr) {
        const std::string key = base + suffix;
        if (forced || hasAnim(ent, key)) {
            return key;
        }
    }
    return hasAnim(ent, base) ? base : name;
}

float RenderSystem::getFluxAlpha()
{
    return _fluxAlpha;
}

void RenderSystem::setVerbosity(int level)
{
    _verbosity = level;
}

int RenderSystem::getVerbosity()
{
    return _verbosity;
}
