// Sprite frames by name: the counts of numbered frame families.
#include "Kit_sprites.h"

#include <unordered_map>

namespace {

bool (*frameLookup)(const std::string&) = nullptr;

// The answers given so far per pattern; a new lookup forgets them.
std::unordered_map<std::string, int> knownDigits;
// Kept apart from knownDigits because one pattern has both answers: "Bird#.png" may have 2 digits
// and 12 frames.
std::unordered_map<std::string, int> knownCounts;

// The remembered answer for pattern, else count(pattern), remembered.
template <class Count>
int remembered(std::unordered_map<std::string, int>& known, const std::string& pattern, Count count)
{
    auto found = known.find(pattern);
    if (found != known.end()) {
        return found->second;
    }
    // The count runs before anything is inserted. Counting frames asks for the digits on the way,
    // which fills the other map and leaves this one alone.
    const int answer = count();
    known.emplace(pattern, answer);
    return answer;
}

// An empty text simply drops the hash, so "Bird#.png" becomes "Bird.png".
std::string replaceHashes(const std::string& pattern, const std::string& text)
{
    std::string name;
    name.reserve(pattern.size() + text.size());
    for (char c : pattern) {
        if (c == '#') {
            name += text;
        } else {
            name += c;
        }
    }
    return name;
}

// Every "#" replaced by n, padded with zeros to digits (none below 1).
std::string frameName(const std::string& pattern, int n, int digits)
{
    std::string number = std::to_string(n);
    // Padding only widens: with 2 digits, 7 becomes "07" while 123 stays "123".
    if (digits > 0 && static_cast<int>(number.size()) < digits) {
        number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    }
    return replaceHashes(pattern, number);
}

}  // namespace

namespace Kit {

bool hasSpriteframe(const std::string& name)
{
    return !name.empty() && frameLookup != nullptr && frameLookup(name);
}

void setSpriteframeLookup(bool (*lookup)(const std::string& name))
{
    frameLookup = lookup;
    knownDigits.clear();
    knownCounts.clear();
}

int countSpriteframeDigits(const std::string& pattern)
{
    if (pattern.empty()) {
        return 0;
    }
    return remembered(knownDigits, pattern, [&pattern] {
        if (pattern.find('#') == std::string::npos) {
            return 0;
        }
        // Widest first: "Bird#.png" is tried as Bird000.png, Bird00.png, Bird0.png and last
        // Bird.png, so the widest padding that has a frame 0 wins.
        for (int d = 3; d >= 0; --d) {
            if (hasSpriteframe(replaceHashes(pattern, std::string(static_cast<size_t>(d), '0')))) {
                return d;
            }
        }
        return -1;
    });
}

int countSpriteframes(const std::string& pattern)
{
    if (pattern.empty()) {
        return 0;
    }
    return remembered(knownCounts, pattern, [&pattern] {
        if (pattern.find('#') == std::string::npos) {
            return hasSpriteframe(pattern) ? 1 : 0;
        }
        const int digits = countSpriteframeDigits(pattern);
        int count = 0;
        // The first gap ends the count: with frames 00, 01 and 03 the answer is 2. The limit also
        // ends the loop for a lookup that says yes to every name.
        while (count < 255 && hasSpriteframe(frameName(pattern, count, digits))) {
            ++count;
        }
        return count;
    });
}

void formatImage(std::string& pattern, int index)
{
    // Both answers are looked up under the pattern, so they must be taken before the line below
    // overwrites it. With 4 frames, index 5 then names frame 1.
    const int count = countSpriteframes(pattern);
    const int digits = countSpriteframeDigits(pattern);
    pattern = frameName(pattern, count < 1 ? 0 : index % count, digits);
}

std::string formatImage(const std::string& pattern, int index)
{
    std::string name = pattern;
    formatImage(name, index);
    return name;
}

}  // namespace Kit
