/*
 * Turns a fault record and a stack walk into plain text lines and hands them one by one to the
 * caller's sink, keeping no state between calls. The description is built from the exception code
 * and its information words through two lookups. The trace alternates between reading the walk's
 * current frame and stepping outward, so the walk is left advanced afterwards.
 */
#include "win32/CrashReport.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "base/Kit_log.h"

namespace CrashReport {

namespace {

struct CodeName {
    uint32_t code;
    const char* name;
};

// The guard-page and invalid-handle codes are left out on purpose: they are
// reported as unknown.
constexpr CodeName kCodeNames[] = {
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP"},
    {kAccessViolation, "EXCEPTION_ACCESS_VIOLATION"},
    {kInPageError, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {kStackOverflow, "EXCEPTION_STACK_OVERFLOW"},
};

constexpr const char* kUnmappedName = "<couldn't map function name>";

std::string printed(const char* format, ...) KIT_PRINTF(1, 2);
std::string printed(const char* format, ...)
{
    // vsnprintf never writes past this buffer and still ends the text with a zero, so a line
    // longer than 4095 characters is cut, not overrun.
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

// Addresses are printed in full: a 64-bit build's would lose their high half
// in a 32-bit "%x".
unsigned long long wide(uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

}  // namespace

const char* exceptionCodeName(uint32_t code)
{
    for (const CodeName& entry : kCodeNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "UNKNOWN EXCEPTION";
}

const char* accessKind(uint64_t word)
{
    switch (word) {
    case 0:
        return "read";
    case 1:
        return "write";
    case 8:
        return "user-mode data execution prevention (DEP) violation";
    default:
        return "unknown";
    }
}

void writeDescription(const Fault& fault, const Sink& out)
{
    out(printed("%s at address 0x%llx", exceptionCodeName(fault.code), wide(fault.address)));
    // A word the record does not hold reads as 0, so a short record still gives complete lines:
    // with no words at all the operation line says "read at address 0x0".
    const auto word = [&fault](size_t i) { return i < fault.information.size() ? fault.information[i] : 0; };
    if (fault.code == kAccessViolation || fault.code == kInPageError) {
        out(printed("Invalid operation: %s at address 0x%llx", accessKind(word(0)), wide(word(1))));
    }
    if (fault.code == kInPageError) {
        // An NTSTATUS is a signed 32-bit value; its error codes print negative.
        const auto status = static_cast<int32_t>(static_cast<uint32_t>(word(2)));
        // The word is narrowed to its low 32 bits first: 0xC000009C prints as -1073741668.
        out(printed("Underlying NTSTATUS code that resulted in the exception %" PRId32, status));
    }
    out("");
}

std::string frameLine(int index, const Frame& frame)
{
    const char* name = frame.name.empty() ? kUnmappedName : frame.name.c_str();
    if (!frame.file.empty()) {
        // The widths are minimums: index 3 and "main" give "3" with six spaces, then "main" with
        // 33, while a name over 37 characters is kept whole and pushes the bracket right.
        return printed("%-7d%-37s(%s:%d)", index, name, frame.file.c_str(), frame.line);
    }
    return printed("%-7d%-37s(%p)", index, name, reinterpret_cast<void*>(static_cast<uintptr_t>(frame.pc)));
}

bool writeStackTrace(FrameWalk& walk, const Sink& out)
{
    out("Stacktrace:");
    for (int i = 0;; ++i) {
        const Frame frame = walk.current();
        // A frame at address 0 is skipped but still uses up its number, so the printed numbers can
        // have gaps.
        if (frame.pc != 0) {
            out(frameLine(i, frame));
            if (frame.name == "RaiseException") {
                return false;
            }
        }
        // The step comes before the limit test, so the walk is advanced once more after number 21,
        // and reaching the limit returns true as well.
        if (!walk.step() || i + 1 >= kMaxFrameLines) {
            return true;
        }
    }
}

}  // namespace CrashReport
