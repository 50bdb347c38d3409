#pragma once
// UTF-8 / UTF-16 text helpers for labels and text input.
//
// Text is UTF-8 everywhere; layout works on UTF-16 units, one glyph a unit.
// Conversions accept only well-formed input and return false (or null)
// otherwise.

#include <string>
#include <vector>

namespace gx {

namespace StringUtils {

// An empty input clears out. On failure out is left as it was. A zero byte in
// the input ends the result there.
bool UTF8ToUTF16(const std::string& in, std::u16string& out);
// An empty input clears out. On failure out is left empty. A leading byte
// order mark (in either byte order) is honoured and dropped.
bool UTF16ToUTF8(const std::u16string& in, std::string& out);

// Code points up to the first zero byte; 0 when any sequence is ill formed.
int getCharacterCountInUTF8String(const std::string& text);

// Unicode white space (line breaking may happen after it).
bool isUnicodeSpace(char16_t ch);
// CJK ideographs, kana and hangul (line breaking may happen around them).
bool isCJKUnicode(char16_t ch);

// Removes the run of white space at the end.
void trimUTF16Vector(std::vector<char16_t>& units);
// Index of the last unit that is not ch; -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& units, char16_t ch);
std::vector<char16_t> getChar16VectorFromUTF16String(const std::u16string& text);

}  // namespace StringUtils

// The older array-based forms of the helpers above, on unsigned short units.
// Arrays they return come from new[]: release them with delete[].

// Units before the first zero unit; -1 for null.
int gx_wcslen(const unsigned short* str);
// Code points of a zero-terminated UTF-8 text (0 when ill formed); -1 for null.
// The length argument is not used.
long gx_utf8_strlen(const char* p, int max = -1);
// A zero-terminated copy of the text in UTF-16, its unit count (without the
// zero) in *utf16Size when given; null for null or ill-formed input. The
// length argument is not used.
unsigned short* gx_utf8_to_utf16(const char* strOld, int length = -1, int* utf16Size = nullptr);
// length units (all up to the first zero when negative) as a zero-terminated
// UTF-8 text; null for null or ill-formed input. The counters are not written.
char* gx_utf16_to_utf8(const unsigned short* str, int length = -1, long* itemsRead = nullptr,
                       long* itemsWritten = nullptr);
std::vector<unsigned short> gx_utf16_vec_from_utf16_str(const unsigned short* str);
void gx_utf8_trim_ws(std::vector<unsigned short>* str);
// Index of the last unit that is not c; 0xFFFFFFFF when there is none.
unsigned int gx_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c);
bool isspace_unicode(unsigned short ch);
bool iscjk_unicode(unsigned short ch);

}  // namespace gx
