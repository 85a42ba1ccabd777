// Parameter changes: the value cache, the compander, gain, polarity and filter rules, unknown indexes.
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk_test;

namespace {

// Carries out the filter requests without touching a sample.

TEST(VeskParamChange, UnchangedValueDoesNothing) {
    auto v = makeReadyVesk();
    for (int idx : {Vesk::ParamOrder, Vesk::ParamMixMode}) {
        setParam(*v, idx, 1);
        v->PollUIRefresh();
        v->OnParamChange(idx, iplug::kUI);
        EXPECT_FALSE(v->uiRefreshPending.load()) << idx;
    }
}

TEST(VeskParamChange, MixModeWithItsOwnValueStillRefreshes) {
    auto v = makeReadyVesk(); // the restart emptied the cache
    setParam(*v, Vesk::ParamMix, 0.3);
    v->PollUIRefresh();
    v->OnParamChange(Vesk::ParamMixMode, iplug::kUI);
    EXPECT_TRUE(v->uiRefreshPending.load());
    EXPECT_DOUBLE_EQ(targetsOf(*v).dryGain, 0.7);
    EXPECT_EQ(targetsOf(*v).wetGain, 0.3);
}

TEST(VeskParamChange, GainRule) {
    auto v = makeReadyVesk();
    setParam(*v, Vesk::ParamMix, 0.3);
    EXPECT_DOUBLE_EQ(targetsOf(*v).dryGain, 0.7);
    EXPECT_EQ(targetsOf(*v).wetGain, 0.3);
    setParam(*v, Vesk::ParamDry, 0.2);
    setParam(*v, Vesk::ParamWet, 0.9);
    EXPECT_DOUBLE_EQ(targetsOf(*v).dryGain, 0.7); // joint: dry and wet only stored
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
    setParam(*v, Vesk::ParamSoftness, 0.5);
    EXPECT_NEAR(targetsOf(*v).aPost, 51.0125, 1e-4);
    EXPECT_EQ(targetsOf(*v).aPre, targetsOf(*v).aPost);
    setParam(*v, Vesk::ParamSoftness, 1.0);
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

TEST(VeskParamChange, OrderBelowZeroClearsTheDcBlockerOnlyFromZeroOrAbove) {
    struct Row {
        int from, to;
        bool cleared;
    } rows[] = {{1, -1, true}, {0, -1, true}, {-1, 0, false}, {2, 1, false}};
    for (const auto& r : rows) {
        auto v = makeReadyVesk();
        setParam(*v, Vesk::ParamOrder, r.from);
        emptyBlock(*v);
        VeskTestAccess::dcBlocker(*v).s1 = {0.25, 0.5};
        VeskTestAccess::dcBlocker(*v).s2 = {0.75, 1.0};
        setParam(*v, Vesk::ParamOrder, r.to);
        EXPECT_TRUE(v->uiRefreshPending.load());
        emptyBlock(*v);
        EXPECT_EQ(VeskTestAccess::dcBlocker(*v).s1[1] == 0.0, r.cleared) << r.from << " -> " << r.to;
        EXPECT_EQ(VeskTestAccess::dcBlocker(*v).s2[0] == 0.0, r.cleared);
    }
}

TEST(VeskParamChange, FilterRules) {
    auto v = makeReadyVesk();
    setParam(*v, Vesk::ParamFltRes, 1.0);
    EXPECT_EQ(targetsOf(*v).resonance, 0.99);

    // pass type while the filter mix is settled at 0: the filters keep their mode
    setParam(*v, Vesk::ParamFltMix, 0.0);
    runBlock(*v, Channels(2, std::vector<double>(4)));
    setParam(*v, Vesk::ParamFltPassType, 1);
    EXPECT_EQ(static_cast<int>(targetsOf(*v).filterMode), static_cast<int>(SvfMode::BandPass));
    emptyBlock(*v);
    EXPECT_EQ(VeskTestAccess::filters(*v)[0].mode, SvfMode::LowPass);
    // the filter mix rising from 0 re-initialises them
    VeskTestAccess::filters(*v)[0].s1 = VeskTestAccess::filters(*v)[1].s2 = 0.5;
    setParam(*v, Vesk::ParamFltHz, 1000.0);
    setParam(*v, Vesk::ParamFltMix, 0.5);
    emptyBlock(*v);
    for (const auto& f : VeskTestAccess::filters(*v)) {
        EXPECT_EQ(f.mode, SvfMode::BandPass);
        EXPECT_EQ(f.fc, 1000.0);
        EXPECT_EQ(f.res, 0.99);
        EXPECT_EQ(f.s1, 0.0);
        EXPECT_EQ(f.s2, 0.0);
    }
    // 0.5 -> 0.2: only the target moves
    VeskTestAccess::filters(*v)[0].s1 = 0.5;
    setParam(*v, Vesk::ParamFltMix, 0.2);
    emptyBlock(*v);
    EXPECT_EQ(VeskTestAccess::filters(*v)[0].s1, 0.5);
    EXPECT_EQ(targetsOf(*v).filterMix, 0.2);
    // pass type with a non-zero mix: at once
    setParam(*v, Vesk::ParamFltPassType, 2);
    emptyBlock(*v);
    EXPECT_EQ(VeskTestAccess::filters(*v)[1].mode, SvfMode::HighPass);
}

TEST(VeskParamChange, PositionPostDeltaClearsTheFilterState) {
    for (int pos = 0; pos <= 4; ++pos) {
        auto v = makeReadyVesk();
        setParam(*v, Vesk::ParamFltPosition, pos == 0 ? 4 : 0);
        emptyBlock(*v);
        VeskTestAccess::filters(*v)[0].s1 = VeskTestAccess::filters(*v)[1].s2 = 0.5;
        setParam(*v, Vesk::ParamFltPosition, pos);
        emptyBlock(*v);
        EXPECT_EQ(VeskTestAccess::filters(*v)[0].s1 == 0.0 && VeskTestAccess::filters(*v)[1].s2 == 0.0,
                  pos == 0)
            << pos;
    }
}

TEST(VeskParamChange, UnknownIndexIsLoggedAndIgnored) {
    auto v = makeReadyVesk();
    LogCapture log;
    v->PollUIRefresh();
    v->OnParamChange(15, iplug::kHost);
    v->OnParamChange(-1, iplug::kHost);
    EXPECT_EQ(log.count("unknown param idx: 15"), 1);
    EXPECT_EQ(log.count("unknown param idx: -1"), 1);
    for (const auto& e : log.entries()) EXPECT_EQ(e.severity, plog::debug);
    EXPECT_FALSE(v->uiRefreshPending.load());
}

} // namespace
