// Where a render's input comes from, block by block: an audio file or a generated signal.
#pragma once

#include "host/AudioData.h"

#include <cstdint>
#include <vector>

namespace veskhost {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    virtual int64_t frames() const = 0; // the whole length
    // Fills the next `frames` frames of every channel (planar); throws HostError when it cannot.
    virtual void read(double* const* out, int32_t frames) = 0;

    // The whole source at once (for short ones: it holds every sample).
    AudioData readAll() {
        AudioData all;
        all.sampleRate = sampleRate();
        all.channels.assign(static_cast<size_t>(channels()),
                            std::vector<double>(static_cast<size_t>(frames())));
        std::vector<double*> planar;
        for (auto& c : all.channels) planar.push_back(c.data());
        read(planar.data(), static_cast<int32_t>(frames()));
        return all;
    }
};

} // namespace veskhost
