// Frame family names, answered over any set of frame names.
#include "base/Kit_frameNames.h"

namespace {

// Turns a pattern and a number into a frame name, then puts such names to the caller's exists
// test. A family's digit count is settled first, by asking for its frame 0, and counting then
// climbs from 0 to the first gap.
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

}  // namespace

namespace Kit {

std::string frameName(const std::string& pattern, int n, int digits)
{
    std::string number = std::to_string(n);
    // 7 with 3 digits becomes "007"; 1234 is already longer and stays whole.
    if (digits > 0 && static_cast<int>(number.size()) < digits) {
        number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    }
    return replaceHashes(pattern, number);
}

int countFrameDigits(const std::string& pattern, const FrameExists& exists)
{
    if (pattern.empty() || pattern.find('#') == std::string::npos) {
        return 0;
    }
    // "Bird#.png" is tried as Bird000.png, then Bird00.png, so the widest padding wins.
    for (int d = 3; d >= 0; --d) {
        if (exists(replaceHashes(pattern, std::string(static_cast<size_t>(d), '0')))) {
            return d;
        }
    }
    return -1;
}

int countFrames(const std::string& pattern, const FrameExists& exists)
{
    // A digit count of -1 pads nothing, so the first probe misses again and the count is 0.
    return countFrames(pattern, countFrameDigits(pattern, exists), exists);
}

int countFrames(const std::string& pattern, int digits, const FrameExists& exists)
{
    if (pattern.empty()) {
        return 0;
    }
    if (pattern.find('#') == std::string::npos) {
        return exists(pattern) ? 1 : 0;
    }
    int count = 0;
    while (count < 255 && exists(frameName(pattern, count, digits))) {
        ++count;
    }
    return count;
}

}  // namespace Kit
