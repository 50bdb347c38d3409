#pragma once
// Counts the program's heap allocations, for tests that promise a path
// allocates nothing. Only the sanitized test build can count them.

#include <cstddef>

namespace testsupport {

bool countingAllocations();
size_t allocationsSoFar();

// The allocations made since this object was created.
class AllocationCount {
public:
    AllocationCount() : _start(allocationsSoFar()) {}
    size_t allocations() const { return allocationsSoFar() - _start; }

private:
    size_t _start;
};

}  // namespace testsupport
