// Editor-thread edits handed to the audio thread's process calls while both run: the host hears whole
// gestures only, and the last value.
#include "TestClapPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace clap_test;
using veskhost::clap::ClapHost;
using veskhost::clap::OutputEvents;

namespace {

TEST(ClapHostEditsThreads, EditorEditsArriveWholeWhileProcessing) {
    ClapHost host;
    auto* plugin = new TestClapPlugin(host.record());
    const clap_plugin* p = plugin->GetClapPlugin();
    ASSERT_TRUE(p->init(p));
    ASSERT_TRUE(p->activate(p, 48000.0, 1, 16));
    {
        ClapHost::AudioScope scope; // the audio thread starts and stops processing: here, before and after it
        ASSERT_TRUE(p->start_processing(p));
    }

    constexpr int kEdits = 3000;
    std::atomic<bool> done{false};
    OutputEvents out;
    std::thread audio([&] {
        float buffer[16] = {};
        float* channels[1] = {buffer};
        clap_audio_buffer bus{channels, nullptr, 1, 0, 0};
        clap_process process{};
        process.frames_count = 16;
        process.audio_inputs = process.audio_outputs = &bus;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.out_events = out.list();
        ClapHost::AudioScope scope;
        while (!done.load()) p->process(p, &process);
        p->process(p, &process); // the edits made before `done`
    });
    for (int i = 0; i < kEdits; ++i) {
        plugin->BeginInformHostOfParamChangeFromUI(1);
        plugin->SendParameterValueFromUI(1, (i % 3) / 2.0);
        plugin->EndInformHostOfParamChangeFromUI(1);
    }
    done.store(true);
    audio.join();

    std::vector<Gesture> got;
    ASSERT_TRUE(gestures(out.events(), got));
    // edits between two calls merge into one gesture; the host ends at the last value
    ASSERT_FALSE(got.empty());
    EXPECT_LE(got.size(), static_cast<size_t>(kEdits));
    for (const Gesture& g : got) EXPECT_EQ(g.id, 1u);
    EXPECT_EQ(got.back().value, static_cast<double>((kEdits - 1) % 3));
    {
        ClapHost::AudioScope scope;
        p->stop_processing(p);
    }
    p->deactivate(p);
    p->destroy(p);
}

} // namespace
