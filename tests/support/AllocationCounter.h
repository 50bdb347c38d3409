#pragma once
// Counts the program's heap allocations, for tests that promise a path
// allocates nothing. Only the sanitized test build can count them.

#include <cstddef>
#include <string>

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

// The allocations since this object was created, split by who asked: our
// program, or a system library it called (the GL driver drawing, the window
// system swapping and polling, and their threads). A library asks for its
// own memory as it sees fit; a whole frame drawn through Mesa's software
// rasteriser does, however the frame was handed to it. An allocation the C
// or C++ runtime makes goes to whoever called the runtime; the tracing's own
// unwinding counts with the libraries. Each allocation is traced while one
// of these lives, so it suits frames, not tight loops.
// One at a time.
class ProgramAllocationCount {
public:
    ProgramAllocationCount();
    ~ProgramAllocationCount();
    ProgramAllocationCount(const ProgramAllocationCount&) = delete;
    ProgramAllocationCount& operator=(const ProgramAllocationCount&) = delete;

    // Made by our program.
    size_t allocations() const;
    // Made inside a system library.
    size_t libraryAllocations() const;
    // The first of ours, one symbolized frame a line from its caller
    // outward; empty when there was none.
    std::string firstAllocation() const;

private:
    size_t _start;
    size_t _libraryStart;
};

}  // namespace testsupport
