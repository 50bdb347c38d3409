#include "runtime/gxUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace gx {

namespace utils {

double atof(const char* text)
{
    if (text == nullptr) {
        return 0.0;
    }
    // Long texts are cut to what fits in the buffer; no number is that long.
    char buffer[256];
    std::strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';

    // Values written with more decimals than a float holds read the same
    // everywhere when the surplus is dropped before parsing.
    if (char* point = std::strchr(buffer, '.')) {
        const size_t at = static_cast<size_t>(point - buffer);
        if (at <= 247) {
            point[8] = '\0';
        }
    }
    return std::strtod(buffer, nullptr);
}

}  // namespace utils

int gxNextPOT(int x)
{
    // Worked on the unsigned pattern so that the edge values wrap instead of
    // overflowing; the shifts copy the sign bit down as an arithmetic shift
    // would.
    uint32_t v = static_cast<uint32_t>(x) - 1u;
    const uint32_t sign = v & 0x80000000u;
    for (int shift = 1; shift <= 16; shift *= 2) {
        uint32_t shifted = v >> shift;
        if (sign != 0) {
            shifted |= ~(0xFFFFFFFFu >> shift);
        }
        v |= shifted;
    }
    return static_cast<int>(v + 1u);
}

}  // namespace gx
