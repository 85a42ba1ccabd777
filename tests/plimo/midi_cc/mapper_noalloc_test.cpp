// The audio-thread path of the mapper must not allocate: this executable counts every operator new.
#include "plimo/midi_cc/Mapper.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace plimo::midi_cc {
namespace {

using test_support::allocationsIn;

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
    EXPECT_GT(allocationsIn([&] { mapper.valuesForCC(9, 0.5); }), 0)
        << "the counter sees the list version allocate";
}

} // namespace
} // namespace plimo::midi_cc
