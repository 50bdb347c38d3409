/*
 * Checks a pixel buffer's layout, clamping, bounds and ownership through its public calls. Each
 * test starts from an empty Tex, sizes it with setSize(), writes with setColor() or fill(), and
 * reads back through getColor() or the raw bytes. The buffer belongs to one Tex at a time: copying
 * is refused at compile time, and a move leaves the source clear.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "look/Tex.h"
#include "runtime/gxTypes.h"

static_assert(!std::is_copy_constructible_v<Tex>, "a copy would free the buffer twice");
static_assert(!std::is_copy_assignable_v<Tex>, "a copy would free the buffer twice");
static_assert(std::is_nothrow_move_constructible_v<Tex>);

namespace {

TEST(Tex, PixelsCountUpButRowsAreStoredFromTheTop)
{
    Tex tex;
    EXPECT_TRUE(tex.isClear());
    tex.setSize(2, 2);
    EXPECT_FALSE(tex.isClear());
    EXPECT_EQ(tex.getByteSize(), 16);

    // Offsets follow (h - 1 - y) * w * 4 + x * 4. For {3, 2, 2, 0} one full row of 12 bytes lies
    // in front, plus 2 * 4, so 20. A position outside gives -1.
    struct {
        int w, h, x, y, offset;
    } cases[] = {
        {2, 2, 0, 0, 8}, {2, 2, 1, 0, 12}, {2, 2, 0, 1, 0}, {2, 2, 1, 1, 4},
        {3, 2, 2, 0, 20}, {3, 2, 0, 1, 0},
        {2, 2, -1, 0, -1}, {2, 2, 2, 0, -1}, {2, 2, 0, 2, -1}, {2, 2, 0, -1, -1},
    };
    for (const auto& c : cases) {
        tex.setSize(c.w, c.h);
        EXPECT_EQ(tex.getOffset(c.x, c.y), c.offset) << c.w << "x" << c.h << " (" << c.x << ", " << c.y << ")";
    }

    // Each pixel lands at its offset in red, green, blue, alpha order.
    tex.setSize(2, 2);
    tex.fill(0, 0, 0, 0);
    tex.setColor(0, 0, gx::Color4B(1, 2, 3, 4));
    tex.setColor(1, 1, gx::Color3B(5, 6, 7));
    // 300 and -5 are clamped to 255 and 0, not wrapped; they land in bytes 12 and 13.
    tex.setColor(1, 0, 300, -5, 128, 255);
    tex.setColor(2, 0, gx::Color4B(9, 9, 9, 9));   // outside: ignored
    tex.setColor(0, -1, 9, 9, 9, 9);
    const uint8_t expected[16] = {0, 0, 0, 0, 5, 6, 7, 255, 1, 2, 3, 4, 255, 0, 128, 255};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(tex.getPixels()[i], expected[i]) << "byte " << i;
    }
    gx::Color4B color;
    tex.getColor(1, 1, color);
    EXPECT_EQ(color, gx::Color4B(5, 6, 7, 255));
    color = gx::Color4B(9, 9, 9, 9);
    // A read outside must overwrite the 9s with zeros, not leave the caller's colour as it was.
    tex.getColor(-1, 0, color);
    EXPECT_EQ(color, gx::Color4B(0, 0, 0, 0));
}

TEST(Tex, FillKeepsChannelsInRange)
{
    Tex tex;
    tex.fill(1, 2, 3, 4);  // no buffer: nothing to do
    EXPECT_TRUE(tex.isClear());
    tex.setSize(3, 1);
    tex.fill(300, -5, 128, 255);
    for (int x = 0; x < 3; ++x) {
        gx::Color4B color;
        tex.getColor(x, 0, color);
        EXPECT_EQ(color, gx::Color4B(255, 0, 128, 255)) << x;
    }
}

TEST(Tex, SizesClearingAndMoves)
{
    Tex tex;
    tex.setSize(4, 3);
    tex.fill(10, 20, 30, 40);
    EXPECT_EQ(tex.getWidth(), 4);
    EXPECT_EQ(tex.getHeight(), 3);

    Tex moved(std::move(tex));
    EXPECT_TRUE(tex.isClear()) << "a moved-from Tex is clear";
    gx::Color4B color;
    moved.getColor(3, 2, color);
    EXPECT_EQ(color, gx::Color4B(10, 20, 30, 40));
    Tex assigned;
    assigned.setSize(1, 1);
    assigned = std::move(moved);
    EXPECT_TRUE(moved.isClear());
    EXPECT_EQ(assigned.getByteSize(), 48);

    // A new size starts from a fresh buffer.
    assigned.setSize(1, 2);
    assigned.getColor(0, 1, color);
    EXPECT_EQ(color, gx::Color4B(0, 0, 0, 0));

    // A side of zero or less leaves no buffer, and neither does 100000 x 100000, whose 40000000000
    // bytes exceed a 32-bit int.
    for (const auto& size : {std::pair{0, 5}, std::pair{5, -1}, std::pair{100000, 100000}}) {
        assigned.setSize(size.first, size.second);
        EXPECT_TRUE(assigned.isClear()) << size.first << "x" << size.second;
    }
    assigned.setSize(2, 2);
    assigned.clear();
    EXPECT_TRUE(assigned.isClear());
    EXPECT_EQ(assigned.getOffset(0, 0), -1);
}

}  // namespace
