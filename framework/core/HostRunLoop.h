// The host's main-thread run loop as a format wrapper adapts it: repeating timers and descriptor watches.
#pragma once

#include <functional>

namespace iplug {

// The VST3 wrapper adapts the host's IRunLoop, CLAP its timer and descriptor extensions, VST 2.4 its
// idle calls. The wrapper core runs the idle tick on it; the editor window watches its X connection.
// Every call and every callback is on the host's main thread.
class HostRunLoop {
public:
    using TimerFunc = std::function<void()>;
    using FdFunc = std::function<void(int fd)>;

    virtual ~HostRunLoop() = default;

    // Calls func every intervalMs until StopTimer; answers the timer's id (> 0), or 0 when the host
    // refused.
    virtual int StartTimer(int intervalMs, TimerFunc func) = 0;
    // Unknown ids are ignored.
    virtual void StopTimer(int timerId) = 0;
    // Calls func whenever fd is readable, until UnwatchFd; false when the host refused.
    virtual bool WatchFd(int fd, FdFunc func) = 0;
    // Unknown descriptors are ignored.
    virtual void UnwatchFd(int fd) = 0;
};

} // namespace iplug
