/*
 * Acts as the VST3 component, audio processor, edit controller and MIDI mapping all at once, with
 * one reference count. A stage moves from Uninitialized through Initialized to Active and gates
 * initialize, terminate, setActive, bus setup and process. Parameter ids 0..NParams()-1 are the
 * plug-in's own, kBypassParamId is bypass, and a range from kMidiCCParamStart holds hidden
 * parameters. The host's MIDI mapping routes controllers to that range, and process turns their
 * changes into MIDI messages. The plug-in's edits reach the host in two ways: a block's output
 * parameter changes while process runs, and the component handler at the idle tick.
 */
#include "framework/vst3/IPlugVST3.h"

#include "framework/graphics/EmbeddedEditor.h"
#include "framework/vst3/IPlugVST3View.h"
#include "framework/vst3/Utf16.h"
#include "framework/vst3/Vst3ContextMenu.h"
#include "framework/vst3/Vst3RunLoop.h"

#include "plog/Log.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

// A half-open range: kMidiCCParamStart + kNumMidiCCParams itself is already outside it.
bool isMidiCC(ParamID id) {
    return id >= IPlugVST3::kMidiCCParamStart &&
           id < IPlugVST3::kMidiCCParamStart + IPlugVST3::kNumMidiCCParams;
}

// N is the buffer size in UTF-16 units; every call here passes 128 for a String128.
template <std::size_t N> void setString(String128& dst, const char* text) { vst3::utf8ToUtf16(text, dst, N); }

} // namespace

// Starts stereo, the same arrangement makeFresh restores.
IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config)
    : IPlugWrapperCore(config, "VST3"), arrangement_(SpeakerArr::kStereo) {
    (void)info;
}

// releaseHostObjects nulls each pointer it releases, so running it after terminate releases
// nothing twice.
IPlugVST3::~IPlugVST3() { releaseHostObjects(); }

// Made on first call with the core's editor size and kept for the object's lifetime.
igraphics::EmbeddedEditor& IPlugVST3::GetEditor() {
    if (!editor_)
        editor_ = std::make_unique<igraphics::EmbeddedEditor>(*this, GetEditorWidth(), GetEditorHeight());
    return *editor_;
}

// --- host edit notifications -------------------------------------------------------------------

void IPlugVST3::SendHostEdit(HostEditKind kind, int paramIdx, double normalizedValue) {
    // Before setComponentHandler, or once the handler has been released, edits are dropped.
    if (!componentHandler_) return;
    const auto id = static_cast<ParamID>(paramIdx);
    switch (kind) {
    case HostEditKind::Begin: componentHandler_->beginEdit(id); break;
    case HostEditKind::Value: componentHandler_->performEdit(id, normalizedValue); break;
    case HostEditKind::End: componentHandler_->endEdit(id); break;
    }
}

void IPlugVST3::AddHostEditToBlock(int paramIdx, double normalizedValue) {
    // Set only while process runs, so outside a block this does nothing. Each edit becomes a point
    // at sample offset 0 in the queue for that id.
    if (!outputChanges_) return;
    int32 queueIndex = 0, pointIndex = 0;
    if (IParamValueQueue* queue =
            outputChanges_->addParameterData(static_cast<ParamID>(paramIdx), queueIndex))
        queue->addPoint(0, normalizedValue, pointIndex);
}

// --- idle tick on a view's frame ----------------------------------------------------------------

void IPlugVST3::AttachViewRunLoop(IPlugView* view, IPlugFrame* frame) {
    // The first run loop found stays attached; later views keep using it.
    if (GetRunLoop()) return; // the context's, or an earlier view's
    auto runLoop = Vst3RunLoop::Query(frame);
    if (!runLoop) return;
    // Edits made in blocks while no tick ran have reached the host through the blocks' output parameter
    // changes; told again now they would set values the host has changed since. Only a gesture the host
    // heard begin still gets its end.
    int begunNow = -1;
    // Only the latest Begin is remembered. For example, Begin 3, Value 3, End 3, End 5 sends only
    // End 5. Values are never resent.
    HostEdits().Drain([&](HostEditKind kind, int paramIdx, double) {
        if (kind == HostEditKind::Begin)
            begunNow = paramIdx;
        else if (kind == HostEditKind::End && paramIdx != begunNow)
            SendHostEdit(kind, paramIdx, 0.0);
    });
    AttachRunLoop(std::move(runLoop));
    // Remembering the view lets only that view detach the run loop again.
    idleView_ = view;
}

void IPlugVST3::DetachViewRunLoop(IPlugView* view) {
    // A run loop taken from the context has idleView_ null, so no view detaches it.
    if (!view || view != idleView_) return;
    DetachRunLoop();
    idleView_ = nullptr;
}

// --- FUnknown ------------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj) {
    // A null out-pointer is refused. Otherwise *obj is set to the interface found or to null, and
    // a found interface is counted with addRef before return.
    if (!obj) return kInvalidArgument;
    void* found = nullptr;
    // FUnknown and IPluginBase resolve to the IComponent pointer, so every query for the base
    // gives the same address.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(iid, Steinberg::IPluginBase::iid) ||
        FUnknownPrivate::iidEqual(iid, IComponent::iid))
        found = static_cast<IComponent*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IEditController::iid))
        found = static_cast<IEditController*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IProcessContextRequirements::iid))
        found = static_cast<IProcessContextRequirements*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid))
        found = static_cast<IMidiMapping*>(this);
    *obj = found;
    if (!found) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::addRef() { return ++refCount_; }

uint32 PLUGIN_API IPlugVST3::release() {
    // The count is copied first, because at zero the object is deleted and no member may be read
    // afterwards.
    const uint32 left = --refCount_;
    if (left == 0) delete this;
    return left;
}

// --- IPluginBase ---------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context) {
    CheckOutsideProcess("IPluginBase::initialize");
    // A second initialize without terminate is refused.
    if (stage_.load() != Stage::Uninitialized) return kResultFalse;
    // Reinitialising after terminate first restores what a new instance would have.
    if (everInitialized_) makeFresh();
    everInitialized_ = true;
    if (context) {
        // The context is held with addRef until releaseHostObjects.
        hostContext_ = context;
        hostContext_->addRef();
        // A context run loop takes precedence, and idleView_ null marks it as not owned by any
        // view.
        if (auto runLoop = Vst3RunLoop::Query(context)) {
            AttachRunLoop(std::move(runLoop));
            idleView_ = nullptr;
        }
    }
    stage_.store(Stage::Initialized);
    // Runs after the stage change, so the reset sees an initialised instance.
    OnParamReset(kReset);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate() {
    CheckOutsideProcess("IPluginBase::terminate");
    const Stage stage = stage_.load();
    if (stage == Stage::Uninitialized) return kResultOk;
    // The host must deactivate before terminating.
    if (stage == Stage::Active) return kResultFalse;
    releaseHostObjects();
    stage_.store(Stage::Uninitialized);
    return kResultOk;
}

void IPlugVST3::releaseHostObjects() {
    // The run loop goes before the handler and the context it may have been taken from.
    DetachRunLoop();
    idleView_ = nullptr;
    if (componentHandler_) {
        componentHandler_->release();
        componentHandler_ = nullptr;
    }
    if (hostContext_) {
        hostContext_->release();
        hostContext_ = nullptr;
    }
}

// What the first initialisation found: default parameters, no bypass, stereo buses, all active.
void IPlugVST3::makeFresh() {
    for (int i = 0; i < NParams(); ++i) GetParam(i)->SetToDefault();
    SetBypassed(false);
    arrangement_ = SpeakerArr::kStereo;
    inputBusActive_ = outputBusActive_ = true;
}

// --- IComponent ----------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API IPlugVST3::setIoMode(IoMode) { return kNotImplemented; }

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
    // One audio bus per direction and one event input; there is no event output.
    if (type == kAudio) return 1;
    if (type == kEvent && dir == Vst::kInput) return 1;
    return 0;
}

// Both directions report the same count from arrangement_: stereo gives 2, mono 1.
int IPlugVST3::busChannels(BusDirection) const { return SpeakerArr::getChannelCount(arrangement_); }

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    // Only bus 0 exists. The flags always say active by default, whatever activateBus has set
    // since.
    if (index != 0) return kInvalidArgument;
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    if (type == kAudio) {
        bus.channelCount = busChannels(dir);
        setString<128>(bus.name, dir == Vst::kInput ? "Input" : "Output");
        return kResultOk;
    }
    if (type == kEvent && dir == Vst::kInput) {
        bus.channelCount = 1;
        setString<128>(bus.name, "MIDI Input");
        return kResultOk;
    }
    return kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    CheckOutsideProcess("IComponent::activateBus");
    if (stage_.load() == Stage::Active) return kResultFalse;
    if (index != 0) return kInvalidArgument;
    // The event input's activation is accepted but not recorded.
    if (type == kEvent) return dir == Vst::kInput ? kResultOk : kInvalidArgument;
    if (type != kAudio) return kInvalidArgument;
    (dir == Vst::kInput ? inputBusActive_ : outputBusActive_) = state != 0;
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state) {
    CheckOutsideProcess("IComponent::setActive");
    const Stage stage = stage_.load();
    if (stage == Stage::Uninitialized) return kResultFalse;
    const bool active = state != 0;
    // A repeated request does not call OnActivationChange again.
    if (active == (stage == Stage::Active)) return kResultOk; // already there
    stage_.store(active ? Stage::Active : Stage::Initialized);
    OnActivationChange(active);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getState(IBStream* state) {
    CheckOutsideProcess("IComponent::getState");
    if (!state) return kInvalidArgument;
    // Returns the bytes the stream took, or 0 when the write failed.
    const auto write = [state](const std::uint8_t* data, int size) {
        int32 written = 0;
        if (state->write(const_cast<std::uint8_t*>(data), size, &written) != kResultOk) return 0;
        return static_cast<int>(written);
    };
    return WriteState(write, true) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::setState(IBStream* state) {
    CheckOutsideProcess("IComponent::setState");
    if (!state) return kInvalidArgument;
    // a read that reports an error fails the restore before anything is applied; a read that gives
    // nothing ends the state
    const auto read = [state](std::uint8_t* data, int size) {
        int32 got = 0;
        // An error becomes -1, which WriteState's counterpart ReadState treats as failure; a short
        // read gives the count actually read.
        if (state->read(data, size, &got) != kResultOk) return -1;
        return static_cast<int>(got);
    };
    return ReadState(read, true) ? kResultOk : kResultFalse;
}

// --- IAudioProcessor -----------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
    CheckOutsideProcess("IAudioProcessor::setBusArrangements");
    if (stage_.load() == Stage::Active) return kResultFalse;
    // Accepts only one input and one output, both the same arrangement, mono or stereo. For
    // example, stereo in with mono out is refused and arrangement_ stays as it was.
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs) return kResultFalse;
    if (inputs[0] != outputs[0]) return kResultFalse;
    if (inputs[0] != SpeakerArr::kMono && inputs[0] != SpeakerArr::kStereo) return kResultFalse;
    arrangement_ = inputs[0];
    return kResultTrue;
}

// The direction is ignored; input and output share arrangement_.
tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection, int32 index, SpeakerArrangement& arr) {
    if (index != 0) return kInvalidArgument;
    arr = arrangement_;
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples() {
    return static_cast<uint32>(iplug::IPluginBase::GetLatency());
}

uint32 PLUGIN_API IPlugVST3::getTailSamples() { return kNoTail; }

uint32 PLUGIN_API IPlugVST3::getProcessContextRequirements() { return 0; }

// Everything is checked before anything changes: a refused setup leaves the instance as it was.
tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup) {
    CheckOutsideProcess("IAudioProcessor::setupProcessing");
    // Only while initialised and not active.
    if (stage_.load() != Stage::Initialized) return kResultFalse;
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue || setup.maxSamplesPerBlock < 0 ||
        !(std::isfinite(setup.sampleRate) && setup.sampleRate > 0.0)) {
        PLOGE << "setupProcessing refused: sample rate " << setup.sampleRate << ", block "
              << setup.maxSamplesPerBlock;
        return kResultFalse;
    }
    // A block size of 0 skips preparation but still sets the rate.
    if (setup.maxSamplesPerBlock > 0 && !PrepareProcessing(setup.maxSamplesPerBlock)) return kResultFalse;
    SetSampleRate(setup.sampleRate);
    ResetProcessing();
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state) {
    // Outside the active stage, turning processing on is refused and turning it off is accepted as
    // a no-op.
    if (stage_.load() != Stage::Active) return state ? kResultFalse : kResultOk;
    // Turning processing off resets the processing state for the next start.
    if (!state) ResetProcessing();
    return kResultOk;
}

// Host parameter changes: the last point of each queue counts.
void IPlugVST3::applyParameterChanges(IParameterChanges* changes) {
    const int32 count = changes->getParameterCount();
    for (int32 q = 0; q < count; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        // Controller queues are left to applyMidiControllers; empty queues are skipped.
        if (points <= 0 || isMidiCC(id)) continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        // Non-finite values are dropped; the last point's offset goes on to the core.
        if (queue->getPoint(points - 1, offset, value) != kResultOk || !std::isfinite(value)) continue;
        // Bypass is on from 0.5; ids that are neither bypass nor a plug-in parameter are ignored.
        if (id == kBypassParamId)
            SetBypassed(value >= 0.5);
        else if (id < static_cast<ParamID>(NParams()))
            ApplyHostParamChange(static_cast<int>(id), value, offset);
    }
}

// The hidden controller parameters as MIDI messages: every point counts, in order.
void IPlugVST3::applyMidiControllers(IParameterChanges* changes) {
    const int32 count = changes->getParameterCount();
    for (int32 q = 0; q < count; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue || !isMidiCC(queue->getParameterId())) continue;
        // The controller number is the offset into the range: kMidiCCParamStart + 7 gives CC 7.
        const auto controller = static_cast<std::uint8_t>(queue->getParameterId() - kMidiCCParamStart);
        const int32 points = queue->getPointCount();
        for (int32 p = 0; p < points; ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk) continue;
            // Scaled to 0..127 and rounded: 0.5 gives lround(63.5) = 64. A non-finite value
            // becomes 0. 0xB0 is a controller change on MIDI channel 1.
            const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
            HandleMidiMessage(
                IMidiMsg(offset, 0xB0, controller, static_cast<std::uint8_t>(std::lround(clamped * 127.0))));
        }
    }
}

BlockAdapter::HostBlock IPlugVST3::hostBlock(const ProcessData& data) const {
    const int channels = SpeakerArr::getChannelCount(arrangement_);
    const bool is64 = data.symbolicSampleSize == kSample64;
    const auto bus = [&](const AudioBusBuffers* buses, int32 numBuses, bool active) {
        BlockAdapter::Bus b;
        // An inactive bus, a missing bus or null buffers give the Bus as default-constructed.
        if (!active || numBuses < 1 || !buses) return b;
        // Picks the 64- or 32-bit buffer pointers by the block's sample size.
        b.channels = is64 ? reinterpret_cast<void* const*>(buses[0].channelBuffers64)
                          : reinterpret_cast<void* const*>(buses[0].channelBuffers32);
        // The channel count is capped by the arrangement: a two-channel host bus under mono gives
        // 1.
        b.numChannels = std::min(channels, static_cast<int>(buses[0].numChannels));
        return b;
    };
    BlockAdapter::HostBlock block;
    block.inputs = bus(data.inputs, data.numInputs, inputBusActive_);
    block.outputs = bus(data.outputs, data.numOutputs, outputBusActive_);
    block.is64 = is64;
    block.nFrames = data.numSamples;
    return block;
}

// One block: the transport position, then the host's parameter changes, then the MIDI controllers
// (hidden parameters), then the audio. Edits the plug-in makes meanwhile go to the block's output
// parameter changes and, coalesced, to the component handler at the next idle tick. Only a parameter
// flush (no samples) is taken outside the active stage.
tresult PLUGIN_API IPlugVST3::process(ProcessData& data) {
    const Stage stage = stage_.load(std::memory_order_acquire);
    // Outside the active stage only a parameter flush with zero samples is taken.
    if (stage == Stage::Uninitialized || (stage != Stage::Active && data.numSamples > 0)) return kResultFalse;
    AudioThreadScope scope(*this);
    // Lets AddHostEditToBlock write into this block's output changes, until it is cleared before
    // return.
    outputChanges_ = data.outputParameterChanges;

    if (data.processContext) {
        ITimeInfo time;
        const ProcessContext& ctx = *data.processContext;
        // The sample position is always set. Tempo, musical position and time signature are set
        // only when their flags mark them valid, otherwise ITimeInfo's defaults stay.
        time.mSamplePos = static_cast<double>(ctx.projectTimeSamples);
        if (ctx.state & ProcessContext::kTempoValid) time.mTempo = ctx.tempo;
        if (ctx.state & ProcessContext::kProjectTimeMusicValid) time.mPPQPos = ctx.projectTimeMusic;
        if (ctx.state & ProcessContext::kTimeSigValid) {
            time.mNumerator = ctx.timeSigNumerator;
            time.mDenominator = ctx.timeSigDenominator;
        }
        time.mTransportIsRunning = (ctx.state & ProcessContext::kPlaying) != 0;
        time.mTransportLoopEnabled = (ctx.state & ProcessContext::kCycleActive) != 0;
        SetTimeInfo(time);
    }

    if (data.inputParameterChanges) {
        applyParameterChanges(data.inputParameterChanges);
        // Parameters come before controllers, so the MIDI messages are handed over after this
        // block's parameter values are set.
        applyMidiControllers(data.inputParameterChanges);
    }

    // Audio runs only with samples and at least one bus.
    if (data.numSamples > 0 && (data.numOutputs > 0 || data.numInputs > 0)) {
        ProcessHostBlock(hostBlock(data));
        // Marks the output as not silent, whatever it holds.
        if (data.numOutputs > 0 && data.outputs) data.outputs[0].silenceFlags = 0;
    }

    outputChanges_ = nullptr;
    return kResultOk;
}

// --- IEditController -----------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream*) {
    // One object: the component's setState has already restored everything.
    return kResultOk;
}

// The plug-in's parameters, one bypass and the controller parameters.
int32 PLUGIN_API IPlugVST3::getParameterCount() { return NParams() + 1 + kNumMidiCCParams; }

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    if (paramIndex < 0 || paramIndex >= getParameterCount()) return kInvalidArgument;
    // Zeroing leaves unset fields empty: no units for bypass and controllers, and a default of 0.
    std::memset(&info, 0, sizeof(info));
    info.unitId = kRootUnitId;
    // By index: below NParams() the plug-in's own, exactly NParams() bypass, then controllers.
    // With NParams() 4, index 4 is bypass and index 5 is CC 0.
    if (paramIndex < NParams()) {
        const IParam* param = GetParam(paramIndex);
        info.id = static_cast<ParamID>(paramIndex);
        setString<128>(info.title, param->GetName());
        setString<128>(info.shortTitle, param->GetName());
        setString<128>(info.units, param->GetLabel());
        info.stepCount = param->GetStepCount();
        info.defaultNormalizedValue = param->GetDefault(true);
        info.flags = ParameterInfo::kCanAutomate;
        // Enum parameters are offered to the host as a list of choices.
        if (param->Type() == IParam::kTypeEnum) info.flags |= ParameterInfo::kIsList;
    } else if (paramIndex == NParams()) {
        info.id = kBypassParamId;
        setString<128>(info.title, "Bypass");
        setString<128>(info.shortTitle, "Bypass");
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.0;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass | ParameterInfo::kIsList;
    } else {
        const int cc = paramIndex - NParams() - 1;
        info.id = kMidiCCParamStart + static_cast<ParamID>(cc);
        const std::string title = "CC " + std::to_string(cc);
        setString<128>(info.title, title.c_str());
        setString<128>(info.shortTitle, title.c_str());
        info.stepCount = 127;
        info.flags = ParameterInfo::kIsHidden;
    }
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                    String128 string) {
    if (!string) return kInvalidArgument;
    std::string text;
    if (id < static_cast<ParamID>(NParams())) {
        const IParam* param = GetParam(static_cast<int>(id));
        text = param->GetDisplayText(param->FromNormalized(valueNormalized));
    } else if (id == kBypassParamId) {
        text = valueNormalized >= 0.5 ? "on" : "off";
    } else if (isMidiCC(id)) {
        // Shown as the 0..127 value: 0.5 reads "64".
        text = std::to_string(std::lround(std::clamp(valueNormalized, 0.0, 1.0) * 127.0));
    } else {
        return kInvalidArgument;
    }
    vst3::utf8ToUtf16(text.c_str(), string, 128);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    if (!string) return kInvalidArgument;
    const std::string text = vst3::utf16ToUtf8(string, 128);
    if (id < static_cast<ParamID>(NParams())) {
        const IParam* param = GetParam(static_cast<int>(id));
        double plain = 0.0;
        // Text the parameter cannot parse is refused. Accepted values are constrained to its range
        // before normalising.
        if (!param->TryStringToValue(text.c_str(), plain)) return kResultFalse;
        valueNormalized = param->ToNormalized(param->Constrain(plain));
        return kResultOk;
    }
    if (id == kBypassParamId) {
        // Bypass takes exactly "on", "1", "off" or "0".
        if (text == "on" || text == "1")
            valueNormalized = 1.0;
        else if (text == "off" || text == "0")
            valueNormalized = 0.0;
        else
            return kResultFalse;
        return kResultOk;
    }
    // Controller ids take no text.
    return kInvalidArgument;
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    if (id < static_cast<ParamID>(NParams()))
        return GetParam(static_cast<int>(id))->FromNormalized(valueNormalized);
    // Controllers map to whole steps 0..127. Bypass and unknown ids pass through unchanged.
    if (isMidiCC(id)) return std::lround(std::clamp(valueNormalized, 0.0, 1.0) * 127.0);
    return valueNormalized;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    if (id < static_cast<ParamID>(NParams())) return GetParam(static_cast<int>(id))->ToNormalized(plainValue);
    if (isMidiCC(id)) return std::clamp(plainValue / 127.0, 0.0, 1.0);
    return plainValue;
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id) {
    if (id < static_cast<ParamID>(NParams())) return GetParam(static_cast<int>(id))->GetNormalized();
    if (id == kBypassParamId) return IsBypassed() ? 1.0 : 0.0;
    // Controller values are not stored, so they always read 0.
    return 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
    // Non-finite values are refused; others are clamped to 0..1 first.
    if (!std::isfinite(value)) return kInvalidArgument;
    value = std::clamp(value, 0.0, 1.0);
    if (id == kBypassParamId) {
        SetBypassed(value >= 0.5);
        return kResultOk;
    }
    // Controller ids are accepted and dropped; other unknown ids are refused.
    if (id >= static_cast<ParamID>(NParams())) return isMidiCC(id) ? kResultOk : kInvalidArgument;
    SetParamFromHost(static_cast<int>(id), value);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setComponentHandler(IComponentHandler* handler) {
    CheckOutsideProcess("IEditController::setComponentHandler");
    // The same handler again changes no count. Otherwise the old one is released before the new
    // one is held.
    if (handler == componentHandler_) return kResultOk;
    if (componentHandler_) componentHandler_->release();
    componentHandler_ = handler;
    if (componentHandler_) componentHandler_->addRef();
    return kResultOk;
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name) {
    CheckOutsideProcess("IEditController::createView");
    // Only the editor view type gets a view.
    if (!name || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
    return new IPlugVST3View(*this);
}

bool IPlugVST3::ShowHostContextMenu(igraphics::IControl& control, int paramIdx,
                                    const igraphics::IPopupMenu& menu, float x, float y) {
    // Uses the handler and the currently open view; both may be null.
    return vst3::PopupHostContextMenu(componentHandler_, openView_, static_cast<ParamID>(paramIdx), *this,
                                      control, menu, x, y);
}

// --- IMidiMapping --------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                          CtrlNumber midiControllerNumber, ParamID& id) {
    // Only bus 0, channel 0, and controllers inside the range are mapped. Controller n goes to
    // kMidiCCParamStart + n, the ids applyMidiControllers turns back into messages.
    if (busIndex != 0 || channel != 0 || midiControllerNumber < 0 || midiControllerNumber >= kNumMidiCCParams)
        return kResultFalse;
    id = kMidiCCParamStart + static_cast<ParamID>(midiControllerNumber);
    return kResultTrue;
}

} // namespace iplug
