/*
 * Replaces the global operator new and delete with versions that go through one allocation routine
 * driven by thread-local state, so only the calling thread's allocations are counted, failed or
 * capped. AllocationCounter, FailingAllocations and AllocationCeiling each set up their part of
 * that state in the constructor and switch it off in the destructor. The routine always counts
 * first, then checks the ceiling, then the failure schedule, and hands out memory from malloc,
 * which the delete forms give back with free.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// The replacements pair malloc with free; GCC cannot see that through inlined operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local bool failing = false;
// Successes still to give before failures start; counts down to zero.
thread_local long allowedBeforeFailing = 0;
// Refusals still to make; a negative value never counts down, so every later allocation fails.
thread_local long failuresLeft = 0;
thread_local long failedAllocations = 0;
thread_local bool ceiling = false;
thread_local std::size_t ceilingBytes = 0;
thread_local std::size_t largestAsked = 0;

void* countedAlloc(std::size_t size) noexcept {
    // Counted even when the ceiling or the failure schedule then refuses it.
    if (counting) ++allocations;
    if (ceiling) {
        if (size > largestAsked) largestAsked = size;
        // Refused before the failure schedule is consulted, so a too-large request neither uses up
        // a success nor counts as failed.
        if (size > ceilingBytes) return nullptr;
    }
    if (failing) {
        if (allowedBeforeFailing > 0) {
            --allowedBeforeFailing;
        } else if (failuresLeft != 0) {
            if (failuresLeft > 0) --failuresLeft;
            ++failedAllocations;
            return nullptr;
        }
    }
    // A zero-byte request gets one byte so operator new still returns a distinct non-null pointer.
    return std::malloc(size ? size : 1);
}

void* countedAllocOrThrow(std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return countedAllocOrThrow(size); }
void* operator new[](std::size_t size) { return countedAllocOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace test_support {

// The tally is reset before counting starts; nested counters share it, and the inner destructor
// stops counting for the outer one too.
AllocationCounter::AllocationCounter() {
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

long AllocationCounter::count() const { return allocations; }

FailingAllocations::FailingAllocations(long succeedFirst, long failures) {
    allowedBeforeFailing = succeedFirst;
    failuresLeft = failures;
    failedAllocations = 0;
    failing = true;
}

FailingAllocations::~FailingAllocations() { failing = false; }

long FailingAllocations::failed() const { return failedAllocations; }

AllocationCeiling::AllocationCeiling(std::size_t limit) {
    ceilingBytes = limit;
    largestAsked = 0;
    ceiling = true;
}

AllocationCeiling::~AllocationCeiling() { ceiling = false; }

std::size_t AllocationCeiling::largest() const { return largestAsked; }

} // namespace test_support
