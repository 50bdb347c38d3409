/*
 * Maps a time, normally running from 0 to 1, to the progress of an animation along a choice of
 * easing curves. tweenTo selects a curve by its type and hands the optional parameter array to the
 * elastic and custom curves; the other functions can equally be called directly. The functions
 * keep no state, so they may be called in any order. Times are not clamped, and some curves leave
 * the range 0 to 1 on purpose. Most in-out curves double the time and join two half-size pieces at
 * the middle.
 */
#include "actions/GXTweenFunction.h"

#include <cmath>

#include "renderer/GXMathBase.h"

// Every step is single precision unless a comment says otherwise: saved
// replays and the tests pin these exact values.

namespace gx {
namespace tweenfunc {

namespace {

const float kHalfPi = 1.5707964f;
// Offsets the 2^-10 (about 0.00098) that the exponential has left near time 0, so expoEaseIn
// starts close to 0.
const float kExpoInOffset = 0.001f;
const float kBackOvershoot = 1.70158f;
// Must stay kBackOvershoot + 1: the difference of the two is what makes backEaseIn reach 1 at time
// 1. The in-out pair below follows the same rule.
const float kBackOvershootPlusOne = 2.70158f;
const float kBackInOutOvershoot = 2.5949094f;  // 1.70158 x 1.525
const float kBackInOutOvershootPlusOne = 3.5949094f;
const float kDefaultPeriod = 0.3f;
const float kInOutPeriod = 0.45000002f;  // 0.3 x 1.5 in single precision

float pow2(float exponent)
{
    return std::pow(2.0f, exponent);
}

// Angle of the elastic curves: ((x pi) doubled) over the period.
float elasticAngle(float x, float period)
{
    // The products are taken from left to right; regrouping them can change the last bit of the
    // result.
    return x * kPi * 2.0f / period;
}

// Prevents a division by zero in elasticAngle. Only an exact zero is replaced; a negative period
// passes through.
float nonZeroPeriod(float period)
{
    return period == 0.0f ? kInOutPeriod : period;
}

}  // namespace

// easingParam may be null. Otherwise the elastic curves read element 0 as the period, and
// CustomEase reads up to element 7, so it needs at least eight floats. A null array gives the
// elastic curves a period of 0.3, whereas an explicit period of 0 becomes 0.45 further down.
float tweenTo(float time, TweenType type, float* easingParam)
{
    switch (type) {
        case CustomEase:
            return customEase(time, easingParam);
        case Linear:
            return linear(time);
        case SineEaseIn:
            return sineEaseIn(time);
        case SineEaseOut:
            return sineEaseOut(time);
        case SineEaseInOut:
            return sineEaseInOut(time);
        case QuadEaseIn:
            return quadEaseIn(time);
        case QuadEaseOut:
            return quadEaseOut(time);
        case QuadEaseInOut:
            return quadEaseInOut(time);
        case CubicEaseIn:
            return cubicEaseIn(time);
        case CubicEaseOut:
            return cubicEaseOut(time);
        case CubicEaseInOut:
            return cubicEaseInOut(time);
        case QuartEaseIn:
            return quartEaseIn(time);
        case QuartEaseOut:
            return quartEaseOut(time);
        case QuartEaseInOut:
            return quartEaseInOut(time);
        case QuintEaseIn:
            return quintEaseIn(time);
        case QuintEaseOut:
            return quintEaseOut(time);
        case QuintEaseInOut:
            return quintEaseInOut(time);
        case ExpoEaseIn:
            return expoEaseIn(time);
        case ExpoEaseOut:
            return expoEaseOut(time);
        case ExpoEaseInOut:
            return expoEaseInOut(time);
        case CircEaseIn:
            return circEaseIn(time);
        case CircEaseOut:
            return circEaseOut(time);
        case CircEaseInOut:
            return circEaseInOut(time);
        case ElasticEaseIn:
            return elasticEaseIn(time, easingParam != nullptr ? easingParam[0] : kDefaultPeriod);
        case ElasticEaseOut:
            return elasticEaseOut(time, easingParam != nullptr ? easingParam[0] : kDefaultPeriod);
        case ElasticEaseInOut:
            return elasticEaseInOut(time, easingParam != nullptr ? easingParam[0] : kDefaultPeriod);
        case BackEaseIn:
            return backEaseIn(time);
        case BackEaseOut:
            return backEaseOut(time);
        case BackEaseInOut:
            return backEaseInOut(time);
        case BounceEaseIn:
            return bounceEaseIn(time);
        case BounceEaseOut:
            return bounceEaseOut(time);
        case BounceEaseInOut:
            return bounceEaseInOut(time);
    }
    // Reached only by a type value that matches no case, which is eased like SineEaseInOut.
    return sineEaseInOut(time);
}

float linear(float time)
{
    return time;
}

// ---- sine --------------------------------------------------------------------------------

float sineEaseIn(float time)
{
    return 1.0f - std::cos(time * kHalfPi);
}

float sineEaseOut(float time)
{
    return std::sin(time * kHalfPi);
}

float sineEaseInOut(float time)
{
    // The cosine falls from 1 to -1, so the result rises from 0 through 0.5 at the middle to 1.
    return (std::cos(kPi * time) - 1.0f) * -0.5f;
}

// ---- polynomials -----------------------------------------------------------------------

float quadEaseIn(float time)
{
    return time * time;
}

float quadEaseOut(float time)
{
    return -time * (time - 2.0f);
}

float quadEaseInOut(float time)
{
    float t2 = time + time;
    if (t2 < 1.0f) {
        return 0.5f * t2 * t2;
    }
    // Second half, with u running from 0 to 1: time 0.75 gives u = 0.5 and -0.5 x (0.5 x -1.5 - 1)
    // = 0.875. At u = 0 the result is 0.5, where the first half ends.
    float u = t2 - 1.0f;
    return -0.5f * (u * (u - 2.0f) - 1.0f);
}

float cubicEaseIn(float time)
{
    return time * time * time;
}

float cubicEaseOut(float time)
{
    // u runs from -1 to 0, so the cube climbs from -1 to 0 and adding 1 lifts it to the range 0 to
    // 1: time 0.5 gives -0.125 + 1 = 0.875.
    float u = time - 1.0f;
    return u * u * u + 1.0f;
}

float cubicEaseInOut(float time)
{
    float t2 = time + time;
    if (t2 < 1.0f) {
        return 0.5f * t2 * t2 * t2;
    }
    float u = t2 - 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float quartEaseIn(float time)
{
    return time * time * time * time;
}

float quartEaseOut(float time)
{
    float u = time - 1.0f;
    // An even power loses the sign of u, so the result is negated here, unlike in the cubic and
    // quintic curves: time 0.5 gives -(0.0625 - 1) = 0.9375.
    return -(u * u * u * u - 1.0f);
}

float quartEaseInOut(float time)
{
    float t2 = time + time;
    if (t2 < 1.0f) {
        return 0.5f * t2 * t2 * t2 * t2;
    }
    float u = t2 - 2.0f;
    return -0.5f * (u * u * u * u - 2.0f);
}

float quintEaseIn(float time)
{
    return time * time * time * time * time;
}

float quintEaseOut(float time)
{
    float u = time - 1.0f;
    return u * u * u * u * u + 1.0f;
}

float quintEaseInOut(float time)
{
    float t2 = time + time;
    if (t2 < 1.0f) {
        return 0.5f * t2 * t2 * t2 * t2 * t2;
    }
    float u = t2 - 2.0f;
    return 0.5f * (u * u * u * u * u + 2.0f);
}

float quadraticIn(float time)
{
    return quadEaseIn(time);
}

float quadraticOut(float time)
{
    return quadEaseOut(time);
}

float quadraticInOut(float time)
{
    return quadEaseInOut(time);
}

// ---- exponential -------------------------------------------------------------------------

float expoEaseIn(float time)
{
    // Time 0 is answered exactly, as the formula would give slightly less than 0. At time 1 the
    // offset leaves 0.999.
    return time == 0.0f ? 0.0f : pow2(10.0f * (time - 1.0f)) - kExpoInOffset;
}

float expoEaseOut(float time)
{
    // Without the special case time 1 would give 1 - 2^-10, about 0.999. Time 0 needs none, since
    // 1 - 2^0 is already 0.
    return time == 1.0f ? 1.0f : 1.0f - pow2(-10.0f * time);
}

// Has no special cases for the ends: time 0 gives about 0.0005 and time 1 about 0.9995, while the
// halves meet at 0.5.
float expoEaseInOut(float time)
{
    float t2 = time + time;
    float u = t2 - 1.0f;
    if (t2 < 1.0f) {
        return 0.5f * pow2(10.0f * u);
    }
    return 0.5f * (2.0f - pow2(-10.0f * u));
}

// ---- circle: the roots and what follows them are taken in double -------------------------

float circEaseIn(float time)
{
    // Time 0.6 leaves 0.64, whose root 0.8 gives 0.2. A time beyond 1 makes this negative and the
    // result NaN.
    float square = 1.0f - time * time;
    return -static_cast<float>(std::sqrt(static_cast<double>(square)) - 1.0);
}

float circEaseOut(float time)
{
    float u = time - 1.0f;
    // The argument is a float, so this root is taken in single precision, unlike those in the
    // other two circle curves.
    return std::sqrt(1.0f - u * u);
}

float circEaseInOut(float time)
{
    float t2 = time + time;
    if (t2 < 1.0f) {
        float square = 1.0f - t2 * t2;
        return static_cast<float>(-0.5 * (std::sqrt(static_cast<double>(square)) - 1.0));
    }
    // u runs from -1 to 0: time 0.7 gives u = -0.6, a root of 0.8 and a result of 0.9.
    float u = t2 - 2.0f;
    float square = 1.0f - u * u;
    return static_cast<float>(0.5 * (std::sqrt(static_cast<double>(square)) + 1.0));
}

// ---- elastic -----------------------------------------------------------------------------

float elasticEaseIn(float time, float period)
{
    // The ends are returned exactly; the damped sine would leave a small residue at time 0.
    if (time == 0.0f || time == 1.0f) {
        return time;
    }
    period = nonZeroPeriod(period);
    // A quarter-period shift puts the sine at -1 when u is 0, so the curve arrives at 1 at the
    // end.
    float s = period / 4.0f;
    float u = time - 1.0f;
    return -pow2(10.0f * u) * std::sin(elasticAngle(u - s, period));
}

float elasticEaseOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f) {
        return time;
    }
    period = nonZeroPeriod(period);
    float s = period / 4.0f;
    // The swing around 1 dies away as the power shrinks; the quarter-period shift makes it start
    // from -1 + 1 = 0.
    return pow2(-10.0f * time) * std::sin(elasticAngle(time - s, period)) + 1.0f;
}

float elasticEaseInOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f) {
        return time;
    }
    period = nonZeroPeriod(period);
    float s = period / 4.0f;
    // u runs from -1 to 1 and changes sign at the middle, where both branches come to 0.5.
    float u = time + time - 1.0f;
    if (u < 0.0f) {
        return -0.5f * pow2(10.0f * u) * std::sin(elasticAngle(u - s, period));
    }
    return pow2(-10.0f * u) * std::sin(elasticAngle(u - s, period)) * 0.5f + 1.0f;
}

// ---- back ----------------------------------------------------------------------------------

float backEaseIn(float time)
{
    // Negative until time passes about 0.63, which is the pull back before the move: time 0.5
    // gives 0.25 x (1.35079 - 1.70158), about -0.088.
    return time * time * (kBackOvershootPlusOne * time - kBackOvershoot);
}

float backEaseOut(float time)
{
    float u = time - 1.0f;
    // Mirrors backEaseIn, so it passes the goal and returns: time 0.5 gives about 1.088.
    return u * u * (kBackOvershootPlusOne * u + kBackOvershoot) + 1.0f;
}

float backEaseInOut(float time)
{
    float t2 = time + time;
    if (t2 < 1.0f) {
        return 0.5f * t2 * t2 * (kBackInOutOvershootPlusOne * t2 - kBackInOutOvershoot);
    }
    float u = t2 - 2.0f;
    return 0.5f * u * u * (kBackInOutOvershootPlusOne * u + kBackInOutOvershoot) + 1.0f;
}

// ---- bounce --------------------------------------------------------------------------------

float bounceTime(float time)
{
    // The breakpoints are compared in double.
    const double t = time;
    // Four parabolas share the factor 7.5625, which is 2.75 squared, so this first one reaches 1
    // exactly at 1 / 2.75. The later ones are centred between their breakpoints and dip to 0.75,
    // 0.9375 and 0.984375, touching 1 at each breakpoint; changing one constant alone would make
    // the curve jump.
    if (t < 1.0 / 2.75) {
        return 7.5625f * time * time;
    }
    if (t < 2.0 / 2.75) {
        float u = time - 0.54545456f;
        return 7.5625f * u * u + 0.75f;
    }
    if (t < 2.5 / 2.75) {
        float u = time - 0.8181818f;
        return 7.5625f * u * u + 0.9375f;
    }
    float u = time - 0.95454544f;
    return 7.5625f * u * u + 0.984375f;
}

float bounceEaseIn(float time)
{
    // The bounce played backwards and upside down, so the small bounces come first.
    return 1.0f - bounceTime(1.0f - time);
}

float bounceEaseOut(float time)
{
    return bounceTime(time);
}

float bounceEaseInOut(float time)
{
    if (time < 0.5f) {
        // Time 0.25 takes bounceTime(0.5) = 0.765625, giving (1 - 0.765625) x 0.5, about 0.117.
        return (1.0f - bounceTime(1.0f - time * 2.0f)) * 0.5f;
    }
    return bounceTime(time * 2.0f - 1.0f) * 0.5f + 0.5f;
}

// ---- rate curves ---------------------------------------------------------------------------

float easeIn(float time, float rate)
{
    return std::pow(time, rate);
}

float easeOut(float time, float rate)
{
    // The inverse of easeIn at the same rate: with rate 2, easeIn takes 0.5 to 0.25 and this takes
    // 0.25 back to 0.5.
    return std::pow(time, 1.0f / rate);
}

float easeInOut(float time, float rate)
{
    float t2 = time + time;
    if (t2 < 1.0f) {
        return 0.5f * std::pow(t2, rate);
    }
    // The first half mirrored about the middle: with rate 2, time 0.25 gives 0.125 and time 0.75
    // gives 0.875.
    return 1.0f - 0.5f * std::pow(2.0f - t2, rate);
}

// ---- Bézier --------------------------------------------------------------------------------

float bezieratFunction(float a, float b, float c, float d, float t)
{
    // The four weights add up to 1, so t = 0 yields a and t = 1 yields d. With a = b = 0 and c = d
    // = 1, t = 0.25 gives 0.140625 + 0.015625 = 0.15625.
    float u = 1.0f - t;
    return a * std::pow(u, 3.0f) + 3.0f * b * t * std::pow(u, 2.0f) + 3.0f * c * std::pow(t, 2.0f) * u +
           d * std::pow(t, 3.0f);
}

float customEase(float time, float* easingParam)
{
    // Without parameters the curve is linear.
    if (easingParam == nullptr) {
        return time;
    }
    // Only the odd elements are read, and time serves directly as the curve parameter. The curve
    // therefore starts at element 1 and ends at element 7, which need not be 0 and 1.
    return bezieratFunction(easingParam[1], easingParam[3], easingParam[5], easingParam[7], time);
}

}  // namespace tweenfunc
}  // namespace gx
