/*
 * Exercises the conversions between UTF-8, UTF-16 and UTF-32 on three levels: core functions that
 * move source and target cursors and return a result code, llvm helpers that return a bool, and gx
 * functions that work on strings, vectors or allocated arrays. One table of well-formed and
 * ill-formed UTF-8 is run through several of them, so that they must agree on what is legal. The
 * later tests cover cursor positions after a stop, strict against lenient handling, byte order
 * marks, and who owns the returned arrays. What happens to old output on failure differs between
 * functions, and the tests pin it for each.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/ConvertUTF.h"
#include "runtime/gxUTF8.h"

namespace {

using gx::StringUtils::UTF16ToUTF8;
using gx::StringUtils::UTF8ToUTF16;

// Takes ints because a value such as 0xC3 does not fit a signed char and would be refused as
// narrowing in a brace list.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) {
        s += static_cast<char>(b);
    }
    return s;
}

// UTF-8 inputs with their UTF-16 units, or with the offset of the first bad
// sequence when they must be refused. The expected values were produced once
// with Python's codecs (bytes.decode("utf-8") then .encode("utf-16-le")).
struct Utf8Case {
    std::string in;
    // Left empty for refused input, where the test expects the old output text instead.
    std::u16string units;
    int errorAt;  // -1 when the input is well formed
};

// The accepted rows sit on the edges where the encoded length changes (U+007F and U+0080, U+07FF
// and U+0800, U+FFFF and U+10000) and on both sides of the surrogate gap. A pair is worked out
// like this: U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give 0xD83D and whose lower
// ten bits 0x200 give 0xDE00.
const Utf8Case kUtf8Cases[] = {
    {"", u"", -1},
    {"hello", u"hello", -1},
    {bytes({0x68, 0xC3, 0xA9, 0x6C, 0x6C, 0x6F}), {0x0068, 0x00E9, 0x006C, 0x006C, 0x006F}, -1},
    {bytes({0xF0, 0x9F, 0x98, 0x80}), {0xD83D, 0xDE00}, -1},
    {bytes({0xE2, 0x82, 0xAC}), {0x20AC}, -1},
    {bytes({0xEF, 0xBB, 0xBF}), {0xFEFF}, -1},
    {bytes({0x7F}), {0x007F}, -1},
    {bytes({0xC2, 0x80}), {0x0080}, -1},
    {bytes({0xDF, 0xBF}), {0x07FF}, -1},
    {bytes({0xE0, 0xA0, 0x80}), {0x0800}, -1},
    {bytes({0xED, 0x9F, 0xBF}), {0xD7FF}, -1},
    {bytes({0xEE, 0x80, 0x80}), {0xE000}, -1},
    {bytes({0xEF, 0xBF, 0xBF}), {0xFFFF}, -1},
    {bytes({0xF0, 0x90, 0x80, 0x80}), {0xD800, 0xDC00}, -1},
    {bytes({0xF4, 0x8F, 0xBF, 0xBF}), {0xDBFF, 0xDFFF}, -1},
    {bytes({0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87}), {0x4E2D, 0x6587}, -1},
    {bytes({0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80, 0xE2, 0x82, 0xAC, 0x41}),
     {0x4E2D, 0xD83D, 0xDE00, 0x20AC, 0x0041}, -1},
    {bytes({0x80}), u"", 0},                          // lone continuation byte
    {bytes({0xC0, 0x80}), u"", 0},                    // overlong
    {bytes({0xC1, 0xBF}), u"", 0},                    // overlong
    {bytes({0xE0, 0x80, 0x80}), u"", 0},              // overlong
    {bytes({0xF0, 0x8F, 0xBF, 0xBF}), u"", 0},        // overlong
    {bytes({0xED, 0xA0, 0x80}), u"", 0},              // encoded high surrogate
    {bytes({0xED, 0xB0, 0x80}), u"", 0},              // encoded low surrogate
    {bytes({0xF4, 0x90, 0x80, 0x80}), u"", 0},        // above U+10FFFF
    {bytes({0xF5, 0x80, 0x80, 0x80}), u"", 0},        // lead byte past 0xF4
    {bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), u"", 0},  // five-byte form
    {bytes({0xFF}), u"", 0},
    {bytes({0xC3, 0x28}), u"", 0},                    // bad continuation
    {bytes({0x61, 0xE2, 0x82}), u"", 1},              // incomplete at the end
    {bytes({0x61, 0x80, 0x62}), u"", 1},              // stray continuation
};

// Low surrogates add nothing, so a pair counts once, through its high half. This holds only for
// well-formed text, which is all it is given here.
int codePointCount(const std::u16string& units)
{
    int count = 0;
    for (char16_t u : units) {
        count += (u >= 0xDC00 && u <= 0xDFFF) ? 0 : 1;
    }
    return count;
}

TEST(UTF, Utf8TableConvertsOrFailsLeavingOutputUnchanged)
{
    for (const Utf8Case& c : kUtf8Cases) {
        // Names the row in each failure message; PrintToString escapes bytes that would not print.
        SCOPED_TRACE(testing::PrintToString(c.in));
        std::u16string out = u"untouched";
        const bool ok = UTF8ToUTF16(c.in, out);
        EXPECT_EQ(ok, c.errorAt < 0);
        EXPECT_EQ(out, ok ? c.units : u"untouched");

        // The wide-buffer form points at the first bad sequence.
        std::vector<char16_t> buffer(c.in.size() + 1, 0);
        // One unit per input byte is always enough, since no UTF-8 form yields more UTF-16 units
        // than it has bytes. The spare unit keeps the buffer from being empty when the input is.
        char* cursor = reinterpret_cast<char*>(buffer.data());
        const UTF8* error = nullptr;
        // The 2 is the size of a target unit in bytes.
        EXPECT_EQ(llvm::ConvertUTF8toWide(2, c.in, cursor, error), ok);
        if (ok) {
            EXPECT_EQ(cursor, reinterpret_cast<char*>(buffer.data() + c.units.size()));
        } else {
            // The error pointer skips the good text: in 61 E2 82 it stands at offset 1. The cursor
            // still stays at the start, even though a valid character came first.
            EXPECT_EQ(error - reinterpret_cast<const UTF8*>(c.in.data()), c.errorAt);
            EXPECT_EQ(cursor, reinterpret_cast<char*>(buffer.data()));
        }

        const UTF8* check = reinterpret_cast<const UTF8*>(c.in.data());
        // The start is passed by address, so it gets a variable of its own.
        EXPECT_EQ(isLegalUTF8String(&check, check + c.in.size()), ok);
        // Ill-formed text counts as 0, not as the number of characters before the error.
        EXPECT_EQ(gx::StringUtils::getCharacterCountInUTF8String(c.in), ok ? codePointCount(c.units) : 0);

        // Back to the same bytes, but for a leading byte order mark, which
        // the UTF-16 reader consumes.
        if (ok) {
            const bool marked = !c.units.empty() && c.units[0] == 0xFEFF;
            std::string back = "untouched";
            EXPECT_TRUE(UTF16ToUTF8(c.units, back));
            // The mark U+FEFF takes three bytes in UTF-8, EF BB BF, hence the 3.
            EXPECT_EQ(back, marked ? c.in.substr(3) : c.in);
        }
    }
}

TEST(UTF, Utf8ToUtf32AndSingleBytesWide)
{
    // Seven bytes holding three characters of one, two and four bytes, so the cursor must end
    // three units in.
    const std::string text = bytes({0x41, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80});
    std::vector<UTF32> wide(text.size(), 0);
    char* cursor = reinterpret_cast<char*>(wide.data());
    const UTF8* error = nullptr;
    ASSERT_TRUE(llvm::ConvertUTF8toWide(4, text, cursor, error));
    EXPECT_EQ(cursor, reinterpret_cast<char*>(wide.data() + 3));
    EXPECT_EQ(wide[0], 0x41u);
    EXPECT_EQ(wide[1], 0xE9u);
    EXPECT_EQ(wide[2], 0x1F600u);

    std::string narrow(text.size(), '\0');
    cursor = &narrow[0];
    ASSERT_TRUE(llvm::ConvertUTF8toWide(1, text, cursor, error));
    // With width 1 the bytes are checked and then copied unchanged.
    EXPECT_EQ(narrow, text);
    const std::string bad = bytes({0x41, 0xC0, 0x80});
    cursor = &narrow[0];
    EXPECT_FALSE(llvm::ConvertUTF8toWide(1, bad, cursor, error));
    EXPECT_EQ(error, reinterpret_cast<const UTF8*>(bad.data()) + 1);
    // Nothing is reported as written although the first byte was good, so a caller may rely on the
    // cursor after a failure.
    EXPECT_EQ(cursor, &narrow[0]);

    char untouched[4] = {'x', 'x', 'x', 'x'};
    cursor = untouched;
    // 3 is no supported unit width: the call returns true but writes nothing, so only the unmoved
    // cursor shows that there is no output.
    EXPECT_TRUE(llvm::ConvertUTF8toWide(3, text, cursor, error));
    EXPECT_EQ(cursor, untouched);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(UTF, ZeroByteEndsTheUtf16Result)
{
    std::u16string out;
    // The length of 5 is needed to get the zero into the string; without it the literal would
    // already end at ab and the test would prove nothing.
    ASSERT_TRUE(UTF8ToUTF16(std::string("ab\0cd", 5), out));
    EXPECT_EQ(out, u"ab");
    out = u"old";
    // Empty input is a success and replaces the old text.
    ASSERT_TRUE(UTF8ToUTF16("", out));
    EXPECT_TRUE(out.empty());
}

TEST(UTF, CoreResultCodesAndCursors)
{
    // 0xFF announces five trailing bytes: alone it runs past the end, with
    // enough bytes behind it it is illegal.
    const UTF8 lone[] = {0xFF};
    const UTF8 longer[] = {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80};
    UTF16 units[8];
    const UTF8* s = lone;
    UTF16* t = units;
    EXPECT_EQ(ConvertUTF8toUTF16(&s, lone + 1, &t, units + 8, strictConversion), sourceExhausted);
    // The source stays on the sequence that failed, so a caller can add more input and resume
    // there.
    EXPECT_EQ(s, lone);
    s = longer;
    EXPECT_EQ(ConvertUTF8toUTF16(&s, longer + 6, &t, units + 8, lenientConversion), sourceIllegal);
    EXPECT_EQ(s, longer);

    // A surrogate pair that does not fit stops on its lead byte.
    const UTF8 text[] = {0x41, 0xF0, 0x9F, 0x98, 0x80};
    s = text;
    t = units;
    EXPECT_EQ(ConvertUTF8toUTF16(&s, text + 5, &t, units + 2, strictConversion), targetExhausted);
    // The letter took one of the two units and the pair needs two. Neither half is written, so the
    // conversion can go on from here with a fresh target.
    EXPECT_EQ(s, text + 1);
    EXPECT_EQ(t, units + 1);

    // Encoding UTF-8 stops before a character whose bytes do not all fit.
    const UTF16 wide[] = {0x41, 0x20AC};
    const UTF16* ws = wide;
    UTF8 out[3];
    UTF8* o = out;
    // 0x20AC takes three UTF-8 bytes, but after the letter only two of the three are left.
    EXPECT_EQ(ConvertUTF16toUTF8(&ws, wide + 2, &o, out + 3, strictConversion), targetExhausted);
    EXPECT_EQ(ws, wide + 1);
    EXPECT_EQ(o, out + 1);

    const UTF32 cps[] = {0x41};
    const UTF32* cs = cps;
    o = out;
    // Target start and end are the same, so not even one byte fits and the source does not move.
    EXPECT_EQ(ConvertUTF32toUTF8(&cs, cps + 1, &o, out, strictConversion), targetExhausted);
    EXPECT_EQ(cs, cps);
    UTF32 one[1];
    UTF32* w = one;
    s = text;
    EXPECT_EQ(ConvertUTF8toUTF32(&s, text + 1, &w, one + 1, strictConversion), conversionOK);
    EXPECT_EQ(one[0], 0x41u);

    // Only the lead byte is looked at. It announces a length without promising legality: 0xFC
    // gives 6, though no legal sequence is longer than four bytes.
    EXPECT_EQ(getNumBytesForUTF8(0x41), 1u);
    EXPECT_EQ(getNumBytesForUTF8(0xC3), 2u);
    EXPECT_EQ(getNumBytesForUTF8(0xF0), 4u);
    EXPECT_EQ(getNumBytesForUTF8(0xFC), 6u);
    // The range must hold the whole sequence; three of its four bytes are refused.
    EXPECT_TRUE(isLegalUTF8Sequence(text + 1, text + 5));
    EXPECT_FALSE(isLegalUTF8Sequence(text + 1, text + 4));
}

// Runs one core conversion over a whole vector with room to spare; gives the
// result code and what was written.
template <typename Target, typename Source, typename Convert>
std::pair<ConversionResult, std::vector<Target>> convertAll(const std::vector<Source>& in, ConversionFlags flags,
                                                            Convert convert)
{
    // Four targets per source unit cover the largest growth, one UTF-32 value into four UTF-8
    // bytes, so targetExhausted cannot come up in these tests.
    std::vector<Target> out(in.size() * 4);
    const Source* s = in.data();
    Target* t = out.data();
    const ConversionResult r = convert(&s, s + in.size(), &t, out.data() + out.size(), flags);
    // The distance the target cursor moved is what was written. It is kept on failure too, so the
    // tests can see partial output.
    out.resize(static_cast<size_t>(t - out.data()));
    return {r, out};
}

// This wrapper and the three after it fix the source type, which the template could not deduce
// from the plain brace lists that the tests pass.
std::pair<ConversionResult, std::vector<UTF32>> utf16To32(const std::vector<UTF16>& in, ConversionFlags flags)
{
    return convertAll<UTF32>(in, flags, ConvertUTF16toUTF32);
}

std::pair<ConversionResult, std::vector<UTF8>> utf16To8(const std::vector<UTF16>& in, ConversionFlags flags)
{
    return convertAll<UTF8>(in, flags, ConvertUTF16toUTF8);
}

std::pair<ConversionResult, std::vector<UTF8>> utf32To8(const std::vector<UTF32>& in, ConversionFlags flags)
{
    return convertAll<UTF8>(in, flags, ConvertUTF32toUTF8);
}

std::pair<ConversionResult, std::vector<UTF16>> utf32To16(const std::vector<UTF32>& in, ConversionFlags flags)
{
    return convertAll<UTF16>(in, flags, ConvertUTF32toUTF16);
}

using V8 = std::vector<UTF8>;
using V16 = std::vector<UTF16>;
using V32 = std::vector<UTF32>;

TEST(UTF, UnpairedSurrogatesInUtf16)
{
    // High surrogate at the end: the text may go on in the next buffer.
    EXPECT_EQ(utf16To32({0x41, 0xD800}, lenientConversion), std::make_pair(sourceExhausted, V32{0x41}));
    EXPECT_EQ(utf16To32({0xD83D, 0xDE00}, strictConversion), std::make_pair(conversionOK, V32{0x1F600}));
    // 0x42 cannot complete the pair. Strict conversion stops in front of the high surrogate and
    // keeps what came before it; lenient conversion, in the next check, passes the surrogate
    // through as a value.
    EXPECT_EQ(utf16To32({0x41, 0xD800, 0x42}, strictConversion), std::make_pair(sourceIllegal, V32{0x41}));
    EXPECT_EQ(utf16To32({0xD800, 0x42}, lenientConversion), std::make_pair(conversionOK, V32{0xD800, 0x42}));
    EXPECT_EQ(utf16To32({0xDC00, 0x42}, strictConversion), std::make_pair(sourceIllegal, V32{}));
    // The lenient result ED B0 80 is a form that the UTF-8 table above lists as refused, so such
    // output cannot be read back by those functions.
    EXPECT_EQ(utf16To8({0xDC00, 0x42}, lenientConversion), std::make_pair(conversionOK, V8{0xED, 0xB0, 0x80, 0x42}));
    EXPECT_EQ(utf16To8({0xD83D, 0xDE00}, strictConversion), std::make_pair(conversionOK, V8{0xF0, 0x9F, 0x98, 0x80}));
}

TEST(UTF, Utf32OutOfRangeAndSurrogates)
{
    // Above U+10FFFF: UTF-8 gets the replacement and goes on, reporting it;
    // UTF-16 skips it when strict and replaces it when lenient.
    const V32 big{0x41, 0x110000, 0x42};
    // EF BF BD is U+FFFD, the replacement character. The result code does not mean an early stop
    // here, since 0x42 behind the bad value is still written.
    EXPECT_EQ(utf32To8(big, strictConversion), std::make_pair(sourceIllegal, V8{0x41, 0xEF, 0xBF, 0xBD, 0x42}));
    EXPECT_EQ(utf32To8(big, lenientConversion), std::make_pair(sourceIllegal, V8{0x41, 0xEF, 0xBF, 0xBD, 0x42}));
    EXPECT_EQ(utf32To16(big, strictConversion), std::make_pair(sourceIllegal, V16{0x41, 0x42}));
    EXPECT_EQ(utf32To16(big, lenientConversion), std::make_pair(conversionOK, V16{0x41, 0xFFFD, 0x42}));

    // Surrogates: strict stops on them; lenient replaces them in UTF-16 and
    // writes them as they are in UTF-8.
    const V32 surrogate{0x41, 0xDC00, 0x42};
    // Here the same result code does mean a stop: 0x42 is never reached.
    EXPECT_EQ(utf32To16(surrogate, strictConversion), std::make_pair(sourceIllegal, V16{0x41}));
    EXPECT_EQ(utf32To8(surrogate, strictConversion), std::make_pair(sourceIllegal, V8{0x41}));
    EXPECT_EQ(utf32To16(surrogate, lenientConversion), std::make_pair(conversionOK, V16{0x41, 0xFFFD, 0x42}));
    EXPECT_EQ(utf32To8(surrogate, lenientConversion),
              std::make_pair(conversionOK, V8{0x41, 0xED, 0xB0, 0x80, 0x42}));
    // The highest code point: less 0x10000 it is 0xFFFFF, all ones in both halves, which gives
    // 0xD800 + 0x3FF and 0xDC00 + 0x3FF.
    EXPECT_EQ(utf32To16({0x10FFFF}, strictConversion), std::make_pair(conversionOK, V16{0xDBFF, 0xDFFF}));
}

TEST(UTF, CodePointToUtf8)
{
    // Four bytes fit the longest form but leave no room for a terminating zero, so the text is
    // read as the range from buffer to cursor.
    char buffer[4] = {};
    char* cursor = buffer;
    ASSERT_TRUE(llvm::ConvertCodePointToUTF8(0x1F600, cursor));
    EXPECT_EQ(std::string(buffer, cursor), bytes({0xF0, 0x9F, 0x98, 0x80}));
    // One value past the Unicode range and one surrogate; both are refused before a byte is
    // written.
    for (unsigned bad : {0x110000u, 0xD800u}) {
        cursor = buffer;
        EXPECT_FALSE(llvm::ConvertCodePointToUTF8(bad, cursor));
        EXPECT_EQ(cursor, buffer);
    }
}

TEST(UTF, Utf16ToUtf8ByteOrderMarks)
{
    std::string out = "old";
    EXPECT_FALSE(UTF16ToUTF8(std::u16string{0xD800}, out));
    // A failure clears the old text here, unlike UTF8ToUTF16, which leaves its output untouched.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(UTF16ToUTF8(std::u16string{0x41, 0xDE00}, out));

    ASSERT_TRUE(UTF16ToUTF8(std::u16string{0xFEFF, 0x68, 0xE9}, out));
    EXPECT_EQ(out, bytes({0x68, 0xC3, 0xA9}));
    // Byte-swapped text: its swapped mark is dropped, the units are swapped.
    ASSERT_TRUE(UTF16ToUTF8(std::u16string{0xFFFE, 0x6800, 0xE900, 0x3DD8, 0x00DE}, out));
    // Swapped back, 0x3DD8 and 0x00DE are 0xD83D and 0xDE00, the pair that becomes the last four
    // bytes. Surrogates can only be recognised after the swap.
    EXPECT_EQ(out, bytes({0x68, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}));
    ASSERT_TRUE(UTF16ToUTF8(std::u16string{0xFEFF}, out));
    EXPECT_EQ(out, "");

    out = "kept";
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(u"", out));
    // The two functions differ on empty input: the llvm one leaves the output alone, the gx one
    // empties it.
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(UTF16ToUTF8(u"", out));
    EXPECT_EQ(out, "");

    // Either byte order counts as a mark. The length decides how much is looked at, so a length of
    // 1 is false even with both bytes in memory.
    EXPECT_TRUE(llvm::hasUTF16ByteOrderMark("\xFF\xFE", 2));
    EXPECT_TRUE(llvm::hasUTF16ByteOrderMark("\xFE\xFFxx", 4));
    EXPECT_FALSE(llvm::hasUTF16ByteOrderMark("\xFF\xFE", 1));
    EXPECT_FALSE(llvm::hasUTF16ByteOrderMark("\xEF\xBB\xBF", 3));
}

TEST(UTF, CharacterCountStopsAtIllFormedText)
{
    using gx::StringUtils::getCharacterCountInUTF8String;
    EXPECT_EQ(getCharacterCountInUTF8String(bytes({0x61, 0xC3, 0xA9})), 2);
    EXPECT_EQ(getCharacterCountInUTF8String(""), 0);
    // Six good letters in front of the cut-off sequence are not counted. Empty text gives 0 as
    // well, so 0 alone does not tell a caller that the text is ill-formed.
    EXPECT_EQ(getCharacterCountInUTF8String(std::string("abcdef") + bytes({0xC3})), 0);
    // A zero byte ends the count, even when the string goes on behind it.
    EXPECT_EQ(getCharacterCountInUTF8String(std::string("ab\0cd", 5)), 2);
    EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const UTF8*>("abc")), 3);
}

TEST(UTF, CharacterClasses)
{
    // Many rows pair the last value of a range with the first one outside it, such as 0x2FDF and
    // 0x2FE0 or 0x9FBF and 0x9FC0. 0x3000 belongs to both classes, so they do not exclude each
    // other.
    const struct {
        char16_t ch;
        bool space;
        bool cjk;
    } cases[] = {
        {0x0009, true, false}, {0x000D, true, false}, {0x0020, true, false}, {0x0085, true, false},
        {0x00A0, true, false}, {0x1680, true, false}, {0x2000, true, false}, {0x200A, true, false},
        {0x2028, true, false}, {0x2029, true, false}, {0x202F, true, false}, {0x205F, true, false},
        {0x3000, true, true}, {0x0008, false, false}, {0x000E, false, false}, {0x200B, false, false},
        {0xFEFF, false, false}, {0x0041, false, false}, {0xFF01, false, false}, {0x3042, false, true},
        {0xAC00, false, true}, {0x2E80, false, true}, {0x2FDF, false, true}, {0x2FE0, false, false},
        {0x2FF0, false, true}, {0x4E00, false, true}, {0x9FBF, false, true}, {0x9FC0, false, false},
        {0xD7AF, false, true}, {0xD7B0, false, false}, {0xF900, false, true}, {0xFE30, false, true},
        {0xFE4F, false, true}, {0xFE50, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gx::StringUtils::isUnicodeSpace(c.ch), c.space) << std::hex << int(c.ch);
        EXPECT_EQ(gx::StringUtils::isCJKUnicode(c.ch), c.cjk) << std::hex << int(c.ch);
        // Both families of functions must give the same answer on each row, so a change to a range
        // has to reach both.
        EXPECT_EQ(gx::isspace_unicode(c.ch), c.space);
        EXPECT_EQ(gx::iscjk_unicode(c.ch), c.cjk);
    }
}

TEST(UTF, TrimAndLastIndex)
{
    // The wide space 0x3000 is trimmed like the ordinary one.
    std::vector<char16_t> v{u'a', u'b', u' ', 0x3000};
    gx::StringUtils::trimUTF16Vector(v);
    EXPECT_EQ(v, (std::vector<char16_t>{u'a', u'b'}));
    // Trimming works from the end and stops at the first character that is no space, so a space in
    // the middle stays.
    v = {u'a', u' ', u'b'};
    gx::StringUtils::trimUTF16Vector(v);
    EXPECT_EQ(v.size(), 3u);
    v = {u' ', u'\t', 0x00A0};
    gx::StringUtils::trimUTF16Vector(v);
    EXPECT_TRUE(v.empty());

    using gx::StringUtils::getIndexOfLastNotChar16;
    // Index 1 is the b in front of the trailing run; -1 means that nothing but the given character
    // was found.
    EXPECT_EQ(getIndexOfLastNotChar16({u'a', u'b', u'c', u'c'}, u'c'), 1);
    EXPECT_EQ(getIndexOfLastNotChar16({}, u'c'), -1);
    EXPECT_EQ(getIndexOfLastNotChar16({u'c', u'c', u'c'}, u'c'), -1);
    EXPECT_EQ(gx::StringUtils::getChar16VectorFromUTF16String(u"h\u00e9"), (std::vector<char16_t>{u'h', 0xE9}));

    std::vector<unsigned short> old{'a', ' ', '\n'};
    gx::gx_utf8_trim_ws(&old);
    EXPECT_EQ(old, std::vector<unsigned short>{'a'});
    // A null vector is accepted and ignored.
    gx::gx_utf8_trim_ws(nullptr);
    EXPECT_EQ(gx::gx_utf8_find_last_not_char({'x', 'y', 'y'}, 'y'), 0u);
    // This form returns an unsigned value, so its "not found" is 0xFFFFFFFF and a test for less
    // than zero would never be true.
    EXPECT_EQ(gx::gx_utf8_find_last_not_char({'y'}, 'y'), 0xFFFFFFFFu);
}

TEST(UTF, ArrayFormsOwnTheirResults)
{
    // Four units that make three characters, as the last two are a pair; the closing zero is what
    // the length functions look for.
    const unsigned short units[] = {0x68, 0xE9, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(gx::gx_wcslen(units), 4);
    EXPECT_EQ(gx::gx_wcslen(nullptr), -1);
    EXPECT_EQ(gx::gx_utf16_vec_from_utf16_str(units), (std::vector<unsigned short>{0x68, 0xE9, 0xD83D, 0xDE00}));
    EXPECT_TRUE(gx::gx_utf16_vec_from_utf16_str(nullptr).empty());

    const std::string text = bytes({0x68, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(gx::gx_utf8_strlen(text.c_str()), 3);
    EXPECT_EQ(gx::gx_utf8_strlen(nullptr), -1);

    int count = -5;
    // The 99 does not stretch the read: the text has 7 bytes and the count comes out as its 4
    // units. The result is owned by the caller and held as an array, so that delete[] releases it.
    std::unique_ptr<unsigned short[]> wide(gx::gx_utf8_to_utf16(text.c_str(), 99, &count));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(count, 4);
    // Takes five units because the count leaves out the terminating zero.
    EXPECT_EQ(std::vector<unsigned short>(wide.get(), wide.get() + 5),
              (std::vector<unsigned short>{0x68, 0xE9, 0xD83D, 0xDE00, 0}));
    // Empty text gives an array with just the zero, so null stays free to mean failure.
    wide.reset(gx::gx_utf8_to_utf16("", -1, &count));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(gx::gx_utf8_to_utf16(nullptr), nullptr);
    // Ill-formed text gives null just as a null input does.
    EXPECT_EQ(gx::gx_utf8_to_utf16(bytes({0xC0, 0x80}).c_str()), nullptr);

    std::unique_ptr<char[]> narrow(gx::gx_utf16_to_utf8(units));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::string(narrow.get()), text);
    // The length counts UTF-16 units, not bytes: two units in, three bytes out.
    narrow.reset(gx::gx_utf16_to_utf8(units, 2));
    EXPECT_EQ(std::string(narrow.get()), bytes({0x68, 0xC3, 0xA9}));
    // A length of 0 is taken literally and gives an empty string, while leaving the argument out
    // reads up to the zero.
    narrow.reset(gx::gx_utf16_to_utf8(units, 0));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow[0], '\0');
    EXPECT_EQ(gx::gx_utf16_to_utf8(nullptr, 3), nullptr);
    // Three units cut the pair in half.
    EXPECT_EQ(gx::gx_utf16_to_utf8(units, 3), nullptr);
}

}  // namespace
