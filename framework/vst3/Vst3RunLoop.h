// The host's Linux IRunLoop as the framework's HostRunLoop: timers and descriptor watches.
#pragma once

#include "framework/core/HostRunLoop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <memory>
#include <vector>

namespace iplug {

class Vst3RunLoop : public HostRunLoop {
public:
    // The run loop that unknown (the host context, or later the view's frame) offers; null when none.
    // Main thread.
    static std::unique_ptr<Vst3RunLoop> Query(Steinberg::FUnknown* unknown);

    // Takes a reference to runLoop.
    explicit Vst3RunLoop(Steinberg::Linux::IRunLoop* runLoop);
    // Unregisters every timer and watch, then releases the run loop.
    ~Vst3RunLoop() override;

    int StartTimer(int intervalMs, TimerFunc func) override;
    void StopTimer(int timerId) override;
    bool WatchFd(int fd, FdFunc func) override;
    void UnwatchFd(int fd) override;

private:
    class Handler;

    Steinberg::Linux::IRunLoop* mRunLoop;
    std::vector<Handler*> mTimers;
    std::vector<Handler*> mWatches;
    int mNextTimerId = 1;
};

} // namespace iplug
