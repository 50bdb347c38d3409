/*
 * Checks the small value types, which are numbers with a compact text form, float and integer
 * vectors and HSV colours, and then the FNV-1 hash functions. Most checks build a value from text,
 * parts or another type and compare it with a literal result, including what happens to missing
 * parts, zero lengths and out-of-range numbers. The hash checks pass a running value by reference,
 * so a hash can be continued over several calls. Each test works on its own local values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "base/Kit.h"
#include "base/KitTypes.h"

namespace {

std::string printed(float value)
{
    std::ostringstream out;
    out << IntValF(value);
    return out.str();
}

TEST(IntVal, TextFormDependsOnTheMagnitude)
{
    EXPECT_EQ(printed(0.05f), "0.05");
    EXPECT_EQ(printed(0.1f), "0.10");
    // 3.25 is exact in binary, and the tie goes to the even digit, giving 3.2; 12.5 becomes 12 the
    // same way.
    EXPECT_EQ(printed(3.25f), "3.2");
    // The number of decimals follows from the value before rounding: 9.96 is below 10, so it keeps
    // one decimal even though it prints as 10.0.
    EXPECT_EQ(printed(-9.96f), "-10.0");
    EXPECT_EQ(printed(12.5f), "12");
    // Negative zero must not print a minus sign, and zero takes no decimals although other small
    // values get two.
    EXPECT_EQ(printed(-0.0f), "0");
    EXPECT_EQ(printed(0.0f), "0");
    EXPECT_EQ(V2f(0.0f, 0.5f).desc(), "0 0.5");
    EXPECT_EQ(V3f(1.0f, -250.0f, 0.01f).desc(7), "1.0 -250 0.01");

    std::ostringstream out;
    out << IntValF(1.0f) << ' ' << 1.0f;  // the stream's own format comes back
    EXPECT_EQ(out.str(), "1.0 1");

    IntValD d = 3;
    // The integer 3 was converted on construction, so this divides as floating point and gives
    // 1.5, not 1.
    d /= IntValD(2);
    EXPECT_EQ(static_cast<double>(d), 1.5);
    IntValF f;
    EXPECT_EQ(f.value, 0.0f);
    f += 2.5f;
    f *= IntValF(2);
    EXPECT_EQ(f.value, 5.0f);
}

TEST(V2f, ReadFromText)
{
    // A single part fills both coordinates of a V2f. Repeated separators count as one, and no
    // parts at all give zero.
    EXPECT_EQ(V2f("3", ' '), V2f(3.0f, 3.0f));
    EXPECT_EQ(V2f("3  -4.5", ' '), V2f(3.0f, -4.5f));
    EXPECT_EQ(V2f("", ' '), V2f::ZERO);
    // The number is the index of the first part to read: from 1, "2" and "3" are taken. If only
    // one part is left it fills both, and if none is left the result is zero.
    EXPECT_EQ(V2f(std::vector<std::string>{"1", "2", "3"}, 1), V2f(2.0f, 3.0f));
    EXPECT_EQ(V2f(std::vector<std::string>{"1", "2"}, 1), V2f(2.0f, 2.0f));
    EXPECT_EQ(V2f(std::vector<std::string>{"1"}, 1), V2f::ZERO);

    // Starting from nines shows that V3f resets missing coordinates to 0 instead of keeping them
    // or repeating the single part; surplus parts are ignored.
    V3f v(9.0f, 9.0f, 9.0f);
    v.set("3", ' ');
    EXPECT_EQ(v, V3f(3.0f, 0.0f, 0.0f));
    v.set("1,2,3,4", ',');
    EXPECT_EQ(v, V3f(1.0f, 2.0f, 3.0f));
    v.set("", ',');
    EXPECT_EQ(v, V3f::ZERO);
}

TEST(V2f, Arithmetic)
{
    V2f v(3.0f, 4.0f);
    EXPECT_EQ(v.lengthSquared(), 25.0f);
    EXPECT_EQ(v.length(), 5.0f);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    V2f zero;
    // A zero vector has no direction; it stays zero instead of turning into NaN through a division
    // by its length.
    zero.normalize();
    EXPECT_TRUE(zero.isZero());

    EXPECT_EQ(V2f(1.0f, 2.0f) + V2f(3.0f, 4.0f), V2f(4.0f, 6.0f));
    EXPECT_EQ(V2f(1.0f, 2.0f) * 2.0f, V2f(2.0f, 4.0f));
    EXPECT_EQ(V2f(6.0f, 8.0f) / V2f(2.0f, 4.0f), V2f(3.0f, 2.0f));
    V2f w;
    w = 7.0f;
    EXPECT_EQ(w, V2f(7.0f, 7.0f));
    w -= 1.0f;
    EXPECT_EQ(w, V2f(6.0f, 6.0f));
    const gx::Vec2 asVec = V2f(1.0f, 2.0f);
    EXPECT_EQ(asVec.y, 2.0f);
    const gx::Size asSize = V2f(5.0f, 6.0f);
    EXPECT_EQ(asSize.width, 5.0f);
    EXPECT_EQ(V3f::INVALID, V3f(-9876.0f, 0.0f, 0.0f));
    EXPECT_EQ(V3f::UNIT_Z.z, 1.0f);
}

TEST(V3i, HashKeys)
{
    // Each coordinate takes 16 bits, z highest and x lowest, and 1 is added to the sum. That is
    // why the zero vector hashes to 1.
    EXPECT_EQ(V3i(3, 2, 1).hash(), (uint64_t(1) << 32) + (2 << 16) + 3 + 1);
    // All 48 bits are set before the 1 is added, so the carry leaves just bit 48.
    EXPECT_EQ(V3i::INVALID.hash(), uint64_t(1) << 48);
    EXPECT_EQ(V3i::ZERO.hash(), 1u);
    EXPECT_EQ(V3i(3, 2, 1).hashVP(), V3i(3, 2, 1).hash());
    // The 32-bit form moves y by 8 bits and z by 16 and adds the same 1: 65536 + 512 + 4.
    EXPECT_EQ(V3i(3, 2, 1).hash32(), (1u << 16) + (2u << 8) + 4u);
    EXPECT_EQ(V3i(-1, 0, 0).hash(), V3i(65535, 0, 0).hash());  // only the low 16 bits count
    EXPECT_NE(V3i(0, 1, 0).hash(), V3i(1, 0, 0).hash());
}

TEST(V3i, ReadFromText)
{
    // Fewer than three parts make the whole vector invalid; beyond three, the rest is ignored.
    EXPECT_EQ(V3i("4 5", ' '), V3i::INVALID);
    EXPECT_EQ(V3i("4  5 -2", ' '), V3i(4, 5, -2));
    EXPECT_EQ(V3i("", ' '), V3i::INVALID);
    EXPECT_EQ(V3i("1,2,3,4", ','), V3i(1, 2, 3));

    V3i v(7, 8, 9);
    v.set(std::vector<std::string>{"a", "1", "2"}, 1);
    EXPECT_EQ(v, V3i(1, 2, 9));  // no part for z: z keeps its value
    // The start index lies past the end, so nothing is assigned. The constructor two lines down
    // starts from zero, which is why its missing parts are 0.
    v.set(std::vector<std::string>{"5"}, 3);
    EXPECT_EQ(v, V3i(1, 2, 9));
    EXPECT_EQ(V3i(std::vector<std::string>{"5"}, 0), V3i(5, 0, 0));
}

TEST(V3i, StepsAndConversions)
{
    const V3i p(10, 20, 3);
    // Directions 0 to 3 step to y - 1, x - 1, y + 1 and x + 1. The results below agree with (d +
    // 4) % 4: -1 acts as 3 and 6 as 2, while -5 gives -1, which is no direction and leaves the
    // point in place.
    EXPECT_EQ(V3i(p, 0), V3i(10, 19, 3));
    EXPECT_EQ(V3i(p, 1), V3i(9, 20, 3));
    EXPECT_EQ(V3i(p, 2), V3i(10, 21, 3));
    EXPECT_EQ(V3i(p, 3), V3i(11, 20, 3));
    EXPECT_EQ(V3i(p, -1), V3i(11, 20, 3));
    EXPECT_EQ(V3i(p, 6), V3i(10, 21, 3));
    EXPECT_EQ(V3i(p, -5), p);
    EXPECT_EQ(V3i(p, -9), p);

    const V3i dirs[] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(V3i(static_cast<Dir>(d)), dirs[d]);
    }
    EXPECT_EQ(V3i(static_cast<Dir>(4)), V3i::ZERO);
    // The compass goes round in eighths, so its even entries are the four directions above and its
    // odd ones the diagonals, which the quadrants list in an order of their own.
    const V3i compass[] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(V3i(static_cast<CompassDir>(d)), compass[d]);
    }
    EXPECT_EQ(V3i(kCompassNone), V3i::ZERO);
    const V3i quadrants[] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(V3i(static_cast<Quadrant>(q)), quadrants[q]);
    }
    EXPECT_EQ(V3i(static_cast<Quadrant>(-1)), V3i::ZERO);

    // Halves round away from zero, so 2.5 gives 3 and -0.5 gives -1.
    EXPECT_EQ(V3i(gx::Vec2(2.5f, -2.5f)), V3i(3, -3, 0));
    EXPECT_EQ(V3i(gx::Vec3(0.49f, -0.5f, 7.6f)), V3i(0, -1, 8));
    const gx::Vec3 asVec = V3i(1, 2, 3);
    EXPECT_EQ(asVec.z, 3.0f);
    const std::pair<int, int> cell = V3i(4, 5, 6);
    EXPECT_EQ(cell, std::make_pair(4, 5));

    EXPECT_TRUE(V3i(2, 2, 2) == 2);
    EXPECT_FALSE(V3i(2, 2, 1) == 2);
    // Integer division cuts towards zero, so -7 / 2 is -3.
    EXPECT_EQ(V3i(7, -7, 3) / V3i(2, 2, 1), V3i(3, -3, 3));
    EXPECT_EQ(V3i(1, 2, 3).distanceSquared(V3i(4, 6, 3)), 25);
    EXPECT_EQ(V3i(1, 2, 3).desc(), "1 2 3");
    EXPECT_EQ(V3i::ADJACENTS[0], V3i(-1, 0, 0));
    EXPECT_EQ(V3i::ADJACENTS[3], V3i(0, 1, 0));

    V3i v = V3i::INVALID;
    EXPECT_FALSE(v.isValid());
    // Only the invalid marker is turned into zero; a valid vector passes through unchanged.
    v.validate();
    EXPECT_EQ(v, V3i::ZERO);
    v.set(4, 4, 4);
    v.validate();
    EXPECT_EQ(v, V3i(4, 4, 4));
    v.invalidate();
    EXPECT_EQ(v, V3i::INVALID);
}

TEST(ColorHSV, FromAndToBytes)
{
    const ColorHSV pink(gx::Color3B(255, 0, 128));
    // Red is the largest channel, so the hue is (green - blue) / 6 over the channel range, about
    // -0.084. It is not wrapped to a positive hue, which is why converting back loses the blue.
    EXPECT_FLOAT_EQ(pink.h, (0.0f - 128.0f) * 0.16666667f / 255.0f);
    EXPECT_LT(pink.h, 0.0f);
    EXPECT_EQ(pink.toRGB(), gx::Color3B(255, 0, 0));  // the negative hue clamps to 0
    EXPECT_FLOAT_EQ(ColorHSV(gx::Color3B(0, 255, 0)).h, 0.33333334f);
    EXPECT_FLOAT_EQ(ColorHSV(gx::Color3B(0, 0, 255)).h, 0.6666667f);
    const ColorHSV black(gx::Color3B(0, 0, 0));
    // Black has neither a maximum nor a range to divide by, and all three components must come out
    // as 0.
    EXPECT_EQ(black.h + black.s + black.v, 0.0f);
    const ColorHSV grey(gx::Color3B(51, 51, 51));
    EXPECT_EQ(grey.s, 0.0f);
    EXPECT_FLOAT_EQ(grey.v, 0.2f);

    struct Case {
        float h, s, v;
        gx::Color3B rgb;
    };
    // Channels are cut, not rounded: 0.5 * 255 = 127.5 gives 127. Hue 1 gives magenta, not the red
    // of hue 0. Saturation and value are clamped to the range 0 to 1, and a NaN hue acts as 0.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, {255, 0, 255}},
        {0.99f, 1.0f, 1.0f, {255, 0, 15}},
        {0.0f, 0.0f, 0.5f, {127, 127, 127}},
        {0.5f, 1.0f, 1.0f, {0, 255, 255}},
        {0.25f, 0.5f, 1.0f, {191, 255, 127}},
        {NAN, 1.0f, 1.0f, {255, 0, 0}},
        {0.0f, 0.0f, 2.0f, {255, 255, 255}},
        {0.0f, 0.0f, -1.0f, {0, 0, 0}},
        {0.0f, INFINITY, 1.0f, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorHSV::toRGB(c.h, c.s, c.v), c.rgb) << c.h << " " << c.s << " " << c.v;
    }
    // None of these colours has a negative hue, so each survives the round trip except for the cut
    // to whole bytes, which may cost 1 per channel.
    for (gx::Color3B color : {gx::Color3B(10, 200, 30), gx::Color3B(250, 250, 10),
                              gx::Color3B(90, 20, 160)}) {
        const gx::Color3B back = ColorHSV(color).toRGB();
        EXPECT_NEAR(back.r, color.r, 1);
        EXPECT_NEAR(back.g, color.g, 1);
        EXPECT_NEAR(back.b, color.b, 1);
    }
}

TEST(ColorHSV, HelpersAndArithmetic)
{
    EXPECT_FLOAT_EQ(ColorHSV::getBrightness(gx::Color3B(0, 128, 0)), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(ColorHSV::getHue(gx::Color3B(0, 255, 0)), 0.33333334f);
    EXPECT_EQ(ColorHSV::saturate(gx::Color3B(255, 128, 128), 0.0f), gx::Color3B(255, 255, 255));
    // A saturation beyond 1 is clamped to full, which takes the two weaker channels to 0 while the
    // brightness stays at 255.
    EXPECT_EQ(ColorHSV::saturate(gx::Color3B(255, 128, 128), 5.0f), gx::Color3B(255, 0, 0));
    // Reddish hues turn down and wrap round; the rest turn up.
    EXPECT_EQ(ColorHSV::shiftHue(gx::Color3B(255, 0, 0), 0.25f), gx::Color3B(127, 0, 255));
    // Green's hue of 1/3 plus 0.25 is about 0.583, halfway between cyan and blue.
    EXPECT_EQ(ColorHSV::shiftHue(gx::Color3B(0, 255, 0), 0.25f), gx::Color3B(0, 127, 255));

    // A zero divisor gives 0 in that component instead of infinity.
    const ColorHSV q = ColorHSV(1.0f, 2.0f, 3.0f) / ColorHSV(2.0f, 0.0f, 3.0f);
    EXPECT_EQ(q.h, 0.5f);
    EXPECT_EQ(q.s, 0.0f);
    EXPECT_EQ(q.v, 1.0f);
    ColorHSV sum(0.1f, 0.2f, 0.3f);
    sum += ColorHSV(0.1f, 0.1f, 0.1f);
    EXPECT_FLOAT_EQ(sum.v, 0.4f);
    sum = gx::Color3B(0, 0, 255);
    EXPECT_FLOAT_EQ(sum.h, 0.6666667f);
}

TEST(KitHash, Fnv1)
{
    auto bytes = [](const char* text) { return reinterpret_cast<const unsigned char*>(text); };
    // A running hash of 0 stands for a fresh start and is replaced by the FNV offset basis
    // 0x811c9dc5.
    uint32_t h = 0;
    Kit::hash32(bytes("a"), h, 1, true);
    EXPECT_EQ(h, 0x050c5d7eu);
    h = 0;
    EXPECT_EQ(Kit::hash32(bytes("foobar"), h, 6, true), 0x31f0b262u);

    uint32_t piecewise = 0;
    Kit::hash32(bytes("foo"), piecewise, 3, true);
    // The value left by "foo" is not 0, so this call continues from it and ends where one pass
    // over "foobar" does.
    Kit::hash32(bytes("bar"), piecewise, 3, true);
    EXPECT_EQ(piecewise, 0x31f0b262u);

    uint32_t untouched = 0;
    // Even with no bytes to read, the starting 0 is replaced by the basis.
    Kit::hash32(bytes("x"), untouched, 0, true);
    EXPECT_EQ(untouched, 0x811c9dc5u);

    // Without an exact length, hashing ends at the byte before a zero.
    uint32_t shortened = 0;
    uint32_t ab = 0;
    Kit::hash32(bytes("ab\0cd"), shortened, 5, false);
    Kit::hash32(bytes("ab"), ab, 2, true);
    EXPECT_EQ(shortened, ab);
    uint32_t whole = 0;
    Kit::hash32(bytes("ab\0cd"), whole, 5, true);
    EXPECT_NE(whole, ab);

    uint32_t fromValue = 0;
    uint32_t fromBytes = 0;
    // The integer is hashed from its lowest byte up, so 0x04030201 equals the bytes 1, 2, 3, 4.
    Kit::hash32(0x04030201u, fromValue);
    Kit::hash32(bytes("\x01\x02\x03\x04"), fromBytes, 4, true);
    EXPECT_EQ(fromValue, fromBytes);

    // This is one round over a zero byte: the basis times the prime, as the xor with 0 changes
    // nothing.
    const uint32_t empty = 0x811c9dc5u * 16777619u;
    EXPECT_EQ(Kit::hash16(""), static_cast<uint16_t>(empty ^ (empty >> 16)));
    const uint32_t foobar = 0x31f0b262u;
    // The 16-bit form folds the upper half into the lower: 0x31f0 ^ 0xb262 = 0x8392.
    EXPECT_EQ(Kit::hash16("foobar"), static_cast<uint16_t>(foobar ^ (foobar >> 16)));
    // The 8-bit form folds in three steps, each using the result of the one before: 0x31c142d0,
    // 0x31c17311 and 0x31c17320, whose low byte is 0x20.
    uint32_t x = foobar ^ (foobar >> 8);
    x ^= x >> 16;
    x ^= x >> 24;
    EXPECT_EQ(Kit::hash8("foobar"), static_cast<uint8_t>(x));

    // At most 1024 bytes are read.
    const std::string longText(2000, 'q');
    EXPECT_EQ(Kit::hash16(longText.c_str()), Kit::hash16(longText.substr(0, 1024).c_str()));
}

TEST(KitHash, ARunOfZerosAddsAsTheByteLoopDoes)
{
    // Start hashes and run lengths around the power's bits, up to the
    // checksum's whole window.
    for (const uint32_t start : {0x811c9dc5u, 0u, 0xdeadbeefu}) {
        // 255 and 262143 have all their low bits set, while 4096 and 262144 have a single one, so
        // both the multiplying and the squaring steps of a power are exercised. A count of 0 must
        // return the start as it is.
        for (const uint32_t count : {0u, 1u, 2u, 3u, 7u, 8u, 255u, 4096u, 262143u, 262144u}) {
            const std::vector<unsigned char> zeros(count, 0);
            uint32_t looped = start;
            for (const unsigned char byte : zeros) {
                // For a zero byte only the multiplication counts, so the loop yields start times
                // the prime to the power of count, modulo 2^32. A start of 0 therefore stays 0
                // here and is not replaced by the basis as in hash32.
                looped = (looped * 16777619u) ^ byte;
            }
            EXPECT_EQ(Kit::hash32Zeros(start, count), looped) << start << " " << count;
        }
    }
}

}  // namespace
