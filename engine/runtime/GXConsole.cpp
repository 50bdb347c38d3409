#include "GXConsole.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace gx {

namespace {

LogSink s_logSink = nullptr;

// The text of a line keeps room for the newline and the terminator behind it.
constexpr int kLogBufferSize = 16384;
constexpr int kLogTextLimit = kLogBufferSize - 3;

}  // namespace

static void _log(const char* format, va_list args)
{
    char* buffer = new (std::nothrow) char[kLogBufferSize];
    if (buffer == nullptr) {
        return;
    }
    // A negative result is an encoding error in the arguments, which a larger
    // buffer would not mend: the line is dropped rather than retried.
    const int written = std::vsnprintf(buffer, kLogTextLimit, format, args);
    if (written < 0) {
        delete[] buffer;
        return;
    }
    const int length = written < kLogTextLimit - 1 ? written : kLogTextLimit - 1;
    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    std::printf("%s", buffer);
    std::fflush(stdout);
    if (s_logSink != nullptr) {
        s_logSink(buffer);
    }
    delete[] buffer;
}

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

void GXLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

void setLogSink(LogSink sink)
{
    s_logSink = sink;
}

void SendLogToWindow(const char* /*line*/)
{
}

}  // namespace gx
