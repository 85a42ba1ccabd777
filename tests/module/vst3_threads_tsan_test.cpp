// Vesk.vst3 with the host's threads at once: the audio thread processes blocks with automation, bypass
// and controllers driving a binding; the main thread sets parameters, saves and restores the state and
// runs the idle timer that hands the controller edits to the component handler.
#include "plugin/Vesk.h"
#include "support/Vst3Render.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace module_test;

TEST(Vst3Threads, AudioAndMainThreadsAtOnce) {
    LoadedModule module;
    TestHostContext context;
    RecordingHandler handler;
    ModuleRender render(module, 48000.0, 2, kSample64, 256, static_cast<IHostApplication*>(&context));
    render.instance.controller->setComponentHandler(&handler);
    const std::vector<uint8_t> bound = stateWithBinding(saveState(render.instance));
    ASSERT_EQ(loadState(render.instance, bound), kResultOk);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        const Channels in = makeSignal(2, 256, 7);
        for (int b = 0; !stop.load(); ++b) {
            const double x = (b % 128) / 127.0;
            const Channels out = render.block(in, {{kFirstCCId + 20, b % 256, x},
                                                   {Vesk::ParamMix, 0, 1.0 - x},
                                                   {Vesk::ParamFltHz, 17, x},
                                                   {kBypassId, 0, (b / 64) % 2 ? 1.0 : 0.0}});
            for (const auto& ch : out)
                for (double s : ch)
                    if (!std::isfinite(s)) finite = false;
        }
    });

    // a count of turns, not a time: as much work on a fast machine as on a slow one
    for (int i = 0; i < 60000; ++i) {
        IEditController* ctl = render.instance.controller;
        ctl->setParamNormalized(static_cast<ParamID>(i % Vesk::ParamCount), (i % 11) / 10.0);
        context.fireTimers();
        if (i % 20 == 0) {
            EXPECT_EQ(loadState(render.instance, i % 40 ? bound : saveState(render.instance), 17), kResultOk);
        }
        for (int p = 0; p < Vesk::ParamCount; ++p) {
            const double n = ctl->getParamNormalized(static_cast<ParamID>(p));
            ASSERT_GE(n, 0.0);
            ASSERT_LE(n, 1.0);
        }
        handler.edits.clear();
    }
    stop = true;
    audio.join();
    context.fireTimers();
    render.instance.controller->setComponentHandler(nullptr);
    EXPECT_TRUE(finite.load());
}
