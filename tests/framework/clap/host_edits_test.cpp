// Edits made on the plug-in side outside a host call reach the host through request_flush and the
// params flush, or in the next process call; never from the audio thread to the host's functions.
#include "TestClapPlugin.h"

#include <gtest/gtest.h>

using namespace clap_test;
using veskhost::clap::ClapHost;
using veskhost::clap::OutputEvents;

namespace {

const clap_plugin_params* params(const clap_plugin* p) {
    return static_cast<const clap_plugin_params*>(p->get_extension(p, CLAP_EXT_PARAMS));
}

void edit(TestClapPlugin& plugin, int idx, double normalized) {
    plugin.BeginInformHostOfParamChangeFromUI(idx);
    plugin.SendParameterValueFromUI(idx, normalized);
    plugin.EndInformHostOfParamChangeFromUI(idx);
}

TEST(ClapHostEdits, OutsideProcessingThroughRequestFlush) {
    ClapHost host;
    auto* plugin = new TestClapPlugin(host.record());
    const clap_plugin* p = plugin->GetClapPlugin();
    ASSERT_TRUE(p->init(p));
    edit(*plugin, 0, 0.25);
    edit(*plugin, 1, 1.0);
    EXPECT_TRUE(host.takeFlushRequest());

    OutputEvents out;
    params(p)->flush(p, nullptr, out.list());
    std::vector<Gesture> got;
    ASSERT_TRUE(gestures(out.events(), got));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 0u);
    EXPECT_EQ(got[0].value, plugin->GetParam(0)->Value()); // the plain value, as set
    EXPECT_EQ(got[1].id, 1u);
    EXPECT_EQ(got[1].value, 2.0);

    OutputEvents again;
    params(p)->flush(p, nullptr, again.list());
    EXPECT_TRUE(again.events().empty());
    p->destroy(p);
}

TEST(ClapHostEdits, WhileProcessingInTheNextProcessCall) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    ClapHost host;
    auto* plugin = new TestClapPlugin(host.record());
    const clap_plugin* p = plugin->GetClapPlugin();
    ASSERT_TRUE(p->init(p));
    ASSERT_TRUE(p->activate(p, 48000.0, 1, 32));
    ASSERT_TRUE(p->start_processing(p));
    edit(*plugin, 1, 0.5);

    float buffer[32] = {};
    float* channels[1] = {buffer};
    clap_audio_buffer bus{channels, nullptr, 1, 0, 0};
    OutputEvents out;
    clap_process process{};
    process.frames_count = 32;
    process.audio_inputs = process.audio_outputs = &bus;
    process.audio_inputs_count = process.audio_outputs_count = 1;
    process.out_events = out.list();
    ASSERT_EQ(p->process(p, &process), CLAP_PROCESS_CONTINUE);
    std::vector<Gesture> got;
    ASSERT_TRUE(gestures(out.events(), got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, 1.0);
    p->destroy(p);
}

// Without the host's params extension, edits wait for a process call and nothing is requested.
TEST(ClapHostEdits, HostWithoutParamsExtension) {
    ClapHost host;
    host.offerExtensions = false;
    auto* plugin = new TestClapPlugin(host.record());
    const clap_plugin* p = plugin->GetClapPlugin();
    ASSERT_TRUE(p->init(p));
    edit(*plugin, 0, 1.0);
    EXPECT_FALSE(host.takeFlushRequest());
    OutputEvents out;
    params(p)->flush(p, nullptr, out.list());
    std::vector<Gesture> got;
    ASSERT_TRUE(gestures(out.events(), got));
    EXPECT_EQ(got.size(), 1u);
    p->destroy(p);
}

} // namespace
