#include "framework/clap/IPlugCLAP.h"

#include "framework/core/ByteChunk.h"

#include "clap/ext/audio-ports.h"
#include "clap/ext/latency.h"
#include "clap/ext/note-ports.h"
#include "plog/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace iplug {

namespace {

// The instance whose process or params flush runs on this thread, if any.
thread_local const IPlugCLAP* callingInstance = nullptr;

struct CallScope {
    explicit CallScope(const IPlugCLAP* instance) { callingInstance = instance; }
    ~CallScope() { callingInstance = nullptr; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

// Largest state read from a host stream.
constexpr std::int64_t kMaxStateBytes = 16 * 1024 * 1024;
// Frames the processing buffers hold before the first activation.
constexpr std::uint32_t kDefaultBufferFrames = 1024;
constexpr int kNumControllers = 128;

IPlugCLAP* self(const clap_plugin* plugin) {
    return plugin ? static_cast<IPlugCLAP*>(plugin->plugin_data) : nullptr;
}

void copyText(char* dst, std::size_t size, const char* src) {
    if (size == 0) return;
    std::snprintf(dst, size, "%s", src ? src : "");
}

} // namespace

// --- the record's functions: each finds its instance and forwards; a null record does nothing

struct IPlugCLAPCalls {
    static bool init(const clap_plugin* p) {
        IPlugCLAP* s = self(p);
        return s && s->init();
    }
    static void destroy(const clap_plugin* p) {
        if (IPlugCLAP* s = self(p)) s->destroy();
    }
    static bool activate(const clap_plugin* p, double rate, std::uint32_t minFrames,
                         std::uint32_t maxFrames) {
        IPlugCLAP* s = self(p);
        return s && s->activate(rate, minFrames, maxFrames);
    }
    static void deactivate(const clap_plugin* p) {
        if (IPlugCLAP* s = self(p)) s->deactivate();
    }
    static bool startProcessing(const clap_plugin* p) {
        IPlugCLAP* s = self(p);
        return s && s->startProcessing();
    }
    static void stopProcessing(const clap_plugin* p) {
        if (IPlugCLAP* s = self(p)) s->stopProcessing();
    }
    static void reset(const clap_plugin* p) {
        if (IPlugCLAP* s = self(p)) s->reset();
    }
    static clap_process_status process(const clap_plugin* p, const clap_process* process) {
        IPlugCLAP* s = self(p);
        return s ? s->process(process) : CLAP_PROCESS_ERROR;
    }
    static const void* getExtension(const clap_plugin* p, const char* id) {
        IPlugCLAP* s = self(p);
        return s ? s->getExtension(id) : nullptr;
    }
    static void onMainThread(const clap_plugin* p) {
        if (IPlugCLAP* s = self(p)) s->onMainThread();
    }

    static std::uint32_t paramsCount(const clap_plugin* p) {
        IPlugCLAP* s = self(p);
        return s ? static_cast<std::uint32_t>(s->NParams()) : 0;
    }
    static bool paramsInfo(const clap_plugin* p, std::uint32_t index, clap_param_info* info) {
        IPlugCLAP* s = self(p);
        return s && s->paramInfo(index, info);
    }
    static bool paramsValue(const clap_plugin* p, clap_id id, double* value) {
        IPlugCLAP* s = self(p);
        return s && s->paramValue(id, value);
    }
    static bool paramsValueToText(const clap_plugin* p, clap_id id, double value, char* display,
                                  std::uint32_t size) {
        IPlugCLAP* s = self(p);
        return s && s->paramValueToText(id, value, display, size);
    }
    static bool paramsTextToValue(const clap_plugin* p, clap_id id, const char* display, double* value) {
        IPlugCLAP* s = self(p);
        return s && s->paramTextToValue(id, display, value);
    }
    static void paramsFlush(const clap_plugin* p, const clap_input_events* in,
                            const clap_output_events* out) {
        if (IPlugCLAP* s = self(p)) s->paramsFlush(in, out);
    }

    static bool stateSave(const clap_plugin* p, const clap_ostream* stream) {
        IPlugCLAP* s = self(p);
        return s && s->stateSave(stream);
    }
    static bool stateLoad(const clap_plugin* p, const clap_istream* stream) {
        IPlugCLAP* s = self(p);
        return s && s->stateLoad(stream);
    }

    static std::uint32_t audioPortsCount(const clap_plugin* p, bool) { return self(p) ? 1u : 0u; }
    static bool audioPortsGet(const clap_plugin* p, std::uint32_t index, bool isInput,
                              clap_audio_port_info* info) {
        IPlugCLAP* s = self(p);
        if (!s || !info || index != 0) return false;
        info->id = 0;
        copyText(info->name, sizeof(info->name), isInput ? "Input" : "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
        info->channel_count = static_cast<std::uint32_t>(s->MaxNChannels(isInput ? kInput : kOutput));
        info->port_type = info->channel_count == 2   ? CLAP_PORT_STEREO
                          : info->channel_count == 1 ? CLAP_PORT_MONO
                                                     : nullptr;
        info->in_place_pair = 0;
        return true;
    }

    static std::uint32_t notePortsCount(const clap_plugin* p, bool isInput) {
        IPlugCLAP* s = self(p);
        return s && isInput && s->DoesMIDIIn() ? 1u : 0u;
    }
    static bool notePortsGet(const clap_plugin* p, std::uint32_t index, bool isInput,
                             clap_note_port_info* info) {
        if (!info || index != 0 || notePortsCount(p, isInput) == 0) return false;
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
        copyText(info->name, sizeof(info->name), "MIDI Input");
        return true;
    }

    static std::uint32_t latencyGet(const clap_plugin* p) {
        IPlugCLAP* s = self(p);
        return s ? static_cast<std::uint32_t>(std::max(s->IPlugProcessor::GetLatency(), 0)) : 0u;
    }

    static void timerOnTimer(const clap_plugin* p, clap_id timerId) {
        if (IPlugCLAP* s = self(p)) s->onTimer(timerId);
    }

    static constexpr clap_plugin_params params{paramsCount,       paramsInfo,        paramsValue,
                                               paramsValueToText, paramsTextToValue, paramsFlush};
    static constexpr clap_plugin_state state{stateSave, stateLoad};
    static constexpr clap_plugin_audio_ports audioPorts{audioPortsCount, audioPortsGet};
    static constexpr clap_plugin_note_ports notePorts{notePortsCount, notePortsGet};
    static constexpr clap_plugin_latency latency{latencyGet};
    static constexpr clap_plugin_timer_support timerSupport{timerOnTimer};
};

// --- construction -------------------------------------------------------------------------------

IPlugCLAP::IPlugCLAP(const InstanceInfo& info, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config) {
    mHost = static_cast<const clap_host*>(info.host);
    mPlugin.desc = static_cast<const clap_plugin_descriptor*>(info.descriptor);
    mPlugin.plugin_data = this;
    mPlugin.init = IPlugCLAPCalls::init;
    mPlugin.destroy = IPlugCLAPCalls::destroy;
    mPlugin.activate = IPlugCLAPCalls::activate;
    mPlugin.deactivate = IPlugCLAPCalls::deactivate;
    mPlugin.start_processing = IPlugCLAPCalls::startProcessing;
    mPlugin.stop_processing = IPlugCLAPCalls::stopProcessing;
    mPlugin.reset = IPlugCLAPCalls::reset;
    mPlugin.process = IPlugCLAPCalls::process;
    mPlugin.get_extension = IPlugCLAPCalls::getExtension;
    mPlugin.on_main_thread = IPlugCLAPCalls::onMainThread;

    const auto keys = static_cast<std::size_t>(NParams() + kNumControllers);
    mKeyOrder.assign(keys, 0);
    mKeySeen.assign(keys, 0);
    mLastValue.assign(static_cast<std::size_t>(NParams()), 0.0);
    mLastOffset.assign(static_cast<std::size_t>(NParams()), 0);
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        mInputCopy[ch].assign(kDefaultBufferFrames, 0.0);
        mOutputScratch[ch].assign(kDefaultBufferFrames, 0.0);
    }
    mBufferFrames = kDefaultBufferFrames;
    mMaxFrames = kDefaultBufferFrames;
}

IPlugCLAP::~IPlugCLAP() {
    if (mTimerRegistered && mHostTimer) mHostTimer->unregister_timer(mHost, mTimerId);
}

template <typename T> const T* IPlugCLAP::hostExtension(const char* id) const {
    if (!mHost || !mHost->get_extension) return nullptr;
    return static_cast<const T*>(mHost->get_extension(mHost, id));
}

bool IPlugCLAP::isMainThread() const {
    return !mHostThreadCheck || !mHostThreadCheck->is_main_thread || mHostThreadCheck->is_main_thread(mHost);
}

// --- clap_plugin --------------------------------------------------------------------------------

bool IPlugCLAP::init() {
    if (!mHost) PLOGW << "CLAP host record missing: running without host extensions";
    mHostThreadCheck = hostExtension<clap_host_thread_check>(CLAP_EXT_THREAD_CHECK);
    mHostParams = hostExtension<clap_host_params>(CLAP_EXT_PARAMS);
    if (mHostParams && !mHostParams->request_flush) mHostParams = nullptr;
    mHostState = hostExtension<clap_host_state>(CLAP_EXT_STATE);
    mHostTimer = hostExtension<clap_host_timer_support>(CLAP_EXT_TIMER_SUPPORT);
    if (mHostTimer && mHostTimer->register_timer && mHostTimer->unregister_timer) {
        mTimerRegistered = mHostTimer->register_timer(mHost, kIdleIntervalMs, &mTimerId);
        if (!mTimerRegistered) PLOGW << "the host refused the " << kIdleIntervalMs << " ms idle timer";
    } else {
        mHostTimer = nullptr;
    }
    return true;
}

void IPlugCLAP::destroy() {
    if (mActive.load()) {
        PLOGW << "CLAP instance destroyed while active: deactivating first";
        deactivate();
    }
    delete this;
}

bool IPlugCLAP::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    if (!isMainThread()) {
        PLOGE << "activate called off the main thread: refused";
        return false;
    }
    if (mActive.load()) {
        PLOGE << "activate called on an active instance: refused";
        return false;
    }
    if (!(std::isfinite(sampleRate) && sampleRate > 0.0) || maxFrames == 0 || minFrames > maxFrames) {
        PLOGE << "activate refused: sample rate " << sampleRate << ", frames " << minFrames << " to "
              << maxFrames;
        return false;
    }
    const std::uint32_t frames = std::min(maxFrames, kMaxBufferFrames);
    if (frames > mBufferFrames) {
        try {
            for (int ch = 0; ch < kMaxChannels; ++ch) {
                mInputCopy[ch].assign(frames, 0.0);
                mOutputScratch[ch].assign(frames, 0.0);
            }
        } catch (const std::bad_alloc&) {
            PLOGE << "activate refused: no memory for blocks of " << frames << " frames";
            return false;
        }
        mBufferFrames = frames;
    }
    mMaxFrames = frames;
    SetSampleRate(sampleRate);
    SetBlockSize(static_cast<int>(frames));
    OnActivationChange(true);
    OnParamReset(kReset);
    ResetProcessing();
    mActive.store(true);
    return true;
}

void IPlugCLAP::deactivate() {
    if (!mActive.exchange(false)) return;
    mProcessing.store(false);
    OnActivationChange(false);
}

bool IPlugCLAP::startProcessing() {
    if (!mActive.load()) {
        PLOGE << "start_processing called on an inactive instance: refused";
        return false;
    }
    mProcessing.store(true);
    return true;
}

void IPlugCLAP::stopProcessing() { mProcessing.store(false); }

void IPlugCLAP::reset() {
    if (mActive.load()) ResetProcessing();
}

void IPlugCLAP::onMainThread() {}

void IPlugCLAP::onTimer(clap_id timerId) {
    if (mTimerRegistered && timerId == mTimerId) OnIdleTick();
}

const void* IPlugCLAP::getExtension(const char* id) const {
    if (!id) return nullptr;
    if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &IPlugCLAPCalls::params;
    if (!std::strcmp(id, CLAP_EXT_STATE) && DoesStateChunks()) return &IPlugCLAPCalls::state;
    if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &IPlugCLAPCalls::audioPorts;
    if (!std::strcmp(id, CLAP_EXT_NOTE_PORTS)) return &IPlugCLAPCalls::notePorts;
    if (!std::strcmp(id, CLAP_EXT_LATENCY)) return &IPlugCLAPCalls::latency;
    if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return &IPlugCLAPCalls::timerSupport;
    return nullptr;
}

// --- host edit notifications ----------------------------------------------------------------------

void IPlugCLAP::sendEdit(const EditEvent& edit) {
    const clap_output_events* out = mCallOut;
    if (!out || !out->try_push) return;
    bool pushed = false;
    if (edit.kind == EditKind::Value) {
        clap_event_param_value event{};
        event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = edit.id;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = edit.plain;
        pushed = out->try_push(out, &event.header);
    } else {
        clap_event_param_gesture event{};
        const auto type = static_cast<std::uint16_t>(
            edit.kind == EditKind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
        event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
        event.param_id = edit.id;
        pushed = out->try_push(out, &event.header);
    }
    if (!pushed) mDroppedEdits.fetch_add(1, std::memory_order_relaxed);
}

void IPlugCLAP::queueEdit(const EditEvent& edit) {
    if (callingInstance == this) {
        sendEdit(edit);
        return;
    }
    if (!mEdits.Push(edit)) {
        PLOGW << "host edit of parameter " << edit.id << " dropped: the host has not taken the earlier ones";
        return;
    }
    if (mHostParams) mHostParams->request_flush(mHost);
}

void IPlugCLAP::drainEdits() {
    EditEvent edit;
    while (mEdits.Pop(edit)) sendEdit(edit);
}

void IPlugCLAP::BeginInformHostOfParamChange(int paramIdx) {
    if (GetParam(paramIdx)) queueEdit({EditKind::Begin, static_cast<std::uint32_t>(paramIdx), 0.0});
}

void IPlugCLAP::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    const IParam* param = GetParam(paramIdx);
    if (!param) return;
    // The parameter's own value when it is the one reported, so the host gets it without a round trip.
    const double plain =
        param->GetNormalized() == normalizedValue ? param->Value() : param->FromNormalized(normalizedValue);
    queueEdit({EditKind::Value, static_cast<std::uint32_t>(paramIdx), plain});
}

void IPlugCLAP::EndInformHostOfParamChange(int paramIdx) {
    if (GetParam(paramIdx)) queueEdit({EditKind::End, static_cast<std::uint32_t>(paramIdx), 0.0});
}

void IPlugCLAP::DrainProcessorToEditorQueues() {
    if (const std::uint32_t ignored = mIgnoredEvents.exchange(0, std::memory_order_relaxed))
        PLOGW << "ignored " << ignored << " CLAP input events with unknown parameter ids or bad headers";
    if (const std::uint32_t dropped = mDroppedEdits.exchange(0, std::memory_order_relaxed))
        PLOGW << "the host's output event list refused " << dropped << " parameter edits";
}

// --- events ---------------------------------------------------------------------------------------

// Parameter values and MIDI reach the plug-in before the audio of the block, as in the VST3 wrapper:
// each parameter or controller number at its first appearance; a parameter takes its last value in
// the block, with that value's sample offset; every controller message counts, in order. Other MIDI
// messages go through as they come.
void IPlugCLAP::applyEvents(const clap_input_events* in, std::uint32_t frames, bool inProcess) {
    if (!in || !in->size || !in->get) return;
    const std::uint32_t count = in->size(in);
    const int nParams = NParams();
    int keys = 0;
    std::uint32_t ignored = 0;
    const auto offsetOf = [&](const clap_event_header& h) {
        if (!inProcess) return -1;
        return static_cast<int>(std::min(h.time, frames > 0 ? frames - 1 : 0u));
    };
    const auto midiOf = [](const clap_event_header& h) -> const clap_event_midi* {
        if (h.type != CLAP_EVENT_MIDI || h.size < sizeof(clap_event_midi)) return nullptr;
        return reinterpret_cast<const clap_event_midi*>(&h);
    };

    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header* h = in->get(in, i);
        if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID) {
            ++ignored;
            continue;
        }
        int key = -1;
        if (h->type == CLAP_EVENT_PARAM_VALUE) {
            if (h->size < sizeof(clap_event_param_value)) {
                ++ignored;
                continue;
            }
            const auto* e = reinterpret_cast<const clap_event_param_value*>(h);
            if (e->param_id >= static_cast<clap_id>(nParams) || !std::isfinite(e->value)) {
                ++ignored;
                continue;
            }
            key = static_cast<int>(e->param_id);
            mLastValue[static_cast<std::size_t>(key)] = e->value;
            mLastOffset[static_cast<std::size_t>(key)] = offsetOf(*h);
        } else if (const clap_event_midi* m = midiOf(*h)) {
            if ((m->data[0] & 0xF0) == 0xB0 && m->data[1] < kNumControllers) {
                key = nParams + m->data[1];
            } else if (inProcess) {
                HandleMidiMessage(IMidiMsg(offsetOf(*h), m->data[0], m->data[1], m->data[2]));
            }
        }
        if (key >= 0 && !mKeySeen[static_cast<std::size_t>(key)]) {
            mKeySeen[static_cast<std::size_t>(key)] = 1;
            mKeyOrder[static_cast<std::size_t>(keys++)] = key;
        }
    }

    for (int k = 0; k < keys; ++k) {
        const int key = mKeyOrder[static_cast<std::size_t>(k)];
        mKeySeen[static_cast<std::size_t>(key)] = 0;
        if (key < nParams) {
            GetParam(key)->Set(mLastValue[static_cast<std::size_t>(key)]);
            OnParamChange(key, kHost, mLastOffset[static_cast<std::size_t>(key)]);
            if (!inProcess) OnParamChangeUI(key, kHost);
            continue;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const clap_event_header* h = in->get(in, i);
            if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
            const clap_event_midi* m = midiOf(*h);
            if (m && (m->data[0] & 0xF0) == 0xB0 && m->data[1] == key - nParams)
                HandleMidiMessage(IMidiMsg(offsetOf(*h), m->data[0], m->data[1], m->data[2]));
        }
    }
    if (ignored) mIgnoredEvents.fetch_add(ignored, std::memory_order_relaxed);
}

void IPlugCLAP::setTime(const clap_event_transport& transport) {
    ITimeInfo time = GetTimeInfo();
    if (transport.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE)
        time.mSamplePos = std::round(static_cast<double>(transport.song_pos_seconds) /
                                     static_cast<double>(CLAP_SECTIME_FACTOR) * GetSampleRate());
    if (transport.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
        time.mPPQPos =
            static_cast<double>(transport.song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
    if (transport.flags & CLAP_TRANSPORT_HAS_TEMPO) time.mTempo = transport.tempo;
    if (transport.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) {
        time.mNumerator = transport.tsig_num;
        time.mDenominator = transport.tsig_denom;
    }
    time.mTransportIsRunning = (transport.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    time.mTransportLoopEnabled = (transport.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0;
    SetTimeInfo(time);
}

// --- process ----------------------------------------------------------------------------------------

// First the edits made outside a call go out, then the block's transport and events are applied,
// then the audio runs in pieces no longer than the prepared buffers.
clap_process_status IPlugCLAP::process(const clap_process* process) {
    if (!process || !mActive.load(std::memory_order_relaxed)) return CLAP_PROCESS_ERROR;
    CallScope scope(this);
    mCallOut = process->out_events;
    drainEdits();
    if (process->transport) setTime(*process->transport);
    applyEvents(process->in_events, process->frames_count, true);
    if (process->frames_count > 0) processAudio(*process);
    mCallOut = nullptr;
    return CLAP_PROCESS_CONTINUE;
}

void IPlugCLAP::processAudio(const clap_process& process) {
    const clap_audio_buffer* in = process.audio_inputs_count > 0 ? process.audio_inputs : nullptr;
    clap_audio_buffer* out = process.audio_outputs_count > 0 ? process.audio_outputs : nullptr;
    const auto connected = [](const clap_audio_buffer* bus, int ch) {
        if (!bus || ch >= static_cast<int>(bus->channel_count)) return false;
        if (bus->data64) return bus->data64[ch] != nullptr;
        return bus->data32 && bus->data32[ch] != nullptr;
    };
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        SetChannelConnections(kInput, ch, 1, connected(in, ch));
        SetChannelConnections(kOutput, ch, 1, connected(out, ch));
    }
    for (std::uint32_t done = 0; done < process.frames_count;) {
        const std::uint32_t frames = std::min(process.frames_count - done, mMaxFrames);
        processChunk(process, done, static_cast<int>(frames));
        done += frames;
    }
    if (out) out->constant_mask = 0;
}

void IPlugCLAP::processChunk(const clap_process& process, std::uint32_t offset, int frames) {
    const clap_audio_buffer* inBus = process.audio_inputs;
    clap_audio_buffer* outBus = process.audio_outputs;
    sample* in[kMaxChannels];
    sample* out[kMaxChannels];
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(sample);

    // All inputs are copied before any output is touched: the host may hand the same memory for both.
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        in[ch] = mInputCopy[ch].data();
        if (!IsChannelConnected(kInput, ch)) {
            std::memset(in[ch], 0, bytes);
        } else if (inBus->data64) {
            std::memcpy(in[ch], inBus->data64[ch] + offset, bytes);
        } else {
            const float* src = inBus->data32[ch] + offset;
            for (int i = 0; i < frames; ++i) in[ch][i] = src[i];
        }
    }
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        const bool direct = IsChannelConnected(kOutput, ch) && outBus->data64;
        out[ch] = direct ? outBus->data64[ch] + offset : mOutputScratch[ch].data();
        std::memset(out[ch], 0, bytes);
    }

    ProcessBlock(in, out, frames);

    for (int ch = 0; ch < kMaxChannels; ++ch) {
        if (!IsChannelConnected(kOutput, ch) || outBus->data64) continue;
        float* dst = outBus->data32[ch] + offset;
        for (int i = 0; i < frames; ++i) dst[i] = static_cast<float>(out[ch][i]);
    }
}

// --- params -----------------------------------------------------------------------------------------

bool IPlugCLAP::paramInfo(std::uint32_t index, clap_param_info* info) const {
    if (!info || index >= static_cast<std::uint32_t>(NParams())) return false;
    const IParam* param = GetParam(static_cast<int>(index));
    *info = clap_param_info{};
    info->id = index;
    info->flags = 0;
    if (param->GetCanAutomate()) info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (param->Type() != IParam::kTypeDouble || param->GetStepped()) info->flags |= CLAP_PARAM_IS_STEPPED;
    info->cookie = nullptr;
    copyText(info->name, sizeof(info->name), param->GetName());
    copyText(info->module, sizeof(info->module), "");
    info->min_value = param->GetMin();
    info->max_value = param->GetMax();
    info->default_value = param->GetDefault();
    return true;
}

bool IPlugCLAP::paramValue(clap_id id, double* value) const {
    const IParam* param = GetParam(static_cast<int>(std::min<clap_id>(id, 0x7fffffff)));
    if (!param || !value) return false;
    *value = param->Value();
    return true;
}

bool IPlugCLAP::paramValueToText(clap_id id, double value, char* display, std::uint32_t size) const {
    const IParam* param = GetParam(static_cast<int>(std::min<clap_id>(id, 0x7fffffff)));
    if (!param || !display || size == 0 || !std::isfinite(value)) return false;
    copyText(display, size, param->GetDisplayText(param->Constrain(value)).c_str());
    return true;
}

bool IPlugCLAP::paramTextToValue(clap_id id, const char* display, double* value) const {
    const IParam* param = GetParam(static_cast<int>(std::min<clap_id>(id, 0x7fffffff)));
    double plain = 0.0;
    if (!param || !display || !value || !param->TryStringToValue(display, plain)) return false;
    *value = param->Constrain(plain);
    return true;
}

void IPlugCLAP::paramsFlush(const clap_input_events* in, const clap_output_events* out) {
    CallScope scope(this);
    mCallOut = out;
    drainEdits();
    applyEvents(in, 0, false);
    mCallOut = nullptr;
}

// --- state ------------------------------------------------------------------------------------------

bool IPlugCLAP::stateSave(const clap_ostream* stream) {
    if (!stream || !stream->write) {
        PLOGE << "state save: no host stream";
        return false;
    }
    if (!isMainThread()) {
        PLOGE << "state save called off the main thread: refused";
        return false;
    }
    ByteChunk chunk;
    if (!SerializeState(chunk)) {
        PLOGE << "state save: the plug-in could not write its state";
        return false;
    }
    const auto size = static_cast<std::int64_t>(chunk.Size());
    for (std::int64_t done = 0; done < size;) {
        const std::int64_t written =
            stream->write(stream, chunk.GetData() + done, static_cast<std::uint64_t>(size - done));
        if (written <= 0 || written > size - done) {
            PLOGE << "state save: the host stream took " << done << " of " << size << " bytes";
            return false;
        }
        done += written;
    }
    return true;
}

bool IPlugCLAP::stateLoad(const clap_istream* stream) {
    if (!stream || !stream->read) {
        PLOGE << "state load: no host stream";
        return false;
    }
    if (!isMainThread()) {
        PLOGE << "state load called off the main thread: refused";
        return false;
    }
    ByteChunk chunk;
    std::uint8_t buffer[4096];
    for (;;) {
        const std::int64_t got = stream->read(stream, buffer, sizeof(buffer));
        if (got == 0) break;
        if (got < 0 || got > static_cast<std::int64_t>(sizeof(buffer))) {
            PLOGE << "state load: the host stream failed after " << chunk.Size() << " bytes; nothing applied";
            return false;
        }
        if (chunk.Size() + got > kMaxStateBytes) {
            PLOGE << "state load: more than " << kMaxStateBytes << " bytes; nothing applied";
            return false;
        }
        chunk.PutBytes(buffer, static_cast<int>(got));
    }
    if (UnserializeState(chunk, 0) < 0) {
        PLOGE << "state load: the state of " << chunk.Size() << " bytes does not fit";
        return false;
    }
    for (int i = 0; i < NParams(); ++i) SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
    if (mHostParams && mHostParams->rescan) mHostParams->rescan(mHost, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

} // namespace iplug
