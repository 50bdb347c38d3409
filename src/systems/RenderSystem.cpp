// Entity presentation.
#include "systems/RenderSystem.h"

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
float _lightness = 1.0f;
float _outdoorness = 1.0f;
double bossTimer = 0.0;
int _verbosity = 0;

// The profile has the animation, in the render component's skin or plain.
bool hasAnimation(const System::Ent& ent, const std::string& name)
{
    const Profile* profile = ent.profile->profile;
    return profile != nullptr && (profile->hasAnimation(name + ent.render->skin) || profile->hasAnimation(name));
}

}  // namespace

void RenderSystem::animate(double frameTime, double alpha)
{
    if (!Game::isPaused()) {
        bossTimer = std::max(bossTimer - frameTime, 0.0);
    }
}

void RenderSystem::setFluxAlpha(float alpha)
{
    _fluxAlpha = alpha;
}

float RenderSystem::getFluxAlpha()
{
    return _fluxAlpha;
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

void RenderSystem::setVerbosity(int level)
{
    _verbosity = level;
}

int RenderSystem::getVerbosity()
{
    return _verbosity;
}

std::string RenderSystem::getAnimKey(const System::Ent& ent, const std::string& name, bool forced)
{
    if (name.empty()) {
        return name;
    }
    const CompassDir dir = ent.getAnyDir();
    std::string base = name;
    if (ent.attack->full() && (name == "idle" || name == "run")) {
        const std::string stance = name + "2";
        if (ent.attack->attackCount % 2 != 0 && hasAnimation(ent, stance)) {
            base = stance;
        }
    }
    // Straight north and south may be forced; the diagonals are only tried.
    const char* suffix = nullptr;
    bool sure = false;
    switch (dir) {
    case kCompassN:
        suffix = "N";
        sure = forced;
        break;
    case kCompassS:
        suffix = "S";
        sure = forced;
        break;
    case kCompassNW:
    case kCompassNE:
        suffix = forced ? nullptr : "NE";
        break;
    case kCompassSW:
    case kCompassSE:
        suffix = forced ? nullptr : "SE";
        break;
    default:
        break;
    }
    if (suffix != nullptr) {
        const std::string key = base + suffix;
        if (sure || hasAnimation(ent, key)) {
            return key;
        }
    }
    return hasAnimation(ent, base) ? base : name;
}
