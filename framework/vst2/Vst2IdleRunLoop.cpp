/*
 * Serves timers and file-descriptor watches, and runs only when Serve is called. Serve first polls
 * the watched descriptors without waiting and calls back each one that is readable, hung up or in
 * error. It then fires every timer that is due at one shared time stamp. Both passes work from a
 * snapshot and look each entry up again before calling it, so callbacks may add or remove entries,
 * their own included.
 */
#include "framework/vst2/Vst2IdleRunLoop.h"

#include <poll.h>

#include <algorithm>

namespace iplug {

int Vst2IdleRunLoop::StartTimer(int intervalMs, TimerFunc func) {
    // 0 means refused. Accepted timers get ids counting up from mNextTimerId, and the first firing
    // comes one interval after the start.
    if (intervalMs <= 0 || !func) return 0;
    const auto interval = std::chrono::milliseconds(intervalMs);
    mTimers.push_back({mNextTimerId, interval, Clock::now() + interval, std::move(func)});
    return mNextTimerId++;
}

void Vst2IdleRunLoop::StopTimer(int timerId) {
    std::erase_if(mTimers, [timerId](const Timer& t) { return t.id == timerId; });
}

bool Vst2IdleRunLoop::WatchFd(int fd, FdFunc func) {
    if (fd < 0 || !func) return false;
    // Watching a descriptor again replaces its earlier callback, so each fd has at most one watch.
    UnwatchFd(fd);
    mWatches.push_back({fd, std::move(func)});
    return true;
}

void Vst2IdleRunLoop::UnwatchFd(int fd) {
    std::erase_if(mWatches, [fd](const Watch& w) { return w.fd == fd; });
}

void Vst2IdleRunLoop::Serve() {
    serveWatches();
    serveTimers();
}

void Vst2IdleRunLoop::serveWatches() {
    std::vector<pollfd> fds;
    fds.reserve(mWatches.size());
    for (const Watch& w : mWatches) fds.push_back({w.fd, POLLIN, 0});
    // A zero timeout makes poll return at once. Nothing watched, no descriptor ready, or a poll
    // error ends the pass.
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0) return;
    for (const pollfd& p : fds) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // an earlier callback may have removed this watch
        const auto it =
            std::find_if(mWatches.begin(), mWatches.end(), [&](const Watch& w) { return w.fd == p.fd; });
        if (it == mWatches.end()) continue;
        const FdFunc func = it->func; // the callback may unwatch itself
        func(p.fd);
    }
}

// Only timers due at the start of the pass fire, so a timer started inside a callback waits for
// the next Serve.
void Vst2IdleRunLoop::serveTimers() {
    const Clock::time_point now = Clock::now();
    std::vector<int> due;
    for (const Timer& t : mTimers)
        if (t.due <= now) due.push_back(t.id);
    for (int id : due) {
        const auto it =
            std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
        if (it == mTimers.end()) continue;
        // a host that idles late gets one call, not a burst of the missed ones
        it->due = now + it->interval;
        const TimerFunc func = it->func; // the callback may stop its own timer
        func();
    }
}

} // namespace iplug
