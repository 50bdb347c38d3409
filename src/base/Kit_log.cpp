// The log file and the shared formatting buffer.
#include "base/Kit_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <unistd.h>
#if defined(_WIN32)
#include <filesystem>
#endif

#include "base/Kit_files.h"

namespace {

constexpr size_t kFormatLimit = 4095;  // bytes including the terminating zero

std::ofstream _logFile;
std::string _logFilename;
std::streambuf* _oldCout = nullptr;
// Where stdout and stderr went before the log took them, so closing the log
// hands them back instead of leaving the process with closed C streams.
int _oldStdout = -1;
int _oldStderr = -1;

// The buffer that format() hands out, and the one log() formats into: two
// buffers, so a formatted text can be passed on to either function without
// the output overwriting its own argument.
char _buffer[4096];
char _logBuffer[4096];

void _stringWithFormat(char* out, const char* format, va_list args)
{
    std::vsnprintf(out, kFormatLimit, format, args);
}

#if defined(_WIN32)
// Windows takes the log's UTF-8 path only as UTF-16 (as Kit::openFile does;
// the crash handler's programs link the log without the file functions).
std::filesystem::path logPath(const std::string& path)
{
    try {
        return std::filesystem::u8path(path);
    } catch (const std::exception&) {
        return std::filesystem::path();
    }
}

FILE* append(const char* path)
{
    return _wfopen(logPath(path).c_str(), L"a");
}

FILE* reopen(const char* path, FILE* stream)
{
    return _wfreopen(logPath(path).c_str(), L"a", stream);
}
#else
const std::string& logPath(const std::string& path)
{
    return path;
}

FILE* append(const char* path)
{
    return std::fopen(path, "a");
}

FILE* reopen(const char* path, FILE* stream)
{
    return std::freopen(path, "a", stream);
}
#endif

// Reopens the C stream on the log, remembering where it wrote before. The
// log is tried first: a failed freopen would leave the stream closed.
void redirect(FILE* stream, int* saved, const char* path)
{
    FILE* probe = append(path);
    if (probe == nullptr) {
        return;
    }
    std::fclose(probe);
    std::fflush(stream);
    *saved = dup(fileno(stream));
    if (reopen(path, stream) != nullptr) {
        // Line by line, so C output interleaves with the game's own lines.
        std::setvbuf(stream, nullptr, stream == stdout ? _IOLBF : _IONBF, 0);
    }
}

void restore(FILE* stream, int* saved)
{
    std::fflush(stream);
    if (*saved >= 0) {
        dup2(*saved, fileno(stream));
        close(*saved);
        *saved = -1;
    }
}

}  // namespace

namespace Kit {

void logOpen()
{
    if (_logFile.is_open()) {
        return;
    }
    if (_logFilename.empty()) {
        _logFilename = getGameRoot() + "Log.txt";
        std::ofstream(logPath(_logFilename), std::ios::out | std::ios::trunc | std::ios::binary).close();
    }
    _logFile.clear();
    _logFile.open(logPath(_logFilename), std::ios::out | std::ios::app | std::ios::binary);
    if (_oldCout == nullptr) {
        _oldCout = std::cout.rdbuf(_logFile.rdbuf());
        redirect(stdout, &_oldStdout, _logFilename.c_str());
        redirect(stderr, &_oldStderr, _logFilename.c_str());
    }
}

void logClose()
{
    if (_oldCout != nullptr) {
        std::cout.flush();
        std::cout.rdbuf(_oldCout);
        _oldCout = nullptr;
        restore(stderr, &_oldStderr);
        restore(stdout, &_oldStdout);
    }
    if (_logFile.is_open()) {
        _logFile.close();
    }
}

void log(const char* format, ...)
{
    // World creation's second thread may log too (an unknown word in the
    // data, say): one line at a time.
    static std::mutex lineMutex;
    const std::lock_guard<std::mutex> lock(lineMutex);
    if (!_logFile.is_open()) {
        return;
    }
    size_t length = 0;
    if (format[0] != '\0') {
        va_list args;
        va_start(args, format);
        _stringWithFormat(_logBuffer, format, args);
        va_end(args);
        length = std::strlen(_logBuffer);
    }
    _logFile.write(_logBuffer, static_cast<std::streamsize>(length));
    _logFile.put('\n');
    _logFile.flush();
}

const char* format(const char* format, ...)
{
    if (format[0] == '\0') {
        return "";
    }
    // Formatted aside first: an argument may be the buffer's own last text.
    char scratch[sizeof _buffer];
    va_list args;
    va_start(args, format);
    _stringWithFormat(scratch, format, args);
    va_end(args);
    std::memcpy(_buffer, scratch, std::strlen(scratch) + 1);
    return _buffer;
}

}  // namespace Kit
