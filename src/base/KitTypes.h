#pragma once
// The small value types every game system passes around: the float vectors
// V2f and V3f, the area coordinate V3i, the float wrapper IntVal, the colour
// ColorHSV, and the FNV-1 hashes.
//
// World generation and save files depend on the exact formulas here (hash
// keys, rounding, how texts are read), so they are part of the data format.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Kit_directions.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "renderer/GXVec3.h"
#include "runtime/gxTypes.h"

// ---- IntVal -----------------------------------------------------------------
// One floating value F; the integer type I only says what the wrapper is
// built from. Every operation is the plain floating one (division by zero
// included).
template <class I, class F>
class IntVal {
public:
    constexpr IntVal() : value(0) {}
    template <class T, class = std::enable_if_t<std::is_arithmetic<T>::value>>
    constexpr IntVal(T number) : value(static_cast<F>(number))
    {
    }

    constexpr operator F() const { return value; }

    IntVal& operator+=(const IntVal& other) { value += other.value; return *this; }
    IntVal& operator-=(const IntVal& other) { value -= other.value; return *this; }
    IntVal& operator*=(const IntVal& other) { value *= other.value; return *this; }
    IntVal& operator/=(const IntVal& other) { value /= other.value; return *this; }

    F value;
};

using IntValF = IntVal<long, float>;
using IntValD = IntVal<long, double>;

// "0" for zero (either sign); otherwise fixed-point with 2 decimals up to
// 0.1, 1 below 10 and none above. The stream's own format is restored.
std::ostream& operator<<(std::ostream& out, const IntValF& number);

// ---- V2f ----------------------------------------------------------------------
struct V2f {
    constexpr V2f() = default;
    constexpr V2f(float x, float y) : x(x), y(y) {}
    constexpr V2f(const gx::Vec2& v) : x(v.x), y(v.y) {}
    // From parts[i] and parts[i + 1]; one part sets both, none gives (0, 0).
    V2f(const std::vector<std::string>& parts, size_t i) { set(parts, i); }
    // The text cut at the separator, empty pieces dropped, then as above.
    V2f(const std::string& text, char separator) { set(text, separator); }

    void set(const std::vector<std::string>& parts, size_t i);
    void set(const std::string& text, char separator);
    void set(float newX, float newY) { x = newX; y = newY; }
    void clear() { set(0.0f, 0.0f); }
    V2f& operator=(float both) { set(both, both); return *this; }
    V2f& operator=(const gx::Vec2& v) { set(v.x, v.y); return *this; }

    operator gx::Vec2() const { return gx::Vec2(x, y); }
    operator gx::Size() const { return gx::Size(x, y); }

    bool operator==(const V2f& o) const { return x.value == o.x.value && y.value == o.y.value; }
    bool operator!=(const V2f& o) const { return !(*this == o); }

    V2f operator+(float f) const { return V2f(x + f, y + f); }
    V2f operator-(float f) const { return V2f(x - f, y - f); }
    V2f operator*(float f) const { return V2f(x * f, y * f); }
    V2f operator/(float f) const { return V2f(x / f, y / f); }
    V2f operator+(const V2f& o) const { return V2f(x + o.x, y + o.y); }
    V2f operator-(const V2f& o) const { return V2f(x - o.x, y - o.y); }
    V2f operator*(const V2f& o) const { return V2f(x * o.x, y * o.y); }
    V2f operator/(const V2f& o) const { return V2f(x / o.x, y / o.y); }
    V2f& operator+=(float f) { return *this = *this + f; }
    V2f& operator-=(float f) { return *this = *this - f; }
    V2f& operator*=(float f) { return *this = *this * f; }
    V2f& operator/=(float f) { return *this = *this / f; }
    V2f& operator+=(const V2f& o) { return *this = *this + o; }
    V2f& operator-=(const V2f& o) { return *this = *this - o; }
    V2f& operator*=(const V2f& o) { return *this = *this * o; }
    V2f& operator/=(const V2f& o) { return *this = *this / o; }

    bool isZero() const { return x == 0.0f && y == 0.0f; }
    float lengthSquared() const { return x * x + y * y; }
    float length() const;
    // The zero vector is left as it is; test isZero first where it matters.
    void normalize();
    // The two components in the IntVal text form; the argument is unused.
    std::string desc(int unused = 0) const;

    IntValF x;
    IntValF y;

    static const V2f ZERO;
};

inline constexpr V2f V2f::ZERO{};

// ---- V3f ----------------------------------------------------------------------
struct V3f {
    constexpr V3f() = default;
    constexpr V3f(float x, float y, float z) : x(x), y(y), z(z) {}
    constexpr V3f(const gx::Vec3& v) : x(v.x), y(v.y), z(v.z) {}
    constexpr V3f(const V2f& v, float z) : x(v.x), y(v.y), z(z) {}

    // x, y, z from parts[i], [i + 1], [i + 2]; a missing part gives 0.
    void set(const std::vector<std::string>& parts, size_t i);
    void set(const std::string& text, char separator);
    void set(float newX, float newY, float newZ) { x = newX; y = newY; z = newZ; }
    void clear() { set(0.0f, 0.0f, 0.0f); }

    operator gx::Vec3() const { return gx::Vec3(x, y, z); }
    gx::Vec2 xy() const { return gx::Vec2(x, y); }

    bool operator==(const V3f& o) const
    {
        return x.value == o.x.value && y.value == o.y.value && z.value == o.z.value;
    }
    bool operator!=(const V3f& o) const { return !(*this == o); }

    V3f operator+(const V3f& o) const { return V3f(x + o.x, y + o.y, z + o.z); }
    V3f operator-(const V3f& o) const { return V3f(x - o.x, y - o.y, z - o.z); }
    V3f operator*(const V3f& o) const { return V3f(x * o.x, y * o.y, z * o.z); }
    V3f operator/(const V3f& o) const { return V3f(x / o.x, y / o.y, z / o.z); }
    V3f operator*(float f) const { return V3f(x * f, y * f, z * f); }
    V3f operator/(float f) const { return V3f(x / f, y / f, z / f); }
    V3f& operator+=(const V3f& o) { return *this = *this + o; }
    V3f& operator-=(const V3f& o) { return *this = *this - o; }
    V3f& operator*=(const V3f& o) { return *this = *this * o; }
    V3f& operator/=(const V3f& o) { return *this = *this / o; }
    V3f& operator*=(float f) { return *this = *this * f; }
    V3f& operator/=(float f) { return *this = *this / f; }

    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    std::string desc(int unused = 0) const;

    IntValF x;
    IntValF y;
    IntValF z;

    static const V3f ZERO;
    static const V3f UNIT_Z;
    static const V3f INVALID;  // marks a blank position
};

inline constexpr V3f V3f::ZERO{};
inline constexpr V3f V3f::UNIT_Z{0.0f, 0.0f, 1.0f};
inline constexpr V3f V3f::INVALID{-9876.0f, 0.0f, 0.0f};

// ---- V3i ----------------------------------------------------------------------
// An area coordinate: x and y on the world grid (y to the north), z the
// level.
struct V3i {
    constexpr V3i() = default;
    constexpr V3i(int x, int y, int z = 0) : x(x), y(y), z(z) {}
    // The neighbour of p one step in a four-way direction numbered as Dir;
    // the number is taken as (direction + 4) % 4 and a negative remainder
    // leaves p.
    V3i(const V3i& p, int direction);
    explicit V3i(Dir d);          // unit step
    explicit V3i(CompassDir d);   // unit step, z 0
    explicit V3i(Quadrant q);     // (1,-1), (-1,-1), (-1,1), (1,1), z 0
    // Components rounded to the nearest integer, halves away from zero.
    explicit V3i(const gx::Vec2& v);
    explicit V3i(const gx::Vec3& v);
    V3i(const std::vector<std::string>& parts, size_t i) { set(parts, i); }
    // Fewer than three numbers give INVALID.
    V3i(const std::string& text, char separator) { set(text, separator); }

    void clear() { set(0, 0, 0); }
    void set(int newX, int newY, int newZ) { x = newX; y = newY; z = newZ; }
    // Sets each component for which there is a part; keeps the others.
    void set(const std::vector<std::string>& parts, size_t i);
    void set(const std::string& text, char separator);

    constexpr bool operator==(const V3i& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const V3i& o) const { return !(*this == o); }
    constexpr bool operator==(int n) const { return x == n && y == n && z == n; }

    V3i operator+(const V3i& o) const { return V3i(x + o.x, y + o.y, z + o.z); }
    V3i operator-(const V3i& o) const { return V3i(x - o.x, y - o.y, z - o.z); }
    V3i operator*(const V3i& o) const { return V3i(x * o.x, y * o.y, z * o.z); }
    V3i operator/(const V3i& o) const { return V3i(x / o.x, y / o.y, z / o.z); }
    V3i& operator+=(const V3i& o) { return *this = *this + o; }
    V3i& operator-=(const V3i& o) { return *this = *this - o; }
    V3i& operator*=(const V3i& o) { return *this = *this * o; }
    V3i& operator/=(const V3i& o) { return *this = *this / o; }

    // ((z & 0xFFFF) << 32) + ((y & 0xFFFF) << 16) + (x & 0xFFFF) + 1: the key
    // of the world's area table.
    uint64_t hash() const;
    uint64_t hashVP() const { return hash(); }
    uint32_t hash32() const;  // the same with 8 bits per component
    int distanceSquared(const V3i& o) const;

    bool isZero() const { return x == 0 && y == 0 && z == 0; }
    bool isValid() const;
    void invalidate() { set(-1, -1, -1); }
    void validate();  // INVALID becomes (0, 0, 0)

    operator gx::Vec2() const { return gx::Vec2(float(x), float(y)); }
    operator gx::Vec3() const { return gx::Vec3(float(x), float(y), float(z)); }
    operator gx::Size() const { return gx::Size(float(x), float(y)); }
    operator std::pair<int, int>() const { return {x, y}; }

    std::string desc() const;  // "x y z"

    int x = 0;
    int y = 0;
    int z = 0;

    static const V3i INVALID;
    static const V3i ZERO;
    // West, east, south, north.
    static const std::array<V3i, 4> ADJACENTS;
};

inline constexpr V3i V3i::INVALID{-1, -1, -1};
inline constexpr V3i V3i::ZERO{0, 0, 0};
inline constexpr std::array<V3i, 4> V3i::ADJACENTS{{{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}}};

inline bool V3i::isValid() const
{
    return *this != INVALID;
}

// ---- ColorHSV -----------------------------------------------------------------
// Hue, saturation and value, nominally 0..1. A colour whose red channel is
// the largest keeps a hue in -1/6..1/6 (negative when blue exceeds green).
struct ColorHSV {
    ColorHSV() = default;
    ColorHSV(float h, float s, float v) : h(h), s(s), v(v) {}
    ColorHSV(const gx::Color3B& color);
    ColorHSV& operator=(const gx::Color3B& color) { return *this = ColorHSV(color); }

    ColorHSV operator+(const ColorHSV& o) const { return ColorHSV(h + o.h, s + o.s, v + o.v); }
    ColorHSV operator-(const ColorHSV& o) const { return ColorHSV(h - o.h, s - o.s, v - o.v); }
    ColorHSV operator*(const ColorHSV& o) const { return ColorHSV(h * o.h, s * o.s, v * o.v); }
    // A zero divisor component gives 0.
    ColorHSV operator/(const ColorHSV& o) const;
    ColorHSV& operator+=(const ColorHSV& o) { return *this = *this + o; }
    ColorHSV& operator-=(const ColorHSV& o) { return *this = *this - o; }
    ColorHSV& operator*=(const ColorHSV& o) { return *this = *this * o; }
    ColorHSV& operator/=(const ColorHSV& o) { return *this = *this / o; }

    // h and s clamped to 0..1; v's byte clamped to 0..255.
    static gx::Color3B toRGB(float h, float s, float v);
    gx::Color3B toRGB() const { return toRGB(h, s, v); }
    static gx::Color3B saturate(const gx::Color3B& color, float factor);
    static float getBrightness(const gx::Color3B& color);  // max channel / 255
    static float getHue(const gx::Color3B& color);
    // Turns the hue by amount, down for reddish hues (up to 1/6), up for the
    // rest, wrapping around 1.
    static gx::Color3B shiftHue(const gx::Color3B& color, float amount);

    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
};

// ---- hashes (32-bit FNV-1) -------------------------------------------------------
namespace Kit {

// Hashes bytes into hash, which starts from the offset basis when it is 0.
// With exactLength false, hashing stops after a byte that a zero byte
// follows (the first byte is always hashed). Returns the new hash.
uint32_t hash32(const unsigned char* bytes, uint32_t& hash, int length, bool exactLength);
// The four bytes of value, lowest first.
uint32_t hash32(uint32_t value, uint32_t& hash);
// Count zero bytes hashed onto hash as it stands (no start from the offset
// basis): each multiplies by the prime alone, so a long run of zeros costs a
// few squarings instead of a pass over them.
uint32_t hash32Zeros(uint32_t hash, uint32_t count);
// A C string folded to 8 or 16 bits; at most 1024 bytes are read, and the
// empty string hashes its terminating zero.
uint8_t hash8(const char* text);
uint16_t hash16(const char* text);

}  // namespace Kit
