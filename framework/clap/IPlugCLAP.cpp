/*
 * Wraps the plug-in core as a CLAP plug-in. The constructor fills the clap_plugin record with
 * static forwarders that recover the instance from plugin_data, check the calling thread and call
 * the matching member; extension records are static tables shared by every instance. init collects
 * the host's thread-check, params and run-loop extensions and builds the gui. activate prepares
 * processing and sets mActive, which process, reset, paramsFlush and destroy consult. Each process
 * call applies transport and events, runs the audio through the wrapper core and returns queued
 * host edits as output events; paramsFlush does the same without audio.
 */
#include "framework/clap/IPlugCLAP.h"

#include "framework/clap/ClapGui.h"
#include "framework/clap/ClapRunLoop.h"
#include "framework/core/TextCopy.h"

#include "clap/ext/audio-ports.h"
#include "clap/ext/latency.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "plog/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace iplug {

namespace {

// Controller numbers 0 to 127. Each has a key after the parameters, so the key arrays hold
// NParams() + 128 entries.
constexpr int kNumControllers = 128;

IPlugCLAP* self(const clap_plugin* plugin) {
    return plugin ? static_cast<IPlugCLAP*>(plugin->plugin_data) : nullptr;
}

// A status high nibble of 0xB is a control change on any channel; the number must be below 128 to
// index a controller key.
bool isController(const clap_event_midi& m) {
    return (m.data[0] & 0xF0) == 0xB0 && m.data[1] < kNumControllers;
}

const clap_event_midi* midiOf(const clap_event_header& h) {
    // The size check keeps a short event from being read as a full MIDI record.
    if (h.type != CLAP_EVENT_MIDI || h.size < sizeof(clap_event_midi)) return nullptr;
    return reinterpret_cast<const clap_event_midi*>(&h);
}

} // namespace

// --- the record's functions: each finds its instance and forwards; a null record does nothing

struct IPlugCLAPCalls {
    // [main-thread]: the instance of the record, checked to be called on the main thread
    static IPlugCLAP* onMain(const clap_plugin* p, const char* call) {
        IPlugCLAP* s = self(p);
        // A null record skips the check and returns null, which every caller treats as failure.
        if (s) s->checkMainThread(call);
        return s;
    }
    // [audio-thread]
    static IPlugCLAP* onAudio(const clap_plugin* p, const char* call) {
        IPlugCLAP* s = self(p);
        if (s) s->checkAudioThread(call);
        return s;
    }

    static bool init(const clap_plugin* p) {
        IPlugCLAP* s = self(p);
        // Bound before init runs, so checkMainThread can fall back to this thread when the host
        // has no thread check.
        if (s) s->mMainThread.Bind(); // the main thread stays one OS thread for the instance's life
        return s && s->init();
    }
    static void destroy(const clap_plugin* p) {
        // destroy deletes the instance, so nothing may use s after it.
        if (IPlugCLAP* s = onMain(p, "clap_plugin.destroy")) s->destroy();
    }
    static bool activate(const clap_plugin* p, double rate, std::uint32_t minFrames,
                         std::uint32_t maxFrames) {
        IPlugCLAP* s = onMain(p, "clap_plugin.activate");
        return s && s->activate(rate, minFrames, maxFrames);
    }
    static void deactivate(const clap_plugin* p) {
        if (IPlugCLAP* s = onMain(p, "clap_plugin.deactivate")) s->deactivate();
    }
    static bool startProcessing(const clap_plugin* p) {
        IPlugCLAP* s = onAudio(p, "clap_plugin.start_processing");
        return s && s->startProcessing();
    }
    static void stopProcessing(const clap_plugin* p) {
        if (IPlugCLAP* s = onAudio(p, "clap_plugin.stop_processing")) s->stopProcessing();
    }
    static void reset(const clap_plugin* p) {
        if (IPlugCLAP* s = onAudio(p, "clap_plugin.reset")) s->reset();
    }
    static clap_process_status process(const clap_plugin* p, const clap_process* process) {
        IPlugCLAP* s = onAudio(p, "clap_plugin.process");
        return s ? s->process(process) : CLAP_PROCESS_ERROR;
    }
    // [thread-safe]
    static const void* getExtension(const clap_plugin* p, const char* id) {
        IPlugCLAP* s = self(p);
        return s ? s->getExtension(id) : nullptr;
    }
    // Does nothing beyond the thread check.
    static void onMainThread(const clap_plugin* p) { onMain(p, "clap_plugin.on_main_thread"); }

    static std::uint32_t paramsCount(const clap_plugin* p) {
        IPlugCLAP* s = onMain(p, "clap_plugin_params.count");
        return s ? static_cast<std::uint32_t>(s->NParams()) : 0;
    }
    static bool paramsInfo(const clap_plugin* p, std::uint32_t index, clap_param_info* info) {
        IPlugCLAP* s = onMain(p, "clap_plugin_params.get_info");
        return s && s->paramInfo(index, info);
    }
    static bool paramsValue(const clap_plugin* p, clap_id id, double* value) {
        IPlugCLAP* s = onMain(p, "clap_plugin_params.get_value");
        return s && s->paramValue(id, value);
    }
    static bool paramsValueToText(const clap_plugin* p, clap_id id, double value, char* display,
                                  std::uint32_t size) {
        IPlugCLAP* s = onMain(p, "clap_plugin_params.value_to_text");
        return s && s->paramValueToText(id, value, display, size);
    }
    static bool paramsTextToValue(const clap_plugin* p, clap_id id, const char* display, double* value) {
        IPlugCLAP* s = onMain(p, "clap_plugin_params.text_to_value");
        return s && s->paramTextToValue(id, display, value);
    }
    // [active ? audio-thread : main-thread]
    static void paramsFlush(const clap_plugin* p, const clap_input_events* in,
                            const clap_output_events* out) {
        IPlugCLAP* s = self(p);
        if (!s) return;
        // Which thread is expected follows from mActive at the moment of the call.
        if (s->mActive.load())
            s->checkAudioThread("clap_plugin_params.flush");
        else
            s->checkMainThread("clap_plugin_params.flush");
        s->paramsFlush(in, out);
    }

    static bool stateSave(const clap_plugin* p, const clap_ostream* stream) {
        IPlugCLAP* s = onMain(p, "clap_plugin_state.save");
        return s && s->stateSave(stream);
    }
    static bool stateLoad(const clap_plugin* p, const clap_istream* stream) {
        IPlugCLAP* s = onMain(p, "clap_plugin_state.load");
        return s && s->stateLoad(stream);
    }

    static std::uint32_t audioPortsCount(const clap_plugin* p, bool) {
        // One audio port on each side, whatever the plug-in's channel counts.
        return onMain(p, "clap_plugin_audio_ports.count") ? 1u : 0u;
    }
    static bool audioPortsGet(const clap_plugin* p, std::uint32_t index, bool isInput,
                              clap_audio_port_info* info) {
        IPlugCLAP* s = onMain(p, "clap_plugin_audio_ports.get");
        if (!s || !info || index != 0) return false;
        info->id = 0;
        copyTextCut(info->name, isInput ? "Input" : "Output", static_cast<int>(sizeof(info->name)));
        info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                      CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
        info->channel_count = static_cast<std::uint32_t>(s->MaxNChannels(isInput ? kInput : kOutput));
        // Channel counts other than 1 or 2 get a null port type, which CLAP reads as an
        // unspecified layout.
        info->port_type = info->channel_count == 2   ? CLAP_PORT_STEREO
                          : info->channel_count == 1 ? CLAP_PORT_MONO
                                                     : nullptr;
        info->in_place_pair = 0;
        return true;
    }

    static std::uint32_t notePortsCount(const clap_plugin* p, bool isInput) {
        IPlugCLAP* s = onMain(p, "clap_plugin_note_ports.count");
        return s && isInput && s->DoesMIDIIn() ? 1u : 0u;
    }
    static bool notePortsGet(const clap_plugin* p, std::uint32_t index, bool isInput,
                             clap_note_port_info* info) {
        // Goes through notePortsCount, so the main-thread check and the MIDI-input test apply here
        // too, and output note ports never exist.
        if (!info || index != 0 || notePortsCount(p, isInput) == 0) return false;
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
        copyTextCut(info->name, "MIDI Input", static_cast<int>(sizeof(info->name)));
        return true;
    }

    static std::uint32_t latencyGet(const clap_plugin* p) {
        IPlugCLAP* s = onMain(p, "clap_plugin_latency.get");
        // A negative latency is reported as 0.
        return s ? static_cast<std::uint32_t>(std::max(s->IPlugProcessor::GetLatency(), 0)) : 0u;
    }

    static void onTimer(const clap_plugin* p, clap_id timerId) {
        IPlugCLAP* s = onMain(p, "clap_plugin_timer_support.on_timer");
        // mClapRunLoop is null when the host offered no timer support. Timer ids the run loop does
        // not know are ignored there.
        if (s && s->mClapRunLoop) s->mClapRunLoop->OnTimer(timerId);
    }
    static void onFd(const clap_plugin* p, int fd, clap_posix_fd_flags_t) {
        IPlugCLAP* s = onMain(p, "clap_plugin_posix_fd_support.on_fd");
        if (s && s->mClapRunLoop) s->mClapRunLoop->OnFd(fd);
    }

    // Tables shared by every instance; their functions recover the instance from the record they
    // are given.
    static constexpr clap_plugin_params params{paramsCount,       paramsInfo,        paramsValue,
                                               paramsValueToText, paramsTextToValue, paramsFlush};
    static constexpr clap_plugin_state state{stateSave, stateLoad};
    static constexpr clap_plugin_audio_ports audioPorts{audioPortsCount, audioPortsGet};
    static constexpr clap_plugin_note_ports notePorts{notePortsCount, notePortsGet};
    static constexpr clap_plugin_latency latency{latencyGet};
    static constexpr clap_plugin_timer_support timerSupport{onTimer};
    static constexpr clap_plugin_posix_fd_support fdSupport{onFd};
};

// --- construction -------------------------------------------------------------------------------

IPlugCLAP::IPlugCLAP(const InstanceInfo& info, const Config& config) : IPlugWrapperCore(config, "CLAP") {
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

    // Keys index parameters first, then controllers: key k below NParams() is parameter k, and key
    // NParams()+c is controller c. They are sized once here, so applyEvents only indexes them and
    // never resizes them while processing.
    const auto keys = static_cast<std::size_t>(NParams() + kNumControllers);
    mKeyOrder.assign(keys, 0);
    mKeySeen.assign(keys, 0);
    mLastValue.assign(static_cast<std::size_t>(NParams()), 0.0);
    mLastOffset.assign(static_cast<std::size_t>(NParams()), 0);
}

IPlugCLAP::~IPlugCLAP() = default;

bool IPlugCLAP::isMainThread() const {
    // Without a host check every thread counts as main here, unlike checkMainThread, which falls
    // back to the thread bound in init.
    return !mHostThreadCheck || !mHostThreadCheck->is_main_thread || mHostThreadCheck->is_main_thread(mHost);
}

void IPlugCLAP::checkMainThread(const char* call) const {
    // the host knows its main thread; without its thread check, the thread of init is the main thread
    const bool hostKnows = mHostThreadCheck && mHostThreadCheck->is_main_thread;
    VESK_CHECK_THREAD(hostKnows ? mHostThreadCheck->is_main_thread(mHost) : mMainThread.OnOwner(), call);
    CheckOutsideProcess(call);
}

void IPlugCLAP::checkAudioThread(const char* call) const {
    // any thread, the main one included, may be the audio thread: only the host can tell
    VESK_CHECK_THREAD(!mHostThreadCheck || !mHostThreadCheck->is_audio_thread ||
                          mHostThreadCheck->is_audio_thread(mHost),
                      call);
}

const IParam* IPlugCLAP::paramOf(clap_id id) const {
    // clap_id is unsigned, so this one comparison rejects every id at or above NParams(),
    // CLAP_INVALID_ID included.
    return id < static_cast<clap_id>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
}

// --- clap_plugin --------------------------------------------------------------------------------

bool IPlugCLAP::init() {
    // Without a host record or get_extension there is no thread check, no host params and no run
    // loop. The gui object is still made, but its Create refuses without a run loop.
    if (!mHost || !mHost->get_extension) {
        PLOGW << "CLAP host without a host record or extensions: running without them";
        makeGui();
        return true;
    }
    mHostThreadCheck =
        static_cast<const clap_host_thread_check*>(mHost->get_extension(mHost, CLAP_EXT_THREAD_CHECK));
    mHostParams = static_cast<const clap_host_params*>(mHost->get_extension(mHost, CLAP_EXT_PARAMS));
    // Kept only when both functions used later exist, so SendHostEdit and stateLoad can call them
    // unchecked.
    if (mHostParams && (!mHostParams->request_flush || !mHostParams->rescan)) mHostParams = nullptr;
    // Ownership passes to the core through AttachRunLoop. mClapRunLoop keeps a plain pointer for
    // forwarding on_timer and on_fd until destroy detaches the run loop.
    if (auto runLoop = ClapRunLoop::Query(mHost)) {
        mClapRunLoop = runLoop.get();
        AttachRunLoop(std::move(runLoop));
    }
    makeGui();
    return true;
}

void IPlugCLAP::makeGui() {
    // Sizes below 1 become 1, so the editor's design size is never zero.
    if (HasUI())
        mGui = std::make_unique<ClapGui>(*this, std::max(1, GetEditorWidth()), std::max(1, GetEditorHeight()),
                                         mHost, mClapRunLoop);
}

void IPlugCLAP::destroy() {
    // A host that skips deactivate still has the activation change delivered before teardown.
    if (mActive.load()) {
        PLOGW << "CLAP instance destroyed while active: deactivating first";
        deactivate();
    }
    // the editor goes while the plug-in and the run loop are whole
    mGui.reset();
    DetachRunLoop();
    // Cleared so no pointer to the detached run loop remains.
    mClapRunLoop = nullptr;
    // The record's destroy ends the instance; this object must not be touched after the delete.
    delete this;
}

bool IPlugCLAP::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    // Unlike the check in the forwarder, this one refuses the call when the host's thread check
    // reports another thread.
    if (!isMainThread()) {
        PLOGE << "activate called off the main thread: refused";
        return false;
    }
    if (mActive.load()) {
        PLOGE << "activate called on an active instance: refused";
        return false;
    }
    // The negated test also rejects NaN, which fails every comparison.
    if (!(std::isfinite(sampleRate) && sampleRate > 0.0) || maxFrames == 0 || minFrames > maxFrames) {
        PLOGE << "activate refused: sample rate " << sampleRate << ", frames " << minFrames << " to "
              << maxFrames;
        return false;
    }
    // The maximum block is clamped to int range before PrepareProcessing; e.g. 4294967295 frames
    // becomes 2147483647.
    const auto frames = std::min<std::uint32_t>(maxFrames, std::numeric_limits<int>::max());
    if (!PrepareProcessing(static_cast<int>(frames))) return false;
    SetSampleRate(sampleRate);
    OnActivationChange(true);
    OnParamReset(kReset);
    ResetProcessing();
    // Set last, so process sees an active instance only once the rate, the activation change and
    // both resets are done.
    mActive.store(true);
    return true;
}

void IPlugCLAP::deactivate() {
    // exchange turns a second deactivate into a no-op.
    if (!mActive.exchange(false)) return;
    OnActivationChange(false);
}

bool IPlugCLAP::startProcessing() {
    if (!mActive.load()) {
        PLOGE << "start_processing called on an inactive instance: refused";
        return false;
    }
    return true;
}

void IPlugCLAP::stopProcessing() {}

void IPlugCLAP::reset() {
    // Ignored while inactive, when no processing has been prepared.
    if (mActive.load()) ResetProcessing();
}

const void* IPlugCLAP::getExtension(const char* id) const {
    if (!id) return nullptr;
    if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &IPlugCLAPCalls::params;
    // State is offered only when the plug-in saves state chunks.
    if (!std::strcmp(id, CLAP_EXT_STATE) && DoesStateChunks()) return &IPlugCLAPCalls::state;
    if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &IPlugCLAPCalls::audioPorts;
    if (!std::strcmp(id, CLAP_EXT_NOTE_PORTS)) return &IPlugCLAPCalls::notePorts;
    if (!std::strcmp(id, CLAP_EXT_LATENCY)) return &IPlugCLAPCalls::latency;
    if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return &IPlugCLAPCalls::timerSupport;
    if (!std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT)) return &IPlugCLAPCalls::fdSupport;
    // Only instances that built a ClapGui in init offer the gui extension.
    if (!std::strcmp(id, CLAP_EXT_GUI) && mGui) return ClapGui::Extension();
    return nullptr;
}

// --- host edits ---------------------------------------------------------------------------------------

void IPlugCLAP::SendHostEdit(HostEditKind kind, int paramIdx, double normalizedValue) {
    switch (kind) {
    case HostEditKind::Begin: HostEdits().Begin(paramIdx); break;
    case HostEditKind::Value: HostEdits().Value(paramIdx, normalizedValue); break;
    case HostEditKind::End: HostEdits().End(paramIdx); break;
    }
    // The edit waits in the queue for the next process or flush call; request_flush asks the host
    // to schedule one.
    if (mHostParams) mHostParams->request_flush(mHost);
}

bool IPlugCLAP::pushHostEdit(const clap_output_events* out, HostEditKind kind, int paramIdx,
                             double normalized) {
    if (!out || !out->try_push) return false;
    if (kind == HostEditKind::Value) {
        // the parameter's own value when it is the one reported, so the host gets it without a round trip
        const IParam* param = GetParam(paramIdx);
        clap_event_param_value event{};
        // Time 0 places every edit at the start of the block, whatever point it was made at.
        event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = static_cast<clap_id>(paramIdx);
        // These -1 fields make the value apply to the whole parameter, not to one note, port,
        // channel or key.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        // The comparison is exact, so any difference, however small, goes through FromNormalized.
        event.value =
            param->GetNormalized() == normalized ? param->Value() : param->FromNormalized(normalized);
        return out->try_push(out, &event.header);
    }
    clap_event_param_gesture event{};
    const auto type = static_cast<std::uint16_t>(kind == HostEditKind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                             : CLAP_EVENT_PARAM_GESTURE_END);
    event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    event.param_id = static_cast<clap_id>(paramIdx);
    return out->try_push(out, &event.header);
}

void IPlugCLAP::sendHostEdits(const clap_output_events* out) {
    // An edit the host's list refuses is counted, not retried.
    HostEdits().Drain([this, out](HostEditKind kind, int paramIdx, double normalized) {
        if (!pushHostEdit(out, kind, paramIdx, normalized))
            mRefusedOutputEvents.fetch_add(1, std::memory_order_relaxed);
    });
}

void IPlugCLAP::DrainProcessorToEditorQueues() {
    // exchange(0) reads and clears each counter, so each warning covers only events since the
    // previous drain.
    if (const std::uint32_t ignored = mIgnoredEvents.exchange(0, std::memory_order_relaxed))
        PLOGW << "ignored " << ignored << " CLAP input events with unknown parameter ids or bad headers";
    if (const std::uint32_t refused = mRefusedOutputEvents.exchange(0, std::memory_order_relaxed))
        PLOGW << "the host's output event list refused " << refused << " parameter edit events";
    if (const std::uint32_t refused = mRefusedBlocks.exchange(0, std::memory_order_relaxed))
        PLOGW << "refused " << refused << " blocks with 32-bit samples on one side and 64-bit on the other";
}

// --- events ---------------------------------------------------------------------------------------

// Parameter values and MIDI reach the plug-in before the audio of the block, as in the VST3 wrapper:
// each parameter or controller number at its first appearance; a parameter takes its last value in
// the block, with that value's sample offset; every controller message counts, in order. Other MIDI
// messages go through as they come.
void IPlugCLAP::applyEvents(const clap_input_events* in, std::uint32_t frames, bool inProcess) {
    // A list without size or get is skipped entirely.
    if (!in || !in->size || !in->get) return;
    const std::uint32_t count = in->size(in);
    const int nParams = NParams();
    int keys = 0;
    std::uint32_t ignored = 0;
    const auto offsetOf = [&](const clap_event_header& h) {
        // Inside process, a time past the block is clamped to the last frame; e.g. time 700 in a
        // 512-frame block gives offset 511, and an empty block gives 0. Outside process, every
        // offset is -1.
        return inProcess ? static_cast<int>(std::min(h.time, frames > 0 ? frames - 1 : 0u)) : -1;
    };

    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header* h = in->get(in, i);
        // Null events and events outside the core space are counted as ignored.
        if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID) {
            ++ignored;
            continue;
        }
        int key = -1;
        if (h->type == CLAP_EVENT_PARAM_VALUE) {
            const auto* e = reinterpret_cast<const clap_event_param_value*>(h);
            if (h->size < sizeof(clap_event_param_value) || !paramOf(e->param_id) ||
                !std::isfinite(e->value)) {
                ++ignored;
                continue;
            }
            key = static_cast<int>(e->param_id);
            // Later values overwrite earlier ones, so only the block's last value and its offset
            // survive for each parameter.
            mLastValue[static_cast<std::size_t>(key)] = e->value;
            mLastOffset[static_cast<std::size_t>(key)] = offsetOf(*h);
        } else if (const clap_event_midi* m = midiOf(*h)) {
            // Controllers are only recorded here and replayed in the second pass. Other MIDI goes
            // straight to the plug-in, and only inside process.
            if (isController(*m))
                key = nParams + m->data[1];
            else if (inProcess)
                HandleMidiMessage(IMidiMsg(offsetOf(*h), m->data[0], m->data[1], m->data[2]));
        }
        // The seen flag lets each key enter mKeyOrder once, so keys never exceeds NParams() + 128.
        if (key >= 0 && !mKeySeen[static_cast<std::size_t>(key)]) {
            mKeySeen[static_cast<std::size_t>(key)] = 1;
            mKeyOrder[static_cast<std::size_t>(keys++)] = key;
        }
    }

    for (int k = 0; k < keys; ++k) {
        const int key = mKeyOrder[static_cast<std::size_t>(k)];
        // Each flag is cleared as its key is used, leaving mKeySeen all zero for the next call.
        mKeySeen[static_cast<std::size_t>(key)] = 0;
        if (key < nParams) {
            // Outside process, the UI is told directly of a host value that was applied.
            if (ApplyHostParamValue(key, mLastValue[static_cast<std::size_t>(key)],
                                    mLastOffset[static_cast<std::size_t>(key)]) &&
                !inProcess)
                OnParamChangeUI(key, kHost);
            continue;
        }
        // For each controller number the list is scanned again, and every message with that number
        // is replayed in list order. Messages are thus grouped by number in order of first
        // appearance; e.g. CC7, CC1, CC7 plays as CC7, CC7, CC1. Unlike other MIDI, controllers
        // are applied during flush too, with offset -1.
        for (std::uint32_t i = 0; i < count; ++i) {
            const clap_event_header* h = in->get(in, i);
            if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
            const clap_event_midi* m = midiOf(*h);
            if (m && isController(*m) && m->data[1] == key - nParams)
                HandleMidiMessage(IMidiMsg(offsetOf(*h), m->data[0], m->data[1], m->data[2]));
        }
    }
    if (ignored) mIgnoredEvents.fetch_add(ignored, std::memory_order_relaxed);
}

void IPlugCLAP::setTime(const clap_event_transport& transport) {
    ITimeInfo time = GetTimeInfo();
    // song_pos_seconds is fixed point in CLAP_SECTIME_FACTOR units. Dividing it out and
    // multiplying by the rate gives a sample position; e.g. 2 s at 48000 Hz is 96000.
    if (transport.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE)
        time.mSamplePos = std::round(static_cast<double>(transport.song_pos_seconds) /
                                     static_cast<double>(CLAP_SECTIME_FACTOR) * GetSampleRate());
    // song_pos_beats is fixed point in CLAP_BEATTIME_FACTOR units, and dividing gives quarter-note
    // position.
    if (transport.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
        time.mPPQPos =
            static_cast<double>(transport.song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
    if (transport.flags & CLAP_TRANSPORT_HAS_TEMPO) time.mTempo = transport.tempo;
    if (transport.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) {
        time.mNumerator = transport.tsig_num;
        time.mDenominator = transport.tsig_denom;
    }
    // Playing and loop flags are rewritten every block, while the fields above keep their previous
    // values when their flag is absent.
    time.mTransportIsRunning = (transport.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    time.mTransportLoopEnabled = (transport.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0;
    SetTimeInfo(time);
}

// --- process ----------------------------------------------------------------------------------------

// The block's transport and events are applied first, then the audio runs through the wrapper core
// (in pieces no longer than the activated maximum); last, the host hears the edits made since the
// previous call, in this one's output events.
clap_process_status IPlugCLAP::process(const clap_process* process) {
    // An inactive instance answers with an error instead of audio.
    if (!process || !mActive.load(std::memory_order_relaxed)) return CLAP_PROCESS_ERROR;
    AudioThreadScope scope(*this);
    if (process->transport) setTime(*process->transport);
    applyEvents(process->in_events, process->frames_count, true);

    const clap_audio_buffer* in = process->audio_inputs_count > 0 ? process->audio_inputs : nullptr;
    clap_audio_buffer* out = process->audio_outputs_count > 0 ? process->audio_outputs : nullptr;
    const bool in64 = in && in->data64;
    const bool out64 = out && out->data64;
    clap_process_status status = CLAP_PROCESS_CONTINUE;
    // A block mixing 32-bit and 64-bit samples is counted and answered with an error. Its events
    // were already applied, and host edits are still sent.
    if (in && out && in64 != out64) {
        mRefusedBlocks.fetch_add(1, std::memory_order_relaxed);
        status = CLAP_PROCESS_ERROR; // the ports ask for one sample size on both sides
    } else if (process->frames_count > 0) {
        // A missing side yields an empty bus, and channel counts above kMaxChannels are cut.
        const auto bus = [](const clap_audio_buffer* b, bool is64) {
            BlockAdapter::Bus out;
            if (!b) return out;
            out.channels =
                is64 ? reinterpret_cast<void* const*>(b->data64) : reinterpret_cast<void* const*>(b->data32);
            out.numChannels = static_cast<int>(std::min<std::uint32_t>(b->channel_count, kMaxChannels));
            return out;
        };
        // The output side decides the sample size, and the input decides only when there is no
        // output.
        const bool is64 = out ? out64 : in64;
        ProcessHostBlock({bus(in, is64), bus(out, is64), is64, static_cast<int>(process->frames_count)});
        // A constant_mask of 0 tells the host that no output channel is constant.
        if (out) out->constant_mask = 0;
    }
    sendHostEdits(process->out_events);
    return status;
}

// --- params -----------------------------------------------------------------------------------------

bool IPlugCLAP::paramInfo(std::uint32_t index, clap_param_info* info) const {
    const IParam* param = paramOf(index);
    if (!info || !param) return false;
    *info = clap_param_info{};
    // The parameter's index doubles as its clap_id, which paramOf relies on.
    info->id = index;
    if (param->GetCanAutomate()) info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    // Every non-double type counts as stepped, as does a double parameter marked stepped.
    if (param->Type() != IParam::kTypeDouble || param->GetStepped()) info->flags |= CLAP_PARAM_IS_STEPPED;
    // No cookie, so the host identifies parameters by id alone.
    info->cookie = nullptr;
    copyTextCut(info->name, param->GetName(), static_cast<int>(sizeof(info->name)));
    copyTextCut(info->module, "", static_cast<int>(sizeof(info->module)));
    info->min_value = param->GetMin();
    info->max_value = param->GetMax();
    info->default_value = param->GetDefault();
    return true;
}

bool IPlugCLAP::paramValue(clap_id id, double* value) const {
    const IParam* param = paramOf(id);
    if (!param || !value) return false;
    *value = param->Value();
    return true;
}

bool IPlugCLAP::paramValueToText(clap_id id, double value, char* display, std::uint32_t size) const {
    const IParam* param = paramOf(id);
    if (!param || !display || size == 0 || !std::isfinite(value)) return false;
    // size is clamped to int for copyTextCut, which cuts the text to fit.
    const auto room = static_cast<int>(std::min<std::uint32_t>(size, std::numeric_limits<int>::max()));
    // The value is constrained first, so text for an out-of-range value shows the nearest allowed
    // one.
    copyTextCut(display, param->GetDisplayText(param->Constrain(value)).c_str(), room);
    return true;
}

bool IPlugCLAP::paramTextToValue(clap_id id, const char* display, double* value) const {
    const IParam* param = paramOf(id);
    double plain = 0.0;
    // Text the parameter cannot parse fails, and a parsed value is constrained to the range.
    if (!param || !display || !value || !param->TryStringToValue(display, plain)) return false;
    *value = param->Constrain(plain);
    return true;
}

// Parameter events without audio: on the main thread while inactive, on the audio thread while active.
// Like a process call, it owns the host's output events while it runs.
void IPlugCLAP::paramsFlush(const clap_input_events* in, const clap_output_events* out) {
    AudioThreadScope scope(*this);
    // With inProcess false, values get offset -1 and the UI hears of them, and of the MIDI only
    // controllers are applied.
    applyEvents(in, 0, false);
    sendHostEdits(out);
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
    const auto write = [stream](const std::uint8_t* data, int size) {
        const std::int64_t wrote = stream->write(stream, data, static_cast<std::uint64_t>(size));
        // A host reporting more bytes than asked for is turned into -1; any other count, negative
        // ones included, goes to WriteState as is.
        return wrote > size ? -1 : static_cast<int>(wrote);
    };
    if (!WriteState(write, false)) {
        PLOGE << "state save: the state could not be written to the host's stream";
        return false;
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
    const auto read = [stream](std::uint8_t* data, int size) {
        const std::int64_t got = stream->read(stream, data, static_cast<std::uint64_t>(size));
        // Same rule as in stateSave: a count above the request becomes -1.
        return got > size ? -1 : static_cast<int>(got);
    };
    if (!ReadState(read, false)) {
        PLOGE << "state load: the host's stream failed or its state does not fit";
        return false;
    }
    // The host is asked to rescan values, since the load changed parameters without any events.
    if (mHostParams) mHostParams->rescan(mHost, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

} // namespace iplug
