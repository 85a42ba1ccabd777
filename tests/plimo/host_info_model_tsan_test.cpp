// The audio thread updates the model every block, a reset thread updates it like a processing reset,
// and the editor thread takes the values and lowers the flags, all at once.
#include "plimo/HostInfoModel.h"

#include "plog/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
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
    constexpr int kBlocks = 100000;

    std::thread audio([&] {
        for (int block = 0; block < kBlocks; ++block) {
            plugin.samplePos.store(static_cast<double>(block) * 64.0, std::memory_order_relaxed);
            if (block % 5000 == 0) plugin.inputs[1].store(block % 10000 == 0, std::memory_order_relaxed);
            if (block % 7000 == 0) plugin.sampleRate.store(block % 14000 == 0 ? 48000.0 : 44100.0);
            model.updateBufSize(block % 3000 < 1500 ? 64 : 128);
        }
        audioDone.store(true, std::memory_order_release);
    });

    std::thread reset([&] {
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
        while (!audioDone.load(std::memory_order_acquire)) {
            const auto c = model.takeChanges();
            if (c.sampleRateChanged || c.bufSizeChanged) ++taken;
            valuesValid = valuesValid && (c.sampleRate == 0 || c.sampleRate == 44100 || c.sampleRate == 48000) &&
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

    // Once every thread is done, the editor sees the last block's values.
    const auto last = model.takeChanges();
    EXPECT_EQ(last.bufSize, (kBlocks - 1) % 3000 < 1500 ? 64u : 128u);
    EXPECT_EQ(last.sampleRate, static_cast<std::uint64_t>(plugin.GetSampleRate()));
    EXPECT_EQ(last.inputChans, plugin.inputs[1].load() ? 2u : 1u);
    EXPECT_EQ(last.outputChans, 2u);
    EXPECT_EQ(last.lastSamplePosition, static_cast<float>((kBlocks - 1) * 64.0));
}
