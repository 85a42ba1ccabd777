/*
 * Keeps timers and descriptor watches in two vectors that callbacks may change while the loop
 * runs. RunFor loops until its deadline: each pass waits in poll() on every watched descriptor, at
 * most until the earliest timer is due. It then calls the callbacks of ready descriptors, then
 * those of due timers. Every callback is looked up again by id or descriptor just before it runs,
 * so one stopped by an earlier callback in the same pass is skipped.
 */
#include "tests/support/PollRunLoop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vesk_test {

namespace {
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int PollRunLoop::StartTimer(int intervalMs, TimerFunc func) {
    // Returns 0 when refused; an accepted timer first fires one interval from now.
    if (intervalMs <= 0 || !func) return 0;
    mTimers.push_back({mNextId, intervalMs, nowMs() + intervalMs, std::move(func)});
    return mNextId++;
}

void PollRunLoop::StopTimer(int timerId) {
    std::erase_if(mTimers, [&](const Timer& t) { return t.id == timerId; });
}

bool PollRunLoop::WatchFd(int fd, FdFunc func) {
    if (fd < 0 || !func) return false;
    // Any earlier watch on the same descriptor is replaced, so each descriptor has at most one
    // callback.
    UnwatchFd(fd);
    mWatches.push_back({fd, std::move(func)});
    return true;
}

void PollRunLoop::UnwatchFd(int fd) {
    std::erase_if(mWatches, [&](const Watch& w) { return w.fd == fd; });
}

void PollRunLoop::RunFor(int ms) {
    const double end = nowMs() + ms;
    for (double now = nowMs(); now < end; now = nowMs()) {
        double next = end;
        for (const Timer& t : mTimers) next = std::min(next, t.dueMs);
        std::vector<pollfd> fds;
        for (const Watch& w : mWatches) fds.push_back({w.fd, POLLIN, 0});
        // rounded up: a timer due within the millisecond waits rather than spins
        const int wait = static_cast<int>(std::ceil(std::max(0.0, next - now)));
        // Timeout (0) and error (-1) both skip the watch callbacks and go on to the timers.
        if (poll(fds.data(), fds.size(), wait) > 0) {
            for (const pollfd& p : fds) {
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                // Looked up again because an earlier callback in this pass may have unwatched this
                // descriptor or reshaped the vector.
                const auto it = std::find_if(mWatches.begin(), mWatches.end(),
                                             [&](const Watch& w) { return w.fd == p.fd; });
                if (it == mWatches.end()) continue;
                const FdFunc func = it->func; // the callback may unwatch itself
                func(p.fd);
            }
        }
        now = nowMs();
        // Ids are gathered first since timer callbacks may start or stop timers, which would
        // invalidate iterators over mTimers.
        std::vector<int> due;
        for (const Timer& t : mTimers)
            if (t.dueMs <= now) due.push_back(t.id);
        for (int id : due) {
            const auto it =
                std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.id == id; });
            if (it == mTimers.end()) continue;
            // Rescheduled from now rather than from the old due time, so a late timer fires once
            // instead of catching up: interval 10, due at 100, run at 107, next due at 117.
            it->dueMs = now + it->intervalMs;
            const TimerFunc func = it->func;
            func();
        }
    }
}

} // namespace vesk_test
