// One audio block: declicks, ramps, sample-rate gain, integrator, compander stages, channel handling,
// odd block sizes, non-finite input and the block's log records.
#include "plugin/AudioKernels.h"
#include "plugin/LaneKernels.h"
#include "plugin/Sse2Lanes.h"
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

using namespace vesk_test;

namespace {

// The chain without compression, filter or dry signal: the output is the derivative section's output
// (below full scale) times the wet gain 1.
std::unique_ptr<Vesk> transparentVesk(int order, double sampleRate = 48000.0) {
    auto v = makeReadyVesk(sampleRate);
    setParam(*v, Vesk::ParamCompressionAmnt, 0.0);
    setParam(*v, Vesk::ParamMix, 1.0);
    setParam(*v, Vesk::ParamFltPosition, 4);
    setParam(*v, Vesk::ParamWetPolarity, 1);
    setParam(*v, Vesk::ParamOrder, order);
    v->ResetProcessing(); // ramps to their targets, declick armed
    return v;
}

Channels stereo(const std::vector<double>& x) { return Channels{x, x}; }

std::vector<double> channelOf(Channels&& out, int c) { return std::move(out[c]); }

TEST(VeskBlock, AlawValues) {
    double a1[] = {0.5, 2.0, -2.0, -0.0};
    aLawCompress(a1, 1.0, 4);
    EXPECT_EQ(a1[0], 0.5);
    EXPECT_NEAR(a1[1], 1.693147, 1e-6);
    EXPECT_NEAR(a1[2], -1.693147, 1e-6);
    EXPECT_TRUE(std::signbit(a1[3]));
    double a2[] = {1.0, 1.0 / 80000.0, -1.0};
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

// The vectorised compander against the C library's one: within 1e-12 relative for every count (tails
// of every width), A = 1 with loud samples among quiet ones, ramps, and the values with special signs.
TEST(VeskBlock, VectorAlawFollowsTheLibmOne) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x = {0.5, -0.0, 0.0, 2.0, -3.5, 1.0, -1.0, 1e-6, -2e-5, 0.999, 1e-300, inf, -inf};
    for (int i = 0; i < 40; ++i) x.push_back(1.7 * std::sin(0.37 * i) * std::pow(10.0, -(i % 7)));
    auto close = [](double got, double want) {
        if (std::isinf(want)) return got == want;
        return std::signbit(got) == std::signbit(want) && std::fabs(got - want) <= 1e-12 * std::fabs(want);
    };
    for (std::size_t count = 0; count <= x.size(); ++count) {
        for (const double A : {1.0, 412.0, 40000.0}) {
            std::vector<double> a(x.begin(), x.begin() + count), b = a, c = a;
            aLawCompress(a.data(), A, count);
            aLawCompressVector(b.data(), A, count);
            lanes::aLawCompress<Sse2Lanes>(c.data(), A, count); // the path of processors without AVX2
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_PRED2(close, b[i], a[i]) << count << " " << A << " " << i;
                EXPECT_PRED2(close, c[i], a[i]) << count << " " << A << " " << i;
            }
            a.assign(x.begin(), x.begin() + count);
            b = a;
            c = a;
            aLawCompressRamped(a.data(), count, A, 3.0 * A);
            aLawCompressRampedVector(b.data(), count, A, 3.0 * A);
            lanes::aLawCompressRamped<Sse2Lanes>(c.data(), count, A, 3.0 * A);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_PRED2(close, b[i], a[i]) << count << " " << A << " " << i;
                EXPECT_PRED2(close, c[i], a[i]) << count << " " << A << " " << i;
            }
        }
    }
    double nan[] = {std::numeric_limits<double>::quiet_NaN(), 0.1, 0.2};
    aLawCompressVector(nan, 1.0, 3);
    EXPECT_TRUE(std::isnan(nan[0]));
    EXPECT_EQ(nan[1], 0.1);
    aLawCompressRampedVector(nan, 3, 1.0, 412.0);
    EXPECT_TRUE(std::isnan(nan[0]));
}

// The vector difference stages are the scalar ones bit for bit, and the vector coefficients follow the
// coefficient rule, for every tail width and both lane widths.
TEST(VeskBlock, VectorDifferencesAndCoefficients) {
    for (std::size_t n = 0; n <= 19; ++n) {
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(0.9 * static_cast<double>(i) + 0.3);
        std::vector<double> want = x, got = x, got2 = x;
        double memWant[15], memGot[15], memGot2[15];
        for (int k = 0; k < 15; ++k) memWant[k] = memGot[k] = memGot2[k] = 0.01 * k;
        for (int k = 0; k < 15 && n > 0; ++k) {
            const double last = want[n - 1];
            for (std::size_t i = n - 1; i > 0; --i) want[i] = want[i] - want[i - 1];
            want[0] = want[0] - memWant[k];
            memWant[k] = last;
        }
        differenceStages(got.data(), n, memGot, 15);
        lanes::differenceStages<Sse2Lanes>(got2.data(), n, memGot2, 15);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(got[i], want[i]) << n << " " << i;
            EXPECT_EQ(got2[i], want[i]) << n << " " << i;
        }
        for (int k = 0; k < 15; ++k) {
            EXPECT_EQ(memGot[k], memWant[k]);
            EXPECT_EQ(memGot2[k], memWant[k]);
        }

        const double fs = 44100.0;
        std::vector<double> g(n), k(n), h(n), g2(n), k2(n), h2(n);
        for (std::size_t i = 0; i < n; ++i) {
            g[i] = g2[i] = 10.0 + 2500.0 * static_cast<double>(i); // beyond the limit from i = 9 on
            k[i] = k2[i] = 0.05 * static_cast<double>(i);
        }
        const std::vector<double> fc = g, res = k;
        svfCoefficients(g.data(), k.data(), h.data(), n, fs);
        lanes::svfCoefficients<Sse2Lanes>(g2.data(), k2.data(), h2.data(), n, fs);
        for (std::size_t i = 0; i < n; ++i) {
            const double wk = (1.0 - res[i]) * 4.0;
            const double wg = StateVariableFilter::gainFor(fs, fc[i]);
            const double wh = 1.0 / (wg * wk + 1.0 + wg * wg);
            for (const auto& [gg, kk, hh] : {std::tuple{g[i], k[i], h[i]}, std::tuple{g2[i], k2[i], h2[i]}}) {
                EXPECT_EQ(kk, wk);
                EXPECT_NEAR(gg, wg, 1e-14 * wg) << n << " " << i;
                EXPECT_NEAR(hh, wh, 1e-13 * wh) << n << " " << i;
            }
        }
    }
}

// The vector soft clip is SoftClipper::clip bit for bit, at the plug-in's settings and a hard clip,
// around the threshold and the clip point, at both signs and for the special values.
TEST(VeskBlock, VectorSoftClipIsTheClipper) {
    SoftClipper plugInClipper;
    plugInClipper.setCeilingDb(12.0);
    plugInClipper.setKneeDb(12.0);
    SoftClipper hard;
    hard.setKneeDb(0.0);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    for (const SoftClipper* cl : {&plugInClipper, &hard}) {
        for (const double edge : {cl->threshold, cl->clipPoint, cl->ceiling}) {
            for (const double v : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, inf)}) {
                x.push_back(v);
                x.push_back(-v);
            }
        }
    }
    for (int i = 0; i < 41; ++i) x.push_back(0.37 * (i - 20));
    for (const SoftClipper* cl : {&plugInClipper, &hard}) {
        for (std::size_t n : {x.size(), x.size() - 1, x.size() - 2, x.size() - 3}) {
            std::vector<double> out(n, 9.0);
            softClipInto(*cl, x.data(), out.data(), n);
            std::vector<double> two(x.begin(), x.begin() + n);
            lanes::softClip<Sse2Lanes>(two.data(), two.data(), n, cl->ceiling, cl->curve, cl->clipPoint,
                                       cl->threshold);
            for (std::size_t i = 0; i < n; ++i) {
                const double want = cl->clip(x[i]);
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(out[i]) && std::isnan(two[i]));
                    continue;
                }
                EXPECT_EQ(out[i], want) << x[i];
                EXPECT_EQ(two[i], want) << x[i];
                EXPECT_EQ(std::signbit(out[i]), std::signbit(want)) << x[i];
            }
        }
    }
}

TEST(VeskBlock, Smootherstep) {
    double s[5] = {9, 9, 9, 9, 9};
    fillSmootherstep(s, 0, 0.0, 1.0);
    EXPECT_EQ(s[0], 9.0);
    fillSmootherstep(s, 1, 0.0, 0.7);
    EXPECT_EQ(s[0], 0.7);
    fillSmootherstep(s, 5, 1.0, 3.0);
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(s[2], 2.0);
    EXPECT_EQ(s[4], 3.0);
}

TEST(VeskBlock, FrontDeclickFadesInTheFirstBlockOnly) {
    auto v = transparentVesk(3);
    std::vector<double> x(16);
    for (int i = 0; i < 16; ++i) x[i] = 0.1 * std::sin(0.7 * i);
    // third differences from zero memories
    std::vector<double> d = x;
    for (int k = 0; k < 3; ++k) {
        for (int i = 15; i > 0; --i) d[i] -= d[i - 1];
    }
    const auto out = runBlock(*v, stereo(x))[0];
    const double c = std::fabs(d[3]);
    for (int i = 0; i < 16; ++i) {
        const double expected = i < 3 ? (i / 3.0) * std::clamp(d[i], -c, c) : d[i];
        EXPECT_NEAR(out[i], expected, 1e-12) << i;
    }
    EXPECT_EQ(out[0], 0.0);
    // a constant input gives 0 from the next block on, with no fade
    auto w = transparentVesk(1);
    runBlock(*w, stereo(std::vector<double>(8, 0.25)));
    for (double o : channelOf(runBlock(*w, stereo(std::vector<double>(8, 0.25))), 0))
        EXPECT_NEAR(o, 0.0, 1e-15);
}

TEST(VeskBlock, SilenceDeclickClampsAndFadesOut) {
    auto v = transparentVesk(3);
    std::vector<double> ramp(16);
    for (int i = 0; i < 16; ++i) ramp[i] = 1e-4 * i * i * i;
    runBlock(*v, stereo(ramp));
    const double w = 6e-4; // the third difference of the cubic
    const auto out = runBlock(*v, stereo(std::vector<double>(16, 0.0)))[0];
    std::vector<double> seq = ramp;
    seq.resize(32, 0.0);
    for (int k = 0; k < 3; ++k) {
        for (int i = 31; i > 0; --i) seq[i] -= seq[i - 1];
    }
    const double factors[] = {1.0, 2.0 / 3.0, 1.0 / 3.0};
    for (int i = 0; i < 16; ++i) {
        const double d = seq[16 + i];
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
        setParam(*v, Vesk::ParamCompressionAmnt, 0.0);
        setParam(*v, Vesk::ParamOrder, 0);
        setParam(*v, Vesk::ParamFltPosition, 4);
        setParam(*v, Vesk::ParamMixMode, 1);
        setParam(*v, Vesk::ParamDry, 0.0);
        setParam(*v, Vesk::ParamWet, 0.5);
        setParam(*v, Vesk::ParamWetPolarity, sign > 0 ? 1 : 2);
        v->ResetProcessing();
        setParam(*v, Vesk::ParamWet, 1.0);
        const auto out = runBlock(*v, stereo(std::vector<double>(4, 0.2)))[1];
        const double factors[] = {0.625, 0.75, 0.875, 1.0};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], sign * 0.2 * factors[i], 1e-12) << i;
        EXPECT_EQ(v->wetGain, 1.0);
        // the next block does not ramp
        for (double o : channelOf(runBlock(*v, stereo(std::vector<double>(4, 0.2))), 1))
            EXPECT_NEAR(o, sign * 0.2, 1e-12);
    }
}

TEST(VeskBlock, ResetEndsARampAtOnce) {
    auto v = makeReadyVesk();
    setParam(*v, Vesk::ParamCompressionAmnt, 0.0);
    setParam(*v, Vesk::ParamOrder, 0);
    setParam(*v, Vesk::ParamFltPosition, 4);
    setParam(*v, Vesk::ParamMixMode, 1);
    setParam(*v, Vesk::ParamDry, 0.0);
    setParam(*v, Vesk::ParamWet, 0.2);
    v->ResetProcessing();
    setParam(*v, Vesk::ParamWet, 0.8);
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
    for (int i = 0; i < 64; ++i) sum[i] = (i + 1) * (400.0 / 48000.0);
    expectedHp.process(sum.data(), sum.size(), 0);
    const auto out = runBlock(*v, stereo(std::vector<double>(64, 1.0)))[0];
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(out[i], sum[i], 1e-12) << i;
    EXPECT_NEAR(v->stageMemory[0][0], 64.0, 1e-9);
}

TEST(VeskBlock, ThirdCompanderFromX2ToX1) {
    auto v = makeReadyVesk();
    setParam(*v, Vesk::ParamOrder, 0);
    setParam(*v, Vesk::ParamSoftness, 0.0); // order 0 swaps: all compression after the derivative
    setParam(*v, Vesk::ParamFltPosition, 4);
    setParam(*v, Vesk::ParamMix, 1.0);
    setParam(*v, Vesk::ParamCompStages, 1);
    v->ResetProcessing();
    const double a = v->compressionAmountToA(0.3);
    auto expect = [&](double x, double aExtra) {
        double y[] = {x};
        aLawCompress(y, v->aPre, 1);
        aLawCompress(y, a, 1);
        aLawCompress(y, aExtra, 1);
        return y[0];
    };
    EXPECT_NEAR(runBlock(*v, stereo({0.01}))[0][0], expect(0.01, a), 1e-12);
    setParam(*v, Vesk::ParamCompStages, 0);
    EXPECT_NEAR(runBlock(*v, stereo({0.01}))[0][0], expect(0.01, a), 1e-12); // one more block, unramped
    EXPECT_EQ(v->aExtra, 1.0);
    EXPECT_NEAR(runBlock(*v, stereo({0.01}))[0][0], expect(0.01, 1.0), 1e-12);
    // x1 to x2 ramps from 1 over one block
    setParam(*v, Vesk::ParamCompStages, 1);
    const auto out = runBlock(*v, stereo({0.01, 0.01}))[0];
    EXPECT_NEAR(out[0], expect(0.01, 1.0 + (a - 1.0) / 2.0), 1e-12);
    EXPECT_NEAR(out[1], expect(0.01, a), 1e-12);
}

TEST(VeskBlock, InPlaceBuffersGiveTheSameOutput) {
    auto a = makeReadyVesk();
    auto b = makeReadyVesk();
    for (auto* v : {a.get(), b.get()}) {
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
        b->ProcessBlock(ptrs, ptrs, 128);
        EXPECT_EQ(io, separate) << blockIdx;
    }
}

TEST(VeskBlock, OneInputWritesOnlyOutputZero) {
    auto v = makeReadyVesk();
    v->SetChannelConnections(iplug::kInput, 1, 1, false);
    std::vector<double> in0(32, 0.1), in1(32, 0.2), out0(32, 7.0), out1(32, 7.0);
    double* ins[2] = {in0.data(), in1.data()};
    double* outs[2] = {out0.data(), out1.data()};
    v->ProcessBlock(ins, outs, 32);
    EXPECT_EQ(v->hostInfo.getInputChans(), 1u);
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
        EXPECT_EQ(v->scratchBuffers[0].getNumFrames(), Vesk::kScratchFrames);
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
                x[10] = b;
                x[63] = b;
                runBlock(*v, stereo(x));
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
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
        v->SetSampleRate(rate);
        v->ResetProcessing();
        const auto out = runBlock(*v, stereo(std::vector<double>(32, 0.5)));
        EXPECT_EQ(v->dspSampleRate, 44100.0);
        for (double o : out[0]) EXPECT_TRUE(std::isfinite(o));
    }
}

TEST(VeskBlock, DeclickRecords) {
    LogCapture log;
    auto v = makeReadyVesk();
    runBlock(*v, stereo({}));
    EXPECT_EQ(log.count("declickFront"), 1);
    EXPECT_EQ(log.count("declickFront len < 0!"), 2); // once per channel
    runBlock(*v, stereo({0.1, 0.2}));
    EXPECT_EQ(log.count("declickFront"), 1);
    for (const auto& e : log.entries()) {
        if (e.message == "declickFront") {
            EXPECT_EQ(e.severity, plog::debug);
        }
        if (e.message == "declickFront len < 0!") {
            EXPECT_EQ(e.severity, plog::error);
        }
    }
    EXPECT_EQ(v->blockCounter.load(), 2u);
}

} // namespace

// The two channels of a stereo block run stage by stage together (one filter loop for both, shared
// moving coefficients), yet each comes out bit for bit as a mono run of that channel alone.
TEST(VeskBlock, StereoChannelsMatchMonoRuns) {
    struct Case {
        int order, position, passType;
        double fltMix;
    };
    const Case cases[] = {{1, 0, 0, 1.0}, {3, 1, 1, 0.45}, {15, 2, 2, 1.0}, {-1, 3, 0, 0.7}, {0, 3, 1, 1.0}};
    for (const Case& c : cases) {
        std::unique_ptr<Vesk> v[3] = {makeReadyVesk(44100.0), makeReadyVesk(44100.0), makeReadyVesk(44100.0)};
        for (auto& p : v) {
            setParam(*p, Vesk::ParamOrder, c.order);
            setParam(*p, Vesk::ParamFltPosition, c.position);
            setParam(*p, Vesk::ParamFltPassType, c.passType);
            setParam(*p, Vesk::ParamFltMix, c.fltMix);
            setParam(*p, Vesk::ParamFltHz, 3000.0);
            p->ResetProcessing();
        }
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
            const auto left = runBlock(*v[1], Channels{in[0]})[0];
            const auto right = runBlock(*v[2], Channels{in[1]})[0];
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(stereoOut[0][i], left[i]) << c.order << " block " << b << " frame " << i;
                ASSERT_EQ(stereoOut[1][i], right[i]) << c.order << " block " << b << " frame " << i;
            }
        }
    }
}
