/*
 * Pins the text that gx::StringUtils::format builds from printf-style arguments, including where
 * long output is cut, what a zero character does and what is left when an argument cannot be
 * rendered.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/GXString.h"

namespace {

TEST(StringFormat, FormatsLikePrintf)
{
    EXPECT_EQ(gx::StringUtils::format("%d-%s", 7, "ab"), "7-ab");
    EXPECT_EQ(gx::StringUtils::format("<%s | Tag = %d>", "Sprite", -1), "<Sprite | Tag = -1>");
    EXPECT_EQ(gx::StringUtils::format("%.2f %5s|%-3d|", 1.005, "x", 4), "1.00     x|4  |");
    EXPECT_EQ(gx::StringUtils::format("%s", ""), "");
}

TEST(StringFormat, OutputIsCutAtTheBufferAndAtZero)
{
    const std::string huge(200000, 'q');
    // Of the 200000 characters 102399 survive, which is a 102400-byte buffer less one byte for the
    // terminating zero.
    const std::string cut = gx::StringUtils::format("%s", huge.c_str());
    EXPECT_EQ(cut.size(), 102399u);
    EXPECT_EQ(cut, huge.substr(0, 102399));
    EXPECT_EQ(gx::StringUtils::format("ab%cde", 0), "ab");
}

TEST(StringFormat, UnrenderableArgumentGivesEmptyText)
{
    // 0xD800 is a lone surrogate that %ls cannot convert; the leading x is lost with it, so no
    // partial text comes back.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(gx::StringUtils::format("x%lsy", bad), "");
}

}  // namespace
