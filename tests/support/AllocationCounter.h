// Counts, or makes fail, the heap allocations of the calling thread: a test program that uses it replaces
// the global operator new (linking this library does that).
#pragma once

#include <cstddef>

namespace test_support {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations on this thread since construction.
    long count() const;
};

// Makes heap allocations on the calling thread fail (operator new throws std::bad_alloc, the nothrow forms
// give null) for the life of the object: after the first succeedFirst of them, the next failures ones
// (a negative count: all).
class FailingAllocations {
public:
    explicit FailingAllocations(long succeedFirst, long failures = -1);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // Allocations refused so far.
    long failed() const;
};

// Refuses heap allocations larger than limit bytes on the calling thread (operator new throws
// std::bad_alloc, the nothrow forms give null) for the life of the object, and keeps the largest size
// asked for.
class AllocationCeiling {
public:
    explicit AllocationCeiling(std::size_t limit);
    ~AllocationCeiling();
    AllocationCeiling(const AllocationCeiling&) = delete;
    AllocationCeiling& operator=(const AllocationCeiling&) = delete;

    std::size_t largest() const;
};

// Runs f with counting on; gives the number of allocations it made on this thread.
template <typename F> long allocationsIn(F&& f) {
    AllocationCounter counter;
    f();
    return counter.count();
}

} // namespace test_support
