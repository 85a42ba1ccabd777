/*
 * Checks the values SoftClipper derives from its ceiling and knee settings, its curve at sample
 * points and at its joints, its odd symmetry, the hard clip a zero knee gives, and in-place
 * processing of channel buffers.
 */
#include "plimo/SoftClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Ceiling and knee both at 12 dB, which the tests expect to put the threshold at exactly 1.0.
SoftClipper pluginClipper() {
    SoftClipper c;
    c.setCeilingDb(12.0);
    c.setKneeDb(12.0);
    return c;
}

} // namespace

TEST(SoftClipper, NewClipperHasZeroDbCeilingAndOneDbKnee) {
    SoftClipper c;
    EXPECT_EQ(c.ceiling, 1.0);
    EXPECT_NEAR(c.kneeFraction, 0.10874906, 5e-9);
    EXPECT_NEAR(c.threshold, 0.89125094, 5e-9);
    EXPECT_NEAR(c.curve, -2.29887041, 5e-9);
    EXPECT_NEAR(c.clipPoint, 1.10874906, 5e-9);
}

TEST(SoftClipper, PluginSettings) {
    const SoftClipper c = pluginClipper();
    EXPECT_NEAR(c.ceiling, 3.98107171, 5e-9);
    EXPECT_NEAR(c.kneeFraction, 0.74881136, 5e-9);
    EXPECT_NEAR(c.threshold, 1.0, 1e-15);
    EXPECT_NEAR(c.curve, -0.08386246, 5e-9);
    EXPECT_NEAR(c.clipPoint, 6.96214341, 5e-9);

    struct Case {
        double in, out, tol;
    };
    // Inputs up to the threshold pass unchanged, inputs at or beyond clipPoint give exactly the
    // ceiling, and negative inputs mirror positive ones.
    const Case cases[] = {
        {0.5, 0.5, 0.0},         {1.0, 1.0, 1e-12},
        {1.5, 1.47903, 5e-6},    {2.0, 1.91614, 5e-6},
        {5.0, 3.65820, 5e-6},    {7.0, c.ceiling, 0.0},
        {-2.0, -1.91614, 5e-6},  {-7.0, -c.ceiling, 0.0},
        {1e300, c.ceiling, 0.0}, {c.clipPoint, c.ceiling, 0.0},
    };
    for (const Case& k : cases) EXPECT_NEAR(c.clip(k.in), k.out, k.tol) << k.in;
}

TEST(SoftClipper, CurveIsContinuousWithContinuousSlope) {
    const SoftClipper c = pluginClipper();
    const double e = 1e-6;
    // At both joints the value and a one-sided finite-difference slope must match from either
    // side.
    for (double x : {c.threshold, c.clipPoint}) {
        EXPECT_NEAR(c.clip(x - e), c.clip(x + e), 3e-6) << x;
        const double slopeBelow = (c.clip(x) - c.clip(x - e)) / e;
        const double slopeAbove = (c.clip(x + e) - c.clip(x)) / e;
        EXPECT_NEAR(slopeBelow, slopeAbove, 1e-4) << x;
    }
    // Odd symmetry; both zeros pass unchanged.
    for (double x : {0.3, 1.2, 4.0, 9.0}) EXPECT_EQ(c.clip(-x), -c.clip(x));
    EXPECT_TRUE(std::signbit(c.clip(-0.0)));
    EXPECT_EQ(c.clip(0.0), 0.0);
}

TEST(SoftClipper, ZeroKneeIsAHardClip) {
    SoftClipper c = pluginClipper();
    c.setKneeDb(0.0);
    // With no knee there is no curve: inputs below the ceiling pass, anything above gives exactly
    // the ceiling.
    EXPECT_EQ(c.curve, 0.0);
    EXPECT_EQ(c.clipPoint, 0.0);
    EXPECT_EQ(c.clip(3.9), 3.9);
    EXPECT_EQ(c.clip(4.5), c.ceiling);
    c.setCeilingDb(0.0);
    for (double x : {1.5, 1.0000001, 100.0}) {
        EXPECT_EQ(c.clip(x), 1.0);
        EXPECT_EQ(c.clip(-x), -1.0);
    }
    EXPECT_EQ(c.clip(0.999), 0.999);
}

TEST(SoftClipper, ProcessClipsEveryChannelInPlace) {
    const SoftClipper c = pluginClipper();
    std::vector<double> a{0.5, 2.0, -5.0}, b{7.0, -1.5, 0.0};
    double* chans[] = {a.data(), b.data()};
    // Zero channels or zero frames must leave the buffers untouched.
    c.process(chans, 0, 3);
    c.process(chans, 2, 0);
    EXPECT_EQ(a, (std::vector<double>{0.5, 2.0, -5.0}));
    c.process(chans, 2, 3);
    EXPECT_EQ(a, (std::vector<double>{0.5, c.clip(2.0), c.clip(-5.0)}));
    EXPECT_EQ(b, (std::vector<double>{c.ceiling, c.clip(-1.5), 0.0}));
}
