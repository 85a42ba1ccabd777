// One audio block: declicks, ramps, sample-rate gain, integrator, compander stages, channel handling,
// odd block sizes, non-finite input and the block's log records.
#include "plugin/AudioKernels.h"
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace vesk_test;

namespace {

// The chain without compression, filter or dry signal: the output is the derivative section's output
// (below full scale) times the wet gain 1.
std::unique_ptr<Vesk> transparentVesk(int order, double sampleRate = 48000.0) {
    auto v = makeReadyVesk(sampleRate);
    setParam(*v, Vesk::ParamCompressionAmnt, 0.0);
    setParam(*v, Vesk::ParamMix, 1.0);
    setParam(*v, Vesk::ParamFltPosition, 4);
    // Polarity 1 keeps the wet signal's sign; the polarity test uses 2 to invert it.
    setParam(*v, Vesk::ParamWetPolarity, 1);
    setParam(*v, Vesk::ParamOrder, order);
    v->ResetProcessing(); // ramps to their targets, declick armed
    return v;
}

Channels stereo(const std::vector<double>& x) { return Channels{x, x}; }

// Moves the channel out of the temporary result rather than copying it.
std::vector<double> channelOf(Channels&& out, int c) { return std::move(out[c]); }

TEST(VeskBlock, AlawValues) {
    // With A = 1, 0.5 lies inside the linear part and is unchanged, while 2.0 lies past 1/A and
    // maps to 1 + ln 2 ≈ 1.693147. Negative zero keeps its sign.
    double a1[] = {0.5, 2.0, -2.0, -0.0};
    aLawCompress(a1, 1.0, 4);
    EXPECT_EQ(a1[0], 0.5);
    EXPECT_NEAR(a1[1], 1.693147, 1e-6);
    EXPECT_NEAR(a1[2], -1.693147, 1e-6);
    EXPECT_TRUE(std::signbit(a1[3]));
    double a2[] = {1.0, 1.0 / 80000.0, -1.0};
    // With A = 40000, 1/80000 is below 1/A and so lies in the linear part: 40000 · (1/80000) / (1
    // + ln 40000) = 0.5 / 11.5966 ≈ 0.0431159. Full scale stays at ±1.
    aLawCompress(a2, 40000.0, 3);
    EXPECT_DOUBLE_EQ(a2[0], 1.0);
    EXPECT_NEAR(a2[1], 0.0431159, 1e-7);
    EXPECT_DOUBLE_EQ(a2[2], -1.0);
    // a ramp of one frame is at its end value
    double r[] = {0.01};
    double e[] = {0.01};
    aLawCompressRamped(r, 1, 1.0, 400.0);
    aLawCompress(e, 400.0, 1);
    EXPECT_EQ(r[0], e[0]);
}

TEST(VeskBlock, Smootherstep) {
    double s[5] = {9, 9, 9, 9, 9};
    // A count of zero leaves the buffer untouched, and a count of one writes only the end value.
    fillSmootherstep(s, 0, 0.0, 1.0);
    EXPECT_EQ(s[0], 9.0);
    fillSmootherstep(s, 1, 0.0, 0.7);
    EXPECT_EQ(s[0], 0.7);
    // Over five frames from 1 to 3 the end frames are exact. The middle frame sits at t = 0.5,
    // where smootherstep gives 0.5, so its value is 2.0.
    fillSmootherstep(s, 5, 1.0, 3.0);
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(s[2], 2.0);
    EXPECT_EQ(s[4], 3.0);
}

TEST(VeskBlock, FrontDeclickFadesInTheFirstBlockOnly) {
    auto v = transparentVesk(3);
    // A small sine, so the third differences stay small and the clamp to the fourth frame's
    // magnitude shows in the first frames.
    std::vector<double> x(16);
    for (int i = 0; i < 16; ++i) x[i] = 0.1 * std::sin(0.7 * i);
    // third differences from zero memories
    std::vector<double> d = x;
    for (int k = 0; k < 3; ++k) {
        // Runs from the end backwards, so that each d[i - 1] still holds the previous pass's value
        // when it is subtracted.
        for (int i = 15; i > 0; --i) d[i] -= d[i - 1];
    }
    const auto out = runBlock(*v, stereo(x))[0];
    const double c = std::fabs(d[3]);
    for (int i = 0; i < 16; ++i) {
        // The first three frames are clamped to |d[3]| and faded in by 0, 1/3 and 2/3; from frame
        // 3 on, the output is the plain third difference.
        const double expected = i < 3 ? (i / 3.0) * std::clamp(d[i], -c, c) : d[i];
        EXPECT_NEAR(out[i], expected, 1e-12) << i;
    }
    EXPECT_EQ(out[0], 0.0);
    // a constant input gives 0 from the next block on, with no fade
    auto w = transparentVesk(1);
    // The first block primes the order-1 memory with 0.25, so the second block's first differences
    // are all zero.
    runBlock(*w, stereo(std::vector<double>(8, 0.25)));
    for (double o : channelOf(runBlock(*w, stereo(std::vector<double>(8, 0.25))), 0))
        EXPECT_NEAR(o, 0.0, 1e-15);
}

TEST(VeskBlock, SilenceDeclickClampsAndFadesOut) {
    auto v = transparentVesk(3);
    std::vector<double> ramp(16);
    // A cubic 1e-4·i³ has a constant third difference of 6e-4 inside the block, so the block ends
    // on that value.
    for (int i = 0; i < 16; ++i) ramp[i] = 1e-4 * i * i * i;
    runBlock(*v, stereo(ramp));
    const double w = 6e-4; // the third difference of the cubic
    const auto out = runBlock(*v, stereo(std::vector<double>(16, 0.0)))[0];
    // The two blocks are joined into one sequence, so the differences at the drop to silence use
    // the cubic's last samples as history.
    std::vector<double> seq = ramp;
    seq.resize(32, 0.0);
    for (int k = 0; k < 3; ++k) {
        for (int i = 31; i > 0; --i) seq[i] -= seq[i - 1];
    }
    const double factors[] = {1.0, 2.0 / 3.0, 1.0 / 3.0};
    for (int i = 0; i < 16; ++i) {
        const double d = seq[16 + i];
        // Frames 0 to 2 are clamped to ±6e-4 and faded out by 1, 2/3 and 1/3; later frames pass
        // unchanged.
        const double expected = i < 3 ? factors[i] * std::clamp(d, -w, w) : d;
        EXPECT_NEAR(out[i], expected, 1e-12) << i;
    }
    EXPECT_NEAR(std::fabs(out[0]), w, 1e-12); // clamped to the previous block's last output
    // silence after silence, and a block that ends non-zero, are left alone
    const auto quiet = runBlock(*v, stereo(std::vector<double>(16, 0.0)))[0];
    for (double o : quiet) EXPECT_EQ(o, 0.0);
}

TEST(VeskBlock, WetGainRampsToItsTargetOnTheLastFrame) {
    for (double sign : {1.0, -1.0}) {
        auto v = makeReadyVesk();
        setWetOnly(*v);
        // The wet gain is set to 0.5 and the restart makes 0.5 the ramp's start; the move to 1.0
        // then ramps inside the next block.
        setParam(*v, Vesk::ParamWet, 0.5);
        setParam(*v, Vesk::ParamWetPolarity, sign > 0 ? 1 : 2);
        v->ResetProcessing();
        setParam(*v, Vesk::ParamWet, 1.0);
        const auto out = runBlock(*v, stereo(std::vector<double>(4, 0.2)))[1];
        // A linear ramp over four frames that reaches its target on the last one: 0.5 + 0.5·(i +
        // 1)/4 gives 0.625, 0.75, 0.875 and 1.0.
        const double factors[] = {0.625, 0.75, 0.875, 1.0};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], sign * 0.2 * factors[i], 1e-12) << i;
        // After the block the ramp starts from its target, so the following block has nothing left
        // to ramp.
        EXPECT_EQ(v->audioChain().ramp(AudioChain::RampId::WetGain).from(), 1.0);
        // the next block does not ramp
        for (double o : channelOf(runBlock(*v, stereo(std::vector<double>(4, 0.2))), 1))
            EXPECT_NEAR(o, sign * 0.2, 1e-12);
    }
}

TEST(VeskBlock, ResetEndsARampAtOnce) {
    auto v = makeReadyVesk();
    // The same settings as setWetOnly, so the output is the input times the wet gain.
    setParam(*v, Vesk::ParamCompressionAmnt, 0.0);
    setParam(*v, Vesk::ParamOrder, 0);
    setParam(*v, Vesk::ParamFltPosition, 4);
    setParam(*v, Vesk::ParamMixMode, 1);
    setParam(*v, Vesk::ParamDry, 0.0);
    setParam(*v, Vesk::ParamWet, 0.2);
    v->ResetProcessing();
    setParam(*v, Vesk::ParamWet, 0.8);
    // The second restart takes the new wet value 0.8 at once. A 0.5 input therefore gives 0.4 on
    // every frame, with no ramp up from 0.2.
    v->ResetProcessing();
    for (double o : channelOf(runBlock(*v, stereo(std::vector<double>(4, 0.5))), 0))
        EXPECT_NEAR(o, 0.4, 1e-12);
}

TEST(VeskBlock, SampleRateGainOfTheDerivative) {
    struct Row {
        double rate, gain;
    } rows[] = {{48000.0, 1.0}, {96000.0, 4.0}, {24000.0, 0.25}};
    for (const auto& r : rows) {
        auto v = transparentVesk(2, r.rate);
        std::vector<double> x(8);
        // A parabola 0.001·i² has a constant second difference of 0.002 at 48 kHz. The first block
        // primes the memories, and the second block continues the same curve.
        for (int i = 0; i < 8; ++i) x[i] = 0.001 * i * i;
        runBlock(*v, stereo(x));
        for (int i = 0; i < 8; ++i) x[i] = 0.001 * (i + 8) * (i + 8);
        for (double o : channelOf(runBlock(*v, stereo(x)), 0))
            EXPECT_NEAR(o, 0.002 * r.gain, 1e-12) << r.rate;
    }
}

TEST(VeskBlock, IntegratorAtOrderMinusOne) {
    auto v = transparentVesk(-1);
    DcBlocker expectedHp;
    expectedHp.setMode(SvfMode::HighPass);
    expectedHp.setCutoff(20.0);
    std::vector<double> sum(64);
    // The expected output is the running sum of the constant input, each frame adding 400/48000,
    // then passed through a 20 Hz high-pass like the chain's.
    for (int i = 0; i < 64; ++i) sum[i] = (i + 1) * (400.0 / 48000.0);
    expectedHp.process(sum.data(), sum.size(), 0);
    const auto out = runBlock(*v, stereo(std::vector<double>(64, 1.0)))[0];
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(out[i], sum[i], 1e-12) << i;
    // The stage memory holds the unscaled sum: 64 frames of 1.0 give 64.
    EXPECT_NEAR(v->audioChain().stageMemoryAt(0, 0), 64.0, 1e-9);
}

TEST(VeskBlock, ThirdCompanderFromX2ToX1) {
    auto v = makeReadyVesk();
    setParam(*v, Vesk::ParamOrder, 0);
    setParam(*v, Vesk::ParamSoftness, 0.0); // order 0 swaps: all compression after the derivative
    setParam(*v, Vesk::ParamFltPosition, 4);
    setParam(*v, Vesk::ParamMix, 1.0);
    setParam(*v, Vesk::ParamCompStages, 1);
    v->ResetProcessing();
    // The A for amount 0.3; with two stages, both the second and the extra compander use it.
    const double a = v->compressionAmountToA(0.3);
    auto expect = [&](double x, double aExtra) {
        double y[] = {x};
        aLawCompress(y, v->audioChain().ramp(AudioChain::RampId::APre).from(), 1);
        aLawCompress(y, a, 1);
        aLawCompress(y, aExtra, 1);
        return y[0];
    };
    // Two stages: the input goes through the pre compander, then a, then a again.
    EXPECT_NEAR(runBlock(*v, stereo({0.01}))[0][0], expect(0.01, a), 1e-12);
    setParam(*v, Vesk::ParamCompStages, 0);
    EXPECT_NEAR(runBlock(*v, stereo({0.01}))[0][0], expect(0.01, a), 1e-12); // one more block, unramped
    EXPECT_EQ(v->audioChain().ramp(AudioChain::RampId::AExtra).from(), 1.0);
    EXPECT_NEAR(runBlock(*v, stereo({0.01}))[0][0], expect(0.01, 1.0), 1e-12);
    // x1 to x2 ramps from 1 over one block
    setParam(*v, Vesk::ParamCompStages, 1);
    // Going back to two stages ramps the extra A from 1 to a over this two-frame block: frame 0
    // gets the midpoint 1 + (a − 1)/2 and frame 1 gets a.
    const auto out = runBlock(*v, stereo({0.01, 0.01}))[0];
    EXPECT_NEAR(out[0], expect(0.01, 1.0 + (a - 1.0) / 2.0), 1e-12);
    EXPECT_NEAR(out[1], expect(0.01, a), 1e-12);
}

TEST(VeskBlock, InPlaceBuffersGiveTheSameOutput) {
    auto a = makeReadyVesk();
    auto b = makeReadyVesk();
    for (auto* v : {a.get(), b.get()}) {
        // Order 4 and filter position 3 are used so that the in-place run also passes through the
        // derivative and the filter.
        setParam(*v, Vesk::ParamOrder, 4);
        setParam(*v, Vesk::ParamFltPosition, 3);
        setParam(*v, Vesk::ParamFltHz, 3000.0);
    }
    for (int blockIdx = 0; blockIdx < 4; ++blockIdx) {
        Channels in(2, std::vector<double>(128));
        for (int i = 0; i < 128; ++i) {
            in[0][i] = 0.8 * std::sin(0.05 * (i + 128 * blockIdx));
            in[1][i] = 0.3 * std::cos(0.11 * (i + 128 * blockIdx));
        }
        const auto separate = runBlock(*a, in);
        Channels io = in;
        double* ptrs[2] = {io[0].data(), io[1].data()};
        // Input and output share the same buffers, yet the output must match the separate-buffer
        // run bit for bit in every block.
        b->ProcessBlock(ptrs, ptrs, 128);
        EXPECT_EQ(io, separate) << blockIdx;
    }
}

TEST(VeskBlock, OneInputWritesOnlyOutputZero) {
    auto v = makeReadyVesk();
    // Only one input channel is connected, so the block must leave output 1 alone.
    v->SetChannelConnections(iplug::kInput, 1, 1, false);
    // Both outputs are filled with 7.0, so any write to output 1 would show.
    std::vector<double> in0(32, 0.1), in1(32, 0.2), out0(32, 7.0), out1(32, 7.0);
    double* ins[2] = {in0.data(), in1.data()};
    double* outs[2] = {out0.data(), out1.data()};
    v->ProcessBlock(ins, outs, 32);
    EXPECT_EQ(v->hostInformation().getInputChans(), 1u);
    EXPECT_NE(out0, std::vector<double>(32, 7.0));
    EXPECT_EQ(out1, std::vector<double>(32, 7.0));
    EXPECT_EQ(in0, std::vector<double>(32, 0.1)); // the host's inputs are left as they are
}

TEST(VeskBlock, OddBlockSizesStayInsideTheBlock) {
    for (int order : {-1, 0, 1, 15}) {
        auto v = makeReadyVesk();
        setParam(*v, Vesk::ParamOrder, order);
        setParam(*v, Vesk::ParamFltMix, 0.5);
        setParam(*v, Vesk::ParamFltHz, 500.0);
        // The sizes include empty blocks, single frames and 8192 frames, which is longer than the
        // buffers; this last case takes the piecewise path.
        for (int n : {0, 1, 8192, 1, 0, 3000}) {
            std::vector<double> in0(n, 0.3), in1(n, -0.7);
            std::vector<double> out0(n), out1(n);
            double* ins[2] = {in0.data(), in1.data()};
            double* outs[2] = {out0.data(), out1.data()};
            v->ProcessBlock(ins, outs, n);
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(std::isfinite(out0[i]) && std::isfinite(out1[i]))
                    << order << " " << n << " " << i;
            }
        }
        // a block longer than the host announced runs in pieces: the audio thread grows nothing
        EXPECT_EQ(v->audioChain().scratch()[0].getNumFrames(), Vesk::kScratchFrames);
        v->ProcessBlock(nullptr, nullptr, -5); // a negative count is an empty block
    }
}

TEST(VeskBlock, NonFiniteInputDoesNotStay) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (int order : {-1, 0, 1, 3, 15}) {
        for (int pos = 0; pos <= 3; ++pos) {
            for (double b : bad) {
                auto v = makeReadyVesk();
                setParam(*v, Vesk::ParamOrder, order);
                setParam(*v, Vesk::ParamFltPosition, pos);
                setParam(*v, Vesk::ParamFltHz, 2000.0);
                std::vector<double> x(64, 0.25);
                // The bad value also sits on the last frame, so it reaches the state carried into
                // the next block.
                x[10] = b;
                x[63] = b;
                runBlock(*v, stereo(x));
                // Two clean blocks must come out finite for every order, filter position and kind
                // of bad value.
                for (int k = 0; k < 2; ++k) {
                    const auto out = runBlock(*v, stereo(std::vector<double>(64, 0.25)));
                    for (const auto& ch : out) {
                        for (double o : ch)
                            ASSERT_TRUE(std::isfinite(o)) << order << " " << pos << " " << b << " " << k;
                    }
                }
            }
        }
    }
}

TEST(VeskBlock, UnusableSampleRateKeepsTheLastOne) {
    auto v = makeReadyVesk(44100.0);
    // Zero, negative and NaN rates are each tried after a restart; the working rate stays at the
    // last usable one, 44100.
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
        v->SetSampleRate(rate);
        v->ResetProcessing();
        const auto out = runBlock(*v, stereo(std::vector<double>(32, 0.5)));
        EXPECT_EQ(v->audioChain().workingSampleRate(), 44100.0);
        for (double o : out[0]) EXPECT_TRUE(std::isfinite(o));
    }
}

TEST(VeskBlock, DeclickRecords) {
    LogCapture log;
    auto v = makeReadyVesk();
    // A zero-frame block writes the front declick's debug record once and its error record once
    // per channel.
    runBlock(*v, stereo({}));
    EXPECT_EQ(log.count("declickFront"), 1);
    EXPECT_EQ(log.count("declickFront len < 0!"), 2); // once per channel
    runBlock(*v, stereo({0.1, 0.2}));
    // The second block adds no front declick record, so it is written only for the first block.
    EXPECT_EQ(log.count("declickFront"), 1);
    for (const auto& e : log.entries()) {
        if (e.message == "declickFront") {
            EXPECT_EQ(e.severity, plog::debug);
        }
        if (e.message == "declickFront len < 0!") {
            EXPECT_EQ(e.severity, plog::error);
        }
    }
    // Both blocks count, the empty one included.
    EXPECT_EQ(v->getBlockCount(), 2u);
}

} // namespace

// The two channels of a stereo block run stage by stage together (one filter loop for both, shared
// moving coefficients), yet each comes out bit for bit as a mono run of that channel alone.
TEST(VeskBlock, StereoChannelsMatchMonoRuns) {
    struct Case {
        int order, position, passType;
        double fltMix;
    };
    // The cases cover orders −1, 0, 1, 3 and 15, filter positions 0 to 3, and three pass types,
    // with full and partial filter mix.
    const Case cases[] = {{1, 0, 0, 1.0}, {3, 1, 1, 0.45}, {15, 2, 2, 1.0}, {-1, 3, 0, 0.7}, {0, 3, 1, 1.0}};
    for (const Case& c : cases) {
        // Three instances with the same settings: one runs the stereo block, and the other two run
        // each channel alone.
        std::unique_ptr<Vesk> v[3] = {makeReadyVesk(44100.0), makeReadyVesk(44100.0), makeReadyVesk(44100.0)};
        for (auto& p : v) {
            setParam(*p, Vesk::ParamOrder, c.order);
            setParam(*p, Vesk::ParamFltPosition, c.position);
            setParam(*p, Vesk::ParamFltPassType, c.passType);
            setParam(*p, Vesk::ParamFltMix, c.fltMix);
            setParam(*p, Vesk::ParamFltHz, 3000.0);
            p->ResetProcessing();
        }
        // The sizes cycle over ten blocks, so odd lengths, a single frame and a 300-frame block
        // each come up twice.
        const int sizes[] = {64, 37, 1, 300, 128};
        for (int b = 0; b < 10; ++b) {
            const int n = sizes[b % 5];
            for (auto& p : v) {
                // cutoff, resonance, filter mix and gains move in some blocks and stand in others
                if (b % 3 == 1) setParam(*p, Vesk::ParamFltHz, 500.0 + 900.0 * b);
                if (b == 4) setParam(*p, Vesk::ParamFltRes, 0.8);
                if (b == 6) setParam(*p, Vesk::ParamFltMix, 0.3);
                if (b % 2) setParam(*p, Vesk::ParamMix, 0.2 + 0.05 * b);
            }
            Channels in(2, std::vector<double>(static_cast<std::size_t>(n)));
            for (int i = 0; i < n; ++i) {
                in[0][i] = 0.6 * std::sin(0.05 * (b * 300 + i));
                in[1][i] = 1.3 * std::sin(0.011 * (b * 300 + i) + 1.0);
            }
            const auto stereoOut = runBlock(*v[0], in);
            // A one-channel input is a mono run: runBlock leaves the second pointers null.
            const auto left = runBlock(*v[1], Channels{in[0]})[0];
            const auto right = runBlock(*v[2], Channels{in[1]})[0];
            for (int i = 0; i < n; ++i) {
                // The comparison is exact, not within a tolerance, because the two paths must
                // agree bit for bit.
                ASSERT_EQ(stereoOut[0][i], left[i]) << c.order << " block " << b << " frame " << i;
                ASSERT_EQ(stereoOut[1][i], right[i]) << c.order << " block " << b << " frame " << i;
            }
        }
    }
}
