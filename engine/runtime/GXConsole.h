#pragma once
// The engine's one logging call: printf-style, one line per call, written to
// standard output and flushed. No levels, tags or time stamps: a line is the
// caller's text plus a newline. Lines longer than 16380 characters are cut.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace gx {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The older name of log, kept for callers that still use it.
void GXLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every logged line (ending in "\n") is also offered to this function, which
// the director points at its debug console. Null (the start state) offers
// lines to nobody.
using LogSink = void (*)(const char* line);
void setLogSink(LogSink sink);

// The debug console's side of logging. The console never listens in this
// program; with forwarding off (its start state) it keeps nothing.
class Console {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Keeps a copy of the line for the console's clients while forwarding is on.
    void log(const char* line);
    bool isForwarding() const { return _sendDebugStrings; }
    void setForwarding(bool on) { _sendDebugStrings = on; }
    // The lines kept so far, in order; the console is left empty.
    std::vector<std::string> takePendingLines();

    // The log sink the director installs: offers a line to its console.
    static void forwardToDirectorConsole(const char* line);

private:
    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _DebugStringsMutex;
    std::vector<std::string> _DebugStrings;
};

// Log lines go to no window on this platform.
void SendLogToWindow(const char* line);

}  // namespace gx
