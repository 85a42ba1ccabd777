// One parameter value produced by a controller message.
#pragma once

#include <cstdint>

namespace plimo::midi_cc {

struct MappedValue {
    std::int32_t param = 0; // parameter index
    double value = 0.0;     // normalised value to set, within 0..1

    bool operator==(const MappedValue&) const = default;
};

} // namespace plimo::midi_cc
