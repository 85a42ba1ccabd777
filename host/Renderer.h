// Runs a render: applies state and settings, feeds the input block by block with the timed
// parameter changes and MIDI controllers, and collects the output and the final state.
#pragma once

#include "host/AudioData.h"
#include "host/CommandLine.h"
#include "host/HostEvent.h"
#include "host/Plugin.h"

#include <cstdint>
#include <vector>

namespace veskhost {

struct RenderResult {
    AudioData output;
    std::vector<uint8_t> state; // what the host would store after the last block
};

class Renderer {
public:
    struct TimedEvent {
        int64_t sample = 0; // position in the whole render
        HostEvent event;
    };

    // Resolves names, checks ranges and times against `frames`; throws HostError.
    Renderer(Plugin& plugin, const CommandLine& options, int sampleRate, int64_t frames);

    // stateIn: bytes for Plugin::setState (empty: none). Throws HostError.
    RenderResult run(const AudioData& input, const std::vector<uint8_t>& stateIn);

    // The timed events in render order (settings first at sample 0, then by time, stable).
    const std::vector<TimedEvent>& events() const { return events_; }

private:
    const ParameterInfo& resolve(const std::string& name, double plain, double& normalized) const;

    Plugin& plugin_;
    const CommandLine& options_;
    int sampleRate_;
    int64_t frames_;
    std::vector<std::pair<uint32_t, double>> settings_; // id, normalised
    std::vector<TimedEvent> events_;
};

} // namespace veskhost
