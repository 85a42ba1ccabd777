/*
 * Renders a fixed number of frames through a plug-in, block by block. The constructor turns each
 * setting into a normalised value and an event at sample 0. Automation and controller options
 * become timed events, sorted by sample, placed after the settings. run() applies the state and
 * settings, starts the plug-in and processes each block with its events, adjusting their offsets.
 * It returns the plug-in's state read before stop().
 */
#include "host/Renderer.h"

#include "host/HostError.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace veskhost {

namespace {
std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
} // namespace

Renderer::Renderer(Plugin& plugin, const CommandLine& options, int sampleRate, int64_t frames)
    : plugin_(plugin), options_(options), sampleRate_(sampleRate), frames_(frames) {
    for (const auto& s : options.settings) {
        double normalized = 0.0;
        const ParameterInfo& p = resolve(s.name, s.plain, normalized);
        // The pairs are applied again in run() through setParameter, before processing starts.
        settings_.emplace_back(p.id, normalized);
        HostEvent e;
        e.paramId = p.id;
        e.normalized = normalized;
        events_.push_back({0, e});
    }
    auto sampleAt = [&](double seconds, const std::string& what) {
        // Seconds are rounded to the nearest sample, e.g. 1.5 s at 44100 Hz gives 66150; it must
        // fall below frames.
        const auto sample = static_cast<int64_t>(std::llround(seconds * sampleRate));
        // An event at or after the last frame would never reach a block, so it is rejected.
        if (sample >= frames)
            throw HostError(what + " at " + number(seconds) + " s is past the end of the audio (" +
                            number(static_cast<double>(frames) / sampleRate) + " s)");
        return sample;
    };
    std::vector<TimedEvent> timed;
    for (const auto& a : options.automation) {
        HostEvent e;
        const ParameterInfo& p = resolve(a.name, a.plain, e.normalized);
        e.paramId = p.id;
        timed.push_back({sampleAt(a.seconds, "--automate " + a.name), e});
    }
    for (const auto& c : options.controllers) {
        HostEvent e;
        e.kind = HostEvent::Kind::ControlChange;
        e.channel = 0; // MIDI channel 1
        e.controller = c.controller;
        e.value = c.value;
        timed.push_back({sampleAt(c.seconds, "--cc " + std::to_string(c.controller)), e});
    }
    // A stable sort keeps the command-line order for equal samples: automation stays ahead of
    // controllers at the same sample.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
    // The settings are all at sample 0, so they stay first and events_ remains in sample order.
    events_.insert(events_.end(), timed.begin(), timed.end());
}

const ParameterInfo& Renderer::resolve(const std::string& name, double plain, double& normalized) const {
    const ParameterInfo* p = plugin_.findParameter(name);
    if (!p) throw HostError("unknown parameter \"" + name + "\" (vesk-host info lists them)");
    if (p->readOnly || p->hidden)
        throw HostError("parameter \"" + p->title + "\" cannot be set from outside the plug-in");
    // Taking the minimum and maximum also accepts ranges where minPlain is above maxPlain.
    const double lo = std::min(p->minPlain, p->maxPlain);
    const double hi = std::max(p->minPlain, p->maxPlain);
    // The slack scales with the range, e.g. 0 .. 100 allows 1e-7 beyond each end, so values that
    // round at the edges still pass.
    const double slack = 1e-9 * std::max(1.0, hi - lo);
    // The negated form also rejects NaN, for which every comparison is false.
    if (!(plain >= lo - slack && plain <= hi + slack))
        throw HostError("value " + number(plain) + " for \"" + p->title + "\" is out of range [" +
                        number(lo) + ", " + number(hi) + "]");
    // The plug-in's conversion is clamped so a value inside the slack still maps into [0, 1].
    normalized = std::clamp(plugin_.plainToNormalized(p->id, plain), 0.0, 1.0);
    return *p;
}

std::vector<uint8_t> Renderer::run(AudioSource& input, AudioSink& output,
                                   const std::vector<uint8_t>& stateIn) {
    // An empty state leaves the plug-in's current state unchanged.
    if (!stateIn.empty()) plugin_.setState(stateIn);
    // Set outside processing as well as at the first sample, so the first block already runs at them.
    for (const auto& [id, normalized] : settings_) plugin_.setParameter(id, normalized);

    const auto channels = static_cast<size_t>(input.channels());
    ProcessConfig config;
    config.sampleRate = sampleRate_;
    config.maxBlock = options_.block;
    config.channels = input.channels();
    config.precision = options_.precision;
    plugin_.start(config);

    const auto block = static_cast<size_t>(options_.block);
    // Each store is one block per channel laid end to end; channel c starts at c × block.
    std::vector<double> inStore(channels * block), outStore(channels * block);
    std::vector<const double*> in(channels);
    std::vector<double*> inFill(channels), out(channels);
    for (size_t c = 0; c < channels; ++c) {
        // in and inFill view the same memory: input writes through inFill, and process reads
        // through in.
        in[c] = inFill[c] = inStore.data() + c * block;
        out[c] = outStore.data() + c * block;
    }
    std::vector<HostEvent> blockEvents;
    size_t next = 0;
    for (int64_t start = 0; start < frames_; start += options_.block) {
        // The last block may be shorter, e.g. frames_ 1000 with block 512 gives 512 and then 488.
        const auto frames = static_cast<int32_t>(std::min<int64_t>(options_.block, frames_ - start));
        blockEvents.clear();
        // Each event goes into the block containing its sample, with an offset from that block's
        // start.
        for (; next < events_.size() && events_[next].sample < start + frames; ++next) {
            HostEvent e = events_[next].event;
            e.offset = static_cast<int32_t>(events_[next].sample - start);
            blockEvents.push_back(e);
        }
        input.read(inFill.data(), frames);
        plugin_.process(in.data(), out.data(), frames, blockEvents);
        output.write(out.data(), frames);
    }
    // The state is read while the plug-in is still started, and returned after stop().
    std::vector<uint8_t> state = plugin_.state();
    plugin_.stop();
    return state;
}

} // namespace veskhost
