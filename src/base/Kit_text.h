#pragma once
// The toolkit's text helpers (Kit_text.cpp): times and numbers as text,
// word values, and bytewise tests, case changes, replacement and number
// reading. Formatted times share the buffer of Kit::format (Kit_log.h).

#include <cstdint>
#include <map>
#include <string>

namespace Kit {

// ---- text formatting ------------------------------------------------------
// Hours:minutes:seconds ("1:00:00", or "00:59" under an hour), in the
// shared buffer; a NaN counts as 0, anything negative as 00:00 and anything
// over 99 hours as 99:00:00. formatTimef adds hundredths, cut not rounded.
const char* formatTime(double seconds);
const char* formatTimef(double seconds);
// 1234567 with " " gives "1 234 567".
std::string formatThousands(int64_t value, const char* separator);
// An optional leading '-', then digits with at most one '.': "-.5", "3." and
// "007" are numeric; "", "+1", "1e5" and " 1" are not.
bool isNumeric(const std::string& text);
using WordTable = std::map<std::string, int64_t>;
// The word's value, 0 when the table lacks it.
int64_t parseWord(const std::string& word, const WordTable& table);

// ---- text layout ----------------------------------------------------------
// Rewraps the text at any of the separator characters into lines whose
// words' lengths (in UTF-16 units, blanks between them not counted) add up
// to at most width; a first word longer than that is preceded by a line
// feed. count gets the number of words.
void lineBreak(int width, std::string& text, int& count, const std::string& separators);
// UTF-8 to UTF-16 and back, as labels count letters. Empty input gives empty
// output; malformed input (an unpaired surrogate too) leaves out as it was.
void widen(const std::string& in, std::u16string& out);
void narrow(const std::u16string& in, std::string& out);
// The first bytes of the text, at most max, without cutting a character in
// two.
std::string cutAtCharacter(const std::string& text, size_t max);

}  // namespace Kit

// ---- text helpers (bytewise: only ASCII letters, digits and blanks count) ----
bool contains(const std::string& text, char c);
bool contains(const std::string& text, const char* part);
bool contains(const std::string& text, const std::string& part);
std::string lowercase(const std::string& text);
std::string uppercase(const std::string& text);
bool isUppercase(char c);
bool isLowercase(char c);
bool isVowel(char c);  // a e i o u in either case; not y
bool isWhitespace(char c);  // blank, tab, line feed or carriage return only
bool isWhitespace(char16_t c);
bool isUTF(char c);  // part of a multi-byte UTF-8 sequence
bool isUTF(const std::string& text);
bool hasUppercase(const std::string& text);
bool hasLowercase(const std::string& text);
// Every occurrence replaced in place; text that a replacement produced is
// never searched again, so replacing "a" by "aa" ends.
void replace(std::string& text, const std::string& pattern, const std::string& replacement);
void replace(std::string& text, char c, const std::string& replacement);
void replace(std::string& text, char c, char replacement);
// The C library's readers: leading blanks skipped, reading stops at the
// first byte that does not fit, no number gives 0.
int parseInt(const std::string& text);
int parseHex(const std::string& text);  // "ff" and "0xff" both give 255
float parseFloat(const std::string& text);
double parseDouble(const std::string& text);
