/*
 * Parses, prints and converts the vector and colour values, and computes their integer keys and
 * the byte hashes. Text is cut by split and read component by component in the list form of set;
 * desc streams the components back out, the float ones in the IntValF format. Colours go from
 * bytes to HSV in the ColorHSV constructor, are altered there, and return through toRGB, which
 * does the clamping. The hashes share one multiply-then-xor byte step, and hash32 carries its
 * running value in the caller's variable, so successive calls chain.
 */
#include "base/KitTypes.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"

// ---- IntVal -----------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const IntValF& number)
{
    const float magnitude = std::fabs(number.value);
    if (magnitude == 0.0f) {
        return out << '0';
    }
    // fixed and setprecision stick to a stream, so both are saved and put back. The precision is
    // chosen before rounding: 9.96 still counts as below 10 and prints as "10.0".
    const auto flags = out.flags();
    const auto precision = out.precision();
    out << std::fixed
        << std::setprecision(magnitude <= 0.1f ? 2 : magnitude < 10.0f ? 1 : 0)
        << static_cast<double>(number.value);
    out.flags(flags);
    out.precision(precision);
    return out;
}

namespace {

// The comma fold runs left to right and sets the separator only after the first number, so there
// is no leading or trailing space.
template <class... Numbers>
std::string describe(const Numbers&... numbers)
{
    std::ostringstream text;
    const char* separator = "";
    ((text << separator << numbers, separator = " "), ...);
    return text.str();
}

}  // namespace

// ---- V2f ----------------------------------------------------------------------

void V2f::set(const std::vector<std::string>& parts, size_t i)
{
    if (i >= parts.size()) {
        clear();
        return;
    }
    x = Kit::readFloat(parts[i]);
    // A lone part fills both components: "5" gives (5, 5), where V3f would give (5, 0, 0).
    y = i + 1 < parts.size() ? IntValF(Kit::readFloat(parts[i + 1])) : x;
}

void V2f::set(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    split(text, separator, parts, true);
    set(parts, 0);
}

float V2f::length() const
{
    return std::sqrt(lengthSquared());
}

void V2f::normalize()
{
    // Guards against 0 / 0, which would leave NaN in both components. The length is taken once,
    // before either component changes: (3, 4) becomes (0.6, 0.8).
    if (!isZero()) {
        *this /= length();
    }
}

std::string V2f::desc(int) const
{
    return describe(x, y);
}

// ---- V3f ----------------------------------------------------------------------

void V3f::set(const std::vector<std::string>& parts, size_t i)
{
    auto part = [&](size_t k) {
        return i + k < parts.size() ? Kit::readFloat(parts[i + k]) : 0.0f;
    };
    set(part(0), part(1), part(2));
}

void V3f::set(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    split(text, separator, parts, true);
    set(parts, 0);
}

std::string V3f::desc(int) const
{
    return describe(x, y, z);
}

// ---- V3i ----------------------------------------------------------------------

V3i::V3i(const V3i& p, int direction) : V3i(p)
{
    // Dir numbering: south, west, north, east.
    switch ((direction + 4) % 4) {
    case 0:
        --y;
        break;
    case 1:
        --x;
        break;
    case 2:
        ++y;
        break;
    case 3:
        ++x;
        break;
    // Reached only by a negative remainder: direction -5 gives -1 and leaves p, while -1 gives 3
    // and steps east.
    default:
        break;
    }
}

V3i::V3i(Dir d)
{
    // x and y start at 0 from their member initialisers, so adding the step yields the step
    // itself; an out-of-range d leaves (0, 0, 0).
    addDir(d, x, y);
}

V3i::V3i(CompassDir d)
{
    addCompassDir(d, x, y);
}

V3i::V3i(Quadrant q)
{
    // These are full diagonal steps, like offsetQuadrantX and offsetQuadrantY, not the 0 or 1
    // offsets of addQuadrant.
    static constexpr int kSteps[4][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    if (q >= 0 && q < 4) {
        x = kSteps[q][0];
        y = kSteps[q][1];
    }
}

V3i::V3i(const gx::Vec2& v)
    : x(static_cast<int>(std::lroundf(v.x))), y(static_cast<int>(std::lroundf(v.y)))
{
}

V3i::V3i(const gx::Vec3& v)
    : x(static_cast<int>(std::lroundf(v.x))),
      y(static_cast<int>(std::lroundf(v.y))),
      z(static_cast<int>(std::lroundf(v.z)))
{
}

void V3i::set(const std::vector<std::string>& parts, size_t i)
{
    int* components[3] = {&x, &y, &z};
    // On a fresh V3i the kept components are 0, so the parts "4" and "7" give (4, 7, 0).
    for (size_t k = 0; k < 3 && i + k < parts.size(); ++k) {
        *components[k] = static_cast<int>(Kit::readLong(parts[i + k]));
    }
}

void V3i::set(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    split(text, separator, parts, true);
    // Stricter than the list form: "4,7" becomes INVALID rather than (4, 7, 0). Parts after the
    // third are ignored.
    if (parts.size() < 3) {
        invalidate();
        return;
    }
    set(parts, 0);
}

uint64_t V3i::hash() const
{
    // Going through uint32_t makes a negative component wrap cleanly: -1 packs as 0xFFFF. (2, 1,
    // 0) gives 65536 + 2 + 1 = 65539. The final 1 keeps the key from ever being 0; coordinates
    // 65536 apart share a key.
    return ((uint64_t(uint32_t(z) & 0xFFFF)) << 32) + ((uint64_t(uint32_t(y) & 0xFFFF)) << 16) +
           (uint64_t(uint32_t(x) & 0xFFFF)) + 1;
}

uint32_t V3i::hash32() const
{
    // Components 256 apart collide here. (2, 1, 0) gives 256 + 2 + 1 = 259, and the result is
    // never 0.
    return ((uint32_t(z) & 0xFF) << 16) + ((uint32_t(y) & 0xFF) << 8) + (uint32_t(x) & 0xFF) + 1;
}

int V3i::distanceSquared(const V3i& o) const
{
    // Wraps at 32 bits like the rest of the integer arithmetic.
    const uint32_t dx = uint32_t(x) - uint32_t(o.x);
    const uint32_t dy = uint32_t(y) - uint32_t(o.y);
    const uint32_t dz = uint32_t(z) - uint32_t(o.z);
    // A negative difference still squares correctly modulo 2^32: -3 contributes 9. Sums from 2^31
    // upwards come back negative.
    return static_cast<int>(dx * dx + dy * dy + dz * dz);
}

void V3i::validate()
{
    // Only the exact triple (-1, -1, -1) is reset; (-1, -1, 0) counts as valid and stays.
    if (!isValid()) {
        clear();
    }
}

std::string V3i::desc() const
{
    return describe(x, y, z);
}

// ---- ColorHSV -----------------------------------------------------------------

namespace {

// 0 for a NaN or anything below 0, 255 above 1 (infinity too), else the
// fraction of 255, truncated.
uint8_t toByte(float value)
{
    // NaN needs its own test: it fails both range comparisons and would reach the integer cast,
    // which is undefined for it.
    if (std::isnan(value) || value < 0.0f) {
        return 0;
    }
    if (value > 1.0f) {
        return 255;
    }
    return static_cast<uint8_t>(static_cast<int>(value * 255.0f));
}

}  // namespace

ColorHSV::ColorHSV(const gx::Color3B& color)
{
    const int high = std::max({color.r, color.g, color.b});
    const int low = std::min({color.r, color.g, color.b});
    const float delta = static_cast<float>(high - low);
    v = high / 255.0f;
    // Black keeps h and s at 0 and avoids dividing by v.
    if (v == 0.0f) {
        return;
    }
    s = (delta / 255.0f) / v;
    // Grey has delta 0, so leaving here keeps the hue formulas from dividing by zero.
    if (s == 0.0f) {
        return;
    }
    // Ties go to red first, then green: yellow (255, 255, 0) takes this branch and gets a hue of
    // 1/6.
    if (high == color.r) {
        h = (static_cast<float>(color.g - color.b) * 0.16666667f) / delta;
    } else if (high == color.g) {
        h = (static_cast<float>(color.b - color.r) * 0.16666667f) / delta + 0.33333334f;
    } else {
        h = (static_cast<float>(color.r - color.g) * 0.16666667f) / delta + 0.6666667f;
    }
}

ColorHSV ColorHSV::operator/(const ColorHSV& o) const
{
    auto divide = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return ColorHSV(divide(h, o.h), divide(s, o.s), divide(v, o.v));
}

gx::Color3B ColorHSV::toRGB(float h, float s, float v)
{
    h = clampf01(h);
    s = clampf01(s);
    const uint8_t V = toByte(v);
    if (s == 0.0f) {
        return gx::Color3B(V, V, V);
    }
    const float sector = std::floor(h * 6.0f);
    // f is the position inside the sixth of the colour wheel. Hue 0.25 gives sector 1 and f 0.5;
    // with s and v at 1, Q is 127 and P is 0, so the result is (127, 255, 0).
    const float f = (h - sector / 6.0f) * 6.0f;
    const uint8_t P = toByte((1.0f - s) * v);
    const uint8_t Q = toByte((1.0f - f * s) * v);
    const uint8_t T = toByte((1.0f - s * (1.0f - f)) * v);
    switch (static_cast<int>(sector)) {
    case 0:
        return gx::Color3B(V, T, P);
    case 1:
        return gx::Color3B(Q, V, P);
    case 2:
        return gx::Color3B(P, V, T);
    case 3:
        return gx::Color3B(P, Q, V);
    case 4:
        return gx::Color3B(T, P, V);
    default:  // 5, and 6 for a hue of exactly 1
        return gx::Color3B(V, P, Q);
    }
}

gx::Color3B ColorHSV::saturate(const gx::Color3B& color, float factor)
{
    ColorHSV hsv(color);
    // May go above 1 or below 0; toRGB clamps it. A factor of 0 gives grey, and a grey stays grey.
    hsv.s *= factor;
    return hsv.toRGB();
}

float ColorHSV::getBrightness(const gx::Color3B& color)
{
    return clampf01(std::max({color.r, color.g, color.b}) / 255.0f);
}

float ColorHSV::getHue(const gx::Color3B& color)
{
    return ColorHSV(color).h;
}

gx::Color3B ColorHSV::shiftHue(const gx::Color3B& color, float amount)
{
    const ColorHSV hsv(color);
    const float direction = static_cast<double>(hsv.h) <= 0.1666667 ? -1.0f : 1.0f;
    float hue = hsv.h + direction * amount;
    // One turn is enough for amounts from 0 to 5/6, as the lowest hue is -1/6. Hue 0.05 moved by
    // 0.1 becomes -0.05, then 0.95.
    if (hue < 0.0f) {
        hue += 1.0f;
    }
    return toRGB(std::fmod(hue, 1.0f), hsv.s, hsv.v);
}

// ---- hashes -------------------------------------------------------------------

namespace {

constexpr uint32_t kFnvBasis = 0x811c9dc5u;
constexpr uint32_t kFnvPrime = 16777619u;

uint32_t hashText(const char* text)
{
    uint32_t h = kFnvBasis;
    // The first byte counts even when it is the terminator, and nothing past a
    // terminator is read.
    for (int i = 0;;) {
        h = (h * kFnvPrime) ^ static_cast<unsigned char>(text[i]);
        // The order matters: a terminator just hashed ends an empty string, and the count is
        // checked before the next byte is read, so text[1024] is never touched.
        if (text[i] == 0 || ++i >= 1024 || text[i] == 0) {
            return h;
        }
    }
}

}  // namespace

namespace Kit {

uint32_t hash32(const unsigned char* bytes, uint32_t& hash, int length, bool exactLength)
{
    // Zero doubles as "not started", so a caller begins with a zeroed variable and passes it on
    // from call to call.
    if (hash == 0) {
        hash = kFnvBasis;
    }
    for (int i = 0; i < length; ++i) {
        hash = (hash * kFnvPrime) ^ bytes[i];
        // The length test comes first so the look-ahead stays inside the buffer. Bytes 5, 0, 7
        // hash only the 5; bytes 0, 7 hash both.
        if (!exactLength && i + 1 < length && bytes[i + 1] == 0) {
            break;
        }
    }
    return hash;
}

uint32_t hash32(uint32_t value, uint32_t& hash)
{
    // Shifting fixes the byte order whatever the machine's own. The exact length is needed because
    // a value such as 256 has zero bytes that must count.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24),
    };
    return hash32(bytes, hash, 4, true);
}

uint32_t hash32Zeros(uint32_t hash, uint32_t count)
{
    // hash * prime^count, modulo 2^32 as every step of the byte loop is.
    uint32_t factor = kFnvPrime;
    // factor holds the prime raised to 1, 2, 4, 8 and so on. A count of 5, binary 101, multiplies
    // by the first and fourth powers; a count of 0 returns hash unchanged.
    for (; count != 0; count >>= 1) {
        if ((count & 1u) != 0) {
            hash *= factor;
        }
        factor *= factor;
    }
    return hash;
}

uint8_t hash8(const char* text)
{
    uint32_t x = hashText(text);
    // Each fold works on the result of the one before, so the three lines can't be merged or
    // reordered freely. The byte returned is the xor of the hash's lowest three bytes; the top one
    // cancels out.
    x ^= x >> 8;
    x ^= x >> 16;
    x ^= x >> 24;
    return static_cast<uint8_t>(x);
}

uint16_t hash16(const char* text)
{
    const uint32_t h = hashText(text);
    // Xors the upper half into the lower: 0x12345678 would give 0x444C.
    return static_cast<uint16_t>(h ^ (h >> 16));
}

}  // namespace Kit
