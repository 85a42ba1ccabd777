// Where a render's input comes from, block by block: an audio file or a generated signal.
#pragma once

#include <cstdint>

namespace veskhost {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    virtual int64_t frames() const = 0; // the whole length
    // Fills the next `frames` frames of every channel (planar); throws HostError when it cannot.
    virtual void read(double* const* out, int32_t frames) = 0;
};

} // namespace veskhost
