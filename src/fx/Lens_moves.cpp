// The lens's timed camera moves: the inside camera's slide, the outside
// camera's zoom and nudge, and the head-up display's height.
#include "fx/Lens.h"

#include <cmath>

#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"

Lens::Slide::Slide(double duration, const V3f& from, const V3f& to, EaseType ease) : Effect(duration), from(from), to(to)
{
    this->ease = ease;
}

bool Lens::Slide::animate(double dt, Cameras& base, Cameras& /*offsets*/)
{
    const double p = getAlpha(dt);
    if (p >= 1.0) {
        // The last frame lands on the target as given, fractions and all.
        base.inside = to;
        return false;
    }
    // Whole pixels while moving, so the tiles do not shimmer.
    const V3f m = mix(from, to, p);
    base.inside = V3f(std::round(m.x), std::round(m.y), m.z);
    return true;
}

Lens::Zoom::Zoom(double duration, const V3f& from, const V3f& to, EaseType ease) : Effect(duration), from(from), to(to)
{
    this->ease = ease;
}

bool Lens::Zoom::animate(double dt, Cameras& base, Cameras& /*offsets*/)
{
    const double p = getAlpha(dt);
    if (p >= 1.0) {
        base.outside = to;
        return false;
    }
    base.outside = mix(from, to, p);
    return true;
}

Lens::NudgeOutside::NudgeOutside(double duration, const V3f& from, const V3f& to, EaseType ease)
    : Effect(duration), from(from), to(to)
{
    this->ease = ease;
}

bool Lens::NudgeOutside::animate(double dt, Cameras& /*base*/, Cameras& offsets)
{
    const double p = getAlpha(dt);
    if (p >= 1.0) {
        return false;
    }
    offsets.outside = offsets.outside + mix(from, to, p);
    return true;
}

Lens::HudY::HudY(double duration, double from, double to, EaseType ease) : Effect(duration), from(from), to(to)
{
    this->ease = ease;
}

bool Lens::HudY::animate(double dt, Cameras& /*base*/, Cameras& /*offsets*/)
{
    const double p = getAlpha(dt);
    void (*const place)(float) = getStage().hudY;
    const float y = p >= 1.0 ? static_cast<float>(to)
                             : mixf(static_cast<float>(from), static_cast<float>(to), static_cast<float>(p));
    if (place != nullptr) {
        place(y);
    }
    return p < 1.0;
}
