/*
 * Checks the test-signal generator through its two entry points: generateSignal, which returns a
 * whole AudioData at once, and SignalGenerator, whose read fills caller buffers block by block and
 * must join into the same samples. Two local helpers turn a buffer into numbers the tests can
 * bound. Rising zero crossings estimate frequency over a window, and the largest absolute sample
 * gives the amplitude. Each kind (sine, noise, impulse, sweep) is checked for shape, identical
 * channels, finiteness and its own level or frequency.
 */
#include "host/SignalGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace veskhost;

namespace {
// Counts steps from a negative sample to a non-negative one inside the window; a periodic signal
// gives one per cycle, so N samples at rate R yield roughly frequency × N / R.
int risingZeroCrossings(const std::vector<double>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += s[i - 1] < 0.0 && s[i] >= 0.0;
    return n;
}
double peak(const std::vector<double>& s) {
    double p = 0.0;
    for (double x : s) p = std::max(p, std::abs(x));
    return p;
}
} // namespace

TEST(SignalGenerator, ShapeAndChannels) {
    for (SignalKind kind : {SignalKind::Sine, SignalKind::Noise, SignalKind::Impulse, SignalKind::Sweep}) {
        for (int channels : {1, 2}) {
            const AudioData a = generateSignal(kind, 44100, 12345, channels);
            ASSERT_EQ(a.channels.size(), static_cast<size_t>(channels));
            EXPECT_EQ(a.frames(), 12345u);
            EXPECT_EQ(a.sampleRate, 44100);
            // Every channel must carry identical samples; with one channel, front and back are the
            // same vector, so the check only bites for two.
            EXPECT_EQ(a.channels.front(), a.channels.back());
            EXPECT_TRUE(std::all_of(a.channels[0].begin(), a.channels[0].end(),
                                    [](double x) { return std::isfinite(x); }));
        }
    }
    EXPECT_EQ(generateSignal(SignalKind::Sine, 48000, 0, 2).frames(), 0u);
    EXPECT_EQ(signalKindFromName("sweep"), SignalKind::Sweep);
    // An unknown name yields an empty result, tested here through its boolean value.
    EXPECT_FALSE(signalKindFromName("square"));
}

// Read in blocks of any size, the signal is the same as at once.
TEST(SignalGenerator, BlocksJoinIntoTheWholeSignal) {
    for (SignalKind kind : {SignalKind::Sine, SignalKind::Noise, SignalKind::Impulse, SignalKind::Sweep}) {
        const AudioData whole = generateSignal(kind, 48000, 5000, 2);
        SignalGenerator generator(kind, 48000, 5000, 2);
        std::vector<double> left, right, a(700), b(700);
        double* out[2] = {a.data(), b.data()};
        // The sizes include 0 and 700, which equals the buffer length. They repeat every 1232
        // frames, so after four rounds (4928 frames) the reads are 1, 17 and 0, then 511 clamped
        // to the last 54 frames.
        const int32_t sizes[] = {1, 17, 0, 511, 700, 3};
        for (int32_t done = 0, i = 0, n = 0; done < 5000; done += n, ++i) {
            n = std::min(sizes[i % 6], 5000 - done);
            generator.read(out, n);
            left.insert(left.end(), a.begin(), a.begin() + n);
            right.insert(right.end(), b.begin(), b.begin() + n);
        }
        EXPECT_EQ(left, whole.channels[0]);
        EXPECT_EQ(right, whole.channels[1]);
    }
}

TEST(SignalGenerator, SineIs440HzAtHalfScale) {
    const AudioData a = generateSignal(SignalKind::Sine, 48000, 48000, 1);
    EXPECT_EQ(a.channels[0][0], 0.0);
    EXPECT_NEAR(peak(a.channels[0]), 0.5, 1e-6);
    // One second at 440 Hz gives 440 rising crossings, with ±1 allowed for the window edges.
    EXPECT_NEAR(risingZeroCrossings(a.channels[0], 0, 48000), 440, 1);
}

TEST(SignalGenerator, NoiseIsBoundedCenteredAndRepeatable) {
    const AudioData a = generateSignal(SignalKind::Noise, 48000, 96000, 1);
    const AudioData b = generateSignal(SignalKind::Noise, 48000, 96000, 1);
    EXPECT_EQ(a.channels, b.channels);
    double sum = 0.0, squares = 0.0;
    for (double x : a.channels[0]) {
        ASSERT_GE(x, -0.5);
        ASSERT_LT(x, 0.5);
        sum += x;
        squares += x * x;
    }
    EXPECT_NEAR(sum / 96000, 0.0, 0.01);
    EXPECT_NEAR(std::sqrt(squares / 96000), 0.5 / std::sqrt(3.0), 0.01); // uniform distribution
}

TEST(SignalGenerator, ImpulseIsOneFirstSample) {
    const AudioData a = generateSignal(SignalKind::Impulse, 48000, 100, 1);
    EXPECT_EQ(a.channels[0][0], 1.0);
    EXPECT_TRUE(
        std::all_of(a.channels[0].begin() + 1, a.channels[0].end(), [](double x) { return x == 0.0; }));
}

TEST(SignalGenerator, SweepRisesFrom20HzTowardsTheTop) {
    const int rate = 48000;
    const AudioData a = generateSignal(SignalKind::Sweep, rate, 10 * rate, 1);
    const auto& s = a.channels[0];
    EXPECT_NEAR(peak(s), 0.5, 1e-3);
    // First 100 ms sits near 20 Hz (about 2 cycles); the last 10 ms near 20 kHz (about 200).
    EXPECT_NEAR(risingZeroCrossings(s, 0, rate / 10), 2, 1);
    EXPECT_NEAR(risingZeroCrossings(s, s.size() - rate / 100, s.size()), 200, 15);
    // At a low rate the top is 0.45 of the rate, below Nyquist.
    const AudioData low = generateSignal(SignalKind::Sweep, 8000, 80000, 1);
    EXPECT_NEAR(risingZeroCrossings(low.channels[0], 80000 - 800, 80000), 350, 15);
}
