// The camera and its stack of screen effects.
#include "fx/Lens.h"

#include <algorithm>
#include <cmath>

#include "base/Kit_random.h"

namespace {

constexpr double kYear = 31536000.0;
constexpr double kHalfPi = 1.5707963267948966;

Lens::Cameras camsBase;
Lens::Cameras camsFinal;
std::vector<Lens::Effect*> effects;

}  // namespace

// ---- cameras -----------------------------------------------------------------------------

Lens::Cameras::Cameras() : outside(0, 0, 1), inside(0, 0, 1) {}

Lens::Cameras::Cameras(const V3f& outside, const V3f& inside) : outside(outside), inside(inside) {}

bool Lens::Cameras::isZero() const
{
    return outside == V3f(0, 0, 1) && inside == V3f(0, 0, 1);
}

// ---- effects -----------------------------------------------------------------------------

Lens::Effect::Effect(double duration) : remaining(duration < 0 ? kYear : duration), duration(duration) {}

Lens::Effect::~Effect() = default;

double Lens::Effect::getAlpha(double dt)
{
    remaining -= dt;
    if (remaining <= 0 || duration <= 0) {
        return 1.0;
    }
    double p = (duration - remaining) / duration;
    if (ease == 1) {
        p = p * std::sin(p * kHalfPi);
    } else if (ease == 2) {
        p = p * std::cos(p * kHalfPi);
    }
    return std::clamp(std::fabs(p), 0.0, 1.0);
}

Lens::Shake::Shake(double duration, float strength) : Effect(duration), strength(strength) {}

bool Lens::Shake::animate(double dt, Cameras& /*base*/, Cameras& offsets)
{
    const double p = getAlpha(dt);
    if (p >= 1.0) {
        return false;
    }
    double ramp = 1.0;
    if (p < 0.2) {
        ramp = p / 0.2;
    } else if (p >= 0.8) {
        ramp = 1.0 - (p - 0.8) / 0.2;
    }
    offsets.outside.x += drandf() * static_cast<float>(ramp) * strength;
    offsets.outside.y += drandf() * static_cast<float>(ramp) * strength;
    return true;
}

// ---- the stack ---------------------------------------------------------------------------

void Lens::animate(double frameTime)
{
    Cameras offsets(V3f(0, 0, 0), V3f(0, 0, 0));
    for (size_t i = 0; i < effects.size();) {
        Effect* effect = effects[i];
        if (effect->animate(frameTime, camsBase, offsets)) {
            ++i;
            continue;
        }
        // The effect may have pushed others: find it again before removing.
        effects.erase(std::find(effects.begin(), effects.end(), effect));
        delete effect;
    }
    camsFinal.outside = camsBase.outside + offsets.outside;
    camsFinal.inside = camsBase.inside + offsets.inside;
}

void Lens::pushEffect(Effect* effect)
{
    if (effect == nullptr) {
        return;
    }
    if (dynamic_cast<Psychedelic*>(effect) != nullptr) {
        for (size_t i = 0; i < effects.size();) {
            if (dynamic_cast<Psychedelic*>(effects[i]) == nullptr) {
                ++i;
                continue;
            }
            Effect* old = effects[i];
            effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
            delete old;
        }
    }
    effects.push_back(effect);
}

void Lens::clearAll()
{
    std::vector<Effect*> gone;
    gone.swap(effects);
    for (Effect* effect : gone) {
        delete effect;
    }
}

void Lens::resetCamera()
{
    camsBase = Cameras();
    camsFinal = Cameras();
}

void Lens::addForeverEffects() {}

const std::vector<Lens::Effect*>& Lens::getEffects()
{
    return effects;
}

const V3f& Lens::getCameraPos()
{
    return camsFinal.outside;
}

const V3f& Lens::getInsideCameraPos()
{
    return camsFinal.inside;
}

const V3f& Lens::getBaseCameraPos()
{
    return camsBase.outside;
}

const V3f& Lens::getBaseInsideCameraPos()
{
    return camsBase.inside;
}
