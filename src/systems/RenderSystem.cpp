// Entity presentation.
#include "systems/RenderSystem.h"

#include <algorithm>

#include "Area.h"
#include "Game.h"
#include "Kit_numbers.h"
#include "Profile.h"
#include "World.h"
#include "components/AttackComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"

namespace {

float _fluxAlpha = 1.0f;
double _countdown = 0.0;
int _verbosity = 0;
float _lightness = 1.0f;
float _outdoorness = 1.0f;
double bossTimer = 0.0;

}  // namespace

void RenderSystem::animate(double frameTime, double alpha)
{
    if (_countdown > 0.0) {
        _countdown = frameTime < _countdown ? _countdown - frameTime : 0.0;
    }
    if (!Game::isPaused()) {
        bossTimer = std::max(bossTimer - frameTime, 0.0);
    }
}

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

void RenderSystem::setCountdown(double seconds)
{
    _countdown = seconds > 0.0 ? seconds : 0.0;
}

bool RenderSystem::hasCountdown()
{
    return _countdown > 0.0;
}

void RenderSystem::setVerbosity(int level)
{
    _verbosity = level;
}

int RenderSystem::getVerbosity()
{
    return _verbosity;
}

void RenderSystem::setAttributes(const V3i& pos)
{
    const Area& area = Area::area(pos);
    _outdoorness = area.outdoorness;
    _lightness = area.lightness;
}

float RenderSystem::getLightness()
{
    if (_outdoorness > 0.0f && !World::isClear()) {
        return mixf(_lightness, _lightness * static_cast<float>(Game::getLight()), _outdoorness);
    }
    return _lightness;
}

void RenderSystem::setBossTimer(double seconds)
{
    bossTimer = seconds;
}

double RenderSystem::getBossTimer()
{
    return bossTimer;
}
