// A host-side run loop for tests: repeating timers and descriptor watches driven by poll().
#pragma once

#include "framework/core/PollDispatcher.h"

namespace vesk_test {

// Single-threaded; callbacks may start and stop timers and watches, their own included.
class PollRunLoop : public iplug::PollDispatcher {
public:
    // Runs timers and watches for ms milliseconds.
    void RunFor(int ms) { RunUntil(Clock::now() + std::chrono::milliseconds(ms)); }
};

} // namespace vesk_test
