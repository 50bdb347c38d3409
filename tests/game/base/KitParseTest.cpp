/*
 * Runs the text parsers on good, odd and broken input and pins what each leaves in its outputs.
 * Many outputs start with leftover values, which tells a parser that clears them from one that
 * leaves them alone. Base64 is checked against fixed pairs and then against the base64 command,
 * with temporary files carrying the data between them. The log test runs in a child process,
 * because it compares the complete Log.txt with the messages the broken values cause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "support/InChild.h"
#include "base/Kit.h"
#include "base/Kit_parse.h"
#include "support/TestSupport.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(KitParse, SplitFormsKeepAndDropEmptyPieces)
{
    // The two forms differ over empty pieces. The one with a single character drops a trailing
    // empty piece, and with skipEmpty the other empty ones too. The one with a set of delimiters
    // keeps the trailing piece, and with skipEmpty still keeps a leading one: ",a,,b," gives "",
    // "a" and "b".
    struct Case {
        const char* text;
        bool skipEmpty;
        Pieces bySeparator;
        Pieces byDelimiters;
    };
    const Case cases[] = {
        {",a,,b,", false, {"", "a", "", "b"}, {"", "a", "", "b", ""}},
        {",a,,b,", true, {"a", "b"}, {"", "a", "b"}},
        {"a", false, {"a"}, {"a"}},
        {",", false, {""}, {"", ""}},
        {",", true, {}, {""}},
        {"a b", true, {"a b"}, {"a b"}},
    };
    for (const auto& c : cases) {
        // The old entry must vanish: text that is not empty replaces the output instead of adding
        // to it.
        Pieces bySeparator{"old"};
        Pieces byDelimiters{"old"};
        split(c.text, ',', bySeparator, c.skipEmpty);
        split(c.text, std::string(","), byDelimiters, c.skipEmpty);
        EXPECT_EQ(bySeparator, c.bySeparator) << c.text << " skip " << c.skipEmpty;
        EXPECT_EQ(byDelimiters, c.byDelimiters) << c.text << " skip " << c.skipEmpty;
    }

    Pieces several;
    split("1-2,3", std::string(",-"), several, false);
    EXPECT_EQ(several, (Pieces{"1", "2", "3"}));

    std::map<std::string, bool> keys{{"old", true}};
    split("b,a,,b", ',', keys, true);
    EXPECT_EQ(keys, (std::map<std::string, bool>{{"a", true}, {"b", true}}));
}

TEST(KitParse, EmptyTextLeavesTheOutputAlone)
{
    // Empty text returns before the output is cleared, so a caller who reuses a container finds
    // its old contents.
    Pieces pieces{"kept"};
    split("", ',', pieces, true);
    split("", std::string(","), pieces, false);
    EXPECT_EQ(pieces, Pieces{"kept"});
    std::map<std::string, bool> keys{{"kept", true}};
    split("", ',', keys, false);
    EXPECT_EQ(keys.size(), 1u);
}

TEST(KitParse, FlagListsOrTheirWords)
{
    const Words::Table table = CreateMap<std::string, int64_t>("a", 0x1)("b", 0x2)("c", 0x4)
        ("none", 0);
    struct Case {
        const char* text;
        int64_t flags;
    };
    // Words are split at commas if the text has one, otherwise at spaces, and their bits are ORed.
    // A ~ adds the complement of its word: ~c is every bit but 0x4, and ~none, the complement of
    // 0, is -1. Unknown words add nothing, and case counts.
    const Case cases[] = {
        {"a", 0x1},
        {"a,b", 0x3},
        {"a b", 0x3},
        {"a, b", 0x1},          // the second piece is " b", which is no word
        {"a b ~c", 0x3 | ~int64_t(0x4)},
        {"~none", -1},
        {"a,,b,", 0x3},
        {"A", 0},
        {"", 0},
        {"~", 0},
        {"   ", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Kit::parseFlags(c.text, table), c.flags) << '"' << c.text << '"';
    }
    EXPECT_EQ(Kit::parseFlags("noGravity,canPush", Words::kMoveFlags), 0xC0);
    EXPECT_EQ(Kit::parseFlags("~all sword", Words::kFilters), 0x10000);  // ~ ORs, it never clears

    // The words a table lacks, handed back as written instead of logged.
    std::vector<std::string> unknown;
    // The known words a and c give 0x1 and 0x4. The unknown pieces keep their ~ and their leading
    // space.
    EXPECT_EQ(Kit::parseFlags("a,~x, b,c", table, unknown), 0x5);
    EXPECT_EQ(unknown, (std::vector<std::string>{"~x", " b"}));
}

TEST(KitParse, NumberPairsAndRanges)
{
    int a = 7;
    int b = 8;
    // Empty text changes neither number, while a single number fills both and text that is no
    // number gives 0.
    Kit::parseVector("", a, b, ' ');
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    Kit::parseVector("10", a, b, ' ');
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 10);
    Kit::parseVector("3  -4 9", a, b, ' ');
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, -4);
    Kit::parseVector("x y", a, b, ' ');
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);

    struct Case {
        const char* text;
        float t;
        float result;
    };
    // t picks the point between the ends: 2-6 at 0.25 is 2 + 4 * 0.25 = 3. It is held to 0..1,
    // with NaN counting as 0 and minus infinity as 1.
    const Case cases[] = {
        {"5", 0.5f, 7.0f},       // no minus sign: the fallback
        {"", 0.5f, 7.0f},
        {"2-6", 0.25f, 3.0f},
        {"2-6", 2.0f, 6.0f},
        {"2-6", -1.0f, 2.0f},
        {"2-6", NAN, 2.0f},
        {"2-6", -INFINITY, 6.0f},
        {"-5", 0.5f, 5.0f},      // the minus sign separates; one piece is both ends
        {"-", 0.5f, 0.0f},
        {"a-b", 0.5f, 0.0f},
        {".5-1.5", 0.5f, 1.0f},
        {"2-6-9", 1.0f, 6.0f},   // a third piece is ignored
        {"2-6s", 1.0f, 6.0f},    // trailing text after the number
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Kit::parseRange(7.0f, c.text, c.t), c.result) << c.text << " " << c.t;
    }
}

TEST(KitParse, Base64OfShortTexts)
{
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}};
    for (const auto& c : cases) {
        std::string out = "old";
        Kit::encodeBase64(reinterpret_cast<const unsigned char*>(c.plain), std::strlen(c.plain),
                          out);
        EXPECT_EQ(out, c.encoded);
    }

    // Padding may be missing or surplus, and characters outside the alphabets are skipped. A lone
    // character carries six bits, too few for a byte, so it decodes to nothing.
    const Case decodings[] = {
        {"abc", "YWJj"}, {"ab", "YWI"}, {"ab", "YWI="}, {"abc", "YWJj\n"}, {"abc", "YWJj="},
        {"abc", " Y W\r\nJ j "}, {"", "Y"}, {"", "="}, {"", ""}, {"a", "YQ\xC3\xA9=="},
        {"\xFB\xFF\xBF", "-_-_"}, {"\xFB\xFF\xBF", "+/+/"},  // both alphabets
    };
    for (const auto& c : decodings) {
        std::string out = "old";
        Kit::decodeBase64(c.encoded, out);
        EXPECT_EQ(out, c.plain) << c.encoded;
    }
    // Zero bytes are decoded like any other, and a length ends the text.
    const std::string withZeros("ab\0c\0", 5);
    std::string encoded;
    Kit::encodeBase64(reinterpret_cast<const unsigned char*>(withZeros.data()), withZeros.size(), encoded);
    std::string decoded;
    Kit::decodeBase64(encoded.c_str(), decoded);
    EXPECT_EQ(decoded, withZeros);
    Kit::decodeBase64("YWJjZGVm", 4, decoded);
    EXPECT_EQ(decoded, "abc");
    // The URL-safe alphabet writes "-" and "_" where the standard one has "+" and "/".
    const unsigned char high[] = {0xFB, 0xFF, 0xBF, 0xFF};
    Kit::encodeBase64(high, sizeof high, encoded, true);
    EXPECT_EQ(encoded, "-_-__w==");
    Kit::encodeBase64(high, sizeof high, encoded);
    EXPECT_EQ(encoded, "+/+//w==");
    std::string out = "old";
    Kit::decodeBase64(nullptr, out);
    EXPECT_EQ(out, "");
}

TEST(KitParse, Base64DecodeKeepsZeroBytesAndASpareByte)
{
    size_t size = 99;
    // SIZE_MAX sets no limit, so decoding stops at the terminator. The first byte is 0, so only
    // size tells the length. The buffer is the caller's to free.
    unsigned char* bytes = base64_decode("AAEC", SIZE_MAX, &size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 2);
    // One zero byte follows the data and is not counted in size, so decoded text can serve as a C
    // string.
    EXPECT_EQ(bytes[3], 0);
    std::free(bytes);

    bytes = base64_decode("YWJjZGVm", 4, &size);  // only the first four characters
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "abc");
    std::free(bytes);
}

// coreutils' base64 is an independent encoder: both directions must agree
// with it over lengths that end in every kind of final group, with and
// without line breaks.
TEST(KitParse, Base64AgreesWithCoreutils)
{
    testsupport::TempDir dir;
    std::string data;
    for (int i = 0; i < 200; ++i) {
        // 151 is odd, so the products differ modulo 256 and the 200 bytes are all different.
        data += static_cast<char>((i * 151 + 7) & 0xFF);
    }
    testsupport::writeFile(dir.file("data"), data);
    ASSERT_EQ(testsupport::runCommand("base64 -w 0 " + dir.file("data") + " > " +
                                      dir.file("flat")), 0);
    ASSERT_EQ(testsupport::runCommand("base64 -w 64 " + dir.file("data") + " > " +
                                      dir.file("lines")), 0);
    const std::string flat = testsupport::readFile(dir.file("flat"));
    std::string lines = testsupport::readFile(dir.file("lines"));
    lines.pop_back();  // coreutils ends with a line feed; the game does not

    std::string ours;
    Kit::encodeBase64(reinterpret_cast<const unsigned char*>(data.data()), data.size(), ours);
    EXPECT_EQ(ours, flat);

    size_t size = 0;
    char* withLines = base64_encode(reinterpret_cast<const unsigned char*>(data.data()),
                                    data.size(), true, &size);
    ASSERT_NE(withLines, nullptr);
    std::string crlf(withLines, size);
    std::free(withLines);
    std::string lf;
    // The encoder breaks lines with CR LF and coreutils with LF alone, so the CRs are taken out
    // before comparing.
    for (char c : crlf) {
        if (c != '\r') {
            lf += c;
        }
    }
    EXPECT_EQ(lf, lines);
    // 200 bytes make 67 groups, or 268 characters; four breaks of two characters bring that to
    // 276.
    EXPECT_EQ(crlf.size(), flat.size() + 2 * 4);  // 200 bytes: breaks after 48, 96, 144, 192

    // 48 bytes fill one line of 64 characters, so 47 and 49 fall on either side of a full line; 1,
    // 2 and 3 give the three kinds of final group.
    for (size_t length : {1u, 2u, 3u, 47u, 48u, 49u, 200u}) {
        testsupport::writeFile(dir.file("part"), data.substr(0, length));
        ASSERT_EQ(testsupport::runCommand("base64 -w 0 " + dir.file("part") + " > " +
                                          dir.file("part64")), 0);
        const std::string theirs = testsupport::readFile(dir.file("part64"));
        unsigned char* bytes = base64_decode(theirs.c_str(), SIZE_MAX, &size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), data.substr(0, length));
        std::free(bytes);
    }
}

TEST(KitParse, MalformedValuesAreLoggedAndReadAsNothing)
{
    testsupport::TempDir root;
    int status = gametest::inChild([&] {
        Kit::setGameRoot(root.path());
        Kit::logOpen();
        int a = 5;
        int b = 5;
        V3f block(1.0f, 1.0f, 1.0f);
        // "wide" reads as 0, "2b" as 2 times 20, and the missing third part as 0, which gives (0,
        // 40, 0).
        Constants::parseBlockSize("wide,2b", block, V3f(20.0f, 20.0f, 20.0f));
        std::string decoded = "old";
        Kit::decodeBase64("!!!~~~", decoded);
        // A braced list is evaluated from left to right, which fixes the order of the log lines
        // checked below.
        const bool neutral[] = {
            Kit::parseFlags("", Words::kMoveFlags) == 0,
            Kit::parseFlags("~", Words::kMoveFlags) == 0,
            Kit::parseFlags("noGravity,bogus", Words::kMoveFlags) == 0x40,
            Kit::parseRange(1.0f, "x-2", 1.0f) == 2.0f,
            (Kit::parseVector("seven", a, b, ' '), a == 0 && b == 0),
            V3i("a b c", ' ') == V3i::ZERO,
            V3i("", ' ') == V3i::INVALID,
            V2f("", ' ') == V2f::ZERO,
            Binding(std::string("~,x")) == Binding(0, 0),
            block == V3f(0.0f, 40.0f, 0.0f),
            decoded.empty(),
        };
        // The log is closed first because _exit does not flush the standard streams. The exit
        // status then carries the result of the checks back to the parent.
        Kit::logClose();
        _exit(std::all_of(std::begin(neutral), std::end(neutral), [](bool ok) { return ok; })
                  ? 0 : 1);
    });
    ASSERT_EQ(status, 0);
    // Empty texts and the Base64 junk leave no line. The others appear in the order of the calls
    // above, starting with parseBlockSize.
    EXPECT_EQ(testsupport::readFile(root.file("Log.txt")),
              "Not a number: \"wide\", read as 0\n"
              "Unknown flag word \"~\" in \"~\"\n"
              "Unknown flag word \"bogus\" in \"noGravity,bogus\"\n"
              "Not a number: \"x\", read as 0\n"
              "Not a number: \"seven\", read as 0\n"
              "Not a number: \"a\", read as 0\n"
              "Not a number: \"b\", read as 0\n"
              "Not a number: \"c\", read as 0\n"
              "Not a number: \"~\", read as 0\n"
              "Not a number: \"x\", read as 0\n");
}

}  // namespace

namespace {

TEST(KitParse, PropertyListEntries)
{
    gx::ValueMap map;
    map["size"] = gx::Value("3 4");
    map["count"] = gx::Value(12);
    map["range"] = gx::Value("2-9");
    map["ranges"] = gx::Value("1-3,5,-");
    map["child"] = gx::Value(gx::ValueMap{{"x", gx::Value(1)}});
    map["list"] = gx::Value(gx::ValueVector{gx::Value(1), gx::Value(2)});

    int a = 9;
    int b = 9;
    Kit::parseVector(map, "size", a, b, ' ');
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    // A number entry is read as its text, so 12 is a single piece and fills both.
    Kit::parseVector(map, "count", a, b, ' ');
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 12);
    // A missing key sets both to 0, although empty text passed directly would leave them alone.
    Kit::parseVector(map, "missing", a, b, ' ');
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    Kit::parseRange(map, "range", a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 9);

    std::vector<int> lows{0};
    std::vector<int> highs{0};
    // Pairs are appended: the leading 0 stays, 5 becomes both low and high, and the piece with
    // only a minus sign adds nothing, as does a missing key.
    Kit::parseRangeArray(map, "ranges", lows, highs);
    Kit::parseRangeArray(map, "missing", lows, highs);
    EXPECT_EQ(lows, (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(highs, (std::vector<int>{0, 3, 5}));

    EXPECT_EQ(Kit::safeValueMapKey(map, "child").size(), 1u);
    EXPECT_EQ(Kit::safeValueVectorKey(map, "list").size(), 2u);
    // An entry of another type gives an empty map by reference, so a caller is able to write into
    // it.
    gx::ValueMap& none = Kit::safeValueMapKey(map, "list");
    EXPECT_TRUE(none.empty());
    none["scribble"] = gx::Value(1);  // a careless caller...
    EXPECT_TRUE(Kit::safeValueMapKey(map, "absent").empty());  // ...does not reach the next one
    EXPECT_TRUE(Kit::safeValueVectorKey(map, "child").empty());
    EXPECT_TRUE(map.count("absent"));  // the lookup inserted a null entry
    EXPECT_TRUE(map["absent"].isNull());
}

}  // namespace

namespace {

TEST(KitParse, FloatPairsAndSizes)
{
    gx::Vec2 point(5.0f, 6.0f);
    Kit::parseVector("", point, ' ');
    EXPECT_EQ(point.x, 5.0f);
    EXPECT_EQ(point.y, 6.0f);
    Kit::parseVector("1.5", point, ' ');
    EXPECT_EQ(point.x, 1.5f);
    EXPECT_EQ(point.y, 1.5f);
    Kit::parseVector("-2 0.25", point, ' ');
    EXPECT_EQ(point.x, -2.0f);
    EXPECT_EQ(point.y, 0.25f);
    // The returning form has no earlier value to keep, so empty text gives zero.
    point = Kit::parseVector("", ' ');
    EXPECT_TRUE(point.isZero());

    gx::Size size(9.0f, 9.0f);
    Kit::parseSize("", size, 'x');
    EXPECT_EQ(size.width, 0.0f);  // unlike parseVector, a size starts from nothing
    EXPECT_EQ(size.height, 0.0f);
    size = Kit::parseSize("420x240", 'x');
    EXPECT_EQ(size.width, 420.0f);
    EXPECT_EQ(size.height, 240.0f);
}

}  // namespace
