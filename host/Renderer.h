// Runs a render: applies state and settings, streams the input block by block with the timed
// parameter changes and MIDI controllers through the plug-in into the output, and gives the final state.
#pragma once

#include "host/AudioSink.h"
#include "host/AudioSource.h"
#include "host/CommandLine.h"
#include "host/HostEvent.h"
#include "host/Plugin.h"

#include <cstdint>
#include <vector>

namespace veskhost {

class Renderer {
public:
    struct TimedEvent {
        int64_t sample = 0; // position in the whole render
        HostEvent event;
    };

    // Resolves names, checks ranges and times against `frames`; throws HostError.
    Renderer(Plugin& plugin, const CommandLine& options, int sampleRate, int64_t frames);

    // stateIn: bytes for Plugin::setState (empty: none). Memory use does not grow with the length.
    // Returns the state the host would store after the last block. Throws HostError.
    std::vector<uint8_t> run(AudioSource& input, AudioSink& output, const std::vector<uint8_t>& stateIn);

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
