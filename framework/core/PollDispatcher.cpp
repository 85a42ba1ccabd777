/*
 * Implements the poll-driven run loop: the timers and watches live in two vectors, and serve
 * builds a pollfd list from the watches, waits, calls the ready watches, then fires the due
 * timers. RunUntil derives each wait from the earliest due timer, and ServeOnce passes a wait of
 * 0. Each callback is looked up again and copied before it runs, so removals made by callbacks
 * never leave a dangling entry.
 */
#include "framework/core/PollDispatcher.h"

#include <poll.h>

#include <algorithm>
#include <utility>

namespace iplug {

PollDispatcher::PollDispatcher(Now now) : mNow(std::move(now)) {}

// Ids count up from 1, which leaves 0 free as the refusal answer. The first due time is one
// interval from now.
int PollDispatcher::StartTimer(int intervalMs, TimerFunc func) {
    if (intervalMs <= 0 || !func) return 0;
    const auto interval = std::chrono::milliseconds(intervalMs);
    mTimers.push_back({mNextTimerId, interval, mNow() + interval, std::move(func)});
    return mNextTimerId++;
}

void PollDispatcher::StopTimer(int timerId) {
    std::erase_if(mTimers, [timerId](const Timer& t) { return t.id == timerId; });
}

bool PollDispatcher::WatchFd(int fd, FdFunc func) {
    if (fd < 0 || !func) return false;
    // Removing any earlier entry first keeps one watch per descriptor.
    UnwatchFd(fd);
    mWatches.push_back({fd, std::move(func)});
    return true;
}

void PollDispatcher::UnwatchFd(int fd) {
    std::erase_if(mWatches, [fd](const Watch& w) { return w.fd == fd; });
}

void PollDispatcher::ServeOnce() {
    // Clears a Stop left over from an earlier run.
    mStopped = false;
    serve(0);
}

void PollDispatcher::RunUntil(Clock::time_point deadline) {
    mStopped = false;
    for (Clock::time_point now = mNow(); !mStopped && now < deadline; now = mNow()) {
        Clock::time_point next = deadline;
        // The wait ends at the earliest timer due or at the deadline. For example, with the
        // deadline 50 ms away and a timer due in 12.3 ms, ceil gives 13 ms.
        for (const Timer& t : mTimers) next = std::min(next, t.due);
        // rounded up: a timer due within the millisecond waits rather than spins
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, Clock::duration{}));
        // Capped at 2^30 ms so the count fits poll's int timeout.
        serve(static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 1 << 30)));
    }
}

void PollDispatcher::serve(int waitMs) {
    std::vector<pollfd> fds;
    fds.reserve(mWatches.size());
    for (const Watch& w : mWatches) fds.push_back({w.fd, POLLIN, 0});
    // With no watches and no wait, poll is skipped and only the timers are served.
    if ((!fds.empty() || waitMs > 0) && poll(fds.data(), fds.size(), waitMs) > 0) {
        for (const pollfd& p : fds) {
            // Stop is checked between callbacks, so the running callback finishes first.
            if (mStopped) return;
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // an earlier callback may have removed this watch
            const auto it =
                std::find_if(mWatches.begin(), mWatches.end(), [&](const Watch& w) { return w.fd == p.fd; });
            if (it == mWatches.end()) continue;
            const FdFunc func = it->func; // the callback may unwatch itself
            func(p.fd);
        }
    }
    serveTimers();
}

void PollDispatcher::serveTimers() {
    const Clock::time_point now = mNow();
    // Due ids are collected before any call, so timers that a callback starts do not fire in this
    // pass, and erasures cannot invalidate the loop.
    std::vector<int> due;
    for (const Timer& t : mTimers)
        if (t.due <= now) due.push_back(t.id);
    for (int id : due) {
        if (mStopped) return;
        const auto it =
            std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
        if (it == mTimers.end()) continue;
        // Rescheduling happens before the call, so a callback that stops its timer erases an entry
        // that is already up to date.
        it->due = now + it->interval;
        const TimerFunc func = it->func; // the callback may stop its own timer
        func();
    }
}

} // namespace iplug
