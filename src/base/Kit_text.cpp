// Text formatting and the small bytewise string helpers.
#include "base/Kit_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "runtime/gxUTF8.h"

namespace {

constexpr double kMaxShownTime = 356400;  // 99 hours

// When overflow is set the other fields stay 0, so callers must test it before using them.
struct TimeParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    bool overflow = false;
};

TimeParts splitTime(double t)
{
    TimeParts parts;
    // This has to come first: every comparison with a NaN is false, so it would pass the range
    // tests below and reach the conversions to int.
    if (std::isnan(t)) {
        t = 0;
    }
    // Bounding t here keeps the hours within int. Exactly 99 hours still passes and is split
    // normally.
    if (std::isinf(t) || t > kMaxShownTime) {
        parts.overflow = true;
        return parts;
    }
    if (t < 0) {
        return parts;
    }
    // 3725.5 splits into 1 hour, 2 minutes, 5 seconds and 50 hundredths. Every part is floored, so
    // 59.999 stays 59 seconds and 99 hundredths and never carries into a minute.
    parts.hours = static_cast<int>(std::floor(t / 3600));
    parts.minutes = static_cast<int>(std::floor(std::fmod(t, 3600) / 60));
    parts.seconds = static_cast<int>(std::floor(std::fmod(t, 60)));
    parts.hundredths = static_cast<int>(std::floor(std::fmod(t, 1) * 100));
    return parts;
}

}  // namespace

namespace Kit {

const char* formatTime(double seconds)
{
    TimeParts p = splitTime(seconds);
    if (p.overflow) {
        return format("99:00:00");
    }
    if (p.hours > 0) {
        return format("%d:%02d:%02d", p.hours, p.minutes, p.seconds);
    }
    return format("%02d:%02d", p.minutes, p.seconds);
}

const char* formatTimef(double seconds)
{
    TimeParts p = splitTime(seconds);
    if (p.overflow) {
        return format("99:00:00.00");
    }
    if (p.hours > 0) {
        return format("%d:%02d:%02d.%02d", p.hours, p.minutes, p.seconds, p.hundredths);
    }
    return format("%02d:%02d.%02d", p.minutes, p.seconds, p.hundredths);
}

std::string formatThousands(int64_t value, const char* separator)
{
    std::string text = std::to_string(value);
    // Works from the right, so an insertion never shifts the places still to come: 1234567 gets
    // its separators at 4, then at 1. The index is signed because a short text makes it zero or
    // negative, which ends the loop.
    for (int64_t at = static_cast<int64_t>(text.size()) - 3; at > 0; at -= 3) {
        text.insert(static_cast<size_t>(at), separator);
    }
    return text;
}

bool isNumeric(const std::string& text)
{
    int digits = 0;
    int points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A '-' anywhere but in front falls through to the refusal below.
        if (c == '-' && i == 0) {
            continue;
        }
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    // Needing a digit refuses "-" and "."; the count of points refuses "1.2.3".
    return digits > 0 && points <= 1;
}

int64_t parseWord(const std::string& word, const WordTable& table)
{
    auto it = table.find(word);
    // A word stored with the value 0 and a missing word look the same to the caller.
    return it == table.end() ? 0 : it->second;
}

// Fills lines greedily, putting a single blank between words whatever separator stood there. At
// width 5 the words ab, cd and efg give "ab cd" and "efg": the first two add up to 4, and 3 more
// would exceed 5.
void lineBreak(int width, std::string& text, int& count, const std::string& separators)
{
    std::vector<std::string> words;
    split(text, separators, words, true);
    count = 0;
    int line = 0;
    std::string wrapped;
    wrapped.reserve(text.size() + 8);
    for (const std::string& word : words) {
        // Must be a fresh string for each word: widen leaves its output alone on malformed input,
        // so a reused one would carry the previous word's length. A malformed word counts as 0
        // units but is still written out.
        std::u16string units;
        widen(word, units);
        const int w = static_cast<int>(units.size());
        if (line + w > width) {
            wrapped += '\n';
            line = w;
        } else {
            line += w;
            // No blank goes before the very first word.
            if (count > 0) {
                wrapped += ' ';
            }
        }
        wrapped += word;
        ++count;
    }
    text = std::move(wrapped);
}

void widen(const std::string& in, std::u16string& out)
{
    // Converting into a local string is what keeps out unchanged when the conversion fails.
    std::u16string converted;
    if (gx::StringUtils::UTF8ToUTF16(in, converted)) {
        out = std::move(converted);
    }
}

void narrow(const std::u16string& in, std::string& out)
{
    // The engine's converter would write a lone surrogate as best it can;
    // here it is malformed.
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t unit = in[i];
        // A high surrogate directly followed by a low one is a valid pair, and both units are
        // stepped over. Any other surrogate, such as a low one on its own, ends the call before
        // out is touched.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return;
        }
    }
    std::string converted;
    if (gx::StringUtils::UTF16ToUTF8(in, converted)) {
        out = std::move(converted);
    }
}

std::string cutAtCharacter(const std::string& text, size_t max)
{
    if (text.size() <= max) {
        return text;
    }
    // The text is longer than max here, so text[end] is a valid byte: the first one to be cut off.
    // With the bytes 61 C3 A9 and max 2 that is A9, a continuation byte, so end moves back to 1
    // and only the "a" remains.
    size_t end = max;
    // Continuation bytes are 10xxxxxx: step back to the start of the
    // character that the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace Kit

bool contains(const std::string& text, char c)
{
    return text.find(c) != std::string::npos;
}

bool contains(const std::string& text, const char* part)
{
    // An empty part is found in every text, the empty one included.
    return text.find(part) != std::string::npos;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool isUppercase(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLowercase(char c)
{
    return c >= 'a' && c <= 'z';
}

namespace {

// Only ASCII letters change: the game never switches the C locale, and the
// bytes of multi-byte UTF-8 characters must pass through untouched.
std::string shifted(const std::string& text, bool (*from)(char), int by)
{
    std::string result = text;
    for (char& c : result) {
        if (from(c)) {
            // The distance between the cases is 32 in ASCII, added or subtracted: 'A' is 65 and
            // 'a' is 97.
            c = static_cast<char>(c + by);
        }
    }
    return result;
}

bool any(const std::string& text, bool (*test)(char))
{
    // An empty text gives false for every test.
    return std::any_of(text.begin(), text.end(), test);
}

}  // namespace

std::string lowercase(const std::string& text)
{
    return shifted(text, isUppercase, 'a' - 'A');
}

std::string uppercase(const std::string& text)
{
    return shifted(text, isLowercase, 'A' - 'a');
}

bool isVowel(char c)
{
    switch (c) {
    case 'A': case 'E': case 'I': case 'O': case 'U':
    case 'a': case 'e': case 'i': case 'o': case 'u':
        return true;
    default:
        return false;
    }
}

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isWhitespace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isUTF(char c)
{
    // Both lead and continuation bytes have the top bit set, and ASCII never does.
    return (static_cast<unsigned char>(c) & 0x80) != 0;
}

bool isUTF(const std::string& text)
{
    // The parameter type of any selects the single-byte isUTF, so this does not call itself.
    return any(text, isUTF);
}

bool hasUppercase(const std::string& text)
{
    return any(text, isUppercase);
}

bool hasLowercase(const std::string& text)
{
    return any(text, isLowercase);
}

void replace(std::string& text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern matches at every position, so the loop below would never end.
    if (pattern.empty()) {
        return;
    }
    size_t at = text.find(pattern);
    while (at != std::string::npos) {
        text.replace(at, pattern.size(), replacement);
        // Matches are taken from left to right without overlapping: "aa" replaced by "b" turns
        // "aaa" into "ba".
        at = text.find(pattern, at + replacement.size());
    }
}

void replace(std::string& text, char c, const std::string& replacement)
{
    replace(text, std::string(1, c), replacement);
}

void replace(std::string& text, char c, char replacement)
{
    for (char& each : text) {
        if (each == c) {
            each = replacement;
        }
    }
}

int parseInt(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

int parseHex(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 16));
}

float parseFloat(const std::string& text)
{
    // strtof takes its decimal point from the C locale, so reading "1.5" whole relies on that
    // locale staying unswitched; parseDouble relies on it too.
    return std::strtof(text.c_str(), nullptr);
}

double parseDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}
