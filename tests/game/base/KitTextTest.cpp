/*
 * Pins down the edge results of the text helpers: time and number formatting, number recognition,
 * ASCII character tests, replacing and parsing. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/Kit.h"

namespace {

TEST(KitText, FormatsTimes)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Hours appear from 3600 seconds on, without a leading zero. The display stops at 99 hours,
    // which is 356400 seconds, so 360000 shows the same text. Either infinity also gives that cap,
    // whereas a finite negative time or NaN gives zero.
    struct {
        double seconds;
        const char* plain;
        const char* fine;
    } cases[] = {
        {59.9, "00:59", "00:59.89"},  // 59.9 is 59.8999...: cut, not rounded
        {61.257, "01:01", "01:01.25"},
        {3600, "1:00:00", "1:00:00.00"},
        {3725.5, "1:02:05", "1:02:05.50"},
        {356400, "99:00:00", "99:00:00.00"},
        {360000, "99:00:00", "99:00:00.00"},
        {inf, "99:00:00", "99:00:00.00"},
        {-inf, "99:00:00", "99:00:00.00"},
        {-5, "00:00", "00:00.00"},
        {nan, "00:00", "00:00.00"},
        {0, "00:00", "00:00.00"},
    };
    for (const auto& c : cases) {
        // The results are compared as C strings, by content; EXPECT_EQ would compare the pointers.
        EXPECT_STREQ(Kit::formatTime(c.seconds), c.plain) << c.seconds;
        EXPECT_STREQ(Kit::formatTimef(c.seconds), c.fine) << c.seconds;
    }
}

TEST(KitText, FormatsThousands)
{
    // Groups of three are counted from the right, so the leading group may be shorter, and numbers
    // below 1000 get no separator.
    EXPECT_EQ(Kit::formatThousands(1234567, " "), "1 234 567");
    EXPECT_EQ(Kit::formatThousands(123456, ","), "123,456");
    EXPECT_EQ(Kit::formatThousands(999, " "), "999");
    EXPECT_EQ(Kit::formatThousands(1000, "'"), "1'000");
    EXPECT_EQ(Kit::formatThousands(0, " "), "0");
    EXPECT_EQ(Kit::formatThousands(INT64_MAX, ""), "9223372036854775807");
}

TEST(KitText, RecognisesNumbers)
{
    // Accepted is an optional minus, then digits with at most one point, which may stand first or
    // last as long as there is a digit.
    for (const char* yes : {"-.5", "3.", "007", "0", "-12.25"}) {
        EXPECT_TRUE(Kit::isNumeric(yes)) << yes;
    }
    for (const char* no : {"", "-", ".", "+1", "1e5", " 1", "1.2.3", "1-", "--1", "1 "}) {
        EXPECT_FALSE(Kit::isNumeric(no)) << no;
    }
}

TEST(KitText, WordsAndCharacterTests)
{
    Kit::WordTable table = {{"fire", 4}, {"ice", 8}};
    EXPECT_EQ(Kit::parseWord("ice", table), 8);
    // Matching is case-sensitive and an unknown word gives 0, so a table entry with the value 0
    // could not be told from a miss.
    EXPECT_EQ(Kit::parseWord("Ice", table), 0);

    EXPECT_TRUE(contains("hello", ""));
    EXPECT_TRUE(contains("hello", "ll"));
    EXPECT_TRUE(contains("hello", std::string("lo")));
    EXPECT_TRUE(contains("hello", 'h'));
    EXPECT_FALSE(contains("hello", 'z'));
    // Only ASCII letters change case; the bytes of other characters pass through, and hasUppercase
    // below does not count them either.
    EXPECT_EQ(lowercase("MiXeD Ä 9"), "mixed Ä 9");
    EXPECT_EQ(uppercase("MiXeD é 9"), "MIXED é 9");
    EXPECT_TRUE(isVowel('U'));
    EXPECT_FALSE(isVowel('y'));
    EXPECT_TRUE(isWhitespace('\r'));
    EXPECT_FALSE(isWhitespace('\v'));
    EXPECT_FALSE(isWhitespace(u'\u00a0'));
    EXPECT_TRUE(isWhitespace(u'\t'));
    EXPECT_TRUE(isUTF("caf\xc3\xa9"));
    EXPECT_FALSE(isUTF("cafe"));
    EXPECT_TRUE(hasUppercase("abC"));
    EXPECT_FALSE(hasUppercase("ab\xc3\x89"));
    EXPECT_TRUE(hasLowercase("ABc"));
}

TEST(KitText, ReplacesWithoutRescanning)
{
    std::string text = "aaa";
    // Each of the three letters becomes two, making six. The inserted text contains the pattern,
    // so scanning it again would never end.
    replace(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    text = "a.b.c";
    replace(text, '.', "::");
    EXPECT_EQ(text, "a::b::c");
    replace(text, ':', '-');
    EXPECT_EQ(text, "a--b--c");
    replace(text, "--", "");
    EXPECT_EQ(text, "abc");
}

TEST(KitText, ParsesNumbersAsTheCLibraryDoes)
{
    EXPECT_EQ(parseInt("12abc"), 12);
    // Parsing takes the leading number and ignores what follows. With no number the result is 0,
    // so a failure looks the same as a real zero.
    EXPECT_EQ(parseInt("abc"), 0);
    EXPECT_EQ(parseInt("  -7"), -7);
    EXPECT_EQ(parseHex("ff"), 255);
    EXPECT_EQ(parseHex("0xff"), 255);
    EXPECT_EQ(parseFloat("2.5x"), 2.5f);
    EXPECT_EQ(parseDouble("1e3"), 1000.0);
    EXPECT_EQ(parseDouble(""), 0.0);
}

}  // namespace
