// One host-visible parameter: identity, range and defaults in plain and normalised terms.
#pragma once

#include <cstdint>
#include <string>

namespace veskhost {

struct ParameterInfo {
    uint32_t id = 0;
    std::string title;
    std::string units;
    int32_t stepCount = 0; // 0: continuous
    double defaultNormalized = 0.0;
    double defaultPlain = 0.0;
    double minPlain = 0.0;   // plain value at normalised 0
    double maxPlain = 1.0;   // plain value at normalised 1
    std::string defaultText; // display text of the default
    bool automatable = false;
    bool readOnly = false;
    bool hidden = false;
    bool bypass = false;
};

} // namespace veskhost
