// A host-side run loop for tests: repeating timers and descriptor watches driven by poll().
#pragma once

#include "framework/core/HostRunLoop.h"

#include <vector>

namespace vesk_test {

// Single-threaded; callbacks may start and stop timers and watches, their own included.
class PollRunLoop : public iplug::HostRunLoop {
public:
    int StartTimer(int intervalMs, TimerFunc func) override;
    void StopTimer(int timerId) override;
    bool WatchFd(int fd, FdFunc func) override;
    void UnwatchFd(int fd) override;

    // Runs timers and watches for ms milliseconds.
    void RunFor(int ms);
    int NTimers() const { return static_cast<int>(mTimers.size()); }
    int NWatches() const { return static_cast<int>(mWatches.size()); }

private:
    struct Timer {
        int id;
        int intervalMs;
        double dueMs;
        TimerFunc func;
    };
    struct Watch {
        int fd;
        FdFunc func;
    };
    std::vector<Timer> mTimers;
    std::vector<Watch> mWatches;
    int mNextId = 1;
};

} // namespace vesk_test
