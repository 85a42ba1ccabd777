/*
 * Drives one CLAP plug-in instance as a host does, from creation to destruction. The constructor
 * creates the instance through the module's factory with this object's ClapHost record,
 * initialises it, and reads its ports and parameters; teardown() undoes this. configure() must run
 * before step(Activate), and step(StartProcessing) before process(); stop() unwinds these in
 * reverse. Normalised values map linearly onto each parameter's plain range. setParameter either
 * flushes at once (inactive) or leaves the value in an atomic slot that the next process() or
 * Deactivate picks up.
 */
#include "host/clap/ClapPlugin.h"

#include "host/HostError.h"
#include "host/clap/ClapEditor.h"
#include "host/clap/ClapStreams.h"

#include <algorithm>
#include <cmath>

namespace veskhost::clap {

// module_ keeps the module loaded for as long as this instance exists.
ClapPlugin::ClapPlugin(std::shared_ptr<ClapModule> module, int classIndex, EventLoop* runLoop)
    : module_(std::move(module)), host_(runLoop) {
    info_ = module_->description();
    // The module's description is copied, with the requested class marked as the chosen one.
    info_.chosenClass = classIndex;
    const clap_plugin_descriptor* descriptor = module_->descriptor(classIndex);
    if (!descriptor) throw HostError("the module has no plug-in " + std::to_string(classIndex));
    plugin_ = module_->factory()->create_plugin(module_->factory(), host_.record(), descriptor->id);
    if (!plugin_)
        throw HostError("the factory did not create an instance of \"" + std::string(descriptor->id) + "\"");
    // Set before init, so timers or descriptors registered during init already reach this
    // instance.
    host_.setPlugin(plugin_);
    // From here on the instance exists, so any failure must destroy it before the exception
    // propagates.
    try {
        if (!plugin_->init(plugin_)) throw HostError("the plug-in failed to initialise");
        params_ = static_cast<const clap_plugin_params*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        state_ = static_cast<const clap_plugin_state*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
        info_.bypassFlag = true;
        readBuses();
        parameters_ = queryParameters();
        // One slot per entry of parameters_, with the same indexes; the sizes are fixed here.
        pendingValue_ = std::make_unique<std::atomic<double>[]>(parameters_.size());
        pending_ = std::make_unique<std::atomic<bool>[]>(parameters_.size());
    } catch (...) {
        teardown();
        throw;
    }
}

ClapPlugin::~ClapPlugin() { teardown(); }

void ClapPlugin::teardown() {
    // teardown() runs from both the constructor's catch and the destructor, and plugin_ is nulled
    // after destroy, so a second call does nothing.
    if (!plugin_) return;
    stop();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

void ClapPlugin::readBuses() {
    info_.buses.clear();
    const auto* audio =
        static_cast<const clap_plugin_audio_ports*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
    // 64-bit stays possible only if the extension exists and every main port listed below supports
    // 64 bits.
    ports64_ = audio != nullptr;
    for (bool input : {true, false}) {
        const uint32_t count = audio ? audio->count(plugin_, input) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            clap_audio_port_info pi{};
            // Ports whose info the plug-in refuses are left out of the bus list.
            if (!audio->get(plugin_, i, input, &pi)) continue;
            const bool main = (pi.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0;
            info_.buses.push_back(
                {pi.name, "audio", input ? "input" : "output", static_cast<int32_t>(pi.channel_count), main});
            if (!main) continue;
            ports64_ = ports64_ && (pi.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS) != 0;
            // Channel count of the main output; with no main output it stays 0, and configure()
            // rejects every channel count.
            if (!input) portChannels_ = pi.channel_count;
        }
    }
    const auto* notes =
        static_cast<const clap_plugin_note_ports*>(plugin_->get_extension(plugin_, CLAP_EXT_NOTE_PORTS));
    for (bool input : {true, false}) {
        const uint32_t count = notes ? notes->count(plugin_, input) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            clap_note_port_info pi{};
            if (!notes->get(plugin_, i, input, &pi)) continue;
            // Note ports are listed as one-channel event buses, the first in each direction marked
            // main.
            info_.buses.push_back({pi.name, "event", input ? "input" : "output", 1, i == 0});
        }
    }
}

namespace {
double toNormalized(const ParameterInfo& p, double plain) {
    // Equal bounds map to 0 rather than dividing by zero; on a -12..12 range, plain 6 gives 0.75.
    return p.maxPlain == p.minPlain ? 0.0 : (plain - p.minPlain) / (p.maxPlain - p.minPlain);
}
double toPlain(const ParameterInfo& p, double normalized) {
    // No clamping is done here: normalised 1.5 on a 0..10 range gives 15.
    return p.minPlain + normalized * (p.maxPlain - p.minPlain);
}
} // namespace

std::vector<ParameterInfo> ClapPlugin::queryParameters() const {
    std::vector<ParameterInfo> parameters;
    const uint32_t count = params_ ? params_->count(plugin_) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info pi{};
        if (!params_->get_info(plugin_, i, &pi)) continue;
        ParameterInfo p;
        p.id = pi.id;
        p.title = pi.name;
        p.minPlain = pi.min_value;
        p.maxPlain = pi.max_value;
        p.defaultPlain = pi.default_value;
        // A stepped 0..4 range gives 4 steps; lround absorbs floating-point error in the bounds.
        p.stepCount = (pi.flags & CLAP_PARAM_IS_STEPPED)
                          ? static_cast<int32_t>(std::lround(pi.max_value - pi.min_value))
                          : 0;
        p.automatable = (pi.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0;
        p.readOnly = (pi.flags & CLAP_PARAM_IS_READONLY) != 0;
        p.hidden = (pi.flags & CLAP_PARAM_IS_HIDDEN) != 0;
        p.bypass = (pi.flags & CLAP_PARAM_IS_BYPASS) != 0;
        p.defaultNormalized = toNormalized(p, p.defaultPlain);
        char text[256] = {};
        // The default text stays empty when the plug-in cannot format the value.
        if (params_->value_to_text(plugin_, p.id, toPlain(p, p.defaultNormalized), text, sizeof(text)))
            p.defaultText = text;
        parameters.push_back(std::move(p));
    }
    return parameters;
}

const ParameterInfo* ClapPlugin::parameter(uint32_t id) const {
    // Linear search; the pointer returned points into parameters_.
    for (const ParameterInfo& p : parameters_)
        if (p.id == id) return &p;
    return nullptr;
}

double ClapPlugin::plainToNormalized(uint32_t id, double plain) const {
    const ParameterInfo* p = parameter(id);
    return p ? toNormalized(*p, plain) : 0.0;
}

double ClapPlugin::normalizedToPlain(uint32_t id, double normalized) const {
    const ParameterInfo* p = parameter(id);
    // An unknown id passes the value through unchanged, so it reaches the plug-in as given.
    return p ? toPlain(*p, normalized) : normalized;
}

std::string ClapPlugin::displayText(uint32_t id, double normalized) const {
    char text[256] = {};
    if (!params_ ||
        !params_->value_to_text(plugin_, id, normalizedToPlain(id, normalized), text, sizeof(text)))
        return {};
    return text;
}

std::optional<double> ClapPlugin::parseText(uint32_t id, const std::string& text) const {
    double plain = 0.0;
    // An unknown id is rejected before the plug-in is asked.
    if (!params_ || !parameter(id) || !params_->text_to_value(plugin_, id, text.c_str(), &plain))
        return std::nullopt;
    return plainToNormalized(id, plain);
}

bool ClapPlugin::supportsPrecision(int bits) const { return bits == 32 || (bits == 64 && ports64_); }

std::unique_ptr<PluginEditor> ClapPlugin::createEditor(PluginEditor::ResizeRequest onResize) {
    const auto* gui = static_cast<const clap_plugin_gui*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
    // No editor when the plug-in lacks the gui extension.
    if (!gui) return nullptr;
    return std::make_unique<ClapEditor>(plugin_, gui, host_, std::move(onResize));
}

double ClapPlugin::parameterValue(uint32_t id) const {
    double plain = 0.0;
    // Returns 0 when the plug-in cannot report the value.
    if (!params_ || !params_->get_value(plugin_, id, &plain)) return 0.0;
    return plainToNormalized(id, plain);
}

void ClapPlugin::setParameter(uint32_t id, double normalized) {
    if (!params_) throw HostError("the plug-in has no parameters");
    const double plain = normalizedToPlain(id, normalized);
    // While active, the value waits in its slot. It is stored before the flag with release order,
    // so the acquire in takePendingChanges sees it. A second set before the next block overwrites
    // the first, so only the latest value is sent.
    if (active_) {
        for (size_t i = 0; i < parameters_.size(); ++i) {
            if (parameters_[i].id != id) continue;
            pendingValue_[i].store(plain, std::memory_order_relaxed);
            pending_[i].store(true, std::memory_order_release);
            return;
        }
        // Only an active instance rejects an unknown id; while inactive, the id goes to the
        // plug-in's flush unchecked.
        throw HostError("no parameter with id " + std::to_string(id));
    }
    // Inactive: one event at time 0 is flushed at once.
    input_.clear();
    output_.clear();
    input_.add(paramValueEvent(0, id, plain));
    params_->flush(plugin_, input_.list(), output_.list());
}

void ClapPlugin::takePendingChanges() {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (pending_[i].exchange(false, std::memory_order_acquire))
            input_.add(
                paramValueEvent(0, parameters_[i].id, pendingValue_[i].load(std::memory_order_relaxed)));
}

void ClapPlugin::flush() {
    if (!params_) return;
    input_.clear();
    output_.clear();
    params_->flush(plugin_, input_.list(), output_.list());
}

void ClapPlugin::idle() {
    const auto* timer = static_cast<const clap_plugin_timer_support*>(
        plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
    // The host keeps a single timer, id 1, when there is no run loop; the tick is given only while
    // it is registered.
    if (timer && host_.timerPeriod() > 0) timer->on_timer(plugin_, 1);
}

std::vector<uint8_t> ClapPlugin::state() {
    OutputStream stream;
    // Fails both without the state extension and when save returns false.
    if (!state_ || !state_->save(plugin_, stream.stream()))
        throw HostError("the plug-in did not give its state");
    return stream.bytes();
}

void ClapPlugin::setState(std::span<const uint8_t> state) {
    InputStream stream(state);
    if (!state_ || !state_->load(plugin_, stream.stream())) throw HostError("the plug-in rejected the state");
}

void ClapPlugin::configure(const ProcessConfig& config) {
    if (active_) throw HostError("cannot change the processing setup while active");
    if (config.precision != 32 && config.precision != 64) throw HostError("precision must be 32 or 64");
    if (!supportsPrecision(config.precision))
        throw HostError("the plug-in cannot process " + std::to_string(config.precision) + "-bit samples");
    // A stereo main output accepts 1 or 2 channels.
    if (config.channels < 1 || static_cast<uint32_t>(config.channels) > portChannels_)
        throw HostError("the plug-in does not accept " + std::to_string(config.channels) + "-channel audio");
    if (config.maxBlock < 1) throw HostError("the largest block must be at least one frame");
    config_ = config;
    buffers_.prepare(config);
}

bool ClapPlugin::step(Step step) {
    switch (step) {
    case Step::Activate:
        // The plug-in is told blocks range from 1 to maxBlock frames; on failure active_ stays
        // false.
        if (!plugin_->activate(plugin_, config_.sampleRate, 1, static_cast<uint32_t>(config_.maxBlock)))
            return false;
        active_ = true;
        // Each activation restarts steady time and the transport at zero.
        position_ = 0;
        return true;
    case Step::StartProcessing: {
        ClapHost::AudioScope audio;
        if (!plugin_->start_processing(plugin_)) return false;
        // Starting without activation leaves processing_ false, so process() still throws.
        processing_ = active_;
        return true;
    }
    case Step::StopProcessing: {
        ClapHost::AudioScope audio;
        plugin_->stop_processing(plugin_);
        processing_ = false;
        return true;
    }
    case Step::Deactivate:
        // Deactivate runs on the calling thread without an AudioScope, unlike start and stop.
        plugin_->deactivate(plugin_);
        processing_ = false;
        active_ = false;
        // Changes set since the last block reach the now inactive instance through the flush.
        if (params_) {
            input_.clear();
            output_.clear();
            takePendingChanges();
            // The flush is skipped when no change was waiting.
            if (!input_.events().empty()) params_->flush(plugin_, input_.list(), output_.list());
        }
        return true;
    }
    return false;
}

// A block of zero frames is a process call without audio ports: only its events reach the plug-in.
void ClapPlugin::process(const double* const* in, double* const* out, int32_t frames,
                         std::span<const HostEvent> events) {
    // Zero frames is allowed; negative or oversized blocks are not.
    if (!processing_ || frames < 0 || frames > config_.maxBlock)
        throw HostError("process called outside start/stop or with a block larger than the maximum");
    input_.clear();
    output_.clear();
    // Waiting changes enter at offset 0 ahead of the host's events; sort() orders the whole list
    // before the plug-in reads it.
    takePendingChanges();
    for (const HostEvent& e : events) {
        // Negative offsets are clamped to the block's start.
        const auto time = static_cast<uint32_t>(std::max(e.offset, 0));
        if (e.kind == HostEvent::Kind::Parameter)
            input_.add(paramValueEvent(time, e.paramId, normalizedToPlain(e.paramId, e.normalized)));
        else
            input_.add(midiEvent(time, static_cast<uint8_t>(0xB0 | (e.channel & 0x0F)),
                                 static_cast<uint8_t>(e.controller & 0x7F),
                                 static_cast<uint8_t>(e.value & 0x7F)));
    }
    input_.sort();

    buffers_.load(in, frames);
    const bool wide = buffers_.wide();
    clap_audio_buffer inBus{};
    clap_audio_buffer outBus{};
    inBus.channel_count = outBus.channel_count = static_cast<uint32_t>(config_.channels);
    // Only the pointer pair matching the buffers' width is set; the other stays null.
    if (wide) {
        inBus.data64 = buffers_.in64();
        outBus.data64 = buffers_.out64();
    } else {
        inBus.data32 = buffers_.in32();
        outBus.data32 = buffers_.out32();
    }

    clap_event_transport transport{};
    transport.header = {sizeof(transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                      CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                      CLAP_TRANSPORT_IS_PLAYING;
    // The transport is fixed at 120 bpm in 4/4 and playing. Position 96000 at 48000 Hz gives 2 s,
    // which is 4 beats, each scaled by its fixed-point factor.
    const double seconds = static_cast<double>(position_) / config_.sampleRate;
    transport.tempo = 120.0;
    transport.song_pos_seconds = static_cast<clap_sectime>(std::llround(seconds * CLAP_SECTIME_FACTOR));
    transport.song_pos_beats =
        static_cast<clap_beattime>(std::llround(seconds * transport.tempo / 60.0 * CLAP_BEATTIME_FACTOR));
    transport.tsig_num = 4;
    transport.tsig_denom = 4;

    clap_process data{};
    data.steady_time = position_;
    data.frames_count = static_cast<uint32_t>(frames);
    data.transport = &transport;
    // A zero-frame block passes no audio buses at all.
    data.audio_inputs = frames > 0 ? &inBus : nullptr;
    data.audio_outputs = frames > 0 ? &outBus : nullptr;
    data.audio_inputs_count = frames > 0 ? 1 : 0;
    data.audio_outputs_count = frames > 0 ? 1 : 0;
    data.in_events = input_.list();
    data.out_events = output_.list();
    clap_process_status status = CLAP_PROCESS_ERROR;
    {
        ClapHost::AudioScope audio;
        status = plugin_->process(plugin_, &data);
    }
    // Only the error status fails; every other status is accepted.
    if (status == CLAP_PROCESS_ERROR) throw HostError("the plug-in failed to process a block");

    buffers_.store(out, frames);
    // The position advances only after a successful block.
    position_ += frames;
}

void ClapPlugin::stop() {
    // Processing stops before deactivation, the reverse of starting.
    if (processing_) step(Step::StopProcessing);
    if (active_) step(Step::Deactivate);
}

} // namespace veskhost::clap
