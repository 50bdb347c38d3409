#include "support/AllocationCounter.h"

#include <atomic>

// Counted through the sanitizer's allocation hooks, which see every malloc
// and every form of operator new while leaving its own checks of them alone.

namespace {

std::atomic<size_t> gAllocations{0};

}  // namespace

#if defined(HALVARON_SANITIZED)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

void onMalloc(const volatile void*, size_t)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

void onFree(const volatile void*) {}

const bool gHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

#else

namespace {

const bool gHooked = false;

}  // namespace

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

}  // namespace testsupport
