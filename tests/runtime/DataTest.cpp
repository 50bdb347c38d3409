/*
 * Checks who owns the byte block behind a gx::Data when it is copied, assigned, moved or handed a
 * block from outside. A copy must get its own block, a move must pass the same block on and leave
 * its source null, and an empty copy must hold no block.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/GXData.h"

namespace {

gx::Data bytesOf(const char* text)
{
    gx::Data d;
    // strlen leaves out the terminating zero, so "abc" gives a size of 3, and textOf has to pass
    // the size explicitly.
    d.copy(reinterpret_cast<const unsigned char*>(text), static_cast<int64_t>(std::strlen(text)));
    return d;
}

std::string textOf(const gx::Data& d)
{
    return std::string(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize()));
}

TEST(Data, CopiesOwnTheirBytes)
{
    gx::Data a = bytesOf("abc");
    gx::Data b(a);
    ASSERT_EQ(b.getSize(), 3);
    EXPECT_NE(a.getBytes(), b.getBytes());
    b.getBytes()[0] = 'x';
    EXPECT_EQ(textOf(a), "abc");
    EXPECT_EQ(textOf(b), "xbc");

    gx::Data c = bytesOf("longer text");
    c = a;
    EXPECT_EQ(textOf(c), "abc");
    const gx::Data& same = c;
    c = same;  // self-assignment keeps the bytes
    EXPECT_EQ(textOf(c), "abc");
}

TEST(Data, EmptySourcesGiveEmptyBuffers)
{
    gx::Data empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getBytes(), nullptr);

    // A buffer that holds a block but a size of 0 copies as empty.
    gx::Data zeroSized;
    zeroSized.fastSet(static_cast<unsigned char*>(std::malloc(4)), 0);
    // Null here depends on the size too, since this buffer does hold a block.
    EXPECT_TRUE(zeroSized.isNull());
    gx::Data copied(zeroSized);
    EXPECT_EQ(copied.getBytes(), nullptr);
    EXPECT_EQ(copied.getSize(), 0);

    gx::Data d = bytesOf("abc");
    d.copy(reinterpret_cast<const unsigned char*>("xyz"), 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    d = bytesOf("abc");
    // A negative length counts as 0: the old bytes are dropped and the size reads 0, not -5.
    d.copy(reinterpret_cast<const unsigned char*>("xyz"), -5);
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);

    EXPECT_TRUE(gx::Data::Null.isNull());
}

TEST(Data, MovesHandTheBlockOver)
{
    gx::Data a = bytesOf("abc");
    // Equal text would also pass after a copy; the same address proves that the block itself was
    // handed over.
    unsigned char* block = a.getBytes();

    gx::Data b(std::move(a));
    EXPECT_EQ(b.getBytes(), block);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.getSize(), 0);

    gx::Data c = bytesOf("other");
    c = std::move(b);
    EXPECT_EQ(c.getBytes(), block);
    EXPECT_TRUE(b.isNull());

    gx::Data d;
    d.move(c);
    EXPECT_EQ(textOf(d), "abc");
    EXPECT_TRUE(c.isNull());
    d.clear();
    EXPECT_TRUE(d.isNull());
}

TEST(Data, FastSetAdoptsTheBlock)
{
    // The sanitizer build reports a leak or a double free if the adopted block
    // is not freed exactly once.
    auto* block = static_cast<unsigned char*>(std::malloc(3));
    std::memcpy(block, "xyz", 3);
    {
        gx::Data d;
        d.fastSet(block, 3);
        EXPECT_EQ(d.getBytes(), block);
        EXPECT_EQ(textOf(d), "xyz");
    }
}

}  // namespace
