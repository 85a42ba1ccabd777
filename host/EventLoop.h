// The host's main-thread run loop: repeating timers and descriptor watches on one poll(), as a DAW's
// GUI thread serves its own window, the plug-in's X connection and the plug-in's timers.
#pragma once

#include "framework/core/PollDispatcher.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace veskhost {

// Single-threaded; callbacks may start and stop timers and watches, their own included.
class EventLoop {
public:
    using TimerFunc = iplug::HostRunLoop::TimerFunc;
    using FdFunc = iplug::HostRunLoop::FdFunc;

    // Calls func every intervalMs (at least 1) until stopTimer; the timer's id (> 0), 0 when refused.
    int startTimer(int intervalMs, TimerFunc func) {
        return core_.StartTimer(std::max(intervalMs, 1), std::move(func));
    }
    void stopTimer(int id) { core_.StopTimer(id); } // unknown ids are ignored
    // Calls func while fd is readable (or hung up), until unwatchFd; false for a bad descriptor.
    bool watchFd(int fd, FdFunc func) { return core_.WatchFd(fd, std::move(func)); }
    void unwatchFd(int fd) { core_.UnwatchFd(fd); } // unknown descriptors are ignored

    // Serves timers and watches until `until` or until stop() is called from a callback.
    void runUntil(std::chrono::steady_clock::time_point until) { core_.RunUntil(until); }
    void runFor(std::chrono::milliseconds duration) { runUntil(std::chrono::steady_clock::now() + duration); }
    void stop() { core_.Stop(); }

    int timers() const { return core_.NTimers(); }
    int watches() const { return core_.NWatches(); }

private:
    iplug::PollDispatcher core_;
};

} // namespace veskhost
