#pragma once
// Counts the program's calls of operator new, for tests that promise a path
// allocates nothing.

#include <cstddef>

namespace gametest {

size_t allocationsSoFar();

// The allocations made since this object was created.
class AllocationCount {
public:
    AllocationCount() : _start(allocationsSoFar()) {}
    size_t allocations() const { return allocationsSoFar() - _start; }

private:
    size_t _start;
};

}  // namespace gametest
