// The lens's full-screen colour swirl: its strength over time, which the
// presentation reads to tint the picture and its shadows.
#include "fx/Lens.h"

#include <cmath>

#include "base/Kit_numbers.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// The share of the effect's time over which the strength rises.
constexpr double kRise = 0.381924;

float strength = 0;

}  // namespace

Lens::Psychedelic::Psychedelic(double duration) : Effect(duration) {}

Lens::Psychedelic::~Psychedelic()
{
    strength = 0;
}

bool Lens::Psychedelic::animate(double dt, Cameras& /*base*/, Cameras& /*offsets*/)
{
    strength = 0;
    const double p = getAlpha(dt);
    if (p >= 1.0) {
        return false;
    }
    double s = p <= kRise ? p / kRise : 1.0 - (p - kRise) / (1.0 - kRise);
    s *= clampd01(duration / 7.0);
    strength = static_cast<float>(std::sin(clampd01(s) * kHalfPi));
    return true;
}

float Lens::Psychedelic::getStrength()
{
    return strength;
}
