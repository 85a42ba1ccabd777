// The host information last written to the about box's summary row.
#pragma once

#include <cstdint>

class Vesk;

struct HostInfoDisplay {
    Vesk* owner;                  // not owned; reaches the editor
    std::uint64_t bufSize = 0;    // frames
    std::uint64_t sampleRate = 0; // whole hertz
    bool taken = false;           // the values above came from the host-information model
};
