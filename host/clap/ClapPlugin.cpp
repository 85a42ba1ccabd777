#include "host/clap/ClapPlugin.h"

#include "host/HostError.h"
#include "host/clap/ClapStreams.h"

#include <algorithm>
#include <cmath>

namespace veskhost::clap {

ClapPlugin::ClapPlugin(std::shared_ptr<ClapModule> module, int classIndex) : module_(std::move(module)) {
    info_ = module_->description();
    info_.chosenClass = classIndex;
    const clap_plugin_descriptor* descriptor = module_->descriptor(classIndex);
    if (!descriptor) throw HostError("the module has no plug-in " + std::to_string(classIndex));
    plugin_ = module_->factory()->create_plugin(module_->factory(), host_.record(), descriptor->id);
    if (!plugin_)
        throw HostError("the factory did not create an instance of \"" + std::string(descriptor->id) + "\"");
    try {
        if (!plugin_->init(plugin_)) throw HostError("the plug-in failed to initialise");
        params_ = static_cast<const clap_plugin_params*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        state_ = static_cast<const clap_plugin_state*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
        readBuses();
        readParameters();
    } catch (...) {
        teardown();
        throw;
    }
}

ClapPlugin::~ClapPlugin() { teardown(); }

void ClapPlugin::teardown() {
    if (!plugin_) return;
    stop();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

void ClapPlugin::readBuses() {
    info_.buses.clear();
    const auto* audio =
        static_cast<const clap_plugin_audio_ports*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
    for (bool input : {true, false}) {
        const uint32_t count = audio ? audio->count(plugin_, input) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            clap_audio_port_info pi{};
            if (!audio->get(plugin_, i, input, &pi)) continue;
            info_.buses.push_back({pi.name, "audio", input ? "input" : "output",
                                   static_cast<int32_t>(pi.channel_count),
                                   (pi.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0});
        }
    }
    const auto* notes =
        static_cast<const clap_plugin_note_ports*>(plugin_->get_extension(plugin_, CLAP_EXT_NOTE_PORTS));
    for (bool input : {true, false}) {
        const uint32_t count = notes ? notes->count(plugin_, input) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            clap_note_port_info pi{};
            if (!notes->get(plugin_, i, input, &pi)) continue;
            info_.buses.push_back({pi.name, "event", input ? "input" : "output", 1, i == 0});
        }
    }
}

void ClapPlugin::readParameters() {
    parameters_.clear();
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
        p.stepCount = (pi.flags & CLAP_PARAM_IS_STEPPED)
                          ? static_cast<int32_t>(std::lround(pi.max_value - pi.min_value))
                          : 0;
        p.automatable = (pi.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0;
        p.readOnly = (pi.flags & CLAP_PARAM_IS_READONLY) != 0;
        p.hidden = (pi.flags & CLAP_PARAM_IS_HIDDEN) != 0;
        p.bypass = (pi.flags & CLAP_PARAM_IS_BYPASS) != 0;
        parameters_.push_back(std::move(p));
    }
    for (ParameterInfo& p : parameters_) {
        p.defaultNormalized = plainToNormalized(p.id, p.defaultPlain);
        p.defaultText = displayText(p.id, p.defaultNormalized);
    }
}

const ParameterInfo* ClapPlugin::parameter(uint32_t id) const {
    for (const ParameterInfo& p : parameters_)
        if (p.id == id) return &p;
    return nullptr;
}

double ClapPlugin::plainToNormalized(uint32_t id, double plain) const {
    const ParameterInfo* p = parameter(id);
    if (!p || p->maxPlain == p->minPlain) return 0.0;
    return (plain - p->minPlain) / (p->maxPlain - p->minPlain);
}

double ClapPlugin::normalizedToPlain(uint32_t id, double normalized) const {
    const ParameterInfo* p = parameter(id);
    if (!p) return normalized;
    return p->minPlain + normalized * (p->maxPlain - p->minPlain);
}

std::string ClapPlugin::displayText(uint32_t id, double normalized) const {
    char text[256] = {};
    if (!params_ ||
        !params_->value_to_text(plugin_, id, normalizedToPlain(id, normalized), text, sizeof(text)))
        return {};
    return text;
}

void ClapPlugin::setParameter(uint32_t id, double normalized) {
    if (!params_) throw HostError("the plug-in has no parameters");
    input_.clear();
    output_.clear();
    input_.add(paramValueEvent(0, id, normalizedToPlain(id, normalized)));
    params_->flush(plugin_, input_.list(), output_.list());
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
    if (timer && host_.timerPeriod() > 0) timer->on_timer(plugin_, 1);
}

std::vector<uint8_t> ClapPlugin::state() {
    OutputStream stream;
    if (!state_ || !state_->save(plugin_, stream.stream()))
        throw HostError("the plug-in did not give its state");
    return stream.bytes();
}

void ClapPlugin::setState(std::span<const uint8_t> state) {
    InputStream stream(state);
    if (!state_ || !state_->load(plugin_, stream.stream())) throw HostError("the plug-in rejected the state");
}

void ClapPlugin::start(const ProcessConfig& config) {
    if (active_) throw HostError("already started");
    if (config.precision != 32 && config.precision != 64) throw HostError("precision must be 32 or 64");
    if (config.channels < 1 || config.channels > 2) throw HostError("the plug-in takes 1 or 2 channels");
    if (config.maxBlock < 1) throw HostError("the largest block must be at least one frame");
    if (!plugin_->activate(plugin_, config.sampleRate, 1, static_cast<uint32_t>(config.maxBlock)))
        throw HostError("the plug-in failed to activate");
    active_ = true;
    config_ = config;
    position_ = 0;

    const size_t channels = static_cast<size_t>(config.channels);
    const size_t frames = static_cast<size_t>(config.maxBlock);
    in32_.assign(channels, std::vector<float>(config.precision == 32 ? frames : 0));
    out32_ = in32_;
    in64_.assign(channels, std::vector<double>(config.precision == 64 ? frames : 0));
    out64_ = in64_;
    inPtr32_.clear(), outPtr32_.clear(), inPtr64_.clear(), outPtr64_.clear();
    for (size_t c = 0; c < channels; ++c) {
        inPtr32_.push_back(in32_[c].data());
        outPtr32_.push_back(out32_[c].data());
        inPtr64_.push_back(in64_[c].data());
        outPtr64_.push_back(out64_[c].data());
    }
    ClapHost::AudioScope audio;
    if (!plugin_->start_processing(plugin_)) throw HostError("the plug-in failed to start processing");
    processing_ = true;
}

void ClapPlugin::process(const double* const* in, double* const* out, int32_t frames,
                         std::span<const HostEvent> events) {
    if (!processing_ || frames < 0 || frames > config_.maxBlock)
        throw HostError("process called outside start/stop or with a block larger than the maximum");
    input_.clear();
    output_.clear();
    for (const HostEvent& e : events) {
        const auto time = static_cast<uint32_t>(std::max(e.offset, 0));
        if (e.kind == HostEvent::Kind::Parameter)
            input_.add(paramValueEvent(time, e.paramId, normalizedToPlain(e.paramId, e.normalized)));
        else
            input_.add(midiEvent(time, static_cast<uint8_t>(0xB0 | (e.channel & 0x0F)),
                                 static_cast<uint8_t>(e.controller & 0x7F),
                                 static_cast<uint8_t>(e.value & 0x7F)));
    }
    input_.sort();

    const size_t channels = static_cast<size_t>(config_.channels);
    const bool wide = config_.precision == 64;
    for (size_t c = 0; c < channels; ++c) {
        if (wide)
            std::copy(in[c], in[c] + frames, in64_[c].begin());
        else
            std::transform(in[c], in[c] + frames, in32_[c].begin(),
                           [](double x) { return static_cast<float>(x); });
    }
    clap_audio_buffer inBus{};
    clap_audio_buffer outBus{};
    inBus.channel_count = outBus.channel_count = static_cast<uint32_t>(channels);
    if (wide) {
        inBus.data64 = inPtr64_.data();
        outBus.data64 = outPtr64_.data();
    } else {
        inBus.data32 = inPtr32_.data();
        outBus.data32 = outPtr32_.data();
    }

    clap_event_transport transport{};
    transport.header = {sizeof(transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                      CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                      CLAP_TRANSPORT_IS_PLAYING;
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
    data.audio_inputs = &inBus;
    data.audio_outputs = &outBus;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = input_.list();
    data.out_events = output_.list();
    clap_process_status status = CLAP_PROCESS_ERROR;
    {
        ClapHost::AudioScope audio;
        status = plugin_->process(plugin_, &data);
    }
    if (status == CLAP_PROCESS_ERROR) throw HostError("the plug-in failed to process a block");

    for (size_t c = 0; c < channels; ++c) {
        if (wide)
            std::copy(out64_[c].begin(), out64_[c].begin() + frames, out[c]);
        else
            std::copy(out32_[c].begin(), out32_[c].begin() + frames, out[c]);
    }
    position_ += frames;
}

void ClapPlugin::stop() {
    if (processing_) {
        ClapHost::AudioScope audio;
        plugin_->stop_processing(plugin_);
    }
    processing_ = false;
    if (active_) plugin_->deactivate(plugin_);
    active_ = false;
}

} // namespace veskhost::clap
