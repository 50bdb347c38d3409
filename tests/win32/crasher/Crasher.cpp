// A program that faults on purpose, the way its first argument names, with
// the game's crash handler installed and the game's log open, linked against
// the community library as the game is. win32.crash runs it under Wine and
// reads what it left behind. "none" ends normally with 0; "before-log"
// writes through null before the log is open. A second argument
// names a step of the stack trace to make unavailable ("symbol-handler",
// "module-list", "image-headers").

#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "win32/CrashHandler.h"
#include "win32/CrashHandler_testing.h"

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

// An in-page error as Windows raises it when a mapped file's page cannot be
// read: a read at 0x5000 failed with STATUS_DEVICE_DATA_ERROR.
__attribute__((noinline)) void raiseInPageError()
{
    const ULONG_PTR information[] = {0, 0x5000, static_cast<ULONG_PTR>(0xC000009Cu)};
    RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 3, information);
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
    } else if (std::strcmp(kind, "raise-in-page") == 0) {
        raiseInPageError();
    } else if (std::strcmp(kind, "raise-overflow") == 0) {
        raiseOverflow();
    } else if (std::strcmp(kind, "recurse") == 0) {
        return recurse(0);
    } else if (std::strcmp(kind, "none") == 0) {
        return 0;
    }
    return 2;
}

CrashHandlerTesting::Unavailable unavailableStep(const char* name)
{
    using CrashHandlerTesting::Unavailable;
    if (std::strcmp(name, "symbol-handler") == 0) {
        return Unavailable::symbolHandler;
    }
    if (std::strcmp(name, "module-list") == 0) {
        return Unavailable::moduleList;
    }
    if (std::strcmp(name, "image-headers") == 0) {
        return Unavailable::imageHeaders;
    }
    return Unavailable::nothing;
}

}  // namespace

int main(int argc, char** argv)
{
    CrashHandler::install();
    if (argc > 2) {
        CrashHandlerTesting::setUnavailable(unavailableStep(argv[2]));
    }
    try {
        const char* kind = argc > 1 ? argv[1] : "";
        if (std::strcmp(kind, "before-log") == 0) {
            writeThroughNull();
        }
        Kit::logOpen();
        Kit::log("Crasher: %s", kind);
        const int result = fault(kind);
        Kit::logClose();
        return result;
    } catch (...) {
        return -1;
    }
}
