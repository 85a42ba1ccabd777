// Vesk.vst3 through its own interfaces: the life cycle as the VST3 SDK's validator drives it, refused
// calls, the process context it asks for, host edits from a controller flood and the order of
// parameter changes and controllers inside a block.
#include "plugin/Vesk.h"
#include "support/Vst3Render.h"
#include "tests/support/AllocationCounter.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using module_test::Channels;
using module_test::kFirstCCId;
using module_test::LoadedModule;
using module_test::makeSignal;
using module_test::ModuleRender;

namespace {

constexpr ParamID kOrder = Vesk::ParamOrder;
constexpr ParamID kBoundCC = kFirstCCId + 20; // the binding of stateWithBinding: controller 20 -> "order"

// One stereo block of silence straight through process(); answers its result.
tresult processSilence(IAudioProcessor* processor, int frames, std::vector<float>* firstOutput = nullptr) {
    std::vector<float> l(static_cast<std::size_t>(frames)), r = l, outL(l.size(), 9.f), outR = outL;
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    AudioBusBuffers inBus, outBus;
    inBus.numChannels = outBus.numChannels = 2;
    inBus.channelBuffers32 = in;
    outBus.channelBuffers32 = out;
    ProcessData data;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    const tresult result = processor->process(data);
    if (firstOutput) *firstOutput = outL;
    return result;
}

// The validator's cycle: set-up, activate, process, deactivate, terminate, initialise; every round
// works, a fresh instance each time, with one idle timer at most.
TEST(Vst3Lifecycle, TerminateAndInitializeAnyNumberOfTimes) {
    LoadedModule module;
    module_test::TestHostContext context;
    module_test::Instance inst(module, static_cast<IHostApplication*>(&context));
    const double orderDefault = inst.controller->getParamNormalized(kOrder);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(context.timerCount(), 1);
        EXPECT_EQ(inst.controller->getParamNormalized(kOrder), orderDefault);
        EXPECT_EQ(inst.controller->setParamNormalized(kOrder, 1.0), kResultOk);
        EXPECT_EQ(inst.controller->setParamNormalized(module_test::kBypassId, 1.0), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
        EXPECT_EQ(inst.processor->setupProcessing(setup), kResultOk);
        EXPECT_EQ(inst.component->setActive(true), kResultOk);
        EXPECT_EQ(inst.processor->setProcessing(true), kResultOk);
        EXPECT_EQ(processSilence(inst.processor, 64), kResultOk);
        EXPECT_EQ(inst.processor->setProcessing(false), kResultOk);
        EXPECT_EQ(inst.component->setActive(false), kResultOk);
        EXPECT_EQ(inst.component->terminate(), kResultOk);
        EXPECT_EQ(context.timerCount(), 0);
        EXPECT_EQ(inst.component->terminate(), kResultOk); // twice: harmless
        EXPECT_EQ(inst.component->initialize(static_cast<IHostApplication*>(&context)), kResultOk);
    }
    EXPECT_EQ(inst.controller->getParamNormalized(kOrder), orderDefault);
    EXPECT_EQ(inst.controller->getParamNormalized(module_test::kBypassId), 0.0);
    EXPECT_EQ(context.timerCount(), 1);
}

// Calls out of the life cycle's order are refused and leave the instance usable.
TEST(Vst3Lifecycle, ForbiddenOrdersAreRefused) {
    LoadedModule module;
    module_test::Instance inst(module);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    EXPECT_EQ(inst.component->initialize(nullptr), kResultFalse); // already initialised
    EXPECT_EQ(inst.processor->setProcessing(true), kResultFalse); // not active
    std::vector<float> out;
    EXPECT_EQ(processSilence(inst.processor, 32, &out), kResultFalse); // not active
    EXPECT_EQ(out, std::vector<float>(32, 9.f));

    EXPECT_EQ(inst.component->terminate(), kResultOk);
    EXPECT_EQ(inst.component->setActive(true), kResultFalse); // not initialised
    EXPECT_EQ(inst.processor->setupProcessing(setup), kResultFalse);
    EXPECT_EQ(processSilence(inst.processor, 32), kResultFalse);
    EXPECT_EQ(inst.component->initialize(nullptr), kResultOk);

    EXPECT_EQ(inst.processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(inst.component->setActive(true), kResultOk);
    ProcessSetup bigger{kRealtime, kSample64, 4096, 96000.0};
    EXPECT_EQ(inst.processor->setupProcessing(bigger), kResultFalse); // while active
    SpeakerArrangement mono = SpeakerArr::kMono;
    EXPECT_EQ(inst.processor->setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(inst.component->activateBus(kAudio, kInput, 0, false), kResultFalse);
    EXPECT_EQ(inst.component->terminate(), kResultFalse); // while active

    // still usable: the stereo 32-bit set-up of before processes
    EXPECT_EQ(inst.processor->setProcessing(true), kResultOk);
    EXPECT_EQ(processSilence(inst.processor, 256, &out), kResultOk);
    for (const float v : out) ASSERT_LT(std::abs(v), 1e-6f); // written: silence in, silence out
    EXPECT_EQ(inst.processor->setProcessing(false), kResultOk);
    EXPECT_EQ(inst.component->setActive(false), kResultOk);
}

// The processor asks for no process-context field: the plug-in reads only the project sample
// position, which every context carries.
TEST(Vst3Lifecycle, ProcessContextRequirements) {
    LoadedModule module;
    module_test::Instance inst(module);
    void* obj = nullptr;
    ASSERT_EQ(inst.component->queryInterface(IProcessContextRequirements::iid, &obj), kResultOk);
    auto* requirements = static_cast<IProcessContextRequirements*>(obj);
    EXPECT_EQ(requirements->getProcessContextRequirements(), 0u);
    requirements->release();
}

// The last point of the block's output changes for a parameter.
double lastOutputValue(ModuleRender& render, ParamID id) {
    for (int32 q = 0; q < render.outputChanges.getParameterCount(); ++q) {
        IParamValueQueue* queue = render.outputChanges.getParameterData(q);
        if (queue->getParameterId() != id || queue->getPointCount() == 0) continue;
        int32 offset = 0;
        ParamValue value = -1.0;
        queue->getPoint(queue->getPointCount() - 1, offset, value);
        return value;
    }
    return -1.0;
}

// 400 points of a bound controller in one block, alternating between its ends: the block's output
// changes carry the last value; with a run loop the host hears one closed gesture at the next idle
// tick; without one nothing is pending for it.
TEST(Vst3HostEdits, ControllerFloodIsCoalescedAndEveryGestureCloses) {
    LoadedModule module;
    for (const bool withRunLoop : {true, false}) {
        SCOPED_TRACE(withRunLoop);
        module_test::TestHostContext context;
        module_test::RecordingHandler handler;
        ModuleRender render(module, 48000.0, 2, kSample32, 512,
                            withRunLoop ? static_cast<IHostApplication*>(&context) : nullptr);
        render.instance.controller->setComponentHandler(&handler);
        ASSERT_EQ(module_test::loadState(render.instance, module_test::stateWithBinding(
                                                              module_test::saveState(render.instance))),
                  kResultOk);
        for (int round = 0; round < 3; ++round) {
            std::vector<module_test::Change> flood;
            for (int i = 0; i < 400; ++i) flood.push_back({kBoundCC, i, (i + round) % 2 ? 1.0 : 0.0});
            render.block(makeSignal(2, 512, round), flood);
            const double last = (399 + round) % 2 ? 1.0 : 0.0;
            EXPECT_EQ(lastOutputValue(render, kOrder), last);
            EXPECT_EQ(render.instance.controller->getParamNormalized(kOrder), last);
            EXPECT_TRUE(handler.edits.empty()); // never from the audio thread
            context.fireTimers();
            if (withRunLoop) {
                EXPECT_EQ(handler.edits,
                          (std::vector<std::string>{
                              "begin 3", last == 1.0 ? "perform 3 1.0000" : "perform 3 0.0000", "end 3"}));
            } else {
                EXPECT_TRUE(handler.edits.empty());
            }
            handler.edits.clear();
        }
        render.instance.controller->setComponentHandler(nullptr);
    }
}

// A block with a host change and a bound controller for the same parameter: the host's changes come
// first, then the controllers, whichever queue the host put first.
TEST(Vst3BlockOrder, ParameterChangesThenControllers) {
    LoadedModule module;
    for (const bool controllerQueueFirst : {false, true}) {
        SCOPED_TRACE(controllerQueueFirst);
        ModuleRender render(module, 48000.0, 2, kSample64, 512);
        ASSERT_EQ(module_test::loadState(render.instance, module_test::stateWithBinding(
                                                              module_test::saveState(render.instance))),
                  kResultOk);
        const module_test::Change host{kOrder, 0, 0.0}, controller{kBoundCC, 0, 1.0};
        render.block(makeSignal(2, 64, 0),
                     controllerQueueFirst ? std::vector{controller, host} : std::vector{host, controller});
        EXPECT_EQ(render.instance.controller->getParamNormalized(kOrder), 1.0);
    }
}

} // namespace

// --- hosts that misbehave ---------------------------------------------------------------------------

namespace {

// A host stream over bytes that reports an error (kResultFalse) from byte failAt on, or ends cleanly
// there when clean.
class BrokenStream : public IBStream {
public:
    BrokenStream(std::vector<uint8_t> bytes, std::size_t failAt, bool clean)
        : bytes_(std::move(bytes)), failAt_(failAt), clean_(clean) {}
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        if (numBytesRead) *numBytesRead = 0;
        if (pos_ >= failAt_ && !clean_) return kResultFalse;
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(numBytes, 0)), failAt_ - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        if (numBytesRead) *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos) *pos = static_cast<int64>(pos_);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<uint8_t> bytes_;
    std::size_t pos_ = 0, failAt_;
    bool clean_;
};

std::vector<double> normalizedValues(IEditController* controller) {
    std::vector<double> v;
    for (ParamID id = 0; id < Vesk::ParamCount; ++id) v.push_back(controller->getParamNormalized(id));
    v.push_back(controller->getParamNormalized(module_test::kBypassId));
    return v;
}

} // namespace

// A restore succeeds only when the host's stream reads succeed: an error before the bypass flag or
// inside the chunk fails it and applies nothing; a stream that ends cleanly behind the chunk loads it
// with bypass off.
TEST(Vst3HostFaults, StateStreamErrorsFailTheRestoreAndApplyNothing) {
    LoadedModule module;
    module_test::Instance saved(module);
    saved.controller->setParamNormalized(kOrder, 1.0);
    saved.controller->setParamNormalized(Vesk::ParamMix, 0.25);
    saved.controller->setParamNormalized(module_test::kBypassId, 1.0);
    const std::vector<uint8_t> state = module_test::saveState(saved);
    const std::size_t chunk = state.size() - 4; // the bypass flag follows the chunk
    const std::vector<double> savedValues = normalizedValues(saved.controller);

    const struct {
        std::size_t failAt;
        bool clean;
        bool loads;
    } cases[] = {{chunk, false, false}, {60, false, false},  {1, false, false},
                 {0, false, false},     {chunk, true, true}, {state.size(), true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.failAt) + (c.clean ? " clean" : " error"));
        module_test::Instance target(module);
        target.controller->setParamNormalized(Vesk::ParamFltMix, 0.5);
        const std::vector<double> before = normalizedValues(target.controller);
        BrokenStream stream(state, c.failAt, c.clean);
        EXPECT_EQ(target.component->setState(&stream), c.loads ? kResultOk : kResultFalse);
        std::vector<double> expected = c.loads ? savedValues : before;
        if (c.loads && c.failAt == chunk) expected.back() = 0.0; // no flag: bypass off
        EXPECT_EQ(normalizedValues(target.controller), expected);
    }
}

// A sample rate of 0, below 0 or not a number is refused, and the refused set-up leaves the instance
// as it was: it goes on exactly as a twin that never got the call.
TEST(Vst3HostFaults, BadSampleRatesAreRefusedWithoutTouchingTheInstance) {
    LoadedModule module;
    const Channels in = makeSignal(2, 4096, 7);
    const auto blocks = [&in](ModuleRender& r, int from, int to) {
        Channels out(2);
        for (int b = from; b < to; ++b) {
            Channels piece(2);
            for (int ch = 0; ch < 2; ++ch)
                piece[ch].assign(in[ch].begin() + b * 256, in[ch].begin() + (b + 1) * 256);
            const Channels got = r.block(piece, {});
            for (int ch = 0; ch < 2; ++ch) out[ch].insert(out[ch].end(), got[ch].begin(), got[ch].end());
        }
        return out;
    };
    for (double rate : {0.0, -44100.0, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(rate);
        ModuleRender refused(module, 48000.0, 2, kSample64, 256), twin(module, 48000.0, 2, kSample64, 256);
        for (ModuleRender* r : {&refused, &twin}) r->instance.controller->setParamNormalized(kOrder, 0.6);
        EXPECT_EQ(blocks(refused, 0, 8), blocks(twin, 0, 8));
        for (ModuleRender* r : {&refused, &twin})
            ASSERT_EQ(r->instance.component->setActive(false), kResultOk);
        ProcessSetup bad{kRealtime, kSample64, 1024, rate};
        EXPECT_EQ(refused.instance.processor->setupProcessing(bad), kResultFalse);
        for (ModuleRender* r : {&refused, &twin})
            ASSERT_EQ(r->instance.component->setActive(true), kResultOk);
        EXPECT_EQ(blocks(refused, 8, 16), blocks(twin, 8, 16));
    }
}

// The block buffers are sized for at most 65536 frames whatever the host announces; a larger block
// still processes, in pieces.
TEST(Vst3HostFaults, AnnouncedBlockSizesAreCapped) {
    LoadedModule module;
    for (int32 maxBlock : {65537, 1 << 24, 50'000'000, 2147483647}) {
        SCOPED_TRACE(maxBlock);
        module_test::Instance inst(module);
        ProcessSetup setup{kRealtime, kSample32, maxBlock, 48000.0};
        std::size_t largest = 0;
        {
            test_support::AllocationCeiling ceiling(64u << 20);
            EXPECT_EQ(inst.processor->setupProcessing(setup), kResultOk);
            largest = ceiling.largest();
        }
        EXPECT_LE(largest, 8u << 20); // buffers of 65536 frames; 2^24 frames would take 128 MiB each
        ASSERT_EQ(inst.component->setActive(true), kResultOk);
        std::vector<float> out;
        EXPECT_EQ(processSilence(inst.processor, 70000, &out), kResultOk);
        for (const float v : out) ASSERT_LT(std::abs(v), 1e-6f);
        ASSERT_EQ(inst.component->setActive(false), kResultOk);
    }
}
