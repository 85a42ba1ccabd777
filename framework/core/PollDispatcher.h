// Repeating timers and descriptor watches served by one poll(): once without waiting, or until a deadline.
#pragma once

#include "framework/core/HostRunLoop.h"

#include <chrono>
#include <functional>
#include <vector>

namespace iplug {

// Nothing runs by itself: ServeOnce hands the readable descriptors to their watches without waiting and
// fires the timers that are due; RunUntil waits in poll() for the next descriptor or timer and serves
// them until the deadline or Stop. A timer fires at most once per service and is next due one interval
// after it fired, so a late service gets one call, not a burst of the missed ones. A watch is called
// while its descriptor is readable or hung up; its owner unwatches a descriptor that hung up.
// Single-threaded; callbacks may start and stop timers and watches, their own included.
class PollDispatcher : public HostRunLoop {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // now: the clock timers are measured on (tests pass one they move by hand).
    explicit PollDispatcher(Now now = Clock::now);

    // Intervals below 1 ms and empty callbacks are refused (0).
    int StartTimer(int intervalMs, TimerFunc func) override;
    void StopTimer(int timerId) override;
    // A descriptor watched again takes the new callback; -1 and empty callbacks are refused.
    bool WatchFd(int fd, FdFunc func) override;
    void UnwatchFd(int fd) override;

    void ServeOnce();
    void RunUntil(Clock::time_point deadline);
    // Ends RunUntil (or the current service) after the running callback.
    void Stop() { mStopped = true; }

    int NTimers() const { return static_cast<int>(mTimers.size()); }
    int NWatches() const { return static_cast<int>(mWatches.size()); }

private:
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

    // Polls the watches for at most waitMs, serves the ready ones, then the due timers.
    void serve(int waitMs);
    void serveTimers();

    Now mNow;
    std::vector<Timer> mTimers;
    std::vector<Watch> mWatches;
    int mNextTimerId = 1;
    bool mStopped = false;
};

} // namespace iplug
