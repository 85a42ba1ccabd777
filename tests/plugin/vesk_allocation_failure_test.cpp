// Memory that runs out: a construction fails whole, a restart keeps the buffers it has, and no block
// grows a buffer or writes past one. Meant to run under AddressSanitizer too.
#include "plog/Logger.h"
#include "support/VeskFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

using namespace vesk_test;

namespace {

Channels signal(int frames) {
    Channels x(2, std::vector<double>(static_cast<std::size_t>(frames)));
    for (int i = 0; i < frames; ++i) {
        x[0][i] = 0.7 * std::sin(0.013 * i);
        x[1][i] = 0.4 * std::cos(0.029 * i);
    }
    return x;
}

// A cutoff that moves in the block, so the filter insert uses every buffer.
void moveCutoff(Vesk& v, double hz) {
    setParam(v, Vesk::ParamFltMix, 0.6);
    setParam(v, Vesk::ParamFltHz, hz);
}

// Input and output memory of one block, made before the block so that only the block itself runs while
// allocations are counted or refused.
struct BlockMemory {
    explicit BlockMemory(const Channels& x) : in(x), out(x.size(), std::vector<double>(x[0].size())) {}
    const Channels& run(Vesk& v) {
        in = source;
        double* ins[2] = {in[0].data(), in[1].data()};
        double* outs[2] = {out[0].data(), out[1].data()};
        v.ProcessBlock(ins, outs, static_cast<int>(in[0].size()));
        return out;
    }
    Channels in, out;
    const Channels source = in;
};

bool allFinite(const Channels& out) {
    for (const auto& ch : out) {
        for (double s : ch) {
            if (!std::isfinite(s)) return false;
        }
    }
    return true;
}

// Each allocation of the construction failing in turn, alone: the construction ends with std::bad_alloc,
// or the instance works. With records left out (a log line that cannot be formatted is only lost), an
// instance that was constructed saw no allocation fail.
TEST(VeskAllocationFailure, ConstructionFailsWholeOrNotAtAll) {
    for (bool records : {true, false}) {
        plog::init<0>(plog::debug).setMaxSeverity(records ? plog::debug : plog::none);
        bool constructed = false;
        for (long succeed = 0; !constructed; ++succeed) {
            std::unique_ptr<Vesk> v;
            long failed = 0;
            try {
                test_support::FailingAllocations failing(succeed, 1);
                v = std::make_unique<Vesk>(iplug::InstanceInfo{});
                failed = failing.failed();
            } catch (const std::bad_alloc&) {
                continue;
            }
            plog::get<0>()->setMaxSeverity(plog::debug);
            if (failed == 0) constructed = true;
            if (!records) {
                EXPECT_EQ(failed, 0) << "constructed although allocation " << succeed << " failed";
            }
            v->OnParamReset(iplug::kReset);
            v->ResetProcessing();
            moveCutoff(*v, 700.0);
            EXPECT_TRUE(allFinite(runBlock(*v, signal(1024))));
            plog::get<0>()->setMaxSeverity(records ? plog::debug : plog::none);
        }
    }
    plog::get<0>()->setMaxSeverity(plog::debug);
}

// A block longer than the host announced, with no memory to be had: it runs in pieces of the buffers'
// size, allocating nothing, with the output of the same pieces as blocks of their own.
TEST(VeskAllocationFailure, LongerBlockRunsInPiecesWithoutAllocating) {
    auto v = makeReadyVesk();
    auto reference = makeReadyVesk();
    for (auto* p : {v.get(), reference.get()}) moveCutoff(*p, 900.0);
    const Channels x = signal(8192);

    BlockMemory block(x);
    long allocations = 0;
    {
        test_support::FailingAllocations noMemory(0);
        test_support::AllocationCounter counter;
        block.run(*v);
        allocations = counter.count();
    }
    const Channels& out = block.out;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(v->audioChain().scratch()[0].getNumFrames(), Vesk::kScratchFrames);

    Channels expected(2);
    for (int start = 0; start < 8192; start += 1024) {
        Channels piece(2);
        for (int c = 0; c < 2; ++c) piece[c].assign(x[c].begin() + start, x[c].begin() + start + 1024);
        const Channels o = runBlock(*reference, piece);
        for (int c = 0; c < 2; ++c) expected[c].insert(expected[c].end(), o[c].begin(), o[c].end());
    }
    EXPECT_EQ(out, expected);
}

// The announced maximum is prepared by the restart, off the audio thread; the block then runs whole and
// allocates nothing. Without memory the restart keeps the buffers it has and longer blocks run in pieces.
TEST(VeskAllocationFailure, AnnouncedBlockSizeIsPreparedByTheRestart) {
    for (bool memory : {true, false}) {
        auto v = makeReadyVesk();
        moveCutoff(*v, 1200.0);
        v->SetBlockSize(4096);
        if (memory) {
            v->ResetProcessing();
        } else {
            test_support::FailingAllocations noMemory(0);
            EXPECT_NO_THROW(v->ResetProcessing());
            EXPECT_GT(noMemory.failed(), 0);
        }
        BlockMemory block(signal(4096));
        EXPECT_EQ(test_support::allocationsIn([&] { block.run(*v); }), 0);
        EXPECT_TRUE(allFinite(block.out));
        EXPECT_EQ(v->audioChain().scratch()[0].getNumFrames(), memory ? 4096u : Vesk::kScratchFrames)
            << memory;
        EXPECT_EQ(v->audioChain().wetCopy().getNumFrames(), memory ? 4096u : Vesk::kScratchFrames) << memory;
        EXPECT_EQ(v->audioChain().filterWork().getNumFrames(), memory ? 4096u : Vesk::kScratchFrames)
            << memory;
        v->PollUIRefresh(); // frees the buffers the block replaced
    }
}

} // namespace
