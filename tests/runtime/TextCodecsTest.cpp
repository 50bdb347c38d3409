// Brace geometry ("{x,y}", "{{x,y},{w,h}}") and base64, the two small text
// codecs of the engine; base64 is checked once against coreutils.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/GXNS.h"
#include "runtime/gxBase64.h"
#include "support/TestSupport.h"

namespace {

TEST(BraceGeometry, RectanglesReadOrGiveZero)
{
    // Spaces between the tokens and text behind the last brace are accepted, and negative sizes
    // are kept as they are. A missing brace, a wrong count of numbers, an empty field or letters
    // give the zero rectangle, not one that is partly filled.
    const struct {
        const char* text;
        gx::Rect rect;
    } cases[] = {
        {"{{1,2},{3,4}}", {1, 2, 3, 4}},
        {"{ {1, 2} , {3, 4} }", {1, 2, 3, 4}},
        {"{{1.5,-2},{3,4}}junk", {1.5f, -2, 3, 4}},
        {"{{0,0},{-3,-4}}", {0, 0, -3, -4}},
        {"{{1,2},{3,4}", {}},
        {"{{1,2,3},{4,5}}", {}},
        {"{{,2},{3,4}}", {}},
        {"{1,2,3,4}", {}},
        {"{{a,b},{c,d}}", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const gx::Rect read = gx::RectFromString(c.text);
        EXPECT_TRUE(read.equals(c.rect)) << c.text << " gave " << read.origin.x << "," << read.origin.y << ","
                                         << read.size.width << "," << read.size.height;
    }
}

TEST(BraceGeometry, PointsAndSizesReadOrGiveZero)
{
    // One table serves points and sizes, as both read the same pair. Text around the braces is
    // ignored, so x{3,4}y reads as 3,4, but nested braces or a count other than two give 0,0.
    const struct {
        const char* text;
        float x;
        float y;
    } cases[] = {
        {"{3,4}", 3, 4},      {"x{3,4}y", 3, 4}, {"{10, 20}", 10, 20}, {"3,4", 0, 0}, {"{3}", 0, 0},
        {"{3,4,5}", 0, 0},    {"{}", 0, 0},      {"{{3,4}}", 0, 0},    {"}3,4{", 0, 0}, {"", 0, 0},
    };
    for (const auto& c : cases) {
        const gx::Vec2 point = gx::PointFromString(c.text);
        const gx::Size size = gx::SizeFromString(c.text);
        EXPECT_EQ(point.x, c.x) << c.text;
        EXPECT_EQ(point.y, c.y) << c.text;
        EXPECT_EQ(size.width, c.x) << c.text;
        EXPECT_EQ(size.height, c.y) << c.text;
    }
}

// Whole numbers take a quicker road than the rest: each number text must
// read to the very float strtod gives, sign of zero included.
TEST(BraceGeometry, NumbersReadAsStrtodReadsThem)
{
    // The list mixes plain integers with texts that need more care: 16777217 is 2^24 + 1, which a
    // float cannot hold and rounds to 16777216, and a bare minus sign has no digits and reads as
    // 0.
    const char* texts[] = {"0",     "-0",      "7",         "-12",      "0042",    "9999999", "-9999999",
                           "12345678", "16777217", "1.5",    "-2.25",    "1e3",     "+5",      "-",
                           " 3",    "3 ",      "0x10",      "2048",     "-.5"};
    for (const char* text : texts) {
        const float expected = static_cast<float>(std::strtod(text, nullptr));
        const gx::Vec2 point = gx::PointFromString(std::string("{") + text + ",1}");
        uint32_t want = 0;
        uint32_t got = 0;
        // The bits are compared because == treats -0 and 0 as equal and would hide a lost sign.
        std::memcpy(&want, &expected, 4);
        std::memcpy(&got, &point.x, 4);
        EXPECT_EQ(got, want) << text << " gave " << point.x << ", strtod " << expected;
    }
}

// Decodes text, returning the bytes, or "(null)" when the buffer was withheld.
std::string decode(const std::string& text, int* length)
{
    // Starts as a non-null junk pointer, so a null afterwards proves that base64Decode wrote it
    // and did not just leave it alone.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    *length = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<unsigned>(text.size()), &out);
    if (out == nullptr) {
        return "(null)";
    }
    // The length has to come from the return value, since decoded bytes may themselves contain
    // zeros.
    std::string bytes(reinterpret_cast<char*>(out), static_cast<size_t>(*length));
    // The caller owns the buffer and releases it with free, not delete[].
    std::free(out);
    return bytes;
}

TEST(Base64, DecodesStopsAtPaddingAndSkipsForeignBytes)
{
    // Decoding works on groups of four characters: TQ or TWE without padding gives nothing, and
    // TWFuTQ gives only Man. The first = ends the text, so TWE=TWFu stops after Ma. The row with a
    // zero byte passes its length of 5, because otherwise the string would end at TW.
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"TWFu", "Man"},        {"TWE=", "Ma"},           {"TQ==", "M"},
        {"TW Fu", "Man"},       {"T\nW F\r\nu", "Man"},   {std::string("TW\0Fu", 5), "Man"},
        {"TQ", ""},             {"TWE", ""},              {"TWFuTQ", "Man"},
        {"", ""},               {"=abc", ""},             {"TWE=TWFu", "Ma"},
        {"/+/+", "\xff\xef\xfe"},
    };
    for (const auto& c : cases) {
        int length = -1;
        EXPECT_EQ(decode(c.text, &length), c.bytes) << c.text;
        EXPECT_EQ(length, static_cast<int>(c.bytes.size())) << c.text;
    }
}

TEST(Base64, OneCharacterBeforePaddingIsAnError)
{
    // Both streams are captured before the call because the failure is reported on each of them
    // with a different text, and the test pins both.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int length = -1;
    // T carries 6 bits where a byte needs 8, hence the 2 missing bits in the message. A null
    // buffer and length 0 go together here, while empty input gives length 0 with a real buffer.
    EXPECT_EQ(decode("T=", &length), "(null)");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "base64Decode: encoding incomplete: at least 2 bits missing");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Base64Utils: error decoding");
}

TEST(Base64, EncodesWithPaddingAndReturnsTheRoundedLength)
{
    // The returned number is not always the length of the text. The rows match n * 4 / 3 in whole
    // numbers, plus 4 when n is no multiple of 3: two bytes give 2 + 4 = 6, though TWE= has 4
    // characters. Use the terminating zero to measure the text.
    const struct {
        std::string bytes;
        const char* text;
        int returned;
    } cases[] = {
        {"Man", "TWFu", 4}, {"Ma", "TWE=", 6}, {"M", "TQ==", 5}, {"", "", 0}, {"\xff\xef\xfe", "/+/+", 4},
    };
    for (const auto& c : cases) {
        char* text = nullptr;
        EXPECT_EQ(base64Encode(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                               static_cast<unsigned>(c.bytes.size()), &text),
                  c.returned)
            << c.text;
        // Even empty input must yield an allocated, zero-terminated string, which the caller
        // frees.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        std::free(text);
    }
}

TEST(Base64, AgreesWithCoreutils)
{
    testsupport::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 1000; ++i) {
        // The i / 7 term shifts the pattern so that it does not simply repeat every 256 bytes.
        // 1000 bytes are 333 groups of three and one byte over, so the padded ending is covered
        // too.
        bytes += static_cast<char>((i * 37 + i / 7) & 255);
    }
    testsupport::writeFile(dir.file("in.bin"), bytes);
    // -w 0 turns off line wrapping, which would otherwise put newlines into the expected text.
    ASSERT_EQ(testsupport::runCommand("base64 -w 0 '" + dir.file("in.bin") + "' > '" + dir.file("out.txt") + "'"), 0);
    const std::string theirs = testsupport::readFile(dir.file("out.txt"));

    char* ours = nullptr;
    base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()), &ours);
    EXPECT_EQ(std::string(ours), theirs);
    std::free(ours);
    int length = 0;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 1000 binary bytes.
    EXPECT_TRUE(decode(theirs, &length) == bytes);
}

}  // namespace
