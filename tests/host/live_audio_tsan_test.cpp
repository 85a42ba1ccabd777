// LiveAudio's thread processing a built module in real time while the main thread reads and sets
// parameters and saves the state, as `vesk-host edit` does beside the editor; in this process, so
// ThreadSanitizer sees both threads.
#include "host/EventLoop.h"
#include "host/LiveAudio.h"
#include "host/PluginLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace veskhost;

namespace {

void runBeside(const std::string& module) {
    EventLoop loop;
    auto plugin = loadPlugin(module, &loop);
    ASSERT_FALSE(plugin->parameters().empty()) << module;
    const ParameterInfo* param = &plugin->parameters().front();
    ProcessConfig config;
    config.offline = false;
    config.maxBlock = 64;
    HostEvent cc;
    cc.kind = HostEvent::Kind::ControlChange;
    cc.controller = 74;
    cc.value = 100;
    LiveAudio audio(*plugin, config, SignalKind::Noise, {{100, cc}, {2000, cc}});
    audio.start();
    for (int i = 0; i < 40; ++i) {
        plugin->setParameter(param->id, (i % 10) / 10.0);
        EXPECT_GE(plugin->parameterValue(param->id), 0.0);
        EXPECT_FALSE(plugin->state().empty());
        loop.runFor(std::chrono::milliseconds(2));
    }
    while (audio.blocks() < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    audio.stop();
    EXPECT_TRUE(audio.failure().empty()) << audio.failure();
}

} // namespace

TEST(LiveAudioThreads, Vst3Module) { runBeside(VESK_VST3_BUNDLE); }
TEST(LiveAudioThreads, ClapModule) { runBeside(VESK_CLAP_MODULE); }
#ifdef VESK_VST2_MODULE
TEST(LiveAudioThreads, Vst2Module) { runBeside(VESK_VST2_MODULE); }
#endif
