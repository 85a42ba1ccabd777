/*
 * Checks a state-variable filter and a two-channel DC blocker that share one coefficient rule. The
 * tests cover the defaults, the cutoff limit, setter order, steady-state output per mode, block
 * versus sample processing, and per-channel state. Coefficients are read straight from the public
 * fields g, h and k. The tests therefore pin the relation h = 1/(g·k + 1 + g²) with g =
 * tan(π·fc/fs), not the shape of the filter's response.
 */
#include "plimo/DcBlocker.h"
#include "plimo/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The tolerance scales with the expected value, so a zero expected value demands an exact match.
void expectRelNear(double actual, double expected, double rel) {
    EXPECT_NEAR(actual, expected, std::abs(expected) * rel) << "expected " << expected;
}

// Runs n samples of a constant through the filter and returns the last output.
template <typename F> double settle(F&& processBlock, double value, int n) {
    // The buffer is processed in place, so its last element is the output after n samples of the
    // constant.
    std::vector<double> x(static_cast<std::size_t>(n), value);
    processBlock(x.data(), x.size());
    return x.back();
}

} // namespace

TEST(StateVariableFilter, NewFilterHasTheDefaultCoefficients) {
    StateVariableFilter f;
    EXPECT_EQ(f.fs, 48000.0);
    EXPECT_EQ(f.fc, 22000.0);
    EXPECT_EQ(f.res, 0.5);
    EXPECT_EQ(f.k, 2.0);
    // At the defaults g = tan(π·22000/48000) ≈ 7.596; with k = 2 this gives h = 1/(15.19 + 1 +
    // 57.70) ≈ 0.013534.
    EXPECT_NEAR(f.g, 7.59575411, 5e-9);
    EXPECT_NEAR(f.h, 0.01353418, 5e-9);
    EXPECT_EQ(f.s1, 0.0);
    EXPECT_EQ(f.s2, 0.0);
    EXPECT_EQ(f.mode, SvfMode::LowPass);
}

TEST(StateVariableFilter, CutoffIsLimitedJustBelowNyquist) {
    struct Case {
        double fs, fc, effectiveCutoff;
    };
    // The limit is 0.9999 of half the sample rate. At 44.1 kHz, 22000 Hz sits under 22047.8 Hz and
    // is kept, while 23000 Hz is pulled down to it; even 1e9 Hz still gives a finite g.
    const Case cases[] = {
        {44100.0, 22000.0, 22000.0},
        {44100.0, 23000.0, 0.9999 * 22050.0},
        {48000.0, 1e9, 0.9999 * 24000.0},
        {48000.0, 1000.0, 1000.0},
    };
    for (const Case& c : cases) {
        StateVariableFilter f;
        f.setSampleRate(c.fs);
        f.setCutoff(c.fc);
        SCOPED_TRACE(c.fc);
        expectRelNear(f.g, std::tan(c.effectiveCutoff * std::numbers::pi / c.fs), 1e-12);
        expectRelNear(f.h, 1.0 / (f.g * f.k + 1.0 + f.g * f.g), 1e-12);
        EXPECT_TRUE(std::isfinite(f.g));
    }
}

TEST(StateVariableFilter, SettersKeepTheCoefficientRuleInAnyOrder) {
    StateVariableFilter a, b;
    a.setSampleRate(44100.0);
    a.setCutoff(1234.0);
    a.setResonance(0.9);
    b.setResonance(0.9);
    b.setCutoff(1234.0);
    b.setSampleRate(44100.0);
    // Bitwise-equal coefficients are required whatever the setter order, so each setter must
    // derive g, h and k from the stored fs, fc and res.
    EXPECT_EQ(a.k, b.k);
    EXPECT_EQ(a.g, b.g);
    EXPECT_EQ(a.h, b.h);
    // Resonance 0.9 gives k 0.4 here, against k 2 at the default 0.5; changing the mode below
    // leaves g untouched.
    expectRelNear(a.k, 0.4, 1e-12);
    const double g = a.g;
    a.setMode(SvfMode::BandPass);
    EXPECT_EQ(a.g, g);
    EXPECT_EQ(a.mode, SvfMode::BandPass);
}

TEST(StateVariableFilter, ConstantInputSettlesPerMode) {
    struct Case {
        SvfMode mode;
        double expected;
    };
    // One second of a constant 1.0 at a 1 kHz cutoff: low-pass passes the DC level, while
    // high-pass and band-pass reject it to within 1e-9.
    for (const Case& c :
         {Case{SvfMode::LowPass, 1.0}, Case{SvfMode::HighPass, 0.0}, Case{SvfMode::BandPass, 0.0}}) {
        StateVariableFilter f;
        f.setCutoff(1000.0);
        f.setMode(c.mode);
        const double out = settle([&](double* x, std::size_t n) { f.process(x, n); }, 1.0, 48000);
        EXPECT_NEAR(out, c.expected, 1e-9) << static_cast<int>(c.mode);
    }
}

TEST(StateVariableFilter, SilenceLeavesTinyNonZeroStates) {
    StateVariableFilter f;
    // All-zero input is expected to give outputs that are non-zero yet below 1e-19 in magnitude,
    // and a non-zero s1, so only clearState brings the state back to exact zero.
    double x[4] = {};
    f.process(x, 4);
    for (double v : x) {
        EXPECT_NE(v, 0.0);
        EXPECT_LT(std::abs(v), 1e-19);
    }
    EXPECT_NE(f.s1, 0.0);
    f.clearState();
    EXPECT_EQ(f.s1, 0.0);
    EXPECT_EQ(f.s2, 0.0);
}

TEST(StateVariableFilter, BlockAndSampleProcessingAgreeAndCountZeroDoesNothing) {
    StateVariableFilter a, b;
    a.setCutoff(3000.0);
    b.setCutoff(3000.0);
    a.setResonance(0.8);
    b.setResonance(0.8);
    std::vector<double> x(64);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.3 * static_cast<double>(i));
    std::vector<double> y = x;
    a.process(x.data(), x.size());
    for (double& v : y) v = b.processSample(v);
    // Exact equality means process over a block must do the same arithmetic as processSample in a
    // loop.
    EXPECT_EQ(x, y);
    const double s1 = a.s1, s2 = a.s2;
    // A zero count with a null pointer must leave the state as it was.
    a.process(nullptr, 0);
    EXPECT_EQ(a.s1, s1);
    EXPECT_EQ(a.s2, s2);
}

TEST(DcBlocker, TwentyHertzHighPassRemovesDc) {
    DcBlocker d;
    d.setMode(SvfMode::HighPass);
    d.setCutoff(20.0);
    // For so low a cutoff g ≈ π·20/48000, and h is close to 1 because g·k + g² is only about
    // 0.0026.
    EXPECT_NEAR(d.g, 0.00130900, 5e-9);
    EXPECT_NEAR(d.h, 0.99738714, 5e-9);
    // gainFor is the static helper that yields the same g as the setters for a given sample rate
    // and cutoff.
    EXPECT_EQ(d.g, StateVariableFilter::gainFor(48000.0, 20.0));
    // Four seconds on channel 0 let the 20 Hz high-pass decay the step to within 1e-6.
    const double out = settle([&](double* x, std::size_t n) { d.process(x, n, 0); }, 1.0, 48000 * 4);
    EXPECT_NEAR(out, 0.0, 1e-6);
}

TEST(DcBlocker, ChannelsKeepSeparateStates) {
    DcBlocker d;
    d.setMode(SvfMode::HighPass);
    d.setCutoff(20.0);
    StateVariableFilter reference;
    reference.setMode(SvfMode::HighPass);
    reference.setCutoff(20.0);
    std::vector<double> x(256, 0.5), y(256, 0.5);
    d.process(x.data(), x.size(), 1);
    reference.process(y.data(), y.size());
    // Channel 1 of the blocker must match a lone filter sample for sample, while channel 0 keeps
    // its zero state.
    EXPECT_EQ(x, y);
    EXPECT_EQ(d.s1[0], 0.0);
    EXPECT_EQ(d.s2[0], 0.0);
    EXPECT_EQ(d.s1[1], reference.s1);
    EXPECT_EQ(d.s2[1], reference.s2);

    // A channel that does not exist is left alone.
    std::vector<double> z(16, 1.0);
    // Channel indexes other than 0 and 1 leave the buffer unprocessed.
    d.process(z.data(), z.size(), 2);
    d.process(z.data(), z.size(), -1);
    EXPECT_EQ(z, std::vector<double>(16, 1.0));

    d.clearState();
    EXPECT_EQ(d.s1[1], 0.0);
    EXPECT_EQ(d.s2[1], 0.0);
}
