/*
 * Fixes how the byte and float colour types convert into and compare with each other, and which
 * values the named colours and blend modes hold. Float channels are scaled by 255 and truncated on
 * the way to bytes, and most of the expected numbers follow from that. Comparisons between types
 * also depend on which operand stands on the left.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "runtime/gxTypes.h"

namespace {

using gx::Color3B;
using gx::Color4B;
using gx::Color4F;

static_assert(!std::is_convertible_v<Color4B, Color3B>, "dropping alpha must be asked for");
static_assert(!std::is_convertible_v<Color4F, Color4B>, "float-to-byte conversion must be asked for");

TEST(Color, FloatChannelsTruncateAndWrap)
{
    // Each channel is multiplied by 255, cut toward zero and reduced to its low 8 bits. So 0.5
    // gives 127.5 and then 127, and 0.65 gives 165.75 and then 165, with no rounding up.
    const struct {
        float in;
        int out;
    } cases[] = {
        {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254}, {0.65f, 165},
        {2.0f, 254},           // 510 keeps its low 8 bits
        {-1.0f / 255.0f, 255}, // -1
        {-0.5f, 129},          // -127
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Color4B(Color4F(c.in, c.in, c.in, c.in)), Color4B(c.out, c.out, c.out, c.out)) << c.in;
    }
    const Color4B orange(Color4F(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(orange, Color4B(255, 127, 0, 255));
    EXPECT_EQ(Color3B(Color4F::ORANGE), Color3B::ORANGE);
}

TEST(Color, EveryByteSurvivesTheTripThroughFloat)
{
    for (int v = 0; v < 256; ++v) {
        const Color4B bytes(v, v, v, v);
        // Because the way back truncates, v / 255 * 255 must not land just below v, or the byte
        // would come back as v - 1.
        EXPECT_EQ(Color4B(Color4F(bytes)), bytes) << v;
    }
    EXPECT_EQ(Color3B(Color4F(Color3B::GRAY)), Color3B::GRAY);
    // The named families are separate values, not conversions of each other.
    EXPECT_EQ(Color3B(Color4F::GRAY), Color3B(165, 165, 165));
    // Float gray is 0.65, which truncates to 165, while the byte gray is 166.
    EXPECT_NE(Color4F::GRAY, Color3B::GRAY);
}

TEST(Color, ConstructionDefaultsAndAlpha)
{
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    // A colour without alpha becomes opaque; going the other way, alpha is simply dropped.
    EXPECT_EQ(Color4B(Color3B(1, 2, 3)), Color4B(1, 2, 3, 255));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_EQ(Color3B(), Color3B::BLACK);
    const Color4F f(Color3B(255, 0, 51));
    // 51 / 255 is 0.2, and the float alpha of an opaque colour is 1.
    EXPECT_EQ(f, Color4F(1.0f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(Color4F(Color4B(0, 0, 0, 51)).a, 0.2f);
}

TEST(Color, MixedComparisons)
{
    const Color3B c3(10, 20, 30);
    EXPECT_TRUE(c3 == Color4B(10, 20, 30, 255));
    EXPECT_TRUE(Color4B(10, 20, 30, 255) == c3);
    // A Color3B counts as opaque, so it equals a four-channel colour only when that alpha is full.
    EXPECT_FALSE(c3 == Color4B(10, 20, 30, 254));
    EXPECT_FALSE(Color4B(10, 20, 30, 254) == c3);
    EXPECT_TRUE(c3 != Color4B(10, 20, 30, 254));

    EXPECT_TRUE(Color3B(255, 0, 0) == Color4F::RED);
    EXPECT_TRUE(Color4F::RED == Color3B(255, 0, 0));
    EXPECT_FALSE(Color3B(255, 0, 0) == Color4F(1, 0, 0, 0.5f));
    EXPECT_FALSE(Color4F(1, 0, 0, 0.5f) == Color3B(255, 0, 0));

    // Byte-to-float comparisons are exact; float-to-byte ones truncate.
    EXPECT_TRUE(Color4B(255, 127, 0, 255) == Color4F(1, 0.5f, 0, 1));
    // In bytes 0.5 truncates to 127 and matches; in floats 127 / 255 is about 0.498 and does not.
    // Color4B on the left compares as bytes and Color3B on the left as floats, and with Color4F on
    // the left it is the reverse. Swapping the operands can therefore change the answer.
    EXPECT_FALSE(Color4F(1, 0.5f, 0, 1) == Color4B(255, 127, 0, 255));
    EXPECT_TRUE(Color4F(1, 0.5f, 0, 1) == Color3B(255, 127, 0));
    EXPECT_FALSE(Color3B(255, 127, 0) == Color4F(1, 0.5f, 0, 1));
    EXPECT_TRUE(Color4F(1, 0.5f, 0, 1) != Color4F(1, 0.5f, 0, 0.999f));
}

TEST(Color, NamedValues)
{
    // Gray is not in this table because its float form converts to 165 and not to the 166 of
    // Color4B::GRAY; it is checked separately below.
    const struct {
        Color3B c3;
        Color4B c4;
        Color4F cf;
    } named[] = {
        {Color3B::WHITE, Color4B::WHITE, Color4F::WHITE},
        {Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW},
        {Color3B::GREEN, Color4B::GREEN, Color4F::GREEN},
        {Color3B::BLUE, Color4B::BLUE, Color4F::BLUE},
        {Color3B::RED, Color4B::RED, Color4F::RED},
        {Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA},
        {Color3B::BLACK, Color4B::BLACK, Color4F::BLACK},
        {Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE},
    };
    for (const auto& n : named) {
        EXPECT_EQ(n.c4, Color4B(n.c3));
        EXPECT_EQ(n.c3, Color3B(n.cf));
        EXPECT_EQ(n.c4.a, 255);
        EXPECT_EQ(n.cf.a, 1.0f);
    }
    EXPECT_EQ(Color3B::ORANGE, Color3B(255, 127, 0));
    EXPECT_EQ(Color4B::GRAY, Color4B(166, 166, 166, 255));
    EXPECT_EQ(Color4F::GRAY, Color4F(0.65f, 0.65f, 0.65f, 1.0f));
}

TEST(BlendFunc, NamedModesUseTheGlFactors)
{
    // Source factor first, then destination: 1 and 0 are GL_ONE and GL_ZERO, 0x0302 is
    // GL_SRC_ALPHA and 0x0303 is GL_ONE_MINUS_SRC_ALPHA. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(gx::BlendFunc::DISABLE, (gx::BlendFunc{1, 0}));
    EXPECT_EQ(gx::BlendFunc::ALPHA_PREMULTIPLIED, (gx::BlendFunc{1, 0x0303}));
    EXPECT_EQ(gx::BlendFunc::ALPHA_NON_PREMULTIPLIED, (gx::BlendFunc{0x0302, 0x0303}));
    EXPECT_EQ(gx::BlendFunc::ADDITIVE, (gx::BlendFunc{0x0302, 1}));
    EXPECT_NE(gx::BlendFunc::ADDITIVE, gx::BlendFunc::DISABLE);
    EXPECT_EQ(gx::GX_INVALID_INDEX, -1);
    EXPECT_TRUE(gx::STD_STRING_EMPTY.empty());
}

}  // namespace
