// The VST 2.4 module and Vesk.vst3, both driven through vesk-host's library, render the same samples
// and save the same state chunk.
#include "host/PluginLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

using veskhost::HostEvent;
using veskhost::Plugin;

namespace {

using Channels = std::vector<std::vector<double>>;

constexpr uint32_t kOrder = 3, kMix = 5, kFltHz = 10, kFltPosition = 13, kCompression = 0;

Channels signal(int channels, int frames, int seed) {
    Channels out(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
    unsigned state = 777u + static_cast<unsigned>(seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            const double noise = (state >> 9) * (1.0 / 8388608.0) - 1.0;
            out[c][i] = static_cast<float>(0.5 * std::sin(0.05 * (i + 300 * seed) + c) + 0.3 * noise);
        }
    return out;
}

// The plug-in's state chunk with the binding {20: [{order, cc 20, 0.0, 1.0}]} in place of the empty map.
std::vector<uint8_t> withBinding(std::vector<uint8_t> stateChunk) {
    std::vector<uint8_t> block;
    auto put = [&](const auto& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        block.insert(block.end(), p, p + sizeof v);
    };
    put(uint64_t{1}), put(int32_t{20}), put(uint64_t{1});
    put(int32_t{kOrder}), put(int32_t{20}), put(0.0), put(1.0);
    stateChunk.erase(stateChunk.begin() + 4, stateChunk.begin() + 12);
    stateChunk.insert(stateChunk.begin() + 4, block.begin(), block.end());
    return stateChunk;
}

Channels render(Plugin& plugin, int channels, int precision) {
    veskhost::ProcessConfig config;
    config.sampleRate = 44100.0;
    config.maxBlock = 8192;
    config.channels = channels;
    config.precision = precision;
    plugin.start(config);
    const int sizes[] = {1, 17, 512, 8192, 17, 1, 512, 300};
    // the interface carries parameter values as floats: these are exact in both
    const double values[] = {0.125, 0.375, 0.8125, 0.5, 1.0, 0.0, 0.625, 0.25};
    Channels all(static_cast<size_t>(channels));
    for (int b = 0; b < static_cast<int>(std::size(sizes)); ++b) {
        const int n = sizes[b];
        const Channels in = signal(channels, n, b);
        Channels out(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(n)));
        std::vector<HostEvent> events;
        auto param = [&](uint32_t id, int offset, double v) {
            HostEvent e;
            e.paramId = id, e.offset = offset, e.normalized = v;
            events.push_back(e);
        };
        param(kCompression, 0, values[(b + 1) % 8]);
        param(kMix, n / 2, values[(b + 3) % 8]);
        param(kFltPosition, 0, values[(b + 5) % 8]);
        param(kFltHz, 0, 0.875);
        if (b % 3 == 2) param(kOrder, 0, values[b]);
        if (b % 3 == 1) {
            HostEvent cc;
            cc.kind = HostEvent::Kind::ControlChange;
            cc.offset = n - 1, cc.controller = 20, cc.value = 17 * b;
            events.push_back(cc);
        }
        std::vector<const double*> ip;
        std::vector<double*> op;
        for (int c = 0; c < channels; ++c) ip.push_back(in[c].data()), op.push_back(out[c].data());
        plugin.process(ip.data(), op.data(), n, events);
        for (int c = 0; c < channels; ++c) all[c].insert(all[c].end(), out[c].begin(), out[c].end());
    }
    plugin.stop();
    return all;
}

class Vst2AgainstVst3 : public ::testing::TestWithParam<std::tuple<int, int>> {};

} // namespace

TEST_P(Vst2AgainstVst3, SameSamplesAndState) {
    const auto [channels, precision] = GetParam();
    auto vst3 = veskhost::loadPlugin(VESK_VST3_BUNDLE);
    auto vst2 = veskhost::loadPlugin(VESK_VST2_MODULE);
    ASSERT_EQ(vst2->info().format, "VST2");

    // the same binding in both: VST3 takes its state and bypass flag, VST 2.4 a bare state chunk
    std::vector<uint8_t> vst3State = vst3->state();
    const std::vector<uint8_t> bound = withBinding({vst3State.begin(), vst3State.end() - 4});
    std::vector<uint8_t> vst3Bound = bound;
    vst3Bound.insert(vst3Bound.end(), vst3State.end() - 4, vst3State.end());
    vst3->setState(vst3Bound);
    vst2->setState(bound);

    const Channels a = render(*vst3, channels, precision);
    const Channels b = render(*vst2, channels, precision);
    ASSERT_EQ(a.size(), b.size());
    for (size_t c = 0; c < a.size(); ++c) {
        ASSERT_EQ(a[c].size(), b[c].size());
        for (size_t i = 0; i < a[c].size(); ++i)
            ASSERT_EQ(a[c][i], b[c][i]) << "channel " << c << " frame " << i;
    }

    // the bank's one slot, "Empty", holds the state chunk Vesk.vst3 writes before its bypass flag
    vst3State = vst3->state();
    const std::vector<uint8_t> bank = vst2->state();
    const std::vector<uint8_t> inner(bank.begin() + 18, bank.end());
    EXPECT_EQ(inner, std::vector<uint8_t>(vst3State.begin(), vst3State.end() - 4));

#ifdef VESK_CLAP_MODULE
    // Vesk.clap saves the bare state chunk: the same bytes
    auto clap = veskhost::loadPlugin(VESK_CLAP_MODULE);
    clap->setState(inner);
    EXPECT_EQ(clap->state(), inner);
#endif

    // and each module restores the other's
    auto vst2Again = veskhost::loadPlugin(VESK_VST2_MODULE);
    vst2Again->setState(vst3State);
    EXPECT_EQ(vst2Again->state(), bank);
}

INSTANTIATE_TEST_SUITE_P(ChannelsAndPrecision, Vst2AgainstVst3,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(32, 64)));

// The interface has no flush: a controller sent with a flush reaches the plug-in with the next block,
// as one at the start of that block does.
TEST(Vst2Flush, ControllerGoesWithTheNextBlock) {
    veskhost::ProcessConfig config;
    config.maxBlock = 64;
    HostEvent cc;
    cc.kind = HostEvent::Kind::ControlChange;
    cc.channel = 3, cc.controller = 20, cc.value = 100;
    std::vector<double> in(64, 0.25), out0(64), out1(64);
    const double* ip[2] = {in.data(), in.data()};
    double* op[2] = {out0.data(), out1.data()};
    std::vector<uint8_t> bound, states[2];
    for (int flushed = 0; flushed < 2; ++flushed) {
        auto plugin = veskhost::loadPlugin(VESK_VST2_MODULE);
        const std::vector<uint8_t> bank = plugin->state();
        plugin->setState(withBinding({bank.begin() + 18, bank.end()}));
        bound = plugin->state();
        plugin->start(config);
        if (flushed) plugin->process(nullptr, nullptr, 0, {&cc, 1});
        plugin->process(ip, op, 64,
                        flushed ? std::span<const HostEvent>() : std::span<const HostEvent>(&cc, 1));
        states[flushed] = plugin->state();
        plugin->stop();
    }
    EXPECT_NE(states[0], bound); // the controller moved "order"
    EXPECT_EQ(states[1], states[0]);
}
