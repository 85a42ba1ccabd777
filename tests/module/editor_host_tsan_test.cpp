// Host changes reach the open editor of each module while the host's audio thread processes blocks full
// of them and its main thread sets parameters and serves the editor: the audio thread hands them over,
// the editor's idle tick takes them, and the last value is what the editor shows.
#include "support/ModuleEditorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace vesk_test;

namespace {

TEST_F(ModuleEditor, AudioThreadAndMainThreadChangeParametersWhileTheEditorIsOpen) {
    constexpr double kLast = 0.85;
    // each module, then Vesk.vst3 in a host whose context offers no run loop (the frame's runs the tick)
    for (std::size_t host = 0; host <= std::size(kModules); ++host) {
        const bool frameOnly = host == std::size(kModules);
        SCOPED_TRACE(frameOnly ? "VST3, run loop on the frame only" : kModules[host].name);
        if (frameOnly)
            loadVst3WithRunLoopOnFrameOnly(true);
        else
            load(kModules[host], true);
        open();
        std::atomic<bool> done{false};
        std::thread audio([&] {
            for (int i = 0; !done.load(); ++i) {
                const double v = (i % 97) / 97.0;
                block(config.maxBlock,
                      {change(Vesk::ParamCompressionAmnt, v), change(Vesk::ParamMix, 1.0 - v)});
                block(0, {change(Vesk::ParamSoftness, v)});
            }
        });
        for (int i = 0; i < 25; ++i) {
            plugin->setParameter(Vesk::ParamMix, (i % 11) / 11.0);
            loop.runFor(std::chrono::milliseconds(20));
        }
        done = true;
        audio.join();

        process(config.maxBlock, {change(Vesk::ParamCompressionAmnt, kLast)});
        loop.runFor(std::chrono::milliseconds(200));
        EXPECT_NEAR(plugin->parameterValue(Vesk::ParamCompressionAmnt), kLast, 1e-6);
        const std::vector<uint32_t> shownLast = shown(layout().compKnob);
        reopen();
        EXPECT_EQ(shown(layout().compKnob), shownLast) << "the editor does not show the last value";
        TearDown();
    }
}

} // namespace
