// The audio-thread path of the mapper must not allocate: this executable counts every operator new.
#include "plimo/midi_cc/Mapper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free; GCC cannot see that through inlined operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool counting = false;
thread_local int allocations = 0;

void* countedAlloc(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace plimo::midi_cc {
namespace {

// Runs f on this thread with allocation counting on; gives the number of allocations.
template <typename F> int allocationsIn(F&& f) {
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations;
}

TEST(MapperNoAlloc, DrivingAndCompletingALearnAllocateNothing) {
    Mapper mapper;
    mapper.replaceMap({{1, {{0, 1, 0.0, 1.0}, {3, 1, 1.0, 0.0}}}, {2, {{5, 2, 0.2, 0.4}}}});
    double sum = 0.0;
    int seen = 0;
    auto drive = [&](int cc, double x) {
        mapper.forEachValueForCC(cc, x, [&](const MappedValue& v) {
            sum += v.value;
            ++seen;
        });
    };

    EXPECT_EQ(allocationsIn([&] {
                  for (int i = 0; i < 1000; ++i) drive(i % 130, (i % 128) / 127.0);
              }),
              0);

    mapper.setLearningForParam(7, nullptr);
    seen = 0;
    EXPECT_EQ(allocationsIn([&] {
                  drive(9, 0.5); // completes the learn
                  drive(9, 1.0); // the binding drives before the control side folds it in
              }),
              0);
    EXPECT_EQ(seen, 2);
    mapper.applyCompletedLearn();
    seen = 0;
    EXPECT_EQ(allocationsIn([&] { drive(9, 0.25); }), 0);
    EXPECT_EQ(seen, 1);
    EXPECT_GT(sum, 0.0);
    EXPECT_GT(allocationsIn([&] { mapper.valuesForCC(9, 0.5); }), 0) << "the counter sees the list version allocate";
}

} // namespace
} // namespace plimo::midi_cc
