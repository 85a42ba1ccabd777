// Event lists a host hands to a CLAP plug-in: the block's input events and a list collecting its output.
#pragma once

#include "clap/events.h"

#include <cstdint>
#include <vector>

namespace veskhost::clap {

// One event of any of the kinds this host sends or keeps.
union AnyEvent {
    clap_event_header header;
    clap_event_param_value param;
    clap_event_param_gesture gesture;
    clap_event_midi midi;
};

AnyEvent paramValueEvent(uint32_t time, clap_id id, double value);
AnyEvent midiEvent(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);

class InputEvents {
public:
    InputEvents();
    void clear() { events_.clear(); }
    void add(const AnyEvent& event) { events_.push_back(event); }
    // Orders the events by time, keeping the order of equal times.
    void sort();
    const clap_input_events* list() const { return &list_; }
    const std::vector<AnyEvent>& events() const { return events_; }

private:
    std::vector<AnyEvent> events_;
    clap_input_events list_{};
};

class OutputEvents {
public:
    OutputEvents();
    void clear() { events_.clear(); }
    const clap_output_events* list() const { return &list_; }
    // Copies of the events the plug-in pushed (kinds this host does not know keep only their header).
    const std::vector<AnyEvent>& events() const { return events_; }

private:
    std::vector<AnyEvent> events_;
    clap_output_events list_{};
};

} // namespace veskhost::clap
