// Reading data values: splitting, flag lists, number pairs, ranges, base64.
#include "base/Kit_parse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Kit_log.h"
#include "base/Kit_numbers.h"

namespace {

// Turns short texts into values, and bytes into base64 and back. The readers of pairs, sizes and
// range lists cut their text with split and hand the pieces to readLong or readFloat, which log a
// piece without a number and read it as 0. Flag words and plain float ranges are walked in place
// instead, to spare allocations. The base64 pair works on malloc'ed buffers, which encodeBase64
// and decodeBase64 copy into strings and free. Apart from the shared empty containers of the two
// safeValue lookups, no state is kept between calls.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character of either alphabet (standard "+/" or
// URL-safe "-_"), -1 for everything else.
int base64Value(unsigned char c)
{
    // The offsets 0, 26 and 52 mirror the order of kBase64Alphabet; changing one without the other
    // breaks the round trip.
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+' || c == '-') {
        return 62;
    }
    if (c == '/' || c == '_') {
        return 63;
    }
    return -1;
}

}  // namespace

void split(const std::string& text, char separator, std::vector<std::string>& out,
           bool skipEmpty)
{
    if (text.empty()) {
        return;
    }
    out.clear();
    size_t start = 0;
    // Ends once start reaches the size, so a final separator opens no further piece: "a,,b,"
    // yields "a", "" and "b", and "," alone yields one empty piece.
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (!skipEmpty || end > start) {
            out.emplace_back(text, start, end - start);
        }
        start = end + 1;
    }
}

void split(const std::string& text, const std::string& delimiters,
           std::vector<std::string>& out, bool skipEmpty)
{
    if (text.empty()) {
        return;
    }
    out.clear();
    size_t start = 0;
    // Ends on a missing delimiter rather than on start, so the tail is seen too: "a,b," yields
    // "a", "b" and an empty tail unless skipEmpty drops it. There start equals text.size(), which
    // is still a valid position for an empty substring.
    for (bool first = true;; first = false) {
        const size_t end = text.find_first_of(delimiters, start);
        const size_t length = (end == std::string::npos ? text.size() : end) - start;
        if (first || !skipEmpty || length > 0) {
            out.emplace_back(text, start, length);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

void split(const std::string& text, char separator, std::map<std::string, bool>& out,
           bool skipEmpty)
{
    if (text.empty()) {
        return;
    }
    std::vector<std::string> pieces;
    // Repeated pieces collapse into one key. With skipEmpty, a text of separators alone gives no
    // pieces, yet out is still emptied.
    split(text, separator, pieces, skipEmpty);
    out.clear();
    for (const auto& piece : pieces) {
        out[piece] = true;
    }
}

char* base64_encode(const unsigned char* bytes, size_t length, bool separateLines,
                    size_t* outLength)
{
    // 48 bytes make a line of 64 characters. The -1 keeps a full last line from getting a break:
    // 48 bytes give 0 breaks, 49 give 1. It must agree with the test in the loop below, or the
    // buffer size is wrong.
    const size_t lineBreaks = (separateLines && length > 0) ? (length - 1) / 48 : 0;
    // Every started group of three bytes takes four characters: 49 bytes with line breaks need 17
    // * 4 + 2 = 70, plus the terminator added in the malloc.
    const size_t size = (length + 2) / 3 * 4 + lineBreaks * 2;
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (text == nullptr) {
        return nullptr;
    }
    char* p = text;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) |
                               bytes[i + 2];
        *p++ = kBase64Alphabet[(group >> 18) & 63];
        *p++ = kBase64Alphabet[(group >> 12) & 63];
        *p++ = kBase64Alphabet[(group >> 6) & 63];
        *p++ = kBase64Alphabet[group & 63];
        if (separateLines && (i + 3) % 48 == 0 && i + 3 < length) {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    // 0, 1 or 2 bytes are left. The missing ones count as zero bits and show as "=": the single
    // byte 77 gives the values 19 and 16, hence "TQ==".
    const size_t rest = length - i;
    if (rest > 0) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (rest == 2) {
            group |= uint32_t(bytes[i + 1]) << 8;
        }
        *p++ = kBase64Alphabet[(group >> 18) & 63];
        *p++ = kBase64Alphabet[(group >> 12) & 63];
        *p++ = rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        *p++ = '=';
    }
    *p = '\0';
    if (outLength != nullptr) {
        *outLength = static_cast<size_t>(p - text);
    }
    return text;
}

unsigned char* base64_decode(const char* text, size_t length, size_t* outLength)
{
    // Null is tested before the SIZE_MAX case, so strlen never sees it; with length 0 the loop
    // reads nothing.
    if (text == nullptr) {
        length = 0;
    } else if (length == SIZE_MAX) {
        length = std::strlen(text);
    }
    // Room for three bytes per started group of four characters, plus the spare one. Skipped
    // characters only make the result shorter than this.
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc((length + 3) / 4 * 3 + 1));
    if (bytes == nullptr) {
        if (outLength != nullptr) {
            *outLength = 0;
        }
        return nullptr;
    }
    size_t count = 0;
    uint32_t group = 0;
    int held = 0;
    for (size_t i = 0; i < length; ++i) {
        const int value = base64Value(static_cast<unsigned char>(text[i]));
        // The group is kept across a skipped character, so a line break may fall inside four
        // characters that belong together.
        if (value < 0) {
            continue;
        }
        group = (group << 6) | uint32_t(value);
        if (++held == 4) {
            bytes[count++] = static_cast<unsigned char>(group >> 16);
            bytes[count++] = static_cast<unsigned char>(group >> 8);
            bytes[count++] = static_cast<unsigned char>(group);
            group = 0;
            held = 0;
        }
    }
    // A short last group: two characters hold one byte, three hold two.
    if (held == 2) {
        // Two characters hold 12 bits, of which the low 4 are filler: "TQ" gives 19 * 64 + 16 =
        // 1232, and 1232 >> 4 is 77. Three hold 18 bits with 2 of filler, hence the shifts by 10
        // and 2.
        bytes[count++] = static_cast<unsigned char>(group >> 4);
    } else if (held == 3) {
        bytes[count++] = static_cast<unsigned char>(group >> 10);
        bytes[count++] = static_cast<unsigned char>(group >> 2);
    }
    bytes[count] = 0;
    if (outLength != nullptr) {
        *outLength = count;
    }
    return bytes;
}

namespace Kit {

long readLong(const std::string& piece)
{
    const char* start = piece.c_str();
    char* end = nullptr;
    // strtol skips leading blanks and stops at the first character that does not fit, so "12abc"
    // reads as 12 without a log line. Only a piece where it consumed nothing, the empty one
    // included, counts as no number.
    const long value = std::strtol(start, &end, 10);
    if (end == start) {
        Kit::log("Not a number: \"%s\", read as 0", start);
        return 0;
    }
    return value;
}

float readFloat(const std::string& piece)
{
    const char* start = piece.c_str();
    char* end = nullptr;
    const float value = std::strtof(start, &end);
    if (end == start) {
        Kit::log("Not a number: \"%s\", read as 0", start);
        return 0.0f;
    }
    return value;
}

namespace {

// Shared body of both parseFlags forms; a null unknown selects the log.
int64_t parseFlagWords(const std::string& text, const Words::Table& table, std::vector<std::string>* unknown)
{
    // Walked in place rather than split: creatures read flag words every
    // step, and a flag word fits in a string's own room.
    const char separator = text.find(',') != std::string::npos ? ',' : ' ';
    int64_t flags = 0;
    std::string word;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            // The "~" is cut off for the lookup only; an unknown piece is reported with it.
            const bool complement = text[start] == '~';
            const size_t from = complement ? start + 1 : start;
            word.assign(text, from, end - from);
            const auto found = table.find(word);
            if (found == table.end() && unknown != nullptr) {
                unknown->push_back(text.substr(start, end - start));
            } else if (found == table.end()) {
                Kit::log("Unknown flag word \"%s\" in \"%s\"", text.substr(start, end - start).c_str(), text.c_str());
            } else {
                // The complement is ORed in, not masked out: "~word" with the value 4 sets every
                // bit except that one, and a "word" beside it sets that bit as well.
                flags |= complement ? ~found->second : found->second;
            }
        }
        start = end + 1;
    }
    return flags;
}

}  // namespace

int64_t parseFlags(const std::string& text, const Words::Table& table)
{
    return parseFlagWords(text, table, nullptr);
}

int64_t parseFlags(const std::string& text, const Words::Table& table, std::vector<std::string>& unknown)
{
    return parseFlagWords(text, table, &unknown);
}

int64_t parseEnumWord(const std::string& word, const Words::Table& table)
{
    if (word.empty()) {
        return 0;
    }
    const auto found = table.find(word);
    if (found == table.end()) {
        Kit::log("Unknown word \"%s\"", word.c_str());
        return 0;
    }
    return found->second;
}

void parseVector(const std::string& text, int& a, int& b, char separator)
{
    std::vector<std::string> pieces;
    // Empty pieces are dropped, so with "-" as separator a minus sign is lost: "-5-10" reads as 5
    // and 10. Pieces after the second are ignored, and the two are not put in order.
    split(text, separator, pieces, true);
    if (pieces.empty()) {
        return;
    }
    a = static_cast<int>(readLong(pieces[0]));
    b = pieces.size() > 1 ? static_cast<int>(readLong(pieces[1])) : a;
}

void parseVector(const std::string& text, gx::Vec2& out, char separator)
{
    std::vector<std::string> pieces;
    split(text, separator, pieces, true);
    if (pieces.empty()) {
        return;
    }
    out.x = readFloat(pieces[0]);
    out.y = pieces.size() > 1 ? readFloat(pieces[1]) : out.x;
}

gx::Vec2 parseVector(const std::string& text, char separator)
{
    gx::Vec2 out;
    parseVector(text, out, separator);
    return out;
}

void parseSize(const std::string& text, gx::Size& out, char separator)
{
    // Going through the returning form means out is always written: a text without pieces sets 0
    // by 0 instead of keeping the old size.
    const gx::Vec2 size = parseVector(text, separator);
    out.setSize(size.x, size.y);
}

gx::Size parseSize(const std::string& text, char separator)
{
    gx::Size out;
    parseSize(text, out, separator);
    return out;
}

namespace {

// The plain form "lo-hi" of two unsigned numbers, read without allocating
// (creatures read ranges every step); false for anything else.
bool readPlainRange(const std::string& text, gx::Vec2& ends)
{
    const char* p = text.c_str();
    float values[2];
    for (int i = 0; i < 2; ++i) {
        // strtof alone would also take blanks, signs and words such as "inf"; those texts are left
        // to the slower path in parseRange.
        if ((*p < '0' || *p > '9') && *p != '.') {
            return false;
        }
        char* end = nullptr;
        values[i] = std::strtof(p, &end);
        if (end == p || (i == 0 && *end != '-') || (i == 1 && *end != '\0')) {
            return false;
        }
        p = end + 1;
    }
    // Written only after both numbers passed, so a refused text leaves ends untouched.
    ends = gx::Vec2(values[0], values[1]);
    return true;
}

}  // namespace

float parseRange(float fallback, const std::string& text, float t)
{
    if (text.find('-') == std::string::npos) {
        return fallback;
    }
    gx::Vec2 ends;
    // Texts such as "5-" fail the plain form and are split instead, giving 5 for both ends. A lone
    // "-" has no pieces and gives 0, not the fallback.
    if (!readPlainRange(text, ends)) {
        ends = parseVector(text, '-');
    }
    t = clampf01(t);
    // "1-3" with t = 0.25 gives 0.25 * 3 + 0.75 * 1 = 1.5. Reversed ends work too, t = 0 meaning
    // the first one written.
    return t * ends.y + (1.0f - t) * ends.x;
}

void parseVector(const gx::ValueMap& map, const std::string& key, int& a, int& b,
                 char separator)
{
    // Zeroed first because the text form leaves both alone when it finds no pieces.
    a = 0;
    b = 0;
    const auto found = map.find(key);
    if (found != map.end()) {
        parseVector(found->second.asString(), a, b, separator);
    }
}

void parseRange(const gx::ValueMap& map, const std::string& key, int& lo, int& hi)
{
    parseVector(map, key, lo, hi, '-');
}

void parseRangeArray(const gx::ValueMap& map, const std::string& key, std::vector<int>& lows,
                     std::vector<int>& highs)
{
    const auto found = map.find(key);
    if (found == map.end()) {
        return;
    }
    std::vector<std::string> ranges;
    split(found->second.asString(), ',', ranges, true);
    for (const auto& range : ranges) {
        std::vector<std::string> ends;
        split(range, '-', ends, true);
        // A piece of dashes alone is passed over in both vectors, which keeps lows and highs
        // paired by index: "1-3,-,5" appends 1, 5 and 3, 5.
        if (ends.empty()) {
            continue;
        }
        lows.push_back(static_cast<int>(readLong(ends[0])));
        highs.push_back(static_cast<int>(readLong(ends.size() > 1 ? ends[1] : ends[0])));
    }
}

gx::ValueMap& safeValueMapKey(gx::ValueMap& map, const std::string& key)
{
    gx::Value& value = map[key];
    if (value.getType() == gx::Value::Type::MAP) {
        return value.asValueMap();
    }
    // Every miss returns this same object, so two results from missing keys are one map.
    static gx::ValueMap empty;
    empty.clear();
    return empty;
}

gx::ValueVector& safeValueVectorKey(gx::ValueMap& map, const std::string& key)
{
    gx::Value& value = map[key];
    if (value.getType() == gx::Value::Type::VECTOR) {
        return value.asValueVector();
    }
    static gx::ValueVector empty;
    empty.clear();
    return empty;
}

void encodeBase64(const unsigned char* bytes, size_t length, std::string& out, bool urlSafe)
{
    size_t size = 0;
    char* text = base64_encode(bytes, length, false, &size);
    // out is still untouched here, unlike in decodeBase64, which empties it on failure.
    if (text == nullptr) {
        return;
    }
    out.assign(text, size);
    std::free(text);
    // Only the two differing characters are swapped; the "=" padding stays.
    if (urlSafe) {
        std::replace(out.begin(), out.end(), '+', '-');
        std::replace(out.begin(), out.end(), '/', '_');
    }
}

bool isBase64Character(char c)
{
    return base64Value(static_cast<unsigned char>(c)) >= 0;
}

void decodeBase64(const char* text, std::string& out)
{
    decodeBase64(text, text == nullptr ? 0 : std::strlen(text), out);
}

void decodeBase64(const char* text, size_t length, std::string& out)
{
    size_t size = 0;
    // Decoding goes into a separate buffer before out is written, so text may point into out
    // itself.
    unsigned char* bytes = base64_decode(text, length, &size);
    if (bytes == nullptr) {
        out.clear();
        return;
    }
    out.assign(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
}

}  // namespace Kit
