/*
 * Converts text between UTF-8 and UTF-16 and classifies single UTF-16 units as white space or CJK.
 * The StringUtils functions work on standard strings and vectors and leave the decoding to the
 * LLVM conversion routines. The array-based functions after them add null checks and new[] copies,
 * then go through the same StringUtils functions and the two templates at the top, so a change to
 * those shows in both forms. Nothing is kept between calls but the constant range tables.
 */
#include "runtime/gxUTF8.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "runtime/ConvertUTF.h"

namespace gx {

namespace {

template <typename Unit>
void trimTrailingSpace(std::vector<Unit>& units)
{
    // Emptiness is tested first because back() on an empty vector is undefined. Units that are all
    // white space leave the vector empty.
    while (!units.empty() && StringUtils::isUnicodeSpace(static_cast<char16_t>(units.back()))) {
        units.pop_back();
    }
}

template <typename Unit>
int lastIndexNotEqual(const std::vector<Unit>& units, Unit ch)
{
    // i stays one above the index it tests, so the unsigned counter can stop at 0 without
    // wrapping. For a, b, x, x with ch = x the loop stops at i = 2 and returns 1.
    for (size_t i = units.size(); i > 0; --i) {
        if (units[i - 1] != ch) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

// Both ends belong to the range, so a single unit has first equal to last.
struct Range {
    char16_t first;
    char16_t last;
};

template <size_t N>
bool inRanges(const Range (&ranges)[N], char16_t ch)
{
    for (const Range& r : ranges) {
        if (ch >= r.first && ch <= r.last) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace StringUtils {

bool UTF8ToUTF16(const std::string& in, std::u16string& out)
{
    if (in.empty()) {
        out.clear();
        return true;
    }
    // One unit per byte always suffices; the zero fill marks the end.
    std::unique_ptr<char16_t[]> buffer(new char16_t[in.size() + 1]());
    // The converter advances the pointer it is given, so it gets a copy and buffer keeps the start
    // of the text.
    char* cursor = reinterpret_cast<char*>(buffer.get());
    const UTF8* error = nullptr;
    // The 2 is the unit size in bytes, which selects UTF-16.
    if (!llvm::ConvertUTF8toWide(2, in, cursor, error)) {
        return false;
    }
    out.assign(buffer.get());
    return true;
}

bool UTF16ToUTF8(const std::u16string& in, std::string& out)
{
    if (in.empty()) {
        out.clear();
        return true;
    }
    return llvm::convertUTF16ToUTF8String(in, out);
}

int getCharacterCountInUTF8String(const std::string& text)
{
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(text.c_str()));
}

bool isUnicodeSpace(char16_t ch)
{
    static const Range kSpaces[] = {
        {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
        {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
    };
    return inRanges(kSpaces, ch);
}

bool isCJKUnicode(char16_t ch)
{
    // Surrogates (0xD800 to 0xDFFF) lie in none of these ranges, so an ideograph stored as a pair
    // does not match.
    static const Range kCJK[] = {
        {0x2E80, 0x2FDF}, {0x2FF0, 0x31BF}, {0x31C0, 0x4DFF}, {0x4E00, 0x9FBF},
        {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},
    };
    return inRanges(kCJK, ch);
}

void trimUTF16Vector(std::vector<char16_t>& units)
{
    trimTrailingSpace(units);
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& units, char16_t ch)
{
    return lastIndexNotEqual(units, ch);
}

std::vector<char16_t> getChar16VectorFromUTF16String(const std::u16string& text)
{
    return std::vector<char16_t>(text.begin(), text.end());
}

}  // namespace StringUtils

int gx_wcslen(const unsigned short* str)
{
    if (str == nullptr) {
        return -1;
    }
    int length = 0;
    while (str[length] != 0) {
        ++length;
    }
    return length;
}

long gx_utf8_strlen(const char* p, int /*max*/)
{
    if (p == nullptr) {
        return -1;
    }
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(p));
}

unsigned short* gx_utf8_to_utf16(const char* strOld, int /*length*/, int* utf16Size)
{
    if (strOld == nullptr) {
        return nullptr;
    }
    std::u16string units;
    if (!StringUtils::UTF8ToUTF16(strOld, units)) {
        return nullptr;
    }
    auto* result = new unsigned short[units.size() + 1];
    std::copy(units.begin(), units.end(), result);
    result[units.size()] = 0;
    if (utf16Size != nullptr) {
        *utf16Size = static_cast<int>(units.size());
    }
    return result;
}

char* gx_utf16_to_utf8(const unsigned short* str, int length, long* /*itemsRead*/, long* /*itemsWritten*/)
{
    if (str == nullptr) {
        return nullptr;
    }
    // A length of 0 or more is taken as it stands: str must hold that many units, and a zero among
    // them does not end the copy.
    const size_t count = length < 0 ? static_cast<size_t>(gx_wcslen(str)) : static_cast<size_t>(length);
    const std::u16string units(str, str + count);
    std::string text;
    if (!StringUtils::UTF16ToUTF8(units, text)) {
        return nullptr;
    }
    auto* result = new char[text.size() + 1];
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

std::vector<unsigned short> gx_utf16_vec_from_utf16_str(const unsigned short* str)
{
    // Without this test gx_wcslen would give -1 and the end would lie before the start.
    if (str == nullptr) {
        return {};
    }
    return std::vector<unsigned short>(str, str + gx_wcslen(str));
}

void gx_utf8_trim_ws(std::vector<unsigned short>* str)
{
    if (str != nullptr) {
        trimTrailingSpace(*str);
    }
}

unsigned int gx_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c)
{
    return static_cast<unsigned int>(lastIndexNotEqual(str, c));
}

bool isspace_unicode(unsigned short ch)
{
    return StringUtils::isUnicodeSpace(static_cast<char16_t>(ch));
}

bool iscjk_unicode(unsigned short ch)
{
    return StringUtils::isCJKUnicode(static_cast<char16_t>(ch));
}

}  // namespace gx
