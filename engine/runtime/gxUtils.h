#pragma once
// Small free helpers shared across the engine.

namespace gx {

namespace utils {
// Text to number as the property-list reader wants it: at most seven digits
// after the first decimal point are read (the text is cut there, exponent
// included), the rest as strtod reads it. A null text gives 0.0.
double atof(const char* text);
}  // namespace utils

// The smallest power of two at or above x, for 1 <= x <= 2^30; 0 for 0 and
// negative values, 0x80000000 for larger values.
int gxNextPOT(int x);

}  // namespace gx
