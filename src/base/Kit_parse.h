#pragma once
// Reading the short texts of data files, settings and story scripts: pieces
// of a list, flag words, number pairs, ranges, and the base64 of save slots.
//
// Nothing here fails loudly. A text that does not fit leaves the documented
// default; a flag word that the table lacks, or a piece where a number
// belongs that holds no number, adds one log line and counts as 0.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Words.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "runtime/GXValue.h"

// ---- splitting ------------------------------------------------------------
// In every form an empty text leaves `out` exactly as it was; any other text
// empties it first.

// The pieces between separators, as repeated std::getline reads them: a
// leading separator or two in a row give an empty piece, a separator at the
// very end gives no final empty piece. skipEmpty drops the empty pieces.
void split(const std::string& text, char separator, std::vector<std::string>& out,
           bool skipEmpty);
// Cut at any of the delimiter characters. The piece before the first
// delimiter is always kept, even when empty; every later piece, the tail
// after the last delimiter included, is kept unless it is empty and
// skipEmpty is set.
void split(const std::string& text, const std::string& delimiters,
           std::vector<std::string>& out, bool skipEmpty);
// As the first form, each piece a key holding true.
void split(const std::string& text, char separator, std::map<std::string, bool>& out,
           bool skipEmpty);

// ---- base64 (standard alphabet, "=" padding; reading takes the URL-safe
// alphabet's "-" and "_" too) -------------------------------------------------
// Returns a malloc'ed, zero-terminated text (release with free) and its
// length in *outLength, or null when memory runs out. With separateLines a CR
// LF follows every 48 input bytes that more input follows.
char* base64_encode(const unsigned char* bytes, size_t length, bool separateLines,
                    size_t* outLength);
// Decodes, skipping every character outside the alphabets ("=", line breaks,
// blanks, bytes from 0x80). A length of SIZE_MAX means strlen(text). Returns
// malloc'ed bytes (release with free) with one spare byte after the
// *outLength decoded ones. A last group of one character gives no byte.
unsigned char* base64_decode(const char* text, size_t length, size_t* outLength);

namespace Kit {

// The OR of the values of the flag words of a list, split at commas when the
// text holds one, else at blanks. "~word" adds the complement of the word's
// value. Pieces are not trimmed. Words the table lacks are logged and add
// nothing.
int64_t parseFlags(const std::string& text, const Words::Table& table);
// The same, handing the pieces the table lacks (as written, "~" kept) to
// unknown instead of the log.
int64_t parseFlags(const std::string& text, const Words::Table& table, std::vector<std::string>& unknown);

// The value of one enumeration word of a data file. An empty text reads as 0
// without a word; a word the table lacks is logged and reads as 0.
int64_t parseEnumWord(const std::string& word, const Words::Table& table);

// Two integers joined by the separator. One number sets both; a text without
// pieces leaves a and b as they were.
void parseVector(const std::string& text, int& a, int& b, char separator);

// The same for floats: (p0, p1), (p0, p0), or out left as it was.
void parseVector(const std::string& text, gx::Vec2& out, char separator);
gx::Vec2 parseVector(const std::string& text, char separator);  // from (0, 0)
// As parseVector from (0, 0), as width and height.
void parseSize(const std::string& text, gx::Size& out, char separator);
gx::Size parseSize(const std::string& text, char separator);

// fallback for an empty text or one without "-"; otherwise the two ends lo-hi
// (one number serving as both) mixed by t, which is clamped to 0..1.
float parseRange(float fallback, const std::string& text, float t);

// The same, read from the text of a property-list entry: a and b are 0 when
// the key is missing.
void parseVector(const gx::ValueMap& map, const std::string& key, int& a, int& b,
                 char separator);
// An entry "lo-hi" (or a single number for both).
void parseRange(const gx::ValueMap& map, const std::string& key, int& lo, int& hi);
// An entry "lo-hi,lo-hi,n,...": each piece appends its ends to lows and highs
// (a single number to both); the vectors are never emptied.
void parseRangeArray(const gx::ValueMap& map, const std::string& key, std::vector<int>& lows,
                     std::vector<int>& highs);

// The map or vector held under the key (the lookup adds a null entry for a
// missing key, as the map's index operator does); otherwise a shared empty
// one, which is emptied again on every call, so write nothing into it.
gx::ValueMap& safeValueMapKey(gx::ValueMap& map, const std::string& key);
gx::ValueVector& safeValueVectorKey(gx::ValueMap& map, const std::string& key);

// Reading one piece of a split text: strtol (base 10) or strtof. A piece
// that holds no number at all reads as 0 and is logged.
long readLong(const std::string& piece);
float readFloat(const std::string& piece);

// out becomes the base64 of the bytes, on one line; urlSafe writes "-" and
// "_" for "+" and "/". Left unchanged when memory runs out.
void encodeBase64(const unsigned char* bytes, size_t length, std::string& out, bool urlSafe = false);
// out becomes every decoded byte, zero bytes included, of the zero-ended
// text or of its first length characters. A null text decodes as an empty one.
void decodeBase64(const char* text, std::string& out);
void decodeBase64(const char* text, size_t length, std::string& out);
// True for the 64 characters of either alphabet ("=" is none of them).
bool isBase64Character(char c);

}  // namespace Kit
