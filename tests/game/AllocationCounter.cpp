/*
 * Replaces the global unaligned operator new and delete, so each such new adds one to a shared
 * atomic counter before it takes memory from malloc; the deletes only free and never lower the
 * count.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> gAllocations{0};

void* countedAllocation(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

namespace gametest {

size_t allocationsSoFar()
{
    return gAllocations.load(std::memory_order_relaxed);
}

}  // namespace gametest

void* operator new(size_t size)
{
    return countedAllocation(size);
}

void* operator new[](size_t size)
{
    return countedAllocation(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
