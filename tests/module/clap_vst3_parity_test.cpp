// Vesk.clap and Vesk.vst3 loaded side by side through vesk-host's format-neutral Plugin interface: the
// same settings, automation, controllers and state give the same output sample for sample, and the
// same state bytes.
#include "host/PluginLoader.h"
#include "plugin/Vesk.h"
#include "support/Vst3Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using veskhost::HostEvent;
using veskhost::Plugin;

namespace {

// A parameter value at an absolute sample position, with `plain` in the parameter's own units;
// each format's normalised value is worked out from it by normalized(). In `Script::settings` the
// sample field is never read.
struct Change {
    int64_t sample;
    uint32_t id;
    double plain;
};
// A MIDI controller message at an absolute sample position. `channel` counts from 0, so 15 is the
// last of the 16 channels.
struct Controller {
    int64_t sample;
    int channel; // 0..15
    int number;
    int value;
};
// Everything both modules are fed. `blocks` must not be empty, because render dereferences its
// largest element and takes the block index modulo its size.
struct Script {
    double rate = 48000.0;
    int channels = 2;
    int precision = 64;
    std::vector<int> blocks; // cycled
    std::vector<Change> settings;
    std::vector<Change> automation;      // sorted by sample
    std::vector<Controller> controllers; // sorted by sample
};

// The normalised value that reaches the plug-in as `plain`; the value must survive the format's
// conversion exactly, or the comparison would measure the host's rounding instead of the modules.
double normalized(const Plugin& p, uint32_t id, double plain) {
    // The value is converted to normalised and back, and the round trip must give the same double
    // exactly. Otherwise the two formats could each round a setting their own way, and a sample
    // mismatch would not point to the modules.
    const double n = p.plainToNormalized(id, plain);
    EXPECT_EQ(p.normalizedToPlain(id, n), plain) << p.info().format << " parameter " << id << " at " << plain;
    return n;
}

module_test::Channels render(Plugin& p, const Script& s, const module_test::Channels& input) {
    // Settings are applied before start() so the instance starts with them. They are sent a second
    // time as events at offset 0 of the first block.
    for (const Change& c : s.settings) p.setParameter(c.id, normalized(p, c.id, c.plain));
    veskhost::ProcessConfig config;
    config.sampleRate = s.rate;
    config.channels = s.channels;
    config.precision = s.precision;
    // maxBlock is the largest entry of the cycled list, so no block ever passes the configured
    // maximum.
    config.maxBlock = *std::max_element(s.blocks.begin(), s.blocks.end());
    p.start(config);

    // The block loop runs over input[0]'s length, so every input channel must be at least that
    // long. `out` gets one channel per input channel, not per `s.channels`.
    const auto total = static_cast<int64_t>(input[0].size());
    module_test::Channels out(input.size(), std::vector<double>(input[0].size()));
    std::vector<HostEvent> events;
    size_t nextChange = 0, nextController = 0;
    // Block b takes blocks[b % size], cut to the frames that remain. With {17, 1, 512, 8192, 3}
    // and 17000 frames, the ninth block starts at 9255 and gets 7745 frames instead of 8192.
    for (int64_t start = 0, b = 0; start < total; ++b) {
        const int frames = static_cast<int>(
            std::min<int64_t>(s.blocks[static_cast<size_t>(b) % s.blocks.size()], total - start));
        events.clear();
        if (start == 0)
            for (const Change& c : s.settings) {
                HostEvent e;
                e.paramId = c.id;
                e.normalized = normalized(p, c.id, c.plain);
                events.push_back(e);
            }
        // parameters and controllers of the block, merged by sample
        while (true) {
            const bool haveChange =
                nextChange < s.automation.size() && s.automation[nextChange].sample < start + frames;
            const bool haveController = nextController < s.controllers.size() &&
                                        s.controllers[nextController].sample < start + frames;
            if (!haveChange && !haveController) break;
            HostEvent e;
            // On equal samples the parameter change goes first (`<=`). Two entries from the same
            // list keep their list order, as the two controllers at 1000 do.
            if (haveChange && (!haveController ||
                               s.automation[nextChange].sample <= s.controllers[nextController].sample)) {
                const Change& c = s.automation[nextChange++];
                // Offsets are relative to the block. For example, the change at 700 falls in the
                // second 512-frame block, which starts at 512, so its offset is 188.
                e.offset = static_cast<int32_t>(c.sample - start);
                e.paramId = c.id;
                e.normalized = normalized(p, c.id, c.plain);
            } else {
                const Controller& c = s.controllers[nextController++];
                e.kind = HostEvent::Kind::ControlChange;
                e.offset = static_cast<int32_t>(c.sample - start);
                e.channel = c.channel;
                e.controller = c.number;
                e.value = c.value;
            }
            events.push_back(e);
        }
        std::vector<const double*> in;
        std::vector<double*> o;
        // The pointers are rebuilt every block, shifted by `start`, so process() sees buffers
        // local to the block.
        for (size_t c = 0; c < input.size(); ++c) {
            in.push_back(input[c].data() + start);
            o.push_back(out[c].data() + start);
        }
        p.process(in.data(), o.data(), frames, events);
        start += frames;
    }
    p.stop();
    return out;
}

void expectSameSamples(const module_test::Channels& clap, const module_test::Channels& vst3) {
    // Samples are compared for exact equality, channel by channel. Only the first differing frame
    // of each channel is reported.
    ASSERT_EQ(clap.size(), vst3.size());
    for (size_t c = 0; c < clap.size(); ++c) {
        const auto diff = std::mismatch(clap[c].begin(), clap[c].end(), vst3[c].begin());
        EXPECT_TRUE(diff.first == clap[c].end())
            << "channel " << c << " differs first at frame " << (diff.first - clap[c].begin()) << ": CLAP "
            << *diff.first << ", VST3 " << *diff.second;
    }
}

struct Modules {
    // Each Modules value loads fresh instances of both formats, so tests built on separate values
    // share no state.
    std::unique_ptr<Plugin> clap = veskhost::loadPlugin(VESK_CLAP_MODULE);
    std::unique_ptr<Plugin> vst3 = veskhost::loadPlugin(VESK_VST3_BUNDLE);
};

// A full script: settings, automation at offsets inside blocks, and controller 20 (bound to "order" by
// the loaded state) on MIDI channel 1.
Script fullScript(double rate, int channels, int precision, std::vector<int> blocks) {
    // The aggregate order matters here: rate, channels, precision, blocks, settings, automation,
    // controllers.
    Script s{rate, channels, precision, std::move(blocks), {}, {}, {}};
    s.settings = {{0, Vesk::ParamCompressionAmnt, 0.75}, {0, Vesk::ParamOrder, 3},
                  {0, Vesk::ParamFltPosition, 1},        {0, Vesk::ParamFltPassType, 2},
                  {0, Vesk::ParamSoftness, 0.5},         {0, Vesk::ParamFltHz, 22000}};
    s.automation = {
        {5, Vesk::ParamMix, 0.25},         {700, Vesk::ParamOrder, 7},        {700, Vesk::ParamMix, 0.75},
        {1900, Vesk::ParamCompStages, 1},  {2600, Vesk::ParamMixMode, 1},     {2601, Vesk::ParamWet, 0.75},
        {3000, Vesk::ParamWetPolarity, 2}, {4500, Vesk::ParamFltPosition, 3}, {5000, Vesk::ParamFltHz, 1},
        {6000, Vesk::ParamOrder, -1},      {9000, Vesk::ParamDebrick, 1},     {9001, Vesk::ParamFltMix, 0},
        {12000, Vesk::ParamOrder, 15},     {15000, Vesk::ParamFltPosition, 4}};
    // All four controllers are on channel 0. Controller 20 gets two values at the same sample, 64
    // and then 10, so the ordering within a sample is exercised too.
    s.controllers = {{1000, 0, 20, 64}, {1000, 0, 20, 10}, {8000, 0, 20, 127}, {13000, 0, 7, 90}};
    return s;
}

using Case = std::tuple<double, int, int, std::vector<int>>; // rate, channels, precision, blocks

class ClapVst3Parity : public ::testing::TestWithParam<Case> {};

TEST_P(ClapVst3Parity, SameOutputSampleForSample) {
    const auto& [rate, channels, precision, blocks] = GetParam();
    Modules m;
    // Both instances load a state that binds controller 20 before anything renders, so the
    // controller events change the output.
    m.clap->setState(module_test::stateWithBinding(m.clap->state()));
    m.vst3->setState(module_test::stateWithBinding(m.vst3->state()));
    const Script s = fullScript(rate, channels, precision, blocks);
    const module_test::Channels input = module_test::makeSignal(channels, 17000, 3);
    expectSameSamples(render(*m.clap, s, input), render(*m.vst3, s, input));
}

// The cases cover 1-frame, 17-frame and 8192-frame blocks, 32-bit and 64-bit processing, and mixed
// lists that cycle with uneven sizes.
INSTANTIATE_TEST_SUITE_P(RatesChannelsPrecisionsBlocks, ClapVst3Parity,
                         ::testing::Values(Case{48000.0, 2, 64, {512}}, Case{48000.0, 2, 32, {512}},
                                           Case{44100.0, 1, 64, {17}}, Case{44100.0, 1, 32, {1}},
                                           Case{48000.0, 2, 64, {8192}}, Case{96000.0, 1, 32, {8192}},
                                           Case{48000.0, 2, 32, {17, 1, 512, 8192, 3}},
                                           Case{44100.0, 1, 64, {8192, 17, 512, 1}}));

// Vesk.clap takes controllers of every MIDI channel; Vesk.vst3 maps only channel 1. Controller 20 on
// channel 16 through CLAP renders like channel 1 through VST3.
TEST(ClapVst3ParityControllers, Channel16InClapDrivesTheBindingLikeChannel1) {
    Modules m;
    m.clap->setState(module_test::stateWithBinding(m.clap->state()));
    m.vst3->setState(module_test::stateWithBinding(m.vst3->state()));
    // This script sends no settings or automation, only controllers on the last channel index.
    Script s{48000.0, 2, 64, {256}, {}, {}, {}};
    s.controllers = {{300, 15, 20, 127}, {2000, 15, 20, 30}};
    const module_test::Channels input = module_test::makeSignal(2, 4000, 5);
    const module_test::Channels viaClap = render(*m.clap, s, input);
    // The same script is moved to channel 0 for VST3, so the only thing that differs is the
    // channel each format receives.
    for (Controller& c : s.controllers) c.channel = 0;
    expectSameSamples(viaClap, render(*m.vst3, s, input));
}

// The state Vesk.clap saves is the plug-in's chunk: the bytes Vesk.vst3 saves before its bypass flag.
TEST(ClapVst3State, ClapStateIsTheChunkVst3SavesFirst) {
    Modules m;
    m.clap->setState(module_test::stateWithBinding(m.clap->state()));
    m.vst3->setState(module_test::stateWithBinding(m.vst3->state()));
    // The settings are applied with setParameter alone, without start() or processing, before the
    // states are read.
    for (Plugin* p : {m.clap.get(), m.vst3.get()})
        for (const Change& c : fullScript(48000.0, 2, 64, {64}).settings)
            p->setParameter(c.id, normalized(*p, c.id, c.plain));
    const std::vector<uint8_t> clap = m.clap->state();
    const std::vector<uint8_t> vst3 = m.vst3->state();
    // The VST3 state must be exactly 4 bytes longer, with the CLAP bytes as its prefix.
    ASSERT_EQ(clap.size() + 4, vst3.size());
    EXPECT_TRUE(std::equal(clap.begin(), clap.end(), vst3.begin()));
    EXPECT_EQ(clap.size(), 148u + 36u); // one binding
}

// A state saved by one module restores in the other: the other then saves the same chunk and renders
// the same audio.
TEST(ClapVst3State, StatesCrossBetweenTheModules) {
    const Script s = fullScript(48000.0, 2, 64, {512});
    const module_test::Channels input = module_test::makeSignal(2, 6000, 9);
    std::vector<uint8_t> fromClap, fromVst3;
    {
        Modules m;
        m.clap->setState(module_test::stateWithBinding(m.clap->state()));
        m.vst3->setState(module_test::stateWithBinding(m.vst3->state()));
        render(*m.clap, s, input);
        render(*m.vst3, s, input);
        fromClap = m.clap->state();
        fromVst3 = m.vst3->state();
    }
    Modules crossed;
    // Each format restores the other's state: the CLAP instance gets the longer VST3 bytes, and
    // the VST3 instance gets the shorter CLAP chunk.
    crossed.clap->setState(fromVst3);
    crossed.vst3->setState(fromClap);
    EXPECT_EQ(crossed.clap->state(), fromClap);
    const std::vector<uint8_t> vst3Again = crossed.vst3->state();
    // Only fromClap's length is compared, so the trailing bytes VST3 appends are not checked here.
    EXPECT_TRUE(std::equal(fromClap.begin(), fromClap.end(), vst3Again.begin()));
    // This render uses no settings or automation, just one controller through the restored
    // binding, so any difference in output comes from the crossed states.
    const Script plain{48000.0, 2, 64, {512}, {}, {}, {{100, 0, 20, 40}}};
    expectSameSamples(render(*crossed.clap, plain, input), render(*crossed.vst3, plain, input));
}

} // namespace
