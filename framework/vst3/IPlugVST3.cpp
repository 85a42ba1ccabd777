#include "framework/vst3/IPlugVST3.h"

#include "framework/core/ByteChunk.h"
#include "framework/vst3/Utf16.h"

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

// The instance whose process() runs on this thread, if any.
thread_local const IPlugVST3* processingInstance = nullptr;

struct ProcessingScope {
    explicit ProcessingScope(const IPlugVST3* instance) { processingInstance = instance; }
    ~ProcessingScope() { processingInstance = nullptr; }
};

// Largest state the wrapper reads from a host stream.
constexpr int kMaxStateBytes = 16 * 1024 * 1024;
// Frames the processing buffers hold before the host sets up processing.
constexpr int kDefaultBufferFrames = 1024;

bool isMidiCC(ParamID id) {
    return id >= IPlugVST3::kMidiCCParamStart &&
           id < IPlugVST3::kMidiCCParamStart + IPlugVST3::kNumMidiCCParams;
}

template <std::size_t N> void setString(String128& dst, const char* text) { vst3::utf8ToUtf16(text, dst, N); }

} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config), arrangement_(SpeakerArr::kStereo) {
    (void)info;
    allocateBuffers(kDefaultBufferFrames);
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        SetChannelConnections(kInput, ch, 1, true);
        SetChannelConnections(kOutput, ch, 1, true);
    }
}

IPlugVST3::~IPlugVST3() { terminate(); }

void IPlugVST3::allocateBuffers(int frames) {
    bufferFrames_ = frames;
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        inputCopy_[ch].assign(static_cast<std::size_t>(frames), 0.0);
        outputScratch_[ch].assign(static_cast<std::size_t>(frames), 0.0);
    }
    zeros_.assign(static_cast<std::size_t>(frames), 0.0);
}

// --- host edit notifications -------------------------------------------------------------------

void IPlugVST3::sendEdit(const EditEvent& edit) {
    if (!componentHandler_) return;
    switch (edit.kind) {
    case EditKind::Begin: componentHandler_->beginEdit(edit.id); break;
    case EditKind::Perform: componentHandler_->performEdit(edit.id, edit.value); break;
    case EditKind::End: componentHandler_->endEdit(edit.id); break;
    }
}

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx) {
    const EditEvent edit{EditKind::Begin, static_cast<ParamID>(paramIdx), 0.0};
    if (processingInstance == this)
        editEvents_.Push(edit);
    else
        sendEdit(edit);
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    const EditEvent edit{EditKind::Perform, static_cast<ParamID>(paramIdx), normalizedValue};
    if (processingInstance == this) {
        if (outputChanges_) {
            int32 queueIndex = 0, pointIndex = 0;
            if (IParamValueQueue* queue = outputChanges_->addParameterData(edit.id, queueIndex))
                queue->addPoint(0, normalizedValue, pointIndex);
        }
        editEvents_.Push(edit);
    } else {
        sendEdit(edit);
    }
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx) {
    const EditEvent edit{EditKind::End, static_cast<ParamID>(paramIdx), 0.0};
    if (processingInstance == this)
        editEvents_.Push(edit);
    else
        sendEdit(edit);
}

void IPlugVST3::DrainProcessorToEditorQueues() {
    EditEvent edit{};
    while (editEvents_.Pop(edit)) sendEdit(edit);
}

void PLUGIN_API IPlugVST3::onTimer() { OnIdleTick(); }

// --- FUnknown ------------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    void* found = nullptr;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(iid, Steinberg::IPluginBase::iid) ||
        FUnknownPrivate::iidEqual(iid, IComponent::iid))
        found = static_cast<IComponent*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IEditController::iid))
        found = static_cast<IEditController*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid))
        found = static_cast<IMidiMapping*>(this);
    *obj = found;
    if (!found) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::addRef() { return ++refCount_; }

uint32 PLUGIN_API IPlugVST3::release() {
    const uint32 left = --refCount_;
    if (left == 0) delete this;
    return left;
}

// --- IPluginBase ---------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context) {
    if (initialized_) return kResultFalse;
    initialized_ = true;
    if (context) {
        hostContext_ = context;
        hostContext_->addRef();
        void* loop = nullptr;
        if (context->queryInterface(Linux::IRunLoop::iid, &loop) == kResultOk && loop) {
            runLoop_ = static_cast<Linux::IRunLoop*>(loop);
            if (runLoop_->registerTimer(this, kIdleIntervalMs) != kResultOk) {
                runLoop_->release();
                runLoop_ = nullptr;
            }
        }
    }
    OnParamReset(kReset);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate() {
    if (runLoop_) {
        runLoop_->unregisterTimer(this);
        runLoop_->release();
        runLoop_ = nullptr;
    }
    if (componentHandler_) {
        componentHandler_->release();
        componentHandler_ = nullptr;
    }
    if (hostContext_) {
        hostContext_->release();
        hostContext_ = nullptr;
    }
    return kResultOk;
}

// --- IComponent ----------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API IPlugVST3::setIoMode(IoMode) { return kNotImplemented; }

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
    if (type == kAudio) return 1;
    if (type == kEvent && dir == Vst::kInput) return 1;
    return 0;
}

int IPlugVST3::busChannels(BusDirection) const { return SpeakerArr::getChannelCount(arrangement_); }

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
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
    if (index != 0) return kInvalidArgument;
    if (type == kEvent) return dir == Vst::kInput ? kResultOk : kInvalidArgument;
    if (type != kAudio) return kInvalidArgument;
    (dir == Vst::kInput ? inputBusActive_ : outputBusActive_) = state != 0;
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state) {
    OnActivationChange(state != 0);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getState(IBStream* state) {
    if (!state) return kInvalidArgument;
    ByteChunk chunk;
    if (!SerializeState(chunk)) return kResultFalse;
    const int32 bypass = IsBypassed() ? 1 : 0;
    chunk.Put(&bypass);
    int32 done = 0;
    while (done < chunk.Size()) {
        int32 written = 0;
        if (state->write(chunk.GetData() + done, chunk.Size() - done, &written) != kResultOk || written <= 0)
            return kResultFalse;
        done += written;
    }
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setState(IBStream* state) {
    if (!state) return kInvalidArgument;
    ByteChunk chunk;
    std::uint8_t buffer[4096];
    for (;;) {
        int32 got = 0;
        if (state->read(buffer, static_cast<int32>(sizeof(buffer)), &got) != kResultOk || got <= 0) break;
        if (chunk.Size() + got > kMaxStateBytes) return kResultFalse;
        chunk.PutBytes(buffer, got);
    }
    const int pos = UnserializeState(chunk, 0);
    if (pos < 0) return kResultFalse;
    int32 bypass = 0;
    if (chunk.Get(&bypass, pos) < 0) return kResultFalse;
    bypassed_.store(bypass != 0, std::memory_order_relaxed);
    return kResultOk;
}

// --- IAudioProcessor -----------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs) return kResultFalse;
    if (inputs[0] != outputs[0]) return kResultFalse;
    if (inputs[0] != SpeakerArr::kMono && inputs[0] != SpeakerArr::kStereo) return kResultFalse;
    arrangement_ = inputs[0];
    return kResultTrue;
}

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

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup) {
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue || setup.maxSamplesPerBlock < 0)
        return kResultFalse;
    sampleSize_ = setup.symbolicSampleSize;
    SetSampleRate(setup.sampleRate);
    SetBlockSize(setup.maxSamplesPerBlock);
    if (setup.maxSamplesPerBlock > bufferFrames_) allocateBuffers(setup.maxSamplesPerBlock);
    ResetProcessing();
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state) {
    if (!state) ResetProcessing();
    return kResultOk;
}

void IPlugVST3::applyParameterChanges(IParameterChanges* changes) {
    if (!changes) return;
    const int32 count = changes->getParameterCount();
    for (int32 q = 0; q < count; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        if (points <= 0) continue;
        if (isMidiCC(id)) {
            // Every controller message counts, in order.
            for (int32 p = 0; p < points; ++p) {
                int32 offset = 0;
                ParamValue value = 0.0;
                if (queue->getPoint(p, offset, value) != kResultOk) continue;
                const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
                const IMidiMsg msg(offset, 0xB0, static_cast<std::uint8_t>(id - kMidiCCParamStart),
                                   static_cast<std::uint8_t>(std::lround(clamped * 127.0)));
                HandleMidiMessage(msg);
            }
            continue;
        }
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(points - 1, offset, value) != kResultOk || !std::isfinite(value)) continue;
        value = std::clamp(value, 0.0, 1.0);
        if (id == kBypassParamId) {
            bypassed_.store(value >= 0.5, std::memory_order_relaxed);
        } else if (id < static_cast<ParamID>(NParams())) {
            const int idx = static_cast<int>(id);
            GetParam(idx)->SetNormalized(value);
            OnParamChange(idx, kHost, offset);
        }
    }
}

void IPlugVST3::updateConnections(const ProcessData& data) {
    const int channels = SpeakerArr::getChannelCount(arrangement_);
    const auto connected = [&](const AudioBusBuffers* buses, int32 numBuses, bool active, int ch) {
        if (!active || numBuses < 1 || !buses || ch >= channels || ch >= buses[0].numChannels) return false;
        const bool is64 = data.symbolicSampleSize == kSample64;
        void** ptrs = is64 ? reinterpret_cast<void**>(buses[0].channelBuffers64)
                           : reinterpret_cast<void**>(buses[0].channelBuffers32);
        return ptrs && ptrs[ch];
    };
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        SetChannelConnections(kInput, ch, 1, connected(data.inputs, data.numInputs, inputBusActive_, ch));
        SetChannelConnections(kOutput, ch, 1, connected(data.outputs, data.numOutputs, outputBusActive_, ch));
    }
}

void IPlugVST3::processChunk(ProcessData& data, int offset, int frames) {
    const bool is64 = data.symbolicSampleSize == kSample64;
    sample* in[kMaxChannels];
    sample* out[kMaxChannels];
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(sample);

    // Inputs are copied, so the chain never writes into host input buffers.
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        in[ch] = inputCopy_[ch].data();
        if (!IsChannelConnected(kInput, ch)) {
            std::memset(in[ch], 0, bytes);
        } else if (is64) {
            std::memcpy(in[ch], data.inputs[0].channelBuffers64[ch] + offset, bytes);
        } else {
            const Sample32* src = data.inputs[0].channelBuffers32[ch] + offset;
            for (int i = 0; i < frames; ++i) in[ch][i] = src[i];
        }
        const bool direct = is64 && IsChannelConnected(kOutput, ch);
        out[ch] = direct ? data.outputs[0].channelBuffers64[ch] + offset : outputScratch_[ch].data();
        std::memset(out[ch], 0, bytes);
    }

    if (IsBypassed()) {
        for (int ch = 0; ch < kMaxChannels; ++ch) std::memcpy(out[ch], in[ch], bytes);
    } else {
        ProcessBlock(in, out, frames);
    }

    if (!is64) {
        for (int ch = 0; ch < kMaxChannels; ++ch) {
            if (!IsChannelConnected(kOutput, ch)) continue;
            Sample32* dst = data.outputs[0].channelBuffers32[ch] + offset;
            for (int i = 0; i < frames; ++i) dst[i] = static_cast<Sample32>(out[ch][i]);
        }
    }
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data) {
    ProcessingScope scope(this);
    outputChanges_ = data.outputParameterChanges;

    if (data.processContext) {
        ITimeInfo time;
        const ProcessContext& ctx = *data.processContext;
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

    applyParameterChanges(data.inputParameterChanges);

    if (data.numSamples > 0 && (data.numOutputs > 0 || data.numInputs > 0)) {
        updateConnections(data);
        const int total = data.numSamples;
        for (int done = 0; done < total;) {
            const int frames = std::min(total - done, bufferFrames_);
            processChunk(data, done, frames);
            done += frames;
        }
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

int32 PLUGIN_API IPlugVST3::getParameterCount() { return NParams() + 1 + kNumMidiCCParams; }

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    if (paramIndex < 0 || paramIndex >= getParameterCount()) return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.unitId = kRootUnitId;
    if (paramIndex < NParams()) {
        const IParam* param = GetParam(paramIndex);
        info.id = static_cast<ParamID>(paramIndex);
        setString<128>(info.title, param->GetName());
        setString<128>(info.shortTitle, param->GetName());
        setString<128>(info.units, param->GetLabel());
        info.stepCount = param->GetStepCount();
        info.defaultNormalizedValue = param->GetDefault(true);
        info.flags = ParameterInfo::kCanAutomate;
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
        if (!param->TryStringToValue(text.c_str(), plain)) return kResultFalse;
        valueNormalized = param->ToNormalized(param->Constrain(plain));
        return kResultOk;
    }
    if (id == kBypassParamId) {
        if (text == "on" || text == "1")
            valueNormalized = 1.0;
        else if (text == "off" || text == "0")
            valueNormalized = 0.0;
        else
            return kResultFalse;
        return kResultOk;
    }
    return kInvalidArgument;
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    if (id < static_cast<ParamID>(NParams()))
        return GetParam(static_cast<int>(id))->FromNormalized(valueNormalized);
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
    return 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
    if (!std::isfinite(value)) return kInvalidArgument;
    value = std::clamp(value, 0.0, 1.0);
    if (id == kBypassParamId) {
        bypassed_.store(value >= 0.5, std::memory_order_relaxed);
        return kResultOk;
    }
    if (id >= static_cast<ParamID>(NParams())) return isMidiCC(id) ? kResultOk : kInvalidArgument;
    const int idx = static_cast<int>(id);
    GetParam(idx)->SetNormalized(value);
    OnParamChange(idx, kHost, -1);
    OnParamChangeUI(idx, kHost);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setComponentHandler(IComponentHandler* handler) {
    if (handler == componentHandler_) return kResultOk;
    if (componentHandler_) componentHandler_->release();
    componentHandler_ = handler;
    if (componentHandler_) componentHandler_->addRef();
    return kResultOk;
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString) { return nullptr; }

// --- IMidiMapping --------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                          CtrlNumber midiControllerNumber, ParamID& id) {
    if (busIndex != 0 || channel != 0 || midiControllerNumber < 0 || midiControllerNumber >= kNumMidiCCParams)
        return kResultFalse;
    id = kMidiCCParamStart + static_cast<ParamID>(midiControllerNumber);
    return kResultTrue;
}

} // namespace iplug
