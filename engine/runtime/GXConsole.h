#pragma once
// The engine's one logging call: printf-style, one line per call, written to
// standard output and flushed. No levels, tags or time stamps: a line is the
// caller's text plus a newline. Lines longer than 16380 characters are cut.

namespace gx {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The older name of log, kept for callers that still use it.
void GXLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every logged line (ending in "\n") is also offered to this function, which
// the director points at its debug console. Null (the start state) offers
// lines to nobody.
using LogSink = void (*)(const char* line);
void setLogSink(LogSink sink);

// Log lines go to no window on this platform.
void SendLogToWindow(const char* line);

}  // namespace gx
