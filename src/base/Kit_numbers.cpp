// Clamps, range tests, roundings, mixes and waves. Their behaviour at the
// edges (NaN, infinities, reversed bounds) is relied on by game logic and
// saved data, so each rule here is deliberate.
#include "base/Kit_numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "base/Kit_random.h"

namespace {

// Settles special values before ordinary arithmetic, so that NaN and infinities have a fixed
// outcome in the clamps. The two-sided clamps first make the input finite and then apply the
// bounds. The waves reduce time to a position within the period, fold its second half back and
// pass the result through the unit clamp.
template <typename T>
T clampOrdered(T x, T lo, T hi)
{
    // Reversed bounds always give lo: with lo 5 and hi 2, both 3 and 7 become 5.
    T top = std::max(lo, hi);
    return x > top ? top : std::max(x, lo);
}

// Either infinity becomes largest, so clampf(-INFINITY, 0, 1) gives 1.
template <typename T>
T finiteOrZero(T x, T largest)
{
    if (std::isnan(x)) {
        return 0;
    }
    return std::isinf(x) ? largest : x;
}

template <typename T>
T clampUnit(T x)
{
    if (std::isnan(x)) {
        return 0;
    }
    if (std::isinf(x) || x > 1) {
        return 1;
    }
    return std::max(x, T(0));
}

// Unlike the other clamps, this one sends minus infinity to 0.
template <typename T>
T clamp0(T x, T largest)
{
    if (std::isnan(x) || x == -INFINITY) {
        return 0;
    }
    return x == INFINITY ? largest : std::max(x, T(0));
}

template <typename T>
bool inClosedRange(T a, T b, T x)
{
    return std::min(a, b) <= x && x <= std::max(a, b);
}

// fmod(t, p) over half a period: 0..1 in the first half, 1..2 in the second.
float halfPeriods(float t, float p)
{
    return std::fmod(t, p) / (p * 0.5f);
}

}  // namespace

float clampf(float x, float lo, float hi) { return clampOrdered(finiteOrZero(x, FLT_MAX), lo, hi); }
double clampd(double x, double lo, double hi) { return clampOrdered(finiteOrZero(x, DBL_MAX), lo, hi); }
float clampf01(float x) { return clampUnit(x); }
double clampd01(double x) { return clampUnit(x); }
float clampf0(float x) { return clamp0(x, FLT_MAX); }
double clampd0(double x) { return clamp0(x, DBL_MAX); }

bool betweeni(int a, int b, int x) { return inClosedRange(a, b, x); }
bool betweenf(float a, float b, float x) { return inClosedRange(a, b, x); }
bool betweend(double a, double b, double x) { return inClosedRange(a, b, x); }

int defaulti(int x, int d) { return x != 0 ? x : d; }
float defaultf(float x, float d) { return x == 0 ? d : x; }
double defaultd(double x, double d) { return x == 0 ? d : x; }

int x100(float x) { return static_cast<int>(std::round(x * 100.0f)); }
int64_t x100(double x) { return static_cast<int64_t>(std::round(x * 100.0)); }
// The pass through float keeps 24 bits, so 16777217 ms becomes 16777216.
int ms(double seconds) { return static_cast<int>(std::round(static_cast<float>(seconds * 1000.0))); }

int withinRange(int a, int b, float t)
{
    // From 10 to 20 with t 0.25, the offset 2.5 rounds to 3, giving 13.
    return clampi(a + static_cast<int>(std::round(t * static_cast<float>(b - a))), a, b);
}

// Wraps at 32 bits rather than overflowing.
int squared(int x) { return static_cast<int>(static_cast<unsigned>(x) * static_cast<unsigned>(x)); }
float squared(float x) { return x * x; }
double squared(double x) { return x * x; }


float reciprocal(float x) { return x == 0 ? 0 : 1 / x; }
double reciprocal(double x) { return x == 0 ? 0 : 1 / x; }

float prepRoundf(float x)
{
    // 2.5 becomes 2.499 and then rounds down; fmod keeps the sign, so -2.5 is left alone.
    return std::fabs(std::fmod(x, 1.0f) - 0.5f) < 0.001f ? x - 0.001f : x;
}

float mixf(float a, float b, float t) { return a * (1 - t) + b * t; }
double mix(double a, double b, double t) { return a * (1 - t) + b * t; }
// t mixes within each pair, s between the pairs: s 1 and t 0 give c.
float mix4f(float s, float t, float a, float b, float c, float d) { return mixf(mixf(a, b, t), mixf(c, d, t), s); }

namespace Kit {

float triangleWave(float t, float p)
{
    float x = halfPeriods(t, p);
    if (x > 1) {
        x = 2 - x;
    }
    // A negative t ends at 0 here, and so does the NaN from a zero period.
    return clampf01(x);
}

float sineWave(float t, float p)
{
    float x = halfPeriods(t, p);
    if (x > 1) {
        x = 2 - x;
    }
    // The cosine is folded into 1 - cos: x 0.5 gives about 0.293.
    auto y = static_cast<float>(1 + std::cos(x * M_PI / 2));
    if (y > 1) {
        y = 2 - y;
    }
    return clampf01(y);
}

float squareWave(float t, float p)
{
    return halfPeriods(t, p) > 1 ? 1.0f : 0.0f;
}

int randomUnique(int count, std::vector<int>& used)
{
    std::vector<int> candidates;
    // Only the size is compared, so duplicates in used also count towards exhaustion.
    if (static_cast<int>(used.size()) < count) {
        std::set<int> taken(used.begin(), used.end());
        for (int i = 0; i < count; ++i) {
            if (taken.count(i) == 0) {
                candidates.push_back(i);
            }
        }
    }
    // Drawn even when nothing is left, so each call makes one draw.
    auto r = static_cast<int>(drandu(static_cast<unsigned long>(std::max(count, 0))));
    if (candidates.empty()) {
        // This repeat is not added to used.
        return r;
    }
    // With count 5 and used {1, 3}, the candidates are {0, 2, 4}; a draw of 4 picks index 1, the
    // value 2.
    int chosen = candidates[static_cast<size_t>(r) % candidates.size()];
    used.push_back(chosen);
    return chosen;
}

}  // namespace Kit
