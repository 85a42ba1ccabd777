/*
 * Adapts the host's timer-support and posix-fd-support extensions to the HostRunLoop interface.
 * Query builds a run loop only when the host's timer support is usable, and keeps descriptor
 * support as optional. Starting a timer or watching a descriptor registers it with the host and
 * stores the callback in a list. The host's callbacks, forwarded by the wrapper to OnTimer and
 * OnFd, look up the entry and run it. Timers get local ids counted from 1, so 0 marks failure;
 * descriptors are keyed by the descriptor itself.
 */
#include "framework/clap/ClapRunLoop.h"

#include <algorithm>
#include <utility>

namespace iplug {

std::unique_ptr<ClapRunLoop> ClapRunLoop::Query(const clap_host* host) {
    if (!host || !host->get_extension) return nullptr;
    const auto* timers =
        static_cast<const clap_host_timer_support*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
    // Both functions must exist, because StopTimer and the destructor call unregister_timer
    // unchecked.
    if (!timers || !timers->register_timer || !timers->unregister_timer) return nullptr;
    const auto* fds =
        static_cast<const clap_host_posix_fd_support*>(host->get_extension(host, CLAP_EXT_POSIX_FD_SUPPORT));
    // A descriptor extension missing either function counts as absent, and HasFdSupport then
    // reports false.
    if (fds && (!fds->register_fd || !fds->unregister_fd)) fds = nullptr;
    return std::make_unique<ClapRunLoop>(host, timers, fds);
}

ClapRunLoop::ClapRunLoop(const clap_host* host, const clap_host_timer_support* timers,
                         const clap_host_posix_fd_support* fds)
    : mHost(host), mTimers(timers), mFds(fds) {}

ClapRunLoop::~ClapRunLoop() {
    // mWatchList has entries only when mFds is set, since WatchFd adds none without it.
    for (const Timer& t : mTimerList) mTimers->unregister_timer(mHost, t.hostId);
    for (const Watch& w : mWatchList) mFds->unregister_fd(mHost, w.fd);
}

int ClapRunLoop::StartTimer(int intervalMs, TimerFunc func) {
    clap_id hostId = CLAP_INVALID_ID;
    if (intervalMs <= 0 || !mTimers->register_timer(mHost, static_cast<std::uint32_t>(intervalMs), &hostId))
        return 0;
    const int id = mNextTimerId++;
    mTimerList.push_back({id, hostId, std::move(func)});
    return id;
}

void ClapRunLoop::StopTimer(int timerId) {
    const auto it =
        std::find_if(mTimerList.begin(), mTimerList.end(), [&](const Timer& t) { return t.id == timerId; });
    if (it == mTimerList.end()) return;
    mTimers->unregister_timer(mHost, it->hostId);
    mTimerList.erase(it);
}

bool ClapRunLoop::WatchFd(int fd, FdFunc func) {
    if (!mFds || fd < 0) return false;
    // A descriptor is watched at most once; a second watch is refused rather than replacing the
    // callback.
    if (std::any_of(mWatchList.begin(), mWatchList.end(), [&](const Watch& w) { return w.fd == fd; }))
        return false;
    if (!mFds->register_fd(mHost, fd, CLAP_POSIX_FD_READ)) return false;
    mWatchList.push_back({fd, std::move(func)});
    return true;
}

void ClapRunLoop::UnwatchFd(int fd) {
    const auto it =
        std::find_if(mWatchList.begin(), mWatchList.end(), [&](const Watch& w) { return w.fd == fd; });
    if (it == mWatchList.end()) return;
    mFds->unregister_fd(mHost, fd);
    mWatchList.erase(it);
}

void ClapRunLoop::OnTimer(clap_id hostTimerId) {
    const auto it = std::find_if(mTimerList.begin(), mTimerList.end(),
                                 [&](const Timer& t) { return t.hostId == hostTimerId; });
    if (it == mTimerList.end()) return;
    // the callback may stop its own timer
    const TimerFunc func = it->func;
    func();
}

void ClapRunLoop::OnFd(int fd) {
    const auto it =
        std::find_if(mWatchList.begin(), mWatchList.end(), [&](const Watch& w) { return w.fd == fd; });
    if (it == mWatchList.end()) return;
    // Copied for the same reason as in OnTimer: the callback may unwatch its own descriptor.
    const FdFunc func = it->func;
    func(fd);
}

} // namespace iplug
