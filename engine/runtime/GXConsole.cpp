#include "runtime/GXConsole.h"

#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <new>

#include "runtime/GXDirector.h"

namespace gx {

namespace {

// Read by every logging thread, set by the main thread.
std::atomic<LogSink> s_logSink{nullptr};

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
    if (LogSink sink = s_logSink.load()) {
        sink(buffer);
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
    s_logSink.store(sink);
}

// ---- the console's side of logging -----------------------------------------------

void Console::log(const char* line)
{
    if (!_sendDebugStrings) {
        return;
    }
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.push_back(line);
}

std::vector<std::string> Console::takePendingLines()
{
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    std::vector<std::string> lines;
    lines.swap(_DebugStrings);
    return lines;
}

void Console::forwardToDirectorConsole(const char* line)
{
    // Only called while a director exists: it installs this sink and removes it.
    Director::getInstance()->getConsole()->log(line);
}

void SendLogToWindow(const char* /*line*/)
{
}

}  // namespace gx
