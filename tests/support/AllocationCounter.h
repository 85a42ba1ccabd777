// Counts the heap allocations made on the calling thread: a test program that uses it replaces the
// global operator new (linking this library does that).
#pragma once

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

// Runs f with counting on; gives the number of allocations it made on this thread.
template <typename F> long allocationsIn(F&& f) {
    AllocationCounter counter;
    f();
    return counter.count();
}

} // namespace test_support
