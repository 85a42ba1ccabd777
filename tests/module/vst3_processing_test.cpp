// Drives Vesk.vst3 through its own interfaces as a host does: processing at several rates, channel
// counts, precisions and block sizes against the same render on the plug-in class, the state stream,
// bypass and MIDI controllers.
#include "plugin/Vesk.h"
#include "support/Vst3Render.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace module_test;

namespace {

// The plug-in class driven directly, the way the wrapper drives it.
class DirectRender {
public:
    DirectRender(double rate, int channels, int maxBlock) : vesk(iplug::InstanceInfo{}), channels(channels) {
        vesk.OnParamReset(iplug::kReset);
        vesk.SetSampleRate(rate);
        vesk.SetBlockSize(maxBlock);
        for (int ch = 0; ch < 2; ++ch) {
            vesk.SetChannelConnections(iplug::kInput, ch, 1, ch < channels);
            vesk.SetChannelConnections(iplug::kOutput, ch, 1, ch < channels);
        }
        vesk.ResetProcessing();
        vesk.OnActivationChange(true);
    }

    Channels block(const Channels& in, const std::vector<Change>& changes) {
        for (const Change& c : changes) {
            vesk.GetParam(static_cast<int>(c.id))->SetNormalized(c.value);
            vesk.OnParamChange(static_cast<int>(c.id), iplug::kHost, c.offset);
        }
        const int n = static_cast<int>(in[0].size());
        Channels work(2, std::vector<double>(in[0].size(), 0.0)), out = work;
        for (int ch = 0; ch < channels; ++ch) work[ch] = in[ch];
        double* ip[2] = {work[0].data(), work[1].data()};
        double* op[2] = {out[0].data(), out[1].data()};
        if (n > 0) vesk.ProcessBlock(ip, op, n);
        out.resize(static_cast<std::size_t>(channels));
        return out;
    }

    Vesk vesk;
    int channels;
};

using Case = std::tuple<double, int, int32, bool>; // rate, channels, precision, in place

class Vst3Processing : public ::testing::TestWithParam<Case> {
protected:
    LoadedModule module;
};

// Block sizes 0, 1, 17, 512 and 8192, with parameter changes at offsets inside the blocks (several
// points of one parameter: the last counts), match the plug-in class rendered directly.
TEST_P(Vst3Processing, MatchesThePluginClass) {
    const auto [rate, channels, precision, inPlace] = GetParam();
    const int sizes[] = {0, 1, 17, 512, 8192, 17, 1, 512};
    ModuleRender viaModule(module, rate, channels, precision, 8192);
    DirectRender direct(rate, channels, 8192);
    const double values[] = {0.1, 0.35, 0.8, 0.5, 1.0, 0.0, 0.65, 0.2};

    for (int b = 0; b < static_cast<int>(std::size(sizes)); ++b) {
        const int n = sizes[b];
        const Channels in = makeSignal(channels, n, b);
        const int32 last = n > 0 ? n - 1 : 0;
        const std::vector<Change> moduleChanges = {
            {Vesk::ParamOrder, 0, values[b]},
            {Vesk::ParamMix, last / 2, values[(b + 3) % 8]},
            {Vesk::ParamFltPosition, 0, values[(b + 5) % 8]},
            {Vesk::ParamFltHz, 0, 0.9},
            {Vesk::ParamFltHz, last, values[(b + 1) % 8]},
        };
        // the wrapper takes the last point of each parameter
        const std::vector<Change> directChanges = {moduleChanges[0], moduleChanges[1], moduleChanges[2],
                                                   moduleChanges[4]};
        const Channels got = viaModule.block(in, moduleChanges, inPlace);
        const Channels want = direct.block(in, directChanges);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(std::isfinite(got[ch][i]));
                const double expected =
                    precision == kSample32 ? static_cast<float>(want[ch][i]) : want[ch][i];
                ASSERT_EQ(got[ch][i], expected) << "block " << b << " ch " << ch << " frame " << i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(RatesChannelsPrecisions, Vst3Processing,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0, 96000.0),
                                            ::testing::Values(1, 2), ::testing::Values(kSample32, kSample64),
                                            ::testing::Bool()));

TEST(Vst3Module, BusArrangementsAreMonoOrStereoOnly) {
    LoadedModule module;
    Instance inst(module);
    const auto accepts = [&](SpeakerArrangement in, SpeakerArrangement out) {
        return inst.processor->setBusArrangements(&in, 1, &out, 1) == kResultTrue;
    };
    EXPECT_TRUE(accepts(SpeakerArr::kMono, SpeakerArr::kMono));
    EXPECT_TRUE(accepts(SpeakerArr::kStereo, SpeakerArr::kStereo));
    EXPECT_FALSE(accepts(SpeakerArr::kMono, SpeakerArr::kStereo));
    EXPECT_FALSE(accepts(SpeakerArr::k51, SpeakerArr::k51));
    EXPECT_EQ(inst.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(inst.processor->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(inst.processor->getLatencySamples(), 0u);
}

// A block longer than the set-up maximum is processed in pieces, never past the buffers.
TEST(Vst3Module, BlockLongerThanTheSetupIsSafe) {
    LoadedModule module;
    ModuleRender render(module, 48000.0, 2, kSample32, 64);
    const Channels out = render.block(makeSignal(2, 1000, 1), {});
    for (const auto& ch : out)
        for (double s : ch) ASSERT_TRUE(std::isfinite(s));
}

TEST(Vst3Module, ParameterInformation) {
    LoadedModule module;
    Instance inst(module);
    IEditController* ctl = inst.controller;
    ASSERT_EQ(ctl->getParameterCount(), 15 + 1 + 128);

    ParameterInfo info;
    ASSERT_EQ(ctl->getParameterInfo(3, info), kResultOk);
    EXPECT_EQ(info.id, 3u);
    EXPECT_EQ(info.stepCount, 16);
    EXPECT_EQ(info.title[0], u'o');
    ASSERT_EQ(ctl->getParameterInfo(15, info), kResultOk);
    EXPECT_EQ(info.id, kBypassId);
    EXPECT_TRUE(info.flags & ParameterInfo::kIsBypass);
    ASSERT_EQ(ctl->getParameterInfo(16 + 7, info), kResultOk);
    EXPECT_EQ(info.id, kFirstCCId + 7);
    EXPECT_TRUE(info.flags & ParameterInfo::kIsHidden);
    EXPECT_NE(ctl->getParameterInfo(144, info), kResultOk);

    // text both ways, through the parameters' display text
    String128 text;
    ASSERT_EQ(ctl->getParamStringByValue(Vesk::ParamFltPosition, 0.0, text), kResultOk);
    const char16 postDelta[] = u"post \u0394";
    EXPECT_EQ(std::memcmp(text, postDelta, sizeof(postDelta)), 0);
    ParamValue normalized = -1;
    ASSERT_EQ(ctl->getParamValueByString(Vesk::ParamFltPosition, text, normalized), kResultOk);
    EXPECT_EQ(normalized, 0.0);
    ASSERT_EQ(ctl->getParamStringByValue(Vesk::ParamCompressionAmnt, 0.3, text), kResultOk);
    const char16 amount[] = u"0.300";
    EXPECT_EQ(std::memcmp(text, amount, sizeof(amount)), 0);
    EXPECT_NEAR(ctl->normalizedParamToPlain(Vesk::ParamFltHz, 0.5), 1945.46, 0.01);
    EXPECT_NEAR(ctl->plainParamToNormalized(Vesk::ParamFltHz, 1945.46), 0.5, 1e-6);
}

// --- state -----------------------------------------------------------------------------------------

int32 trailingInt32(const std::vector<uint8_t>& bytes) {
    int32 v = 0;
    std::memcpy(&v, bytes.data() + bytes.size() - 4, 4);
    return v;
}

// The stream is the plug-in's state chunk followed by the bypass flag; hosts that hand out 1 or 17
// bytes per read restore the same state, and a second save gives the same bytes.
TEST(Vst3State, RoundTripThroughSmallReads) {
    LoadedModule module;
    Instance a(module);
    a.controller->setParamNormalized(Vesk::ParamOrder, 0.75);
    a.controller->setParamNormalized(Vesk::ParamFltHz, 0.25);
    a.controller->setParamNormalized(kBypassId, 1.0);
    const std::vector<uint8_t> saved = saveState(a);

    iplug::ByteChunk chunk;
    ASSERT_TRUE(Vesk(iplug::InstanceInfo{}).SerializeState(chunk));
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(chunk.Size()) + 4);
    EXPECT_EQ(trailingInt32(saved), 1);

    for (int32 readChunk : {1, 17, 0}) {
        Instance b(module);
        ASSERT_EQ(loadState(b, saved, readChunk), kResultOk) << readChunk;
        EXPECT_EQ(b.controller->getParamNormalized(kBypassId), 1.0);
        EXPECT_EQ(b.controller->getParamNormalized(Vesk::ParamOrder),
                  a.controller->getParamNormalized(Vesk::ParamOrder));
        EXPECT_EQ(saveState(b), saved) << readChunk;
    }
}

TEST(Vst3State, DamagedStreamsFailWithoutCrashing) {
    LoadedModule module;
    Instance a(module);
    const std::vector<uint8_t> saved = saveState(a);
    // A cut right after the chunk (4 bytes short) is a state without the bypass flag, as Vesk.clap
    // saves it: that one loads (module_clap_vst3_parity_test).
    const std::size_t cuts[] = {0, 3, 10, 100, saved.size() - 5, saved.size() - 1};
    for (std::size_t keep : cuts) {
        Instance b(module);
        const std::vector<uint8_t> damaged(saved.begin(), saved.begin() + static_cast<long>(keep));
        EXPECT_NE(loadState(b, damaged), kResultOk) << keep;
    }
}

// While bypass is on the inputs are copied to the outputs.
TEST(Vst3State, BypassCopiesInputs) {
    LoadedModule module;
    ModuleRender render(module, 48000.0, 2, kSample64, 512);
    const Channels in = makeSignal(2, 256, 3);
    EXPECT_EQ(render.block(in, {{kBypassId, 0, 1.0}}), in);
    EXPECT_NE(render.block(in, {{kBypassId, 0, 0.0}}), in);
}

// --- MIDI controllers ------------------------------------------------------------------------------

// Only MIDI channel 1 of the first event bus is mapped; a controller moves its bound parameter, and the
// host hears of it: the value in the block's output changes, the gesture at the next idle tick.
TEST(Vst3Midi, ControllerMovesBoundParameterAndTellsTheHost) {
    LoadedModule module;
    module_test::TestHostContext context;
    module_test::RecordingHandler handler;
    ModuleRender render(module, 48000.0, 2, kSample64, 512, static_cast<IHostApplication*>(&context));
    ASSERT_EQ(context.timerCount(), 1);
    render.instance.controller->setComponentHandler(&handler);

    ParamID id = 0;
    ASSERT_EQ(render.instance.midiMapping->getMidiControllerAssignment(0, 0, 20, id), kResultTrue);
    EXPECT_EQ(id, kFirstCCId + 20);
    EXPECT_NE(render.instance.midiMapping->getMidiControllerAssignment(0, 1, 20, id), kResultTrue);
    EXPECT_NE(render.instance.midiMapping->getMidiControllerAssignment(1, 0, 20, id), kResultTrue);
    EXPECT_NE(render.instance.midiMapping->getMidiControllerAssignment(0, 0, 128, id), kResultTrue);

    const std::vector<uint8_t> bound = stateWithBinding(saveState(render.instance));
    ASSERT_EQ(loadState(render.instance, bound), kResultOk);
    EXPECT_EQ(saveState(render.instance), bound);

    render.block(makeSignal(2, 64, 0), {{kFirstCCId + 20, 5, 127.0 / 127.0}});
    EXPECT_EQ(render.instance.controller->getParamNormalized(Vesk::ParamOrder), 1.0);
    ASSERT_EQ(render.outputChanges.getParameterCount(), 1);
    EXPECT_EQ(render.outputChanges.getParameterData(0)->getParameterId(),
              static_cast<ParamID>(Vesk::ParamOrder));

    EXPECT_TRUE(handler.edits.empty()); // never from the audio thread
    context.fireTimers();
    EXPECT_EQ(handler.edits, (std::vector<std::string>{"begin 3", "perform 3 1.0000", "end 3"}));

    // an unbound controller changes nothing
    handler.edits.clear();
    render.block(makeSignal(2, 64, 1), {{kFirstCCId + 21, 0, 0.0}});
    context.fireTimers();
    EXPECT_TRUE(handler.edits.empty());
    EXPECT_EQ(render.instance.controller->getParamNormalized(Vesk::ParamOrder), 1.0);
    render.instance.controller->setComponentHandler(nullptr);
}

} // namespace
