// The host's main-thread run loop: repeating timers and descriptor watches on one poll(), as a DAW's
// GUI thread serves its own window, the plug-in's X connection and the plug-in's timers.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace veskhost {

// Single-threaded; callbacks may start and stop timers and watches, their own included.
class EventLoop {
public:
    using TimerFunc = std::function<void()>;
    using FdFunc = std::function<void(int fd)>;

    // Calls func every intervalMs (at least 1) until stopTimer; the timer's id (> 0), 0 when refused.
    int startTimer(int intervalMs, TimerFunc func);
    void stopTimer(int id); // unknown ids are ignored
    // Calls func while fd is readable (or hung up), until unwatchFd; false for a bad descriptor.
    bool watchFd(int fd, FdFunc func);
    void unwatchFd(int fd); // unknown descriptors are ignored

    // Serves timers and watches until `until` or until stop() is called from a callback.
    void runUntil(std::chrono::steady_clock::time_point until);
    void runFor(std::chrono::milliseconds duration) { runUntil(std::chrono::steady_clock::now() + duration); }
    void stop() { stopped_ = true; }

    int timers() const { return static_cast<int>(timers_.size()); }
    int watches() const { return static_cast<int>(watches_.size()); }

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
    std::vector<Timer> timers_;
    std::vector<Watch> watches_;
    int nextId_ = 1;
    bool stopped_ = false;
};

} // namespace veskhost
