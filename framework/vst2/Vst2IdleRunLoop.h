// The run loop VST 2.4 lacks, served from the host's idle calls: repeating timers and descriptor watches.
#pragma once

#include "framework/core/HostRunLoop.h"

#include <chrono>
#include <vector>

namespace iplug {

// Nothing runs by itself: each Serve (the wrapper calls it at the host's effEditIdle and idle ticks)
// polls the watched descriptors without waiting and fires the timers that are due. A timer fires at
// most once per Serve, so one served 20 times a second runs at most 20 times a second. Thread of the
// editor; callbacks may start and stop timers and watches, their own included.
class Vst2IdleRunLoop : public HostRunLoop {
public:
    int StartTimer(int intervalMs, TimerFunc func) override;
    void StopTimer(int timerId) override;
    bool WatchFd(int fd, FdFunc func) override;
    void UnwatchFd(int fd) override;

    void Serve();

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        int id;
        Clock::duration interval;
        Clock::time_point due;
        TimerFunc func;
    };
    struct Watch {
        int fd;
        FdFunc func;
    };

    void serveWatches();
    void serveTimers();

    std::vector<Timer> mTimers;
    std::vector<Watch> mWatches;
    int mNextTimerId = 1;
};

} // namespace iplug
