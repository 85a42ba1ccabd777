// Planar 64-bit audio with its sample rate.
#pragma once

#include <cstddef>
#include <vector>

namespace veskhost {

struct AudioData {
    int sampleRate = 48000;
    std::vector<std::vector<double>> channels;

    size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

} // namespace veskhost
