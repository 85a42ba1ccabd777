// One controller binding: a parameter driven by a controller over a normalised range.
#pragma once

#include <cstdint>

namespace plimo::midi_cc {

struct Mapping {
    std::int32_t param = 0; // bound parameter index
    std::int32_t cc = 0;    // controller the mapping was filed under; stored, never used for lookup
    double min = 0.0;       // normalised value at controller value 0
    double max = 1.0;       // normalised value at controller value 127; below min means inverted

    bool operator==(const Mapping&) const = default;
};

} // namespace plimo::midi_cc
