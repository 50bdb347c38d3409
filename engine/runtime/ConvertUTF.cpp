/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and checks UTF-8. The C functions all run the
 * convert() template, where the pointer types pick the decode(), adjust() and encode() overloads.
 * The caller's cursors are moved to where the conversion stopped, so the result code and both
 * cursors together tell how far it got. The llvm functions wrap these calls for std::string and
 * raw output buffers, using strict conversion throughout.
 */
#include "runtime/ConvertUTF.h"

#include <cstring>
#include <vector>

// Every conversion is one loop: decode a character from the source form into a
// code point, let the UTF-32 source policy adjust it, encode it into the target
// form. The loop stops at the first character that cannot be read or does not
// fit, with the cursors on that character.

namespace {

constexpr UTF32 kReplacement = 0xFFFD;
constexpr UTF32 kMaxLegal = 0x10FFFF;
constexpr UTF32 kHighFirst = 0xD800;
constexpr UTF32 kHighLast = 0xDBFF;
constexpr UTF32 kLowFirst = 0xDC00;
constexpr UTF32 kLowLast = 0xDFFF;

// What the lead byte and the continuation marks add to a sequence's bytes
// summed with 6-bit shifts, by trailing count.
constexpr UTF32 kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

bool isHigh(UTF32 u)
{
    return u >= kHighFirst && u <= kHighLast;
}

bool isLow(UTF32 u)
{
    return u >= kLowFirst && u <= kLowLast;
}

bool isSurrogate(UTF32 u)
{
    return u >= kHighFirst && u <= kLowLast;
}

// Bytes that follow a lead byte in its sequence.
int trailingBytes(UTF8 lead)
{
    // A stray continuation byte (0x80 to 0xBF) also gets 0 here; isLegalUTF8() refuses it as a
    // lead.
    if (lead < 0xC0) {
        return 0;
    }
    if (lead < 0xE0) {
        return 1;
    }
    if (lead < 0xF0) {
        return 2;
    }
    if (lead < 0xF8) {
        return 3;
    }
    return lead < 0xFC ? 4 : 5;
}

// Reads front to back and stops at the first bad byte, so it never looks past
// a terminating zero.
bool isLegalUTF8(const UTF8* s, int length)
{
    // Five- and six-byte forms have a length by their lead byte but are refused here, so decode()
    // sums at most four bytes.
    if (length > 4) {
        return false;
    }
    const UTF8 lead = s[0];
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads above 0xF4 would pass
    // U+10FFFF.
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4) {
        return false;
    }
    for (int i = 1; i < length; ++i) {
        const UTF8 b = s[i];
        if (b < 0x80 || b > 0xBF) {
            return false;
        }
        if (i > 1) {
            continue;
        }
        // The second byte rules out overlong forms, surrogates and values
        // above U+10FFFF.
        if ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) || (lead == 0xF0 && b < 0x90) ||
            (lead == 0xF4 && b > 0x8F)) {
            // For example, E0 80 80 is an overlong zero, ED A0 80 would be U+D800 and F4 90 80 80
            // would be U+110000.
            return false;
        }
    }
    return true;
}

enum class Decoded { ok, exhausted, illegal };

// The flags are ignored: malformed UTF-8 is refused in lenient conversions too.
Decoded decode(const UTF8* s, const UTF8* end, ConversionFlags, UTF32& cp, size_t& used)
{
    const int trailing = trailingBytes(*s);
    // Checked before legality so that no byte past the end is read. A lead of 0xE2 with 2 bytes
    // left gives 2 >= 2, exhausted; a cut sequence reports this even if its bytes are bad.
    if (trailing >= end - s) {
        return Decoded::exhausted;
    }
    if (!isLegalUTF8(s, trailing + 1)) {
        return Decoded::illegal;
    }
    UTF32 sum = 0;
    for (int i = 0; i <= trailing; ++i) {
        sum = (sum << 6) + s[i];
    }
    // The marks are summed along with the data and taken off once: C3 A9 gives 0x30C0 + 0xA9 =
    // 0x3169, and minus 0x3080 that is U+00E9.
    cp = sum - kOffsets[trailing];
    used = static_cast<size_t>(trailing) + 1;
    return Decoded::ok;
}

Decoded decode(const UTF16* s, const UTF16* end, ConversionFlags flags, UTF32& cp, size_t& used)
{
    const UTF32 first = s[0];
    cp = first;
    used = 1;
    if (isHigh(first)) {
        // A high surrogate at the very end is exhausted in both modes, since its partner may come
        // with the next piece of input.
        if (s + 1 == end) {
            return Decoded::exhausted;
        }
        const UTF32 second = s[1];
        if (isLow(second)) {
            // D83D DE00 gives 0xF400 + 0x200 + 0x10000 = U+1F600.
            cp = ((first - kHighFirst) << 10) + (second - kLowFirst) + 0x10000;
            used = 2;
            return Decoded::ok;
        }
        // Lenient mode passes the lone high surrogate on as a code point. used stays 1, so the
        // following unit is decoded by itself next.
        return flags == strictConversion ? Decoded::illegal : Decoded::ok;
    }
    if (isLow(first) && flags == strictConversion) {
        return Decoded::illegal;
    }
    return Decoded::ok;
}

// Values above U+10FFFF pass here; adjust() deals with them because the outcome depends on the
// target form.
Decoded decode(const UTF32* s, const UTF32*, ConversionFlags flags, UTF32& cp, size_t& used)
{
    cp = s[0];
    used = 1;
    return isSurrogate(cp) && flags == strictConversion ? Decoded::illegal : Decoded::ok;
}

// Encoders write one code point and return the units written, 0 when it does
// not fit.
size_t encode(UTF32 cp, UTF8* t, UTF8* end)
{
    size_t n = 4;
    UTF8 leadMark = 0xF0;
    if (cp < 0x80) {
        n = 1;
        leadMark = 0x00;
    } else if (cp < 0x800) {
        n = 2;
        leadMark = 0xC0;
    } else if (cp < 0x10000) {
        n = 3;
        leadMark = 0xE0;
    }
    // Tested before anything is written, so a character is never left half encoded.
    if (end - t < static_cast<ptrdiff_t>(n)) {
        return 0;
    }
    // Fills from the last byte back, taking the low 6 bits each time: U+20AC gives AC, then 82,
    // and the remaining 2 joins the mark as E2.
    for (size_t i = n - 1; i > 0; --i) {
        t[i] = static_cast<UTF8>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    t[0] = static_cast<UTF8>(leadMark | cp);
    return n;
}

size_t encode(UTF32 cp, UTF16* t, UTF16* end)
{
    if (cp <= 0xFFFF) {
        if (t >= end) {
            return 0;
        }
        t[0] = static_cast<UTF16>(cp);
        return 1;
    }
    if (end - t < 2) {
        return 0;
    }
    // U+1F600 becomes 0xF600; its upper part 0x3D gives D83D and its low ten bits 0x200 give DE00.
    cp -= 0x10000;
    t[0] = static_cast<UTF16>(kHighFirst + (cp >> 10));
    t[1] = static_cast<UTF16>(kLowFirst + (cp & 0x3FF));
    return 2;
}

size_t encode(UTF32 cp, UTF32* t, UTF32* end)
{
    if (t >= end) {
        return 0;
    }
    t[0] = cp;
    return 1;
}

// Only UTF-32 can carry values that the target cannot hold as they are. Returns
// false to skip the character.
template <typename Source, typename Target>
bool adjust(UTF32&, ConversionFlags, ConversionResult&)
{
    return true;
}

// The specialisations have to stand before convert() is first instantiated for these types, or the
// general template would be used.
template <>
bool adjust<UTF32, UTF8>(UTF32& cp, ConversionFlags, ConversionResult& result)
{
    // Lenient surrogates are written like any other value below 0x10000.
    if (cp > kMaxLegal) {
        cp = kReplacement;
        // Reported in both modes, but the loop goes on: U+FFFD is written and the source cursor
        // moves past the character.
        result = sourceIllegal;
    }
    return true;
}

template <>
bool adjust<UTF32, UTF16>(UTF32& cp, ConversionFlags flags, ConversionResult& result)
{
    if (isSurrogate(cp)) {
        cp = kReplacement;  // only lenient conversions get here
    } else if (cp > kMaxLegal) {
        if (flags == strictConversion) {
            // Strict mode drops the character and continues, so the final result can be
            // sourceIllegal with the source cursor at the end.
            result = sourceIllegal;
            return false;
        }
        cp = kReplacement;
    }
    return true;
}

// Reads the caller's cursors once and writes them back after the loop, on success and failure
// alike. An empty source returns conversionOK.
template <typename Source, typename Target>
ConversionResult convert(const Source** sourceStart, const Source* sourceEnd, Target** targetStart,
                         Target* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const Source* s = *sourceStart;
    Target* t = *targetStart;
    while (s < sourceEnd) {
        UTF32 cp = 0;
        size_t used = 0;
        const Decoded decoded = decode(s, sourceEnd, flags, cp, used);
        if (decoded != Decoded::ok) {
            result = decoded == Decoded::exhausted ? sourceExhausted : sourceIllegal;
            break;
        }
        if (adjust<Source, Target>(cp, flags, result)) {
            const size_t written = encode(cp, t, targetEnd);
            if (written == 0) {
                // Replaces a sourceIllegal noted earlier. The source cursor has not moved past
                // this character, so a caller can go on from here with a new target buffer.
                result = targetExhausted;
                break;
            }
            t += written;
        }
        s += used;
    }
    *sourceStart = s;
    *targetStart = t;
    return result;
}

}  // namespace

extern "C" {

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// In lenient mode a lone surrogate is written as a three-byte form: D800 becomes ED A0 80.
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// In lenient mode surrogates and values above U+10FFFF both become U+FFFD, and neither changes the
// result code.
ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// Reads the lead byte before comparing with the end, so the range must not be empty.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd)
{
    const int length = trailingBytes(*source) + 1;
    return length <= sourceEnd - source && isLegalUTF8(source, length);
}

bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd)
{
    // On failure *source is left on the first bad character, which ConvertUTF8toWide() reports. A
    // sequence that would cross the end is illegal, so the cursor cannot step over sourceEnd.
    while (*source != sourceEnd) {
        if (!isLegalUTF8Sequence(*source, sourceEnd)) {
            return false;
        }
        *source += trailingBytes(**source) + 1;
    }
    return true;
}

unsigned getNumBytesForUTF8(UTF8 firstByte)
{
    // Judged by the lead byte alone, without a legality check: 0x80 gives 1 and 0xFF gives 6.
    return static_cast<unsigned>(trailingBytes(firstByte)) + 1;
}

// Counts code points, not bytes: C3 A9 counts as 1. The result 0 stands for an empty string and
// for an illegal one alike.
int getUTF8StringLength(const UTF8* utf8)
{
    int count = 0;
    for (const UTF8* p = utf8; *p != 0; ++count) {
        const int length = trailingBytes(*p) + 1;
        // A terminating zero inside the sequence fails the continuation test
        // before anything past it is read.
        if (!isLegalUTF8(p, length)) {
            return 0;
        }
        p += length;
    }
    return count;
}

}  // extern "C"

namespace llvm {

namespace {

// The result buffer must have room for source.size() units and be aligned for Unit. One unit per
// source byte is enough, since even a four-byte sequence gives only two UTF-16 units or one UTF-32
// unit.
template <typename Unit, typename Convert>
bool convertUTF8Into(const std::string& source, char*& resultPtr, const UTF8*& errorPtr, Convert convertFn)
{
    const UTF8* s = reinterpret_cast<const UTF8*>(source.data());
    Unit* target = reinterpret_cast<Unit*>(resultPtr);
    const ConversionResult result =
        convertFn(&s, s + source.size(), &target, target + source.size(), strictConversion);
    if (result != conversionOK) {
        // resultPtr keeps its old value, although units before the error may already be in the
        // buffer. errorPtr points into source and is valid only as long as its data.
        errorPtr = s;
        return false;
    }
    resultPtr = reinterpret_cast<char*>(target);
    return true;
}

}  // namespace

bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& resultPtr,
                       const UTF8*& errorPtr)
{
    switch (wideCharWidth) {
    case 1: {
        const UTF8* s = reinterpret_cast<const UTF8*>(source.data());
        // The whole string is checked before the copy, so a failure writes nothing to the result.
        if (!isLegalUTF8String(&s, s + source.size())) {
            errorPtr = s;
            return false;
        }
        std::memcpy(resultPtr, source.data(), source.size());
        resultPtr += source.size();
        return true;
    }
    case 2:
        return convertUTF8Into<UTF16>(source, resultPtr, errorPtr, ConvertUTF8toUTF16);
    case 4:
        return convertUTF8Into<UTF32>(source, resultPtr, errorPtr, ConvertUTF8toUTF32);
    default:
        return true;
    }
}

bool ConvertCodePointToUTF8(unsigned source, char*& resultPtr)
{
    const UTF32* s = &source;
    UTF8* target = reinterpret_cast<UTF8*>(resultPtr);
    // The buffer needs room for 4 bytes. A value above U+10FFFF returns false with resultPtr
    // unmoved, yet the bytes of U+FFFD have been written there.
    if (ConvertUTF32toUTF8(&s, s + 1, &target, target + 4, strictConversion) != conversionOK) {
        return false;
    }
    resultPtr = reinterpret_cast<char*>(target);
    return true;
}

bool hasUTF16ByteOrderMark(const char* bytes, size_t length)
{
    if (length < 2) {
        return false;
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
}

bool convertUTF16ToUTF8String(const std::u16string& source, std::string& out)
{
    // An empty source succeeds and leaves out as it was.
    if (source.empty()) {
        return true;
    }
    const std::u16string* units = &source;
    // Declared outside the block because units may point to it until the conversion is done.
    std::u16string swapped;
    // 0xFFFE is the byte order mark 0xFEFF read in the other byte order, so each unit is swapped:
    // 0x4100 becomes 0x0041.
    if (source[0] == 0xFFFE) {
        swapped = source;
        for (char16_t& u : swapped) {
            u = static_cast<char16_t>((u >> 8) | (u << 8));
        }
        units = &swapped;
    }
    const UTF16* s = reinterpret_cast<const UTF16*>(units->data());
    const UTF16* end = s + units->size();
    // The mark only tells the byte order and is left out of the output.
    if (*s == 0xFEFF) {
        ++s;
    }

    // One unit gives at most 3 bytes and a surrogate pair 4, so the target cannot run out; the
    // surplus is cut off after the conversion.
    out.resize(source.size() * 4 + 1);
    UTF8* begin = reinterpret_cast<UTF8*>(&out[0]);
    UTF8* target = begin;
    if (ConvertUTF16toUTF8(&s, end, &target, begin + out.size(), strictConversion) != conversionOK) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(target - begin));
    return true;
}

}  // namespace llvm
