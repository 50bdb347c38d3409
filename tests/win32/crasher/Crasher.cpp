// A program that faults on purpose, the way its one argument names, with the
// game's crash handler installed and the game's log open, linked against the
// community library as the game is. win32.crash runs it under Wine and reads
// what it left behind. "none" ends normally with 0.

#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "win32/CrashHandler.h"

#include <cstring>
#include <string>

#include <windows.h>

// The crasher has no game root of its own: its log lands in the working
// folder.
const std::string& Kit::getGameRoot()
{
    static const std::string root;
    return root;
}

namespace {

// Each fault sits in a function of its own, kept out of line, so the trace's
// first frames name it. The pointers and the divisor are read through
// volatile so the compiler cannot see the fault coming and replace it.
__attribute__((noinline)) void writeThroughNull()
{
    int* volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline)) int readOfNull()
{
    int* volatile source = nullptr;
    return *source;
}

__attribute__((noinline)) int divideByZero()
{
    volatile int zero = 0;
    return 7 / zero;
}

constexpr DWORD kCustomCode = 0xE0001234;

__attribute__((noinline)) void raiseCustom()
{
    RaiseException(kCustomCode, 0, 0, nullptr);
}

// Ends only when the stack does; the depth limit is never reached, it only
// tells the compiler the recursion is meant to end.
volatile int _depthLimit = 1 << 30;

// The stack-overflow code on a stack that is not exhausted: the handler's
// way for an overflow, where another thread writes the report.
__attribute__((noinline)) void raiseOverflow()
{
    RaiseException(EXCEPTION_STACK_OVERFLOW, 0, 0, nullptr);
}

__attribute__((noinline)) int recurse(int depth)
{
    volatile char pad[512];
    pad[depth % 512] = static_cast<char>(depth);
    if (depth >= _depthLimit) {
        return pad[0];
    }
    return recurse(depth + 1) + pad[0];
}

__attribute__((noinline)) int fault(const char* kind)
{
    if (std::strcmp(kind, "write-null") == 0) {
        writeThroughNull();
    } else if (std::strcmp(kind, "read-null") == 0) {
        return readOfNull();
    } else if (std::strcmp(kind, "divide-zero") == 0) {
        return divideByZero();
    } else if (std::strcmp(kind, "raise") == 0) {
        raiseCustom();
    } else if (std::strcmp(kind, "raise-overflow") == 0) {
        raiseOverflow();
    } else if (std::strcmp(kind, "recurse") == 0) {
        return recurse(0);
    } else if (std::strcmp(kind, "none") == 0) {
        return 0;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    CrashHandler::install();
    try {
        Kit::logOpen();
        const char* kind = argc > 1 ? argv[1] : "";
        Kit::log("Crasher: %s", kind);
        const int result = fault(kind);
        Kit::logClose();
        return result;
    } catch (...) {
        return -1;
    }
}
