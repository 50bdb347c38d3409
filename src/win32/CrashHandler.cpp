// The crash handler. MinGW's compiler does not hand structured exceptions
// (processor faults) to C++ catch blocks, so the report is written from the
// process's unhandled-exception filter, which then ends the process: nothing
// unwinds, and the log, flushed line by line, already holds everything.

#include "win32/CrashHandler.h"
#include "win32/CrashHandler_testing.h"

#include "base/Kit_log.h"
#include "steam/SteamApi.h"
#include "win32/CrashReport.h"

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include <dbghelp.h>
#include <psapi.h>

namespace {

static_assert(CrashReport::kAccessViolation == EXCEPTION_ACCESS_VIOLATION, "codes as Windows has them");
static_assert(CrashReport::kInPageError == EXCEPTION_IN_PAGE_ERROR, "codes as Windows has them");
static_assert(CrashReport::kStackOverflow == EXCEPTION_STACK_OVERFLOW, "codes as Windows has them");

constexpr const char* kMiniDumpComment = "Halvaron minidump:\n";
// Stack kept back on the main thread for the handler after a stack overflow.
constexpr ULONG kStackGuarantee = 64 * 1024;
constexpr DWORD kNameLength = 1024;
constexpr DWORD kModulePathLength = 4096;

DWORD _mainThread = 0;
LONG _reporting = 0;
CrashHandlerTesting::Unavailable _unavailable = CrashHandlerTesting::Unavailable::nothing;

void logLine(const std::string& line)
{
    Kit::log("%s", line.c_str());
}

// One module of the process with its symbols loaded; lives only during the
// walk. Its names are kept in UTF-16, as Windows has them: in the ANSI form a
// game installed under a folder named outside the system's code page gets
// question marks in its modules' paths, their symbols do not load, and the
// walk loses its way at the first frame in the game's own code.
struct Module {
    std::wstring path;
    std::wstring name;
    DWORD64 base = 0;
    DWORD size = 0;
};

Module loadModuleSymbols(HANDLE process, HMODULE handle)
{
    Module module;
    MODULEINFO info{};
    if (K32GetModuleInformation(process, handle, &info, sizeof info)) {
        module.base = reinterpret_cast<DWORD64>(info.lpBaseOfDll);
        module.size = info.SizeOfImage;
    }
    std::vector<wchar_t> text(kModulePathLength, L'\0');
    if (K32GetModuleFileNameExW(process, handle, text.data(), kModulePathLength) > 0) {
        module.path = text.data();
    }
    text.assign(kModulePathLength, L'\0');
    if (K32GetModuleBaseNameW(process, handle, text.data(), kModulePathLength) > 0) {
        module.name = text.data();
    }
    SymLoadModuleExW(process, nullptr, module.path.c_str(), module.name.c_str(), module.base, module.size, nullptr,
                     0);
    return module;
}

std::string symbolNameOf(HANDLE process, DWORD64 address)
{
    std::vector<char> storage(sizeof(IMAGEHLP_SYMBOL64) + kNameLength, '\0');
    auto* symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(storage.data());
    symbol->SizeOfStruct = sizeof(IMAGEHLP_SYMBOL64);
    symbol->MaxNameLength = kNameLength;
    DWORD64 displacement = 0;
    SymGetSymFromAddr64(process, address, &displacement, symbol);
    if (symbol->Name[0] == '\0') {
        return std::string();  // the report's placeholder
    }
    char name[kNameLength] = {};
    if (UnDecorateSymbolName(symbol->Name, name, kNameLength, UNDNAME_COMPLETE) == 0) {
        return symbol->Name;
    }
    return name;
}

// The platform's stack walk over a copy of the fault's context.
class Walk : public CrashReport::FrameWalk {
public:
    Walk(HANDLE process, HANDLE thread, DWORD machine, const CONTEXT& context)
        : _process(process), _thread(thread), _machine(machine), _context(context)
    {
#if defined(_M_X64) || defined(__x86_64__)
        _frame.AddrPC.Offset = _context.Rip;
        _frame.AddrFrame.Offset = _context.Rbp;
        _frame.AddrStack.Offset = _context.Rsp;
#else
        _frame.AddrPC.Offset = _context.Eip;
        _frame.AddrFrame.Offset = _context.Ebp;
        _frame.AddrStack.Offset = _context.Esp;
#endif
        _frame.AddrPC.Mode = AddrModeFlat;
        _frame.AddrFrame.Mode = AddrModeFlat;
        _frame.AddrStack.Mode = AddrModeFlat;
    }

    CrashReport::Frame current() override
    {
        CrashReport::Frame frame;
        frame.pc = _frame.AddrPC.Offset;
        if (frame.pc == 0) {
            return frame;
        }
        frame.name = symbolNameOf(_process, frame.pc);
        IMAGEHLP_LINE64 line{};
        line.SizeOfStruct = sizeof line;
        DWORD displacement = 0;
        if (SymGetLineFromAddr64(_process, frame.pc, &displacement, &line) && line.FileName != nullptr) {
            frame.file = line.FileName;
            frame.line = static_cast<int>(line.LineNumber);
        }
        return frame;
    }

    bool step() override
    {
        return StackWalk64(_machine, _process, _thread, &_frame, &_context, nullptr, SymFunctionTableAccess64,
                           SymGetModuleBase64, nullptr) &&
               _frame.AddrReturn.Offset != 0;
    }

private:
    HANDLE _process;
    HANDLE _thread;
    DWORD _machine;
    CONTEXT _context;
    STACKFRAME64 _frame{};
};

void writeStackTrace(HANDLE thread, const CONTEXT& context)
{
    HANDLE process = GetCurrentProcess();
    if (process == nullptr || thread == nullptr) {
        return;
    }
    using CrashHandlerTesting::Unavailable;
    if (_unavailable == Unavailable::symbolHandler || !SymInitialize(process, nullptr, FALSE)) {
        return;
    }
    SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_LOAD_LINES);
    HMODULE first = nullptr;
    DWORD needed = 0;
    std::vector<HMODULE> handles;
    if (_unavailable != Unavailable::moduleList && K32EnumProcessModules(process, &first, sizeof first, &needed) &&
        needed > 0) {
        handles.resize(needed / sizeof(HMODULE));
        if (!K32EnumProcessModules(process, handles.data(), static_cast<DWORD>(handles.size() * sizeof(HMODULE)),
                                   &needed)) {
            handles.clear();
        }
    }
    std::vector<Module> modules;
    for (HMODULE handle : handles) {
        modules.push_back(loadModuleSymbols(process, handle));
    }
    IMAGE_NT_HEADERS* headers = modules.empty() || _unavailable == Unavailable::imageHeaders
                                    ? nullptr
                                    : ImageNtHeader(reinterpret_cast<void*>(static_cast<uintptr_t>(modules[0].base)));
    if (headers != nullptr) {
        Walk walk(process, thread, headers->FileHeader.Machine, context);
        CrashReport::writeStackTrace(walk, logLine);
    }
    SymCleanup(process);
}

void describe(const EXCEPTION_RECORD& record)
{
    CrashReport::Fault fault;
    fault.code = record.ExceptionCode;
    fault.address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    for (DWORD i = 0; i < record.NumberParameters && i < EXCEPTION_MAXIMUM_PARAMETERS; ++i) {
        fault.information.push_back(record.ExceptionInformation[i]);
    }
    CrashReport::writeDescription(fault, logLine);
}

void logExceptionAndStackTrace(EXCEPTION_POINTERS* pointers, HANDLE thread)
{
    if (pointers == nullptr) {
        return;
    }
    if (pointers->ExceptionRecord != nullptr) {
        describe(*pointers->ExceptionRecord);
    }
    if (pointers->ContextRecord != nullptr) {
        writeStackTrace(thread, *pointers->ContextRecord);
    }
}

// The whole report and the minidump; thread is the one that faulted.
void report(EXCEPTION_POINTERS* pointers, HANDLE thread)
{
    logLine("");
    logLine("Dumping...");
    logExceptionAndStackTrace(pointers, thread);
    const DWORD code = pointers != nullptr && pointers->ExceptionRecord != nullptr
                           ? pointers->ExceptionRecord->ExceptionCode
                           : 0;
    SteamAPI_SetMiniDumpComment(kMiniDumpComment);
    SteamAPI_WriteMiniDump(code, pointers, 0);
}

struct Handoff {
    EXCEPTION_POINTERS* pointers;
    HANDLE faulted;
};

DWORD WINAPI reportFromHelper(void* parameter)
{
    const auto* handoff = static_cast<const Handoff*>(parameter);
    report(handoff->pointers, handoff->faulted);
    return 0;
}

// After a stack overflow the little stack left is no place for the symbol
// handler: the report is written by a thread of its own over the faulted
// thread's context while that thread waits, so the log still has one
// writer at a time.
void reportAside(EXCEPTION_POINTERS* pointers)
{
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    Handoff handoff{pointers, self};
    HANDLE helper = CreateThread(nullptr, 0, reportFromHelper, &handoff, 0, nullptr);
    if (helper != nullptr) {
        WaitForSingleObject(helper, INFINITE);
    }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers)
{
    // Faults of other threads take the system's own way; a fault inside the
    // report leaves the process to the system too, rather than reporting
    // again on a stack that may be gone.
    if (GetCurrentThreadId() != _mainThread || InterlockedExchange(&_reporting, 1) != 0) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    if (pointers != nullptr && pointers->ExceptionRecord != nullptr &&
        pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
        reportAside(pointers);
    } else {
        report(pointers, GetCurrentThread());
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(-1));
    return EXCEPTION_EXECUTE_HANDLER;
}

// The guarantee only works where the stack still grows page by page through
// a guard page: the overflow is raised when the guard page comes within the
// guarantee of the stack's end. Wine commits a main thread's whole stack at
// start and leaves a single guard page at its very end, so the overflow came
// with less than a page to spare, too little for the system to hand the fault
// on to any handler, and the process ended without a word in the log. Where
// the page just above the guaranteed reserve is already committed and
// unguarded, it becomes a guard page, so the stack grows through it as it
// would on Windows and the overflow comes with the guarantee still free.
// Where the stack is still reserved there (Windows), nothing changes.
void guardAboveTheGuarantee(ULONG guarantee)
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const uintptr_t page = system.dwPageSize;
    MEMORY_BASIC_INFORMATION here{};
    if (page == 0 || VirtualQuery(&here, &here, sizeof here) == 0) {
        return;
    }
    // The stack's whole reservation begins at the allocation base; one page
    // at its very end always stays out of reach.
    const uintptr_t end = reinterpret_cast<uintptr_t>(here.AllocationBase);
    const uintptr_t guard = end + page + ((guarantee + page - 1) / page) * page;
    MEMORY_BASIC_INFORMATION at{};
    if (guard >= reinterpret_cast<uintptr_t>(&here) ||
        VirtualQuery(reinterpret_cast<void*>(guard), &at, sizeof at) == 0 || at.State != MEM_COMMIT ||
        (at.Protect & PAGE_GUARD) != 0 || at.AllocationBase != here.AllocationBase) {
        return;
    }
    DWORD before = 0;
    VirtualProtect(reinterpret_cast<void*>(guard), page, PAGE_READWRITE | PAGE_GUARD, &before);
}

}  // namespace

namespace CrashHandler {

void install()
{
    _mainThread = GetCurrentThreadId();
    ULONG guarantee = kStackGuarantee;
    if (SetThreadStackGuarantee(&guarantee)) {
        guardAboveTheGuarantee(kStackGuarantee);
    }
    SetUnhandledExceptionFilter(onUnhandledException);
}

}  // namespace CrashHandler

namespace CrashHandlerTesting {

void setUnavailable(Unavailable step)
{
    _unavailable = step;
}

}  // namespace CrashHandlerTesting
