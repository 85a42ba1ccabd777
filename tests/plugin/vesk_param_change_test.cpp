// Parameter changes: the value cache, the compander, gain and polarity rules, unknown indexes.
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk_test;

namespace {

// Carries out the filter requests without touching a sample.

TEST(VeskParamChange, UnchangedValueDoesNothing) {
    // Each index is set to 1 and the refresh consumed; a second change report carrying the same
    // value must not request another refresh.
    auto v = makeReadyVesk();
    for (int idx : {Vesk::ParamOrder, Vesk::ParamMixMode}) {
        setParam(*v, idx, 1);
        v->PollUIRefresh();
        v->OnParamChange(idx, iplug::kUI);
        EXPECT_FALSE(v->isUIRefreshPending()) << idx;
    }
}

TEST(VeskParamChange, MixModeWithItsOwnValueStillRefreshes) {
    auto v = makeReadyVesk(); // the restart emptied the cache
    setParam(*v, Vesk::ParamMix, 0.3);
    v->PollUIRefresh();
    // Mix mode has not been reported since the restart, so its default of 0 counts as new. A
    // refresh is requested, and the joint gains are computed from mix 0.3.
    v->OnParamChange(Vesk::ParamMixMode, iplug::kUI);
    EXPECT_TRUE(v->isUIRefreshPending());
    EXPECT_DOUBLE_EQ(targetsOf(*v).dryGain, 0.7);
    EXPECT_EQ(targetsOf(*v).wetGain, 0.3);
}

TEST(VeskParamChange, GainRule) {
    auto v = makeReadyVesk();
    // In joint mode dry = 1 - mix = 0.7 and wet = mix = 0.3.
    setParam(*v, Vesk::ParamMix, 0.3);
    EXPECT_DOUBLE_EQ(targetsOf(*v).dryGain, 0.7);
    EXPECT_EQ(targetsOf(*v).wetGain, 0.3);
    setParam(*v, Vesk::ParamDry, 0.2);
    setParam(*v, Vesk::ParamWet, 0.9);
    EXPECT_DOUBLE_EQ(targetsOf(*v).dryGain, 0.7); // joint: dry and wet only stored
    // Separate mode uses the stored dry and wet values directly, and later mix changes leave them
    // alone.
    setParam(*v, Vesk::ParamMixMode, 1);
    EXPECT_EQ(targetsOf(*v).dryGain, 0.2);
    EXPECT_EQ(targetsOf(*v).wetGain, 0.9);
    setParam(*v, Vesk::ParamMix, 0.6);
    EXPECT_EQ(targetsOf(*v).dryGain, 0.2);
    EXPECT_EQ(targetsOf(*v).wetGain, 0.9);
}

TEST(VeskParamChange, CompanderTargets) {
    auto v = makeReadyVesk();
    EXPECT_NEAR(targetsOf(*v).aPost, 412.001, 1e-3);
    EXPECT_NEAR(targetsOf(*v).aPre, 1.0, 1e-12);
    // Softness 0.5 gives both stages A(0.15), the value for half the default amount; softness 1
    // gave pre A(0) and post A(0.3).
    setParam(*v, Vesk::ParamSoftness, 0.5);
    EXPECT_NEAR(targetsOf(*v).aPost, 51.0125, 1e-4);
    EXPECT_EQ(targetsOf(*v).aPre, targetsOf(*v).aPost);
    setParam(*v, Vesk::ParamSoftness, 1.0);
    // Two stages set the extra stage to A of the full amount, and one stage puts it back to 1.0.
    setParam(*v, Vesk::ParamCompStages, 1);
    EXPECT_EQ(targetsOf(*v).aExtra, v->compressionAmountToA(0.3));
    setParam(*v, Vesk::ParamCompStages, 0);
    EXPECT_EQ(targetsOf(*v).aExtra, 1.0);
    // order 0 and -1 swap the split
    setParam(*v, Vesk::ParamOrder, 0);
    EXPECT_NEAR(targetsOf(*v).aPre, 412.001, 1e-3);
    EXPECT_NEAR(targetsOf(*v).aPost, 1.0, 1e-12);
}

TEST(VeskParamChange, PolarityRule) {
    struct Row {
        int polarity, order;
        double factor;
    } rows[] = {{0, -1, 1},  {0, 0, 1}, {0, 1, 1},  {0, 2, -1}, {0, 3, -1},
                {0, 15, -1}, {1, 2, 1}, {1, -1, 1}, {2, 0, -1}, {2, 3, -1}};
    for (const auto& r : rows) {
        auto v = makeReadyVesk();
        setParam(*v, Vesk::ParamWetPolarity, r.polarity);
        setParam(*v, Vesk::ParamOrder, r.order); // a change of order recomputes the factor
        EXPECT_EQ(targetsOf(*v).polarity, r.factor) << r.polarity << " " << r.order;
    }
}

TEST(VeskParamChange, UnknownIndexIsLoggedAndIgnored) {
    auto v = makeReadyVesk();
    LogCapture log;
    v->PollUIRefresh();
    // Indexes past either end are logged at debug level and change nothing, so no refresh is
    // requested.
    v->OnParamChange(15, iplug::kHost);
    v->OnParamChange(-1, iplug::kHost);
    EXPECT_EQ(log.count("unknown param idx: 15"), 1);
    EXPECT_EQ(log.count("unknown param idx: -1"), 1);
    for (const auto& e : log.entries()) EXPECT_EQ(e.severity, plog::debug);
    EXPECT_FALSE(v->isUIRefreshPending());
}

} // namespace
