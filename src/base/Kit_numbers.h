#pragma once
// The toolkit's number helpers (Kit_numbers.cpp): waves, choice without
// repetition, clamps, mixes and roundings.

#include <cstdint>
#include <vector>

namespace Kit {

// ---- waves ------------------------------------------------------------------
// t a time, p a period in the same unit.
float triangleWave(float t, float p);  // 0 at the start of a period, 1 at its middle
float sineWave(float t, float p);      // the same, smoothly
float squareWave(float t, float p);    // 0 in the first half, 1 in the second

// ---- choice without repetition ----------------------------------------------
// A value in 0..count-1 not yet in used, appended to it; once all are used,
// any value in 0..count-1 and used stays as it is. Draws once from the
// seeded table either way.
int randomUnique(int count, std::vector<int>& used);

}  // namespace Kit

// ---- numeric helpers ----------------------------------------------------------
// Clamps: with lo above hi the result is always lo. In the float and double
// forms a NaN counts as 0 and an infinity of either sign as the largest
// finite value, so both infinities give the upper bound.
// The integer forms are inline: world creation calls them for every tile.
inline int clampi(int x, int lo, int hi)
{
    const int top = lo > hi ? lo : hi;
    return x > top ? top : (x > lo ? x : lo);
}
inline int clampi0(int x) { return x > 0 ? x : 0; }
float clampf(float x, float lo, float hi);
double clampd(double x, double lo, double hi);
float clampf01(float x);   // NaN gives 0, either infinity 1
double clampd01(double x);
float clampf0(float x);    // NaN and -inf give 0, +inf the largest float
double clampd0(double x);
// min(a, b) <= x <= max(a, b); a NaN is never between.
bool betweeni(int a, int b, int x);
bool betweenf(float a, float b, float x);
bool betweend(double a, double b, double x);
int defaulti(int x, int d);           // d when x is 0
float defaultf(float x, float d);     // d when x == 0 (a NaN is kept)
double defaultd(double x, double d);
int x100(float x);          // percent, halves away from zero
int64_t x100(double x);
int ms(double seconds);     // milliseconds, rounded through a float
int withinRange(int a, int b, float t);  // a + round(t * (b - a)), kept within a..b
int squared(int x);
float squared(float x);
double squared(double x);
// lroundf (halves away from zero) for |x| below 2^31, without the library
// call: the tile passes round once or twice per tile. x - trunc(x) is exact
// in floats, so the result is the same to the bit.
inline int roundHalfAway(float x)
{
    int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    if (f >= 0.5f) {
        ++i;
    } else if (f <= -0.5f) {
        --i;
    }
    return i;
}
inline int manhattanDist(int x1, int y1, int x2, int y2)
{
    return (x2 > x1 ? x2 - x1 : x1 - x2) + (y2 > y1 ? y2 - y1 : y1 - y2);
}
float reciprocal(float x);    // 0 for 0
double reciprocal(double x);
float prepRoundf(float x);
float mixf(float a, float b, float t);
double mix(double a, double b, double t);
float mix4f(float s, float t, float a, float b, float c, float d);
