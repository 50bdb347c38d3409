#include "runtime/GXString.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

namespace gx {
namespace StringUtils {

namespace {
// Large enough for every description the engine builds; one allocation a call.
constexpr size_t kFormatBufferSize = 100 * 1024;
}  // namespace

std::string format(const char* format, ...)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kFormatBufferSize]);
    if (!buffer) {
        return std::string();
    }
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer.get(), kFormatBufferSize, format, args);
    va_end(args);
    if (written < 0) {
        return std::string();
    }
    return std::string(buffer.get());
}

}  // namespace StringUtils
}  // namespace gx
