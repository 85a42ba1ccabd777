// An event for one block: a parameter change or a MIDI Control Change at a sample offset.
#pragma once

#include <cstdint>

namespace veskhost {

struct HostEvent {
    enum class Kind { Parameter, ControlChange };
    Kind kind = Kind::Parameter;
    int32_t offset = 0;      // sample offset inside the block
    uint32_t paramId = 0;    // Parameter
    double normalized = 0.0; // Parameter
    int channel = 0;         // ControlChange: MIDI channel 0..15
    int controller = 0;      // ControlChange: 0..127
    int value = 0;           // ControlChange: 0..127
};

} // namespace veskhost
