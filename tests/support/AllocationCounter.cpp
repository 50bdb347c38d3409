#include "support/AllocationCounter.h"

#include <atomic>

// Counted through the sanitizer's allocation hooks, which see every malloc
// and every form of operator new while leaving its own checks of them alone.

namespace {

std::atomic<size_t> gAllocations{0};
std::atomic<size_t> gLibraryAllocations{0};

}  // namespace

#if defined(HALVARON_SANITIZED)

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstdint>
#include <cstring>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* fmt, char* out, size_t size);

namespace {

constexpr int kFrames = 48;

// Whether allocations are traced (a ProgramAllocationCount lives), and the
// frames of the first one our program made since it began.
std::atomic<bool> gTracing{false};
void* gFirst[kFrames];
std::atomic<int> gFirstFrames{0};
// A trace that allocates (the unwinder's first use) is not traced again.
thread_local bool tTracing = false;

const void* programBase()
{
    static const void* base = [] {
        Dl_info info{};
        return dladdr(reinterpret_cast<void*>(&programBase), &info) != 0 ? info.dli_fbase : nullptr;
    }();
    return base;
}

// The functions a caller allocates through; the sanitizer puts them in our
// program, in front of its own allocator and this hook, under these names
// or with "__interceptor_" before them. Only these: the trace's own first
// frame lies in the interceptor of backtrace, which is not one (taken for
// one whenever the name the dynamic table gives that code was the
// interceptor's, every allocation was counted as the program's).
bool isAllocationEntry(const char* name)
{
    if (std::strncmp(name, "__interceptor_", 14) == 0) {
        name += 14;
    }
    static const char* const kEntries[] = {"malloc", "calloc", "realloc", "reallocarray", "memalign",
                                           "aligned_alloc", "posix_memalign", "valloc", "pvalloc", "strdup",
                                           "strndup", "_Znwm", "_Znam", "_ZnwmRKSt9nothrow_t",
                                           "_ZnamRKSt9nothrow_t", "_ZnwmSt11align_val_t", "_ZnamSt11align_val_t",
                                           "_ZnwmSt11align_val_tRKSt9nothrow_t", "_ZnamSt11align_val_tRKSt9nothrow_t"};
    for (const char* entry : kEntries) {
        if (std::strcmp(name, entry) == 0) {
            return true;
        }
    }
    return false;
}

// The C and C++ runtimes allocate for whoever called them.
bool isRuntime(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    const char* name = slash != nullptr ? slash + 1 : file;
    for (const char* runtime : {"libc.so", "libstdc++.so", "libgcc_s.so", "libm.so", "ld-linux"}) {
        if (std::strncmp(name, runtime, std::strlen(runtime)) == 0) {
            return true;
        }
    }
    return false;
}

// The C library, opened once before any trace.
void* cLibrary()
{
    static void* const handle = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return handle;
}

// Where the return address lies, and the name of the function holding it,
// or null. dladdr alone names the nearest exported symbol below an address:
// for a function that is not exported (this file's, say) that is whichever
// exported one the link happened to place before it, an interceptor too.
const char* functionAt(void* returnAddress, Dl_info* info)
{
    void* entry = nullptr;
    if (dladdr1(returnAddress, info, &entry, RTLD_DL_SYMENT) == 0) {
        return nullptr;
    }
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    if (info->dli_sname == nullptr || symbol == nullptr) {
        return nullptr;
    }
    // The call instruction lies before the address it returns to.
    const auto at = reinterpret_cast<uintptr_t>(returnAddress) - 1;
    const auto start = reinterpret_cast<uintptr_t>(info->dli_saddr);
    return at >= start && at < start + symbol->st_size ? info->dli_sname : nullptr;
}

// The sanitizer's interceptors live in our program under the C library's
// own names (a driver's qsort_r passes through one on its way to the C
// library, which allocates): such a frame is the runtime's, not ours.
bool isInterceptor(const char* function)
{
    return function != nullptr && cLibrary() != nullptr &&
           (std::strncmp(function, "__interceptor_", 14) == 0 || dlsym(cLibrary(), function) != nullptr);
}

// Traces the allocation being made: true when a system library made it.
// Ours keeps its frames when it is the first.
bool madeByLibrary()
{
    void* frames[kFrames];
    const int count = backtrace(frames, kFrames);
    int caller = 0;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        const char* function = functionAt(frames[i], &info);
        if (function != nullptr && isAllocationEntry(function)) {
            caller = i + 1;
            break;
        }
    }
    for (int i = caller; i < count; ++i) {
        Dl_info info{};
        const char* function = functionAt(frames[i], &info);
        if (info.dli_fname == nullptr) {
            continue;
        }
        if (info.dli_fbase == programBase()) {
            if (isInterceptor(function)) {
                continue;
            }
            break;
        }
        if (info.dli_fname != nullptr && !isRuntime(info.dli_fname)) {
            return true;
        }
    }
    int none = 0;
    if (gFirstFrames.compare_exchange_strong(none, -1)) {
        std::memcpy(gFirst, frames + caller, sizeof(void*) * static_cast<size_t>(count - caller));
        gFirstFrames.store(count - caller);
    }
    return false;
}

void onMalloc(const volatile void*, size_t)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (!gTracing.load(std::memory_order_relaxed)) {
        return;
    }
    if (tTracing) {
        // The unwinder's own, inside the C runtime and libgcc.
        gLibraryAllocations.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    tTracing = true;
    if (madeByLibrary()) {
        gLibraryAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    tTracing = false;
}

void onFree(const volatile void*) {}

const bool gHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

namespace testsupport {

ProgramAllocationCount::ProgramAllocationCount()
{
    // The unwinder loads and allocates on its first use: not in the count.
    void* frames[1];
    backtrace(frames, 1);
    programBase();
    cLibrary();
    gFirstFrames.store(0);
    _start = gAllocations.load();
    _libraryStart = gLibraryAllocations.load();
    gTracing.store(true);
}

ProgramAllocationCount::~ProgramAllocationCount()
{
    gTracing.store(false);
}

std::string ProgramAllocationCount::firstAllocation() const
{
    const bool was = gTracing.exchange(false);
    std::string text;
    for (int i = 0; i < gFirstFrames.load(); ++i) {
        char line[512];
        // A return address: its call is the byte before.
        __sanitizer_symbolize_pc(static_cast<char*>(gFirst[i]) - 1, "%f %L", line, sizeof line);
        text += line;
        text += '\n';
    }
    gTracing.store(was);
    return text;
}

}  // namespace testsupport

#else

namespace {

const bool gHooked = false;

}  // namespace

namespace testsupport {

ProgramAllocationCount::ProgramAllocationCount() : _start(gAllocations.load()), _libraryStart(0) {}
ProgramAllocationCount::~ProgramAllocationCount() = default;
std::string ProgramAllocationCount::firstAllocation() const
{
    return {};
}

}  // namespace testsupport

#endif

namespace testsupport {

bool countingAllocations()
{
    return gHooked;
}

size_t allocationsSoFar()
{
    return gAllocations.load(std::memory_order_relaxed);
}

size_t ProgramAllocationCount::allocations() const
{
    return allocationsSoFar() - _start - libraryAllocations();
}

size_t ProgramAllocationCount::libraryAllocations() const
{
    return gLibraryAllocations.load() - _libraryStart;
}

}  // namespace testsupport
