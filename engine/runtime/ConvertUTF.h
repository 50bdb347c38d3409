#pragma once
// Conversions between the three Unicode encoding forms.
//
// The core functions convert from *sourceStart up to sourceEnd into
// *targetStart up to targetEnd, move both cursors past what they converted and
// say how it went. They never allocate. Decoding UTF-8 accepts exactly the
// well-formed UTF-8 of the Unicode Standard (no overlong forms, no encoded
// surrogates, nothing above U+10FFFF), whatever the flags say; the flags only
// matter for unpaired surrogates and for UTF-32 values out of range.

#include <cstddef>
#include <string>

using UTF32 = unsigned int;
using UTF16 = unsigned short;
using UTF8 = unsigned char;

enum ConversionResult {
    conversionOK = 0,
    // The source ends inside a character; the source cursor is on its start.
    sourceExhausted = 1,
    // The next character does not fit; the source cursor is on it.
    targetExhausted = 2,
    sourceIllegal = 3,
};

enum ConversionFlags {
    strictConversion = 0,
    lenientConversion = 1,
};

extern "C" {

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags);

// True when the sequence starting at source is complete before sourceEnd and
// well formed.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);
// True when every sequence up to sourceEnd is complete and well formed; on
// false *source is left on the first bad sequence.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);
// The sequence length a lead byte announces, 1 to 6.
unsigned getNumBytesForUTF8(UTF8 firstByte);
// Code points before the terminating zero; 0 when any sequence is incomplete
// or ill formed.
int getUTF8StringLength(const UTF8* utf8);

}  // extern "C"

// Whole-buffer helpers over the core. Every result other than conversionOK
// comes back as false.
namespace llvm {

// Converts UTF-8 into a caller-supplied buffer of units wideCharWidth bytes
// wide (1, 2 or 4); one unit per source byte is always room enough. On
// success resultPtr moves past the output; on failure errorPtr points at the
// offending source byte. Other widths do nothing and succeed.
bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& resultPtr,
                       const UTF8*& errorPtr);
// Writes at most 4 bytes at resultPtr and moves it past them.
bool ConvertCodePointToUTF8(unsigned source, char*& resultPtr);
bool hasUTF16ByteOrderMark(const char* bytes, size_t length);
// Honours a leading byte order mark in either byte order and drops it. On
// failure out is emptied; an empty source leaves out untouched.
bool convertUTF16ToUTF8String(const std::u16string& source, std::string& out);

}  // namespace llvm
