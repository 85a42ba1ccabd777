// Where a render's output goes, block by block.
#pragma once

#include <cstdint>

namespace veskhost {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Takes the next `frames` frames of every channel (planar); throws HostError when it cannot.
    virtual void write(const double* const* in, int32_t frames) = 0;
};

} // namespace veskhost
