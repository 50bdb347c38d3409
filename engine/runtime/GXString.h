#pragma once
// printf-style formatting into a std::string.

#include <string>

namespace gx {
namespace StringUtils {

// The result holds at most 102,399 characters (longer output is cut) and ends
// at the first zero byte the format produced. A format the C library cannot
// render (for example a wide string with no multibyte form) gives "".
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace StringUtils
}  // namespace gx
