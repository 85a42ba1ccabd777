// The VST 2.4 module under three threads at once: the audio thread processes with MIDI controllers
// that move a bound parameter, another thread sets parameters, and the main thread reads values and
// texts. The controller edits reach the host as complete begin-edit, automate, end-edit brackets, on
// the main thread only, the last of them with the last controller value.
#include "host/PluginLoader.h"
#include "host/vst2/Vst2Plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using veskhost::vst2::Vst2Plugin;

namespace {

// A bare state chunk (version 1.1.8) binding controller 20 to "order"; the values follow as saved.
std::vector<uint8_t> boundState(const std::vector<uint8_t>& bank) {
    std::vector<uint8_t> state(bank.begin() + 18, bank.end());
    std::vector<uint8_t> block;
    auto put = [&](const auto& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        block.insert(block.end(), p, p + sizeof v);
    };
    put(uint64_t{1}), put(int32_t{20}), put(uint64_t{1}), put(int32_t{3}), put(int32_t{20}), put(0.0),
        put(1.0);
    state.erase(state.begin() + 4, state.begin() + 12);
    state.insert(state.begin() + 4, block.begin(), block.end());
    return state;
}

} // namespace

TEST(Vst2Threads, AudioSetterAndMainThreadsAtOnce) {
    auto loaded = veskhost::loadPlugin(VESK_VST2_MODULE);
    auto& plugin = dynamic_cast<Vst2Plugin&>(*loaded);
    plugin.setState(boundState(plugin.state()));
    veskhost::ProcessConfig config;
    config.maxBlock = 64;
    plugin.start(config);
    AEffect* effect = plugin.effect();
    const auto mainThread = std::this_thread::get_id();

    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<double> in(64, 0.25), out0(64), out1(64);
        const double* ip[2] = {in.data(), in.data()};
        double* op[2] = {out0.data(), out1.data()};
        for (int b = 0; b < 400; ++b) {
            veskhost::HostEvent cc;
            cc.kind = veskhost::HostEvent::Kind::ControlChange;
            cc.channel = b % 16, cc.controller = 20, cc.value = b % 128;
            plugin.process(ip, op, 64, {&cc, 1});
        }
        done = true;
    });
    std::thread setter([&] {
        for (int i = 0; !done; i = (i + 1) % 15) effect->setParameter(effect, i == 3 ? 5 : i, 0.5f);
    });
    char text[64];
    while (!done) {
        for (int i = 0; i < 15; ++i) {
            effect->getParameter(effect, i);
            plugin.dispatch(effGetParamDisplay, i, 0, text);
        }
    }
    audio.join();
    setter.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    plugin.dispatch(effGetVstVersion); // a main-thread call after the last block hands over the rest
    plugin.stop();

    // brackets in order: begin, values, end; never two open at once for the one parameter
    const auto calls = plugin.editCalls();
    ASSERT_GE(calls.size(), 3u);
    bool open = false;
    float lastValue = -1.0f;
    for (const auto& call : calls) {
        ASSERT_EQ(call.thread, mainThread);
        ASSERT_EQ(call.index, 3);
        if (call.opcode == audioMasterBeginEdit) {
            ASSERT_FALSE(open);
            open = true;
        } else if (call.opcode == audioMasterAutomate) {
            ASSERT_TRUE(open);
            lastValue = call.value;
        } else {
            ASSERT_EQ(call.opcode, audioMasterEndEdit);
            ASSERT_TRUE(open);
            open = false;
        }
    }
    EXPECT_FALSE(open);
    EXPECT_FLOAT_EQ(lastValue, 399 % 128 / 127.0f);
}
