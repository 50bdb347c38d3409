/*
 * Defines the colour constants, the blend presets, and the conversions and comparisons between the
 * three colour types. Float channels become bytes through toByte, and bytes become floats through
 * toFloat. Mixed comparisons convert one side and end in a same-type operator, but the overloads
 * differ in which side they convert. Comparing a float colour with a byte colour can therefore
 * give another answer when the operands are swapped.
 */
#include "runtime/gxTypes.h"

#include <cmath>

namespace gx {

namespace {

// GL blend factors.
constexpr uint32_t kZero = 0x0000;
constexpr uint32_t kOne = 0x0001;
constexpr uint32_t kSrcAlpha = 0x0302;
constexpr uint32_t kOneMinusSrcAlpha = 0x0303;

uint8_t toByte(float channel)
{
    // Channels far outside 0..1 have no int; they saturate first so that the
    // conversion stays defined, then the low 8 bits are kept as for any other.
    const float scaled = channel * 255.0f;
    int32_t whole = 0;
    // NaN fails both range tests below and would reach the cast, so it is caught first.
    if (std::isnan(scaled)) {
        whole = 0;
    } else if (scaled >= 2147483647.0f) {
        // As a float, 2147483647 rounds to 2^31, so what reaches the cast fits an int32_t. The low
        // byte of INT32_MAX is 255, that of INT32_MIN 0.
        whole = INT32_MAX;
    } else if (scaled <= -2147483648.0f) {
        whole = INT32_MIN;
    } else {
        whole = static_cast<int32_t>(scaled);
    }
    // Unsigned conversion wraps negatives: a channel of -0.5 becomes -127, then 0xFFFFFF81, and
    // keeps 0x81, which is 129.
    return static_cast<uint8_t>(static_cast<uint32_t>(whole) & 0xFFu);
}

float toFloat(uint8_t channel)
{
    return channel / 255.0f;
}

}  // namespace

// The colour constructors are not constexpr, so static initialisers in other source files cannot
// count on these constants being set yet.
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1, 1, 1, 1);
const Color4F Color4F::YELLOW(1, 1, 0, 1);
const Color4F Color4F::GREEN(0, 1, 0, 1);
const Color4F Color4F::BLUE(0, 0, 1, 1);
const Color4F Color4F::RED(1, 0, 0, 1);
const Color4F Color4F::MAGENTA(1, 0, 1, 1);
const Color4F Color4F::BLACK(0, 0, 0, 1);
const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
// 0.65f converts to byte 165, while the byte greys hold 166, so they do not compare equal.
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

const BlendFunc BlendFunc::DISABLE = {kOne, kZero};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {kOne, kOneMinusSrcAlpha};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {kSrcAlpha, kOneMinusSrcAlpha};
const BlendFunc BlendFunc::ADDITIVE = {kSrcAlpha, kOne};

const std::string STD_STRING_EMPTY;

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color3B::Color3B(const Color4F& color) : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)) {}

bool Color3B::operator==(const Color3B& right) const
{
    return r == right.r && g == right.g && b == right.b;
}

bool Color3B::operator==(const Color4B& right) const
{
    // A Color3B counts as opaque, so a translucent colour never matches.
    return right.a == 255 && *this == Color3B(right);
}

bool Color3B::operator==(const Color4F& right) const
{
    // Compares as floats: 127 becomes about 0.498, so Color3B::ORANGE differs from
    // Color4F::ORANGE.
    return right.a == 1.0f && Color4F(*this) == right;
}

Color4B::Color4B(const Color3B& color) : r(color.r), g(color.g), b(color.b), a(255) {}

Color4B::Color4B(const Color4F& color)
    : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)), a(toByte(color.a))
{
}

bool Color4B::operator==(const Color4B& right) const
{
    return r == right.r && g == right.g && b == right.b && a == right.a;
}

bool Color4B::operator==(const Color3B& right) const
{
    return right == *this;
}

bool Color4B::operator==(const Color4F& right) const
{
    // Compares as bytes, so truncation hides small differences: 0.5 and 0.499 both become 127.
    return *this == Color4B(right);
}

Color4F::Color4F(const Color3B& color) : r(toFloat(color.r)), g(toFloat(color.g)), b(toFloat(color.b)), a(1.0f) {}

Color4F::Color4F(const Color4B& color)
    : r(toFloat(color.r)), g(toFloat(color.g)), b(toFloat(color.b)), a(toFloat(color.a))
{
}

bool Color4F::operator==(const Color4F& right) const
{
    return r == right.r && g == right.g && b == right.b && a == right.a;
}

bool Color4F::operator==(const Color3B& right) const
{
    // Here the float side is cut to bytes, so Color4F::ORANGE equals Color3B::ORANGE. Alpha is
    // tested before the cut and has to be exactly 1.
    return a == 1.0f && Color3B(*this) == right;
}

bool Color4F::operator==(const Color4B& right) const
{
    // Compares as floats, so 0.5 matches no byte: 127 gives about 0.498 and 128 about 0.502.
    return *this == Color4F(right);
}

}  // namespace gx
