// The audio chain driven directly: what parameter changes do to the filters' and the DC blocker's states.
#include "plugin/AudioChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Parameter defaults in index order (compression amnt .. flt mix).
const AudioChain::ParamValues kDefaults = {0.3, 0, 1.0, 1, 0, 0.5, 0.5, 0.5, 0, 0, 22000, 0.5, 0, 0, 1.0};

// A chain restarted at the defaults, run block by block as the plug-in runs it, on two channels.
struct ChainRun {
    AudioChain chain;
    AudioChain::ParamValues values = kDefaults;

    ChainRun() {
        chain.requestRestart(values, 48000.0);
        block(0);
    }
    void set(int idx, double v) { values[static_cast<std::size_t>(idx)] = v; }
    // n frames of an alternating signal, so every stage's output moves (0 frames: only the settings).
    void block(int n) {
        std::vector<double> in[2], out[2];
        for (auto& c : in) {
            for (int i = 0; i < n; ++i) c.push_back(i % 2 ? -0.3 : 0.5);
        }
        for (auto& c : out) c.assign(static_cast<std::size_t>(n), 0.0);
        double* ins[2] = {in[0].data(), in[1].data()};
        double* outs[2] = {out[0].data(), out[1].data()};
        chain.takeRestart();
        chain.readSettings(values);
        chain.takePreparedScratch();
        chain.process(ins, outs, 2, n);
    }
    const StateVariableFilter& filter(int c) const { return chain.channelFilters()[c]; }
    bool filtersCleared() const { return filter(0).s1 == 0.0 && filter(1).s2 == 0.0; }
};

TEST(AudioChain, OrderBelowZeroClearsTheDcBlockerOnlyFromZeroOrAbove) {
    struct Row {
        int from, to;
        bool cleared;
    } rows[] = {{1, -1, true}, {0, -1, true}, {-1, 0, false}, {2, 1, false}};
    for (const auto& r : rows) {
        ChainRun c;
        c.set(ParamOrder, -1);
        c.block(64); // the integrator runs through the DC blocker
        c.set(ParamOrder, r.from);
        c.block(0);
        ASSERT_NE(c.chain.highPass().s1[1], 0.0);
        ASSERT_NE(c.chain.highPass().s2[0], 0.0);
        c.set(ParamOrder, r.to);
        c.block(0);
        EXPECT_EQ(c.chain.highPass().s1[1] == 0.0, r.cleared) << r.from << " -> " << r.to;
        EXPECT_EQ(c.chain.highPass().s2[0] == 0.0, r.cleared);
    }
}

TEST(AudioChain, FilterRules) {
    ChainRun c;
    c.set(ParamFltRes, 1.0);
    c.block(0);
    EXPECT_EQ(c.chain.blockSettings().resonance, 0.99);

    // pass type while the filter mix is settled at 0: the filters keep their mode
    c.block(64);
    ASSERT_FALSE(c.filtersCleared());
    c.set(ParamFltMix, 0.0);
    c.block(4);
    c.set(ParamFltPassType, 1);
    c.block(0);
    EXPECT_EQ(static_cast<int>(c.chain.blockSettings().filterMode), static_cast<int>(SvfMode::BandPass));
    EXPECT_EQ(c.filter(0).mode, SvfMode::LowPass);
    // the filter mix rising from 0 re-initialises them
    ASSERT_FALSE(c.filtersCleared());
    c.set(ParamFltHz, 1000.0);
    c.set(ParamFltMix, 0.5);
    c.block(0);
    for (const auto& f : c.chain.channelFilters()) {
        EXPECT_EQ(f.mode, SvfMode::BandPass);
        EXPECT_EQ(f.fc, 1000.0);
        EXPECT_EQ(f.res, 0.99);
        EXPECT_EQ(f.s1, 0.0);
        EXPECT_EQ(f.s2, 0.0);
    }
    // 0.5 -> 0.2: only the target moves
    c.block(64);
    const double s1 = c.filter(0).s1;
    ASSERT_NE(s1, 0.0);
    c.set(ParamFltMix, 0.2);
    c.block(0);
    EXPECT_EQ(c.filter(0).s1, s1);
    EXPECT_EQ(c.chain.ramp(AudioChain::RampId::FilterMix).to(), 0.2);
    // pass type with a non-zero mix: at once
    c.set(ParamFltPassType, 2);
    c.block(0);
    EXPECT_EQ(c.filter(1).mode, SvfMode::HighPass);
}

TEST(AudioChain, PositionPostDeltaClearsTheFilterState) {
    for (int pos = 0; pos <= 4; ++pos) {
        ChainRun c;
        // the filter runs where it sits before the change, so it has a state to lose
        c.set(ParamFltPosition, pos == 0 ? 1 : 0);
        c.block(64);
        ASSERT_FALSE(c.filtersCleared()) << pos;
        c.set(ParamFltPosition, pos);
        c.block(0);
        EXPECT_EQ(c.filtersCleared(), pos == 0) << pos;
    }
}

} // namespace
