// The audio thread updates the model every block, a reset thread updates it like a processing reset,
// and the editor thread takes the values and lowers the flags, all at once.
#include "plimo/HostInfoModel.h"

#include "plog/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

namespace {

struct FakePlugin {
    std::atomic<double> sampleRate{48000.0};
    std::atomic<double> samplePos{0.0};
    std::array<std::atomic<bool>, 2> inputs{true, true};
    std::atomic<long> refreshRequests{0};

    double GetSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    double GetSamplePos() const { return samplePos.load(std::memory_order_relaxed); }
    int MaxNChannels(iplug::ERoute) const { return 2; }
    bool IsChannelConnected(iplug::ERoute r, int ch) const {
        return r == iplug::kOutput || inputs[static_cast<std::size_t>(ch)].load(std::memory_order_relaxed);
    }
    void requestUIRefresh() { refreshRequests.fetch_add(1, std::memory_order_relaxed); }
};

struct CountingSink : plog::IAppender {
    std::atomic<long> records{0};
    void write(const plog::Record&) override { records.fetch_add(1, std::memory_order_relaxed); }
};

} // namespace

TEST(HostInfoModelConcurrency, AudioResetAndEditorThreadsShareTheModel) {
    CountingSink sink;
    plog::init<0>(plog::debug, &sink);

    FakePlugin plugin;
    plimo::HostInfoModel<FakePlugin> model(&plugin, &FakePlugin::requestUIRefresh);
    std::atomic<bool> audioDone{false};
    std::atomic<long> editorTakes{0};
    std::latch start(3);
    // At least kBlocks blocks, and on until the editor has taken a few snapshots; never more than kMaxBlocks.
    constexpr int kBlocks = 100000;
    constexpr int kMaxBlocks = 50 * kBlocks;
    auto blockSize = [](int block) -> std::uint64_t { return block % 3000 < 1500 ? 64 : 128; };
    int lastBlock = 0;

    std::thread audio([&] {
        start.arrive_and_wait();
        for (int block = 0; block < kMaxBlocks; ++block) {
            if (block >= kBlocks && editorTakes.load(std::memory_order_relaxed) >= 100) break;
            plugin.samplePos.store(static_cast<double>(block) * 64.0, std::memory_order_relaxed);
            if (block % 5000 == 0) plugin.inputs[1].store(block % 10000 == 0, std::memory_order_relaxed);
            if (block % 7000 == 0) plugin.sampleRate.store(block % 14000 == 0 ? 48000.0 : 44100.0);
            model.updateBufSize(blockSize(block));
            lastBlock = block;
        }
        audioDone.store(true, std::memory_order_release);
    });

    std::thread reset([&] {
        start.arrive_and_wait();
        while (!audioDone.load(std::memory_order_acquire)) {
            model.updateHostTime();
            model.updateSampleRate();
            model.raiseHostTimeChanged();
            model.raiseSampleRateChanged();
            model.raiseBufSizeChanged();
            std::this_thread::yield();
        }
    });

    long taken = 0;
    bool valuesValid = true;
    std::thread editor([&] {
        start.arrive_and_wait();
        while (!audioDone.load(std::memory_order_acquire)) {
            const auto c = model.takeChanges();
            editorTakes.fetch_add(1, std::memory_order_relaxed);
            if (c.sampleRateChanged || c.bufSizeChanged) ++taken;
            valuesValid = valuesValid &&
                          (c.sampleRate == 0 || c.sampleRate == 44100 || c.sampleRate == 48000) &&
                          (c.bufSize == 0 || c.bufSize == 64 || c.bufSize == 128) && c.inputChans <= 2 &&
                          (c.outputChans == 0 || c.outputChans == 2);
        }
    });

    audio.join();
    reset.join();
    editor.join();
    plog::get<0>()->editAppenders([&](std::vector<plog::IAppender*>& sinks) { std::erase(sinks, &sink); });

    EXPECT_TRUE(valuesValid);
    EXPECT_GT(taken, 0);
    EXPECT_GT(plugin.refreshRequests.load(), 0);
    EXPECT_GT(sink.records.load(), 0);

    // The reset thread may store a sample position or rate it read before the audio thread's last block
    // after that block: the model then holds a value an earlier block saw, never another one.
    const auto last = model.takeChanges();
    EXPECT_EQ(last.bufSize, blockSize(lastBlock));
    EXPECT_TRUE(last.sampleRate == 44100u || last.sampleRate == 48000u) << last.sampleRate;
    EXPECT_EQ(last.inputChans, plugin.inputs[1].load() ? 2u : 1u);
    EXPECT_EQ(last.outputChans, 2u);
    const float position = last.lastSamplePosition;
    EXPECT_TRUE(position >= 0.0f && position <= static_cast<float>(lastBlock * 64.0) &&
                std::fmod(position, 64.0f) == 0.0f)
        << position;

    // The next block brings every value up to the host's.
    model.updateBufSize(blockSize(lastBlock));
    const auto next = model.takeChanges();
    EXPECT_EQ(next.sampleRate, static_cast<std::uint64_t>(plugin.GetSampleRate()));
    EXPECT_EQ(next.lastSamplePosition, static_cast<float>(lastBlock * 64.0));
}
