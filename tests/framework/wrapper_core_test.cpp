// The format-neutral wrapper core: block adaptation, state streams in pieces, host edits and the idle
// tick on a run loop, as a format wrapper uses them.
#include "framework/core/IPlugWrapperCore.h"
#include "framework/core/PollDispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace iplug;

namespace {

// Two parameters and the "1-1 2-2" I/O string, so blocks may have one or two channels.
Config makeConfig() {
    Config c;
    c.nParams = 2;
    c.channelIOStr = "1-1 2-2";
    return c;
}

// A run loop on a clock the test moves: Fire moves it one idle tick on and serves what is due. It takes
// only the idle tick's interval and counts its live timers in *liveTimers.
class ManualRunLoop : public PollDispatcher {
public:
    // The clock lambda returns mNow, so time in this loop moves only when Fire moves it.
    explicit ManualRunLoop(int* liveTimers) : PollDispatcher([this] { return mNow; }), mLive(liveTimers) {}
    // Subtracts the timers still held when the loop goes away, so liveTimers counts only live
    // ones.
    ~ManualRunLoop() override { *mLive -= NTimers(); }
    // Any interval other than the idle tick's gets id 0, the failure value, so the only timer this
    // loop can hold is the wrapper's idle tick; a successful start adds one to the count.
    int StartTimer(int intervalMs, TimerFunc func) override {
        if (intervalMs != kIdleTickIntervalMs) return 0;
        const int id = PollDispatcher::StartTimer(intervalMs, std::move(func));
        *mLive += id != 0 ? 1 : 0;
        return id;
    }
    // Counts the actual drop in NTimers, so stopping an unknown or already stopped id leaves the
    // count alone.
    void StopTimer(int id) override {
        const int before = NTimers();
        PollDispatcher::StopTimer(id);
        *mLive -= before - NTimers();
    }
    // Moves the clock by exactly one interval, which makes the idle timer due, then serves once.
    void Fire() {
        mNow += std::chrono::milliseconds(kIdleTickIntervalMs);
        ServeOnce();
    }

private:
    Clock::time_point mNow{};
    int* mLive;
};

// A wrapper of a made-up format: records what it tells the host and what the plug-in processes.
class TestWrapper : public IPlugWrapperCore {
public:
    // The format word "TEST" passed here is what GetAPIStr reports in the first test.
    TestWrapper() : IPlugWrapperCore(makeConfig(), "TEST") {
        GetParam(0)->InitDouble("a", 0.5, 0.0, 1.0, 0.001);
        GetParam(1)->InitDouble("b", 0.5, 0.0, 1.0, 0.001);
    }

    // the plug-in: scales by 2 and writes its inputs, which the host must never see
    void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override {
        pieces.push_back(nFrames);
        for (int ch = 0; ch < kMaxChannels; ++ch)
            for (int i = 0; i < nFrames; ++i) {
                outputs[ch][i] = 2.0 * inputs[ch][i];
                // The long-block test compares the host's inputs afterwards, so these writes must
                // land in the wrapper's copies and never in host memory.
                inputs[ch][i] = -1.0;
            }
        // These calls run inside process's AudioThreadScope, so they go to AddHostEditToBlock and
        // wait for the idle tick instead of reaching SendHostEdit.
        if (editInBlock) {
            BeginInformHostOfParamChange(1);
            InformHostOfParamChange(1, 0.25);
            EndInformHostOfParamChange(1);
        }
    }
    // Logged as "index@offset:value", with the normalised value cut to four characters and "?"
    // added when the source isn't kHost; for example, 1.5 at offset 12 is logged as "0@12:1.00"
    // after clamping.
    void OnParamChange(int idx, ParamChangeSource source, int offset) override {
        changes.push_back(std::to_string(idx) + "@" + std::to_string(offset) + ":" +
                          std::to_string(GetParam(idx)->GetNormalized()).substr(0, 4) +
                          (source == kHost ? "" : "?"));
    }

    // Logs "b" or "e" with the index for begin and end, and "v1=0.25" style for values.
    void SendHostEdit(HostEditKind kind, int idx, double value) override {
        const char* k = kind == HostEditKind::Begin ? "b" : kind == HostEditKind::End ? "e" : "v";
        told.push_back(k + std::to_string(idx) +
                       (kind == HostEditKind::Value ? "=" + std::to_string(value).substr(0, 4) : ""));
    }
    void AddHostEditToBlock(int idx, double value) override { inBlock.push_back({idx, value}); }

    // The scope marks the calls it covers as coming from the audio thread for as long as it lives.
    void process(const BlockAdapter::HostBlock& block) {
        AudioThreadScope scope(*this);
        ProcessHostBlock(block);
    }

    using IPlugWrapperCore::ApplyHostParamChange;
    using IPlugWrapperCore::ApplyHostParamValue;
    using IPlugWrapperCore::AttachRunLoop;
    using IPlugWrapperCore::DetachRunLoop;
    using IPlugWrapperCore::PrepareProcessing;
    using IPlugWrapperCore::ReadState;
    using IPlugWrapperCore::SetBypassed;
    using IPlugWrapperCore::SetParamFromHost;
    using IPlugWrapperCore::WriteState;

    // Observations read back by the tests; editInBlock switches on the in-block edits above.
    std::vector<int> pieces;
    std::vector<std::string> changes;
    std::vector<std::string> told;
    std::vector<std::pair<int, double>> inBlock;
    bool editInBlock = false;
};

// The Bus points into ptrs, so ptrs must outlive the block and must not grow after this call.
template <class T> BlockAdapter::Bus busOf(std::vector<std::vector<T>>& channels, std::vector<void*>& ptrs) {
    ptrs.clear();
    for (auto& c : channels) ptrs.push_back(c.data());
    return {ptrs.data(), static_cast<int>(ptrs.size())};
}

TEST(WrapperCore, SetsTheFormatWord) {
    TestWrapper w;
    EXPECT_STREQ(IPluginBase::GetAPIStr(), "TEST");
}

TEST(WrapperCore, LongBlocksRunInPreparedPiecesAndHostInputsStayUntouched) {
    for (const bool is64 : {false, true}) {
        TestWrapper w;
        ASSERT_TRUE(w.PrepareProcessing(1000));
        EXPECT_EQ(w.GetBlockSize(), 1000);
        // 2500 frames at a prepared size of 1000 run as pieces of 1000, 1000 and 500.
        const int n = 2500;
        std::vector<std::vector<float>> in32(2, std::vector<float>(n)), out32(2, std::vector<float>(n, 7.f));
        std::vector<std::vector<double>> in64(2, std::vector<double>(n)),
            out64(2, std::vector<double>(n, 7.0));
        for (int i = 0; i < n; ++i) {
            // The values 0, 0.25, 0.5 and 0.75 are exact in float, so the 32-bit outputs can be
            // compared exactly with the doubled 64-bit inputs.
            in32[0][i] = in64[0][i] = 0.25f * static_cast<float>(i % 4);
            in32[1][i] = in64[1][i] = -0.5f;
        }
        const auto in32Before = in32;
        const auto in64Before = in64;
        std::vector<void*> inPtrs, outPtrs;
        BlockAdapter::HostBlock block;
        block.is64 = is64;
        block.nFrames = n;
        block.inputs = is64 ? busOf(in64, inPtrs) : busOf(in32, inPtrs);
        block.outputs = is64 ? busOf(out64, outPtrs) : busOf(out32, outPtrs);
        w.process(block);

        EXPECT_EQ(w.pieces, (std::vector<int>{1000, 1000, 500}));
        EXPECT_EQ(in32, in32Before);
        EXPECT_EQ(in64, in64Before);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i) {
                const double expected = 2.0 * in64[ch][i];
                ASSERT_EQ(is64 ? out64[ch][i] : out32[ch][i], expected) << ch << " " << i;
            }
    }
}

TEST(WrapperCore, UnconnectedChannelsAreNotWrittenAndBypassCopies) {
    TestWrapper w;
    std::vector<std::vector<float>> in(1, std::vector<float>(16, 0.5f)), out(2, std::vector<float>(16, 7.f));
    std::vector<void*> inPtrs, outPtrs;
    BlockAdapter::HostBlock block;
    block.nFrames = 16;
    block.inputs = busOf(in, inPtrs);
    block.outputs = busOf(out, outPtrs);
    // One input pointer and a null second output show which channels the core reports as
    // connected.
    outPtrs[1] = nullptr; // the host left the second output unconnected
    w.process(block);
    EXPECT_TRUE(w.IsChannelConnected(kInput, 0));
    EXPECT_FALSE(w.IsChannelConnected(kInput, 1));
    EXPECT_TRUE(w.IsChannelConnected(kOutput, 0));
    EXPECT_FALSE(w.IsChannelConnected(kOutput, 1));
    // The connected output gets 2 * 0.5 = 1; the null one's vector keeps its 7s.
    EXPECT_EQ(out[0], std::vector<float>(16, 1.f));
    EXPECT_EQ(out[1], std::vector<float>(16, 7.f));

    w.SetBypassed(true);
    w.pieces.clear();
    w.process(block);
    EXPECT_TRUE(w.pieces.empty());
    // While bypassed the plug-in is never called and the input's 0.5 is copied to the output.
    EXPECT_EQ(out[0], std::vector<float>(16, 0.5f));
}

TEST(WrapperCore, PrepareRefusesNonsenseAndKeepsItsSize) {
    TestWrapper w;
    ASSERT_TRUE(w.PrepareProcessing(64));
    // Zero and negative sizes are refused, and the earlier size of 64 stays.
    EXPECT_FALSE(w.PrepareProcessing(0));
    EXPECT_FALSE(w.PrepareProcessing(-5));
    EXPECT_EQ(w.GetBlockSize(), 64);
}

TEST(WrapperCore, HostParameterChangesAreClampedAndNonFiniteIgnored) {
    TestWrapper w;
    EXPECT_TRUE(w.ApplyHostParamChange(0, 1.5, 12));
    EXPECT_TRUE(w.ApplyHostParamChange(1, -0.5, 0));
    EXPECT_FALSE(w.ApplyHostParamChange(1, std::numeric_limits<double>::quiet_NaN(), 0));
    EXPECT_FALSE(w.ApplyHostParamChange(2, 0.5, 0));
    EXPECT_TRUE(w.SetParamFromHost(1, 0.25));
    // NaN and index 2 returned false and logged nothing; 1.5 and -0.5 were clamped, and
    // SetParamFromHost logs offset -1.
    EXPECT_EQ(w.changes, (std::vector<std::string>{"0@12:1.00", "1@0:0.00", "1@-1:0.25"}));
}

// Plain values (CLAP) are taken as they are, clamped to the range; nothing goes through the
// normalised form.
TEST(WrapperCore, HostPlainValuesAreTakenExactly) {
    TestWrapper w;
    // A power-curve shape makes the normalised and plain values differ, so an exact 800 shows the
    // value went straight to the plain form.
    w.GetParam(0)->InitDouble("hz", 100.0, 1.0, 22000.0, 0.01, "", 0, "", IParam::ShapePowCurve(3.5));
    EXPECT_TRUE(w.ApplyHostParamValue(0, 800.0, 3));
    EXPECT_EQ(w.GetParam(0)->Value(), 800.0);
    EXPECT_TRUE(w.ApplyHostParamValue(0, 1e9, 0));
    EXPECT_EQ(w.GetParam(0)->Value(), 22000.0);
    EXPECT_FALSE(w.ApplyHostParamValue(0, std::numeric_limits<double>::infinity(), 0));
    EXPECT_FALSE(w.ApplyHostParamValue(5, 1.0, 0));
    // Only 800 and the clamped 1e9 were logged; infinity and index 5 were refused.
    EXPECT_EQ(w.changes.size(), 2u);
}

// A host stream that moves at most `step` bytes per call and fails after `failAt` bytes.
struct PieceStream {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    int step = 1;
    std::size_t failAt = std::numeric_limits<std::size_t>::max();
    // Takes at most step bytes per call; returns -1 once failAt bytes have been written.
    int write(const std::uint8_t* data, int size) {
        if (bytes.size() >= failAt) return -1;
        const int n = std::min(size, step);
        bytes.insert(bytes.end(), data, data + n);
        return n;
    }
    // Returns 0 at the end of the bytes and -1 once pos reaches failAt.
    int read(std::uint8_t* data, int size) {
        if (pos >= failAt) return -1;
        const int n = static_cast<int>(
            std::min<std::size_t>({static_cast<std::size_t>(std::min(size, step)), bytes.size() - pos}));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(pos), n, data);
        pos += static_cast<std::size_t>(n);
        return n;
    }
};

TEST(WrapperCore, StateTravelsThroughStreamsThatMoveFewerBytesThanAsked) {
    // Step 1 splits every value across many calls, 3 breaks the 8-byte values unevenly, and 4096
    // moves everything in one call.
    for (const int step : {1, 3, 4096}) {
        TestWrapper saved;
        saved.SetParamFromHost(0, 0.125);
        saved.SetBypassed(true);
        PieceStream stream;
        stream.step = step;
        ASSERT_TRUE(saved.WriteState([&](const std::uint8_t* d, int n) { return stream.write(d, n); }, true));
        // Two doubles for the two parameters, then a four-byte bypass flag: 20 bytes.
        EXPECT_EQ(stream.bytes.size(), 2 * sizeof(double) + 4);

        TestWrapper restored;
        ASSERT_TRUE(restored.ReadState([&](std::uint8_t* d, int n) { return stream.read(d, n); }, true));
        EXPECT_EQ(restored.GetParam(0)->GetNormalized(), 0.125);
        EXPECT_TRUE(restored.IsBypassed());
    }
}

// A state without the bypass flag (what a format without one saves) restores with bypass off; one cut
// anywhere else fails.
TEST(WrapperCore, StateStreamsThatFailOrEndEarlyFailTheLoad) {
    TestWrapper source;
    PieceStream full;
    ASSERT_TRUE(source.WriteState([&](const std::uint8_t* d, int n) { return full.write(d, n); }, true));
    // Every cut from 0 to 19 bytes: writing must fail, reading from a stream that fails must fail,
    // and reading from a shorter stream must fail except at one length.
    for (std::size_t cut = 0; cut < full.bytes.size(); ++cut) {
        PieceStream failing;
        failing.failAt = cut;
        EXPECT_FALSE(
            source.WriteState([&](const std::uint8_t* d, int n) { return failing.write(d, n); }, true));

        PieceStream reading = full;
        reading.failAt = cut;
        TestWrapper w;
        EXPECT_FALSE(w.ReadState([&](std::uint8_t* d, int n) { return reading.read(d, n); }, true)) << cut;

        PieceStream truncated;
        truncated.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // 16 bytes means both parameters and no bypass flag, which must load.
        const bool chunkOnly = cut == 2 * sizeof(double); // ends where the bypass flag would begin
        EXPECT_EQ(w.ReadState([&](std::uint8_t* d, int n) { return truncated.read(d, n); }, true), chunkOnly)
            << cut;
    }
    // a stream that takes nothing is a failure, not an endless loop
    EXPECT_FALSE(source.WriteState([](const std::uint8_t*, int) { return 0; }, false));
}

TEST(WrapperCore, BlockEditsGoToTheBlockAndReachTheHostAtTheIdleTick) {
    int liveTimers = 0;
    TestWrapper w;
    auto loop = std::make_unique<ManualRunLoop>(&liveTimers);
    ManualRunLoop* manual = loop.get();
    // Attaching starts the idle timer on the new loop, which liveTimers then shows as 1.
    w.AttachRunLoop(std::move(loop));
    EXPECT_EQ(liveTimers, 1);
    EXPECT_TRUE(w.HasIdleTimer());

    w.editInBlock = true;
    std::vector<std::vector<double>> in(2, std::vector<double>(8)), out(2, std::vector<double>(8));
    std::vector<void*> inPtrs, outPtrs;
    BlockAdapter::HostBlock block;
    block.is64 = true;
    block.nFrames = 8;
    block.inputs = busOf(in, inPtrs);
    block.outputs = busOf(out, outPtrs);
    w.process(block);
    w.process(block);
    // Each block queued one edit, and nothing reached SendHostEdit during processing.
    EXPECT_EQ(w.inBlock, (std::vector<std::pair<int, double>>{{1, 0.25}, {1, 0.25}}));
    EXPECT_TRUE(w.told.empty()); // never from the audio thread
    manual->Fire();
    // The two queued edits of parameter 1 reach the host at the tick as a single begin, value and
    // end.
    EXPECT_EQ(w.told, (std::vector<std::string>{"b1", "v1=0.25", "e1"}));

    // off the audio thread: at once
    w.told.clear();
    w.BeginInformHostOfParamChange(0);
    // Outside AudioThreadScope a begin reaches SendHostEdit at once.
    EXPECT_EQ(w.told, (std::vector<std::string>{"b0"}));
}

TEST(WrapperCore, ARunLoopCarriesOneIdleTimerAtMost) {
    int liveTimers = 0;
    {
        TestWrapper w;
        w.AttachRunLoop(std::make_unique<ManualRunLoop>(&liveTimers));
        w.AttachRunLoop(std::make_unique<ManualRunLoop>(&liveTimers));
        // The second attach replaces the first loop, whose timer goes away, so only one stays
        // live.
        EXPECT_EQ(liveTimers, 1);
        w.DetachRunLoop();
        EXPECT_EQ(liveTimers, 0);
        EXPECT_FALSE(w.HasIdleTimer());
        // A second detach with no loop attached does nothing.
        w.DetachRunLoop();
        w.AttachRunLoop(std::make_unique<ManualRunLoop>(&liveTimers));
        EXPECT_NE(w.GetRunLoop(), nullptr);
    }
    // The attached loop's timer was still live at the end of the scope and is gone once the
    // instance is destroyed.
    EXPECT_EQ(liveTimers, 0); // the instance's end stops its timer
}

} // namespace
