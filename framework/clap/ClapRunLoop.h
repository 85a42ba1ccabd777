// The host's CLAP timer and descriptor extensions as the framework's HostRunLoop.
#pragma once

#include "framework/clap/ClapPosixFdSupport.h"
#include "framework/core/HostRunLoop.h"

#include "clap/ext/timer-support.h"

#include <memory>
#include <vector>

namespace iplug {

// The host calls back through the plug-in's timer-support and posix-fd-support extensions, which the
// wrapper forwards to OnTimer and OnFd. Main thread.
class ClapRunLoop : public HostRunLoop {
public:
    // The run loop the host offers: null when it has no timer support (descriptor support is optional).
    static std::unique_ptr<ClapRunLoop> Query(const clap_host* host);

    ClapRunLoop(const clap_host* host, const clap_host_timer_support* timers,
                const clap_host_posix_fd_support* fds);
    // Unregisters every timer and descriptor.
    ~ClapRunLoop() override;

    int StartTimer(int intervalMs, TimerFunc func) override;
    void StopTimer(int timerId) override;
    bool WatchFd(int fd, FdFunc func) override;
    void UnwatchFd(int fd) override;

    // Whether the host watches descriptors (an editor window needs it for its X connection).
    bool HasFdSupport() const { return mFds != nullptr; }

    void OnTimer(clap_id hostTimerId);
    void OnFd(int fd);

private:
    struct Timer {
        int id;
        clap_id hostId;
        TimerFunc func;
    };
    struct Watch {
        int fd;
        FdFunc func;
    };

    const clap_host* mHost;
    const clap_host_timer_support* mTimers;
    const clap_host_posix_fd_support* mFds;
    std::vector<Timer> mTimerList;
    std::vector<Watch> mWatchList;
    int mNextTimerId = 1;
};

} // namespace iplug
