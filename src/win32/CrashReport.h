#pragma once
// The text of the crash report that the Windows build appends to "Log.txt"
// when the program faults: the description of the exception and the frame
// lines of its stack trace. Kept apart from the handler that gathers the
// facts (win32/CrashHandler.cpp) so the Linux test build checks the text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CrashReport {

// The exception codes the report treats apart.
constexpr uint32_t kAccessViolation = 0xC0000005u;
constexpr uint32_t kInPageError = 0xC0000006u;
constexpr uint32_t kStackOverflow = 0xC00000FDu;

// At most this many frame lines, numbered from 0.
constexpr int kMaxFrameLines = 22;

// The name of one of the twenty exception codes the report knows ("EXCEPTION_ACCESS_VIOLATION");
// "UNKNOWN EXCEPTION" for any other.
const char* exceptionCodeName(uint32_t code);

// The kind of access from the first information word of an access violation
// or in-page error: "read", "write", the data execution prevention text, or
// "unknown".
const char* accessKind(uint64_t word);

// What the exception record holds.
struct Fault {
    uint32_t code = 0;
    uint64_t address = 0;             // of the faulting instruction
    std::vector<uint64_t> information;  // the record's information words
};

// Receives one report line at a time (without its line end).
using Sink = std::function<void(const std::string&)>;

// The name line, for access violations and in-page errors the operation line,
// for in-page errors the underlying status as a signed number, then an empty
// line.
void writeDescription(const Fault& fault, const Sink& out);

// One frame of the walk. An empty name is a frame whose function could not be
// found; an empty file one without line information.
struct Frame {
    uint64_t pc = 0;
    std::string name;
    std::string file;
    int line = 0;
};

// "<number><name>(<file>:<line>)" with the number in 7 columns and the name in
// 37, or the address in place of file and line.
std::string frameLine(int index, const Frame& frame);

// The stack walk as the report needs it: the frame where it stands, and a
// step outward that fails when the walk cannot go on or reaches the
// outermost frame (return address 0).
class FrameWalk {
public:
    virtual ~FrameWalk() = default;
    virtual Frame current() = 0;
    virtual bool step() = 0;
};

// "Stacktrace:" and the frame lines. Line 0 is the frame the walk starts on,
// written before the first step (whose frame is that same place again). A
// frame in "RaiseException" is written and ends the trace. Returns whether the
// trace ended by a step of the walk (false when it stopped at RaiseException).
bool writeStackTrace(FrameWalk& walk, const Sink& out);

}  // namespace CrashReport
