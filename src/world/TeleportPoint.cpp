// The save's teleport return point, written and read back with every part
// checked.
#include "world/TeleportPoint.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A whole number and nothing else: "12", "-3"; not "", "1.5", "a", " 1",
// "1e3" or a value beyond int.
bool wholeNumber(const std::string& part, int& out)
{
    if (part.empty()) {
        return false;
    }
    size_t first = part[0] == '-' ? 1 : 0;
    // A lone "-" has no digits left to read.
    if (first == part.size()) {
        return false;
    }
    // Checked before strtol, which would itself skip leading spaces, take a plus sign and stop
    // quietly at the "." of "1.5".
    for (size_t i = first; i < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '9') {
            return false;
        }
    }
    // strtol sets errno on overflow but never resets it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long value = std::strtol(part.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::string TeleportPoint::text() const
{
    // Five ints of up to 11 characters, four commas and the terminator need 60 bytes.
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,%d", area.x, area.y, area.z, x, y);
    return buffer;
}

bool TeleportPoint::parse(const std::string& text, TeleportPoint& out)
{
    // Starting with one part keeps back() valid; "1,,2" yields an empty middle part, which
    // wholeNumber refuses.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    if (parts.size() != 5) {
        return false;
    }
    // Collected here first, so a bad fifth number leaves out untouched.
    int n[5];
    for (size_t i = 0; i < 5; ++i) {
        if (!wholeNumber(parts[i], n[i])) {
            return false;
        }
    }
    out.area = V3i(n[0], n[1], n[2]);
    out.x = n[3];
    out.y = n[4];
    return true;
}
