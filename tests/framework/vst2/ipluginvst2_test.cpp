// The VST 2.4 wrapper driven through its effect record: when the plug-in's hooks run, parameters from
// the host, host edits, speaker arrangements and blocks above the announced size.
#include "framework/vst2/IPlugVST2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace iplug;

namespace {

// Global so the free host callback can reach it; each test that checks it clears it first, because
// every instance reports to the same list.
std::vector<std::string> hostCalls;
// The callback returns this record's address for audioMasterGetTime, so a test fills its fields
// before a process call and the wrapper reads them during that call.
VstTimeInfo hostTime{};

// Only the time query gets a non-zero answer; begin, automate and end edits are logged with their
// index, and the automate value goes through std::to_string, so 0.5 is logged as "0.500000".
VstIntPtr host(AEffect*, int opcode, int index, VstIntPtr, void*, float opt) {
    if (opcode == audioMasterGetTime) return reinterpret_cast<VstIntPtr>(&hostTime);
    if (opcode == audioMasterBeginEdit) hostCalls.push_back("begin " + std::to_string(index));
    if (opcode == audioMasterAutomate)
        hostCalls.push_back("automate " + std::to_string(index) + " " + std::to_string(opt));
    if (opcode == audioMasterEndEdit) hostCalls.push_back("end " + std::to_string(index));
    return 0;
}

// The I/O string offers both mono and stereo, which lets the speaker-arrangement test switch to
// one channel; vendorVersion 0x10203 is read back as AEffect version 10203.
Config makeConfig() {
    Config c;
    c.nParams = 2;
    c.nPresets = 1;
    c.channelIOStr = "1-1 2-2";
    c.pluginName = "Test";
    c.vendorVersion = 0x10203;
    c.plugDoesChunks = true;
    return c;
}

InstanceInfo info() {
    InstanceInfo i;
    // The callback is stored as the generic function pointer type, so its signature must match
    // what the wrapper casts it back to.
    i.vst2HostCallback = reinterpret_cast<InstanceInfo::FunctionPtr>(&host);
    return i;
}

// Records the hooks in order and processes by doubling its inputs.
class RecordingPlugin : public IPlugVST2 {
public:
    // The parameters are set up after the base constructor, and effOpen then reports a Reset
    // change for each of them.
    RecordingPlugin() : IPlugVST2(info(), makeConfig()) {
        GetParam(0)->InitDouble("gain", 0.5, 0.0, 1.0, 0.001);
        GetParam(1)->InitInt("steps", 2, 0, 4);
    }
    void OnParamChange(int idx, ParamChangeSource source, int) override {
        hooks.push_back("param " + std::to_string(idx) + " " + ParamChangeSourceStr(source));
    }
    void ResetProcessing() override {
        hooks.push_back("reset " + std::to_string(static_cast<int>(GetSampleRate())));
    }
    void OnActivationChange(bool active) override { hooks.push_back(active ? "on" : "off"); }
    // Writes every channel up to kMaxChannels, not just the connected ones, so the wrapper must
    // pass usable buffers even where the host gave null pointers, as in the mono test's 32-bit
    // call.
    void ProcessBlock(sample** in, sample** out, int n) override {
        pieces.push_back(n);
        channels = NChannelsConnected(kOutput);
        for (int ch = 0; ch < kMaxChannels; ++ch)
            for (int i = 0; i < n; ++i) out[ch][i] = 2.0 * in[ch][i];
    }
    // Sends an opcode through the effect's own dispatcher, as a host would; the defaults cover
    // opcodes that use none of the arguments.
    VstIntPtr call(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return GetAEffect().dispatcher(&GetAEffect(), opcode, index, value, ptr, opt);
    }
    std::vector<std::string> hooks;
    std::vector<int> pieces;
    int channels = 0;
};

} // namespace

TEST(IPlugVST2, HooksAtTheHostsCalls) {
    // Created on the heap because effClose deletes the instance, so the test never deletes it.
    auto* plug = new RecordingPlugin;
    plug->call(effOpen);
    EXPECT_EQ(plug->hooks, (std::vector<std::string>{"param 0 Reset", "param 1 Reset"}));
    plug->hooks.clear();
    // The sample rate travels in the float argument, not in value.
    plug->call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plug->call(effSetBlockSize, 0, 256);
    plug->call(effMainsChanged, 0, 1);
    plug->call(effMainsChanged, 0, 0);
    // Sample rate and block size each cause a reset; switching on gives only "on", while switching
    // off gives "off" and then a further reset.
    EXPECT_EQ(plug->hooks,
              (std::vector<std::string>{"reset 44100", "reset 44100", "on", "off", "reset 44100"}));
    EXPECT_EQ(plug->GetBlockSize(), 256);
    plug->call(effClose); // deletes the instance
}

TEST(IPlugVST2, ParametersFromTheHost) {
    RecordingPlugin plug;
    AEffect& e = plug.GetAEffect();
    e.setParameter(&e, 0, 0.25f);
    EXPECT_EQ(plug.hooks.back(), "param 0 Host");
    EXPECT_EQ(e.getParameter(&e, 0), 0.25f);
    char three[] = "3";
    // A text that parses sets the parameter and returns 1; "loud" returns 0 and leaves the earlier
    // value 3 in place.
    EXPECT_EQ(plug.call(effString2Parameter, 1, 0, three), 1);
    EXPECT_EQ(plug.GetParam(1)->Value(), 3.0);
    char junk[] = "loud";
    EXPECT_EQ(plug.call(effString2Parameter, 1, 0, junk), 0);
    EXPECT_EQ(plug.GetParam(1)->Value(), 3.0);
    // a setter on another thread reaches the plug-in on that thread
    std::thread([&] { e.setParameter(&e, 0, 0.75f); }).join();
    EXPECT_EQ(e.getParameter(&e, 0), 0.75f);
    EXPECT_EQ(plug.GetAEffect().version, 10203);
}

// The idle tick is a timer on the wrapper core's run-loop seam, as in the other formats; the host's calls
// serve that run loop, which the editor's window also uses.
TEST(IPlugVST2, IdleTickOnTheRunLoopSeam) {
    RecordingPlugin plug;
    EXPECT_NE(plug.GetRunLoop(), nullptr);
    EXPECT_TRUE(plug.HasIdleTimer());
}

TEST(IPlugVST2, EditsOnTheMainThreadReachTheHostAtOnce) {
    RecordingPlugin plug;
    hostCalls.clear();
    plug.BeginInformHostOfParamChangeFromUI(0);
    // On the calling thread these three calls reach the host before they return, so the log holds
    // them in order with nothing queued.
    plug.SendParameterValueFromUI(0, 0.5);
    plug.EndInformHostOfParamChangeFromUI(0);
    EXPECT_EQ(hostCalls, (std::vector<std::string>{"begin 0", "automate 0 0.500000", "end 0"}));
}

TEST(IPlugVST2, MonoArrangementAndBlocksAboveTheAnnouncedSize) {
    RecordingPlugin plug;
    // A block size of 64 makes the later 150-frame block arrive in pieces of 64, 64 and 150 - 128
    // = 22.
    plug.call(effSetBlockSize, 0, 64);
    alignas(VstSpeakerArrangement) unsigned char
        bytes[sizeof(VstSpeakerArrangement) + 2 * sizeof(VstSpeakerProperties)]{};
    auto* mono = reinterpret_cast<VstSpeakerArrangement*>(bytes);
    mono->type = kSpeakerArrMono;
    mono->numChannels = 1;
    // The arrangement pointer goes in both value and ptr; one channel matches "1-1" and is
    // accepted, while three channels match no entry and are refused.
    EXPECT_EQ(plug.call(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(mono), mono), 1);
    mono->numChannels = 3;
    EXPECT_EQ(plug.call(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(mono), mono), 0);

    std::vector<double> in(150, 0.25), out(150, 9.0), other(150, 9.0);
    double* ins[2] = {in.data(), in.data()};
    double* outs[2] = {out.data(), other.data()};
    AEffect& e = plug.GetAEffect();
    e.processDoubleReplacing(&e, ins, outs, 150);
    EXPECT_EQ(plug.pieces, (std::vector<int>{64, 64, 22}));
    EXPECT_EQ(plug.channels, 1);
    // 2 * 0.25 = 0.5 on the one connected channel.
    EXPECT_EQ(out, std::vector<double>(150, 0.5));
    EXPECT_EQ(other, std::vector<double>(150, 9.0)); // not the plug-in's channel in mono

    std::vector<float> in32(10, 0.25f), out32(10, 0.0f);
    float* ins32[2] = {in32.data(), nullptr};
    float* outs32[2] = {out32.data(), nullptr};
    // Only channel 0 has host buffers, since the mono arrangement is still in force.
    e.processReplacing(&e, ins32, outs32, 10);
    EXPECT_EQ(out32, std::vector<float>(10, 0.5f));
}

TEST(IPlugVST2, TransportFromTheHostsTimeInformation) {
    RecordingPlugin plug;
    hostTime = VstTimeInfo{};
    hostTime.samplePos = 4800.0;
    hostTime.ppqPos = 3.5;
    hostTime.tempo = 90.0;
    hostTime.timeSigNumerator = 7;
    hostTime.timeSigDenominator = 8;
    // All four validity flags are set, so tempo, position and time signature are all taken from
    // the host.
    hostTime.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    std::vector<float> in(8, 0.0f), out(8, 0.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    plug.GetAEffect().processReplacing(&plug.GetAEffect(), ins, outs, 8);
    const ITimeInfo t = plug.GetTimeInfo();
    EXPECT_EQ(t.mSamplePos, 4800.0);
    EXPECT_EQ(t.mPPQPos, 3.5);
    EXPECT_EQ(t.mTempo, 90.0);
    EXPECT_EQ(t.mNumerator, 7);
    EXPECT_EQ(t.mDenominator, 8);
    EXPECT_TRUE(t.mTransportIsRunning);
    hostTime.flags = 0; // without the validity flags only the sample position counts
    hostTime.tempo = 200.0;
    hostTime.samplePos = 9600.0;
    plug.GetAEffect().processReplacing(&plug.GetAEffect(), ins, outs, 8);
    EXPECT_EQ(plug.GetTimeInfo().mSamplePos, 9600.0);
    // With kVstTempoValid cleared, the host's 200 is ignored and 120 is reported.
    EXPECT_EQ(plug.GetTimeInfo().mTempo, 120.0);
    EXPECT_FALSE(plug.GetTimeInfo().mTransportIsRunning);
}
