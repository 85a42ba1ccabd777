/*
 * Builds CLAP events in a union that holds any kind this host uses, and exposes two vectors
 * through the C callback tables clap_input_events and clap_output_events. Each table's ctx points
 * back at its owning object. Input lists are filled, sorted by time and handed to the plug-in,
 * while output lists copy whatever the plug-in pushes.
 */
#include "host/clap/ClapEvents.h"

#include <algorithm>
#include <cstring>

namespace veskhost::clap {

AnyEvent paramValueEvent(uint32_t time, clap_id id, double value) {
    AnyEvent e{};
    // The header size is that of the concrete event, not of the union.
    e.param.header = {sizeof(clap_event_param_value), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                      0};
    e.param.param_id = id;
    e.param.cookie = nullptr;
    // The -1 values are CLAP wildcards, so the value applies to the parameter as a whole rather
    // than to one note, port, channel or key.
    e.param.note_id = -1;
    e.param.port_index = -1;
    e.param.channel = -1;
    e.param.key = -1;
    e.param.value = value;
    return e;
}

AnyEvent midiEvent(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    AnyEvent e{};
    e.midi.header = {sizeof(clap_event_midi), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.midi.port_index = 0;
    e.midi.data[0] = status;
    e.midi.data[1] = data1;
    e.midi.data[2] = data2;
    return e;
}

InputEvents::InputEvents() {
    // ctx is this, so a copy of the object would still hand out callbacks reading the original's
    // vector.
    list_.ctx = this;
    list_.size = [](const clap_input_events* l) {
        return static_cast<uint32_t>(static_cast<const InputEvents*>(l->ctx)->events_.size());
    };
    list_.get = [](const clap_input_events* l, uint32_t index) -> const clap_event_header* {
        const auto& events = static_cast<const InputEvents*>(l->ctx)->events_;
        // An index past the end yields null instead of reading outside the vector.
        return index < events.size() ? &events[index].header : nullptr;
    };
}

void InputEvents::sort() {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });
}

OutputEvents::OutputEvents() {
    list_.ctx = this;
    list_.try_push = [](const clap_output_events* l, const clap_event_header* h) {
        // Rejects null and headers that claim to be smaller than a header.
        if (!h || h->size < sizeof(clap_event_header)) return false;
        AnyEvent e{};
        // Copies at most sizeof(AnyEvent) bytes, so a larger event is cut short; because e starts
        // zeroed, the rest of a smaller event stays zero.
        std::memcpy(&e, h, std::min<size_t>(h->size, sizeof(AnyEvent)));
        static_cast<OutputEvents*>(l->ctx)->events_.push_back(e);
        return true;
    };
}

} // namespace veskhost::clap
