/*
 * Tests the plug-in base class through RecordingPlugin, a subclass that appends each hook call to
 * a vector so whole call sequences can be compared at once. The tests cover configuration getters,
 * host-supplied sample rate, block size, time info and channel connections, parameter reset and
 * idle ticks, and editor gestures with the host-edit record they produce. They also cover state
 * serialisation, with one 8-byte value per parameter, and default processing, which copies inputs
 * to outputs.
 */
#include "framework/core/IPlugTestBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace iplug;

namespace {

// Positional Config: three parameters, version 0x10108 (read back as 65800 and "1.1.8") and a 620
// by 170 editor. The channel layout varies per test.
Config makeConfig(const char* channelIO = "1-1 2-2") {
    return Config{3,
                  1,
                  channelIO,
                  "Tiny",
                  "Tiny Product",
                  "Maker",
                  0x10108,
                  Config::FourCC("Tiny"),
                  Config::FourCC("Mkr1"),
                  0,
                  true,
                  false,
                  false,
                  true,
                  0,
                  true,
                  620,
                  170};
}

// Records every hook the framework calls, in order.
class RecordingPlugin : public IPlugTestBase {
public:
    // For "msg" calls, idx holds the message tag and value holds ctrlTag + dataSize. The defaulted
    // equality lets a whole vector of calls be compared at once.
    struct Call {
        std::string hook;
        int idx;
        ParamChangeSource source;
        double value;
        bool operator==(const Call&) const = default;
    };

    // The parameters are initialised after the base constructor, and the first test expects no
    // hook calls from that.
    explicit RecordingPlugin(const Config& config = makeConfig()) : IPlugTestBase(InstanceInfo{}, config) {
        GetParam(0)->InitDouble("gain", 0.5, 0., 1., 0.001);
        GetParam(1)->InitInt("order", 1, -1, 15);
        GetParam(2)->InitEnum("mode", 0, {"a", "b", "c"});
    }

    void OnParamChange(int idx, ParamChangeSource source, int) override {
        // The value is read when the hook runs, so a record shows what the plug-in saw at that
        // moment.
        calls.push_back({"change", idx, source, GetParam(idx)->Value()});
    }
    void OnParamChangeUI(int idx, ParamChangeSource source) override {
        calls.push_back({"ui", idx, source, 0.0});
    }
    void PollUIRefresh() override { calls.push_back({"poll", -1, kUnknown, 0.0}); }
    bool HandleUIMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override {
        calls.push_back({"msg", msgTag, kUnknown, static_cast<double>(ctrlTag + dataSize)});
        // Returns true only when a data pointer was passed.
        return data != nullptr;
    }

    std::vector<Call> calls;
};

using Call = RecordingPlugin::Call;
using HostEdit = IPlugTestBase::HostEdit;

TEST(PluginBase, KeepsTheConfigurationAndCreatesTheParameters) {
    RecordingPlugin plug;
    EXPECT_EQ(plug.NParams(), 3);
    EXPECT_NE(plug.GetParam(2), nullptr);
    EXPECT_EQ(plug.GetParam(3), nullptr);
    EXPECT_EQ(plug.GetParam(-1), nullptr);
    EXPECT_STREQ(plug.GetPluginName(), "Tiny");
    EXPECT_STREQ(plug.GetProductName(), "Tiny Product");
    EXPECT_STREQ(plug.GetMfrName(), "Maker");
    EXPECT_EQ(plug.GetPluginVersion(), 65800);
    EXPECT_EQ(plug.GetPluginVersionStr(), "1.1.8");
    EXPECT_EQ(plug.GetUniqueID(), Config::FourCC("Tiny"));
    EXPECT_EQ(plug.GetMfrID(), Config::FourCC("Mkr1"));
    EXPECT_TRUE(plug.DoesMIDIIn());
    EXPECT_FALSE(plug.DoesMIDIOut());
    EXPECT_TRUE(plug.DoesStateChunks());
    EXPECT_TRUE(plug.HasUI());
    EXPECT_EQ(plug.GetEditorWidth(), 620);
    EXPECT_EQ(plug.GetEditorHeight(), 170);
    EXPECT_EQ(plug.NChannelIO(), 2);
    EXPECT_EQ(plug.MaxNChannels(kInput), 2);
    EXPECT_EQ(plug.MaxNChannels(kOutput), 2);
    EXPECT_TRUE(plug.calls.empty()); // construction reports nothing
}

TEST(PluginBase, HostValuesStartAtTheirDefaultsAndIgnoreNonsense) {
    RecordingPlugin plug;
    EXPECT_EQ(plug.GetSampleRate(), 48000.0);
    EXPECT_EQ(plug.GetBlockSize(), kDefaultBlockSize);
    // The test base starts with every channel connected, so both inputs of the "2-2" layout count.
    EXPECT_EQ(plug.NChannelsConnected(kInput), 2); // the test base connects everything

    plug.SetSampleRate(44100.0);
    for (double bad :
         {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        plug.SetSampleRate(bad);
    EXPECT_EQ(plug.GetSampleRate(), 44100.0);

    plug.SetBlockSize(256);
    plug.SetBlockSize(0);
    plug.SetBlockSize(-5);
    EXPECT_EQ(plug.GetBlockSize(), 256);

    ITimeInfo t;
    t.mSamplePos = 96000.0;
    t.mTempo = 90.0;
    t.mTransportIsRunning = true;
    plug.SetTimeInfo(t);
    EXPECT_EQ(plug.GetSamplePos(), 96000.0);
    EXPECT_EQ(plug.GetTimeInfo(), t);
}

TEST(PluginBase, ChannelConnectionsStayWithinTheBus) {
    RecordingPlugin plug;
    plug.SetChannelConnections(kInput, 0, 2, false);
    EXPECT_EQ(plug.NChannelsConnected(kInput), 0);
    plug.SetChannelConnections(kInput, 1, 5, true); // only channel 1 exists of these
    EXPECT_FALSE(plug.IsChannelConnected(kInput, 0));
    EXPECT_TRUE(plug.IsChannelConnected(kInput, 1));
    EXPECT_EQ(plug.NChannelsConnected(kInput), 1);
    // Start -3 with count 4 covers -3 to 0, and only channel 0 exists in that span.
    plug.SetChannelConnections(kInput, -3, 4, true); // reaches channel 0
    EXPECT_EQ(plug.NChannelsConnected(kInput), 2);
    EXPECT_FALSE(plug.IsChannelConnected(kInput, 2));
    EXPECT_FALSE(plug.IsChannelConnected(kInput, -1));
    EXPECT_EQ(plug.NChannelsConnected(kOutput), 2); // the other direction is untouched
}

TEST(PluginBase, ParamResetReportsEveryIndexInOrderThenTheEditorHook) {
    RecordingPlugin plug;
    plug.GetParam(1)->Set(7);
    // Each index reports its change hook and then its UI hook. Parameter 1 still reports 7, so
    // this reset announces the current values rather than restoring defaults.
    plug.OnParamReset(kReset);
    const std::vector<Call> expected = {
        {"change", 0, kReset, 0.5}, {"ui", 0, kReset, 0.0},     {"change", 1, kReset, 7.0},
        {"ui", 1, kReset, 0.0},     {"change", 2, kReset, 0.0}, {"ui", 2, kReset, 0.0},
    };
    EXPECT_EQ(plug.calls, expected);
    EXPECT_TRUE(plug.HostEdits().empty()); // the host is not told about a reset
}

TEST(PluginBase, IdleTickPollsOncePerTick) {
    RecordingPlugin plug;
    plug.OnIdleTick();
    plug.OnIdleTick();
    EXPECT_EQ(plug.calls, (std::vector<Call>{{"poll", -1, kUnknown, 0.0}, {"poll", -1, kUnknown, 0.0}}));
}

TEST(PluginBase, EditorGestureSetsTheValueTellsTheHostAndReportsUI) {
    RecordingPlugin plug;
    plug.BeginInformHostOfParamChangeFromUI(1);
    // Order has no shape here, so the mapping is linear over -1 to 15.
    plug.SendParameterValueFromUI(1, 0.5); // -1 + 16 * 0.5 = 7
    plug.EndInformHostOfParamChangeFromUI(1);
    EXPECT_EQ(plug.GetParam(1)->Value(), 7.0);
    const std::vector<HostEdit> edits = {
        {HostEdit::kBegin, 1, 0.0}, {HostEdit::kValue, 1, 0.5}, {HostEdit::kEnd, 1, 0.0}};
    EXPECT_EQ(plug.HostEdits(), edits);
    EXPECT_EQ(plug.calls, (std::vector<Call>{{"change", 1, kUI, 7.0}, {"ui", 1, kUI, 0.0}}));

    // the host hears the snapped value, not the raw one
    plug.ClearHostEdits();
    // 0.52 maps to 7.32, snaps to 7, and 7 renormalises to (7 + 1) / 16 = 0.5, which is what the
    // host receives.
    EXPECT_TRUE(plug.SetParameterValue(1, 0.52, kDelegate));
    EXPECT_EQ(plug.HostEdits(), (std::vector<HostEdit>{{HostEdit::kValue, 1, 0.5}}));

    // a bad index reaches neither the host nor the plug-in
    plug.ClearHostEdits();
    plug.calls.clear();
    // Only indices 0 to 2 exist, so 3 and -1 are out of range.
    plug.BeginInformHostOfParamChangeFromUI(3);
    plug.SendParameterValueFromUI(3, 0.5);
    EXPECT_FALSE(plug.SetParameterValue(-1, 0.5));
    EXPECT_TRUE(plug.HostEdits().empty());
    EXPECT_TRUE(plug.calls.empty());
}

TEST(PluginBase, EditorMessagesArriveSynchronously) {
    RecordingPlugin plug;
    const int idx = 5;
    // ctrlTag 2 plus dataSize 4 gives the recorded 6.
    plug.SendArbitraryMsgFromUI(7777, 2, 4, &idx);
    EXPECT_EQ(plug.calls, (std::vector<Call>{{"msg", 7777, kUnknown, 6.0}}));
}

TEST(PluginBase, HostEditRecordCountsWhatDoesNotFit) {
    RecordingPlugin plug;
    // End edits past kMaxHostEdits are not kept. The three extra ones show up in the dropped
    // count.
    for (int i = 0; i < IPlugTestBase::kMaxHostEdits + 3; ++i) plug.EndInformHostOfParamChange(0);
    EXPECT_EQ(static_cast<int>(plug.HostEdits().size()), IPlugTestBase::kMaxHostEdits);
    EXPECT_EQ(plug.DroppedHostEdits(), 3);
}

TEST(PluginBase, DefaultStateIsTheParameterValues) {
    RecordingPlugin plug;
    plug.GetParam(0)->Set(0.25);
    plug.GetParam(1)->Set(-1);
    plug.GetParam(2)->Set(2);
    ByteChunk chunk;
    ASSERT_TRUE(plug.SerializeState(chunk));
    // Three parameters of 8 bytes each give 24 bytes, and UnserializeState returns that end
    // position.
    EXPECT_EQ(chunk.Size(), 3 * 8);

    RecordingPlugin other;
    EXPECT_EQ(other.UnserializeState(chunk, 0), 24);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(other.GetParam(i)->Value(), plug.GetParam(i)->Value()) << i;
    EXPECT_TRUE(other.calls.empty()); // restoring reports nothing by itself

    // a chunk that stops inside the second value applies the first and keeps the rest
    ByteChunk cut;
    // 12 bytes hold the first value and half of the second. The call returns -1, applies the first
    // value, and leaves the others at their defaults 1 and 0.
    cut.PutBytes(chunk.GetData(), 12);
    RecordingPlugin third;
    EXPECT_EQ(third.UnserializeState(cut, 0), -1);
    EXPECT_EQ(third.GetParam(0)->Value(), 0.25);
    EXPECT_EQ(third.GetParam(1)->Value(), 1.0);
    EXPECT_EQ(third.GetParam(2)->Value(), 0.0);

    // stored values go through the parameter's rules
    ByteChunk wild;
    // 9 clamps to gain's maximum 1, 2.6 rounds to 3 for order, and NaN is ignored, so mode keeps
    // 0.
    for (double v : {9.0, 2.6, std::numeric_limits<double>::quiet_NaN()}) wild.Put(&v);
    RecordingPlugin fourth;
    EXPECT_EQ(fourth.UnserializeState(wild, 0), 24);
    EXPECT_EQ(fourth.GetParam(0)->Value(), 1.0);
    EXPECT_EQ(fourth.GetParam(1)->Value(), 3.0);
    EXPECT_EQ(fourth.GetParam(2)->Value(), 0.0);
}

struct ProcessCase {
    const char* channelIO;
    int nIn;
    int nOut;
};

TEST(PluginBase, DefaultProcessingCopiesInputsAndSilencesTheOtherOutputs) {
    for (const ProcessCase& c :
         {ProcessCase{"1-1 2-2", 2, 2}, ProcessCase{"1-2", 1, 2}, ProcessCase{"2-1", 2, 1}}) {
        RecordingPlugin plug(makeConfig(c.channelIO));
        ASSERT_EQ(plug.MaxNChannels(kInput), c.nIn);
        ASSERT_EQ(plug.MaxNChannels(kOutput), c.nOut);
        constexpr int kFrames = 4;
        sample in[2][kFrames] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        // Outputs are prefilled with 9 so that untouched samples can be told apart from copied or
        // silenced ones.
        sample out[2][kFrames] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
        sample* ins[2] = {in[0], in[1]};
        sample* outs[2] = {out[0], out[1]};
        plug.ProcessBlock(ins, outs, kFrames);
        for (int ch = 0; ch < c.nOut; ++ch)
            for (int i = 0; i < kFrames; ++i)
                EXPECT_EQ(out[ch][i], ch < c.nIn ? in[ch][i] : 0.0)
                    << c.channelIO << " ch " << ch << " i " << i;
        // Only for one-output layouts: the second buffer lies beyond the bus and must keep its 9s.
        for (int i = 0; i < kFrames && c.nOut < 2; ++i)
            EXPECT_EQ(out[1][i], 9.0); // beyond the bus: untouched
    }
    // in place
    RecordingPlugin plug;
    sample buf[2][2] = {{1, 2}, {3, 4}};
    sample* chans[2] = {buf[0], buf[1]};
    // The same buffers serve as input and output, and the copy must leave the samples intact.
    plug.ProcessBlock(chans, chans, 2);
    EXPECT_EQ(buf[1][1], 4.0);
}

} // namespace
