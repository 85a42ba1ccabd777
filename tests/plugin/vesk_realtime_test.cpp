// The audio path allocates nothing in steady state, also while every parameter changes every block.
#include "support/VeskFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vesk_test;

namespace {

struct Buffers {
    std::vector<double> in[2], out[2];
    double* ins[2];
    double* outs[2];
    explicit Buffers(int n) {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(static_cast<std::size_t>(n), 0.0);
            out[c].assign(static_cast<std::size_t>(n), 0.0);
            ins[c] = in[c].data();
            outs[c] = out[c].data();
        }
    }
    void fill(int blockIdx) {
        for (std::size_t i = 0; i < in[0].size(); ++i) {
            in[0][i] = 1.5 * std::sin(0.01 * static_cast<double>(i + in[0].size() * blockIdx));
            in[1][i] = 0.2 * std::cos(0.03 * static_cast<double>(i));
        }
    }
};

// Also when the host varies its block size: the "buf size" record of every block is written later, off
// the audio thread, in order.
TEST(VeskRealtime, SteadyStateAllocatesNothing) {
    LogCapture log;
    auto v = makeReadyVesk();
    setParam(*v, Vesk::ParamOrder, 15);
    setParam(*v, Vesk::ParamCompStages, 1);
    setParam(*v, Vesk::ParamFltPosition, 3);
    Buffers run(512);
    auto frames = [](int b) { return b % 2 == 0 ? 512 : 511; };
    for (int b = 0; b < 4; ++b) {
        run.fill(b);
        v->ProcessBlock(run.ins, run.outs, frames(b));
    }
    v->PollUIRefresh();
    const std::size_t before = log.entries().size();
    {
        test_support::AllocationCounter counter;
        for (int b = 0; b < 200; ++b) {
            run.fill(b);
            v->ProcessBlock(run.ins, run.outs, frames(b));
        }
        EXPECT_EQ(counter.count(), 0);
    }
    v->PollUIRefresh();
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), before + 200);
    for (int b = 0; b < 200; ++b) {
        EXPECT_EQ(entries[before + b].message, "HostInfo buf size: " + std::to_string(frames(b))) << b;
    }
}

TEST(VeskRealtime, ParameterChangesEveryBlockAllocateNothing) {
    auto v = makeReadyVesk();
    Buffers run(256);
    run.fill(0);
    v->ProcessBlock(run.ins, run.outs, 256);
    test_support::AllocationCounter counter;
    for (int b = 0; b < 400; ++b) {
        // every parameter moves, on the audio thread as host automation does
        for (int p = 0; p < Vesk::ParamCount; ++p) {
            iplug::IParam* param = v->GetParam(p);
            param->SetNormalized(std::fmod(0.137 * (b + 1) * (p + 1), 1.0));
            v->OnParamChange(p, iplug::kHost, 0);
        }
        run.fill(b);
        v->ProcessBlock(run.ins, run.outs, 256);
    }
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
