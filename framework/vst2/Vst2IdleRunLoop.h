// The run loop VST 2.4 lacks, served from the host's idle calls: repeating timers and descriptor watches.
#pragma once

#include "framework/core/PollDispatcher.h"

namespace iplug {

// Nothing runs by itself: each Serve (the wrapper calls it at the host's effEditIdle and idle ticks)
// polls the watched descriptors without waiting and fires the timers that are due. A timer fires at
// most once per Serve, so one served 20 times a second runs at most 20 times a second. Thread of the
// editor; callbacks may start and stop timers and watches, their own included.
class Vst2IdleRunLoop : public PollDispatcher {
public:
    using PollDispatcher::PollDispatcher;

    void Serve() { ServeOnce(); }
};

} // namespace iplug
