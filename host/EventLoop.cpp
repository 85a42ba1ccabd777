/*
 * Serves timers and descriptor watches with one poll() per round. Each round sleeps until the
 * earliest timer or the deadline, dispatches readable descriptors, then fires the timers that are
 * due. Callbacks are looked up by id or descriptor and copied before the call, so they may add or
 * remove timers and watches, their own included.
 */
#include "host/EventLoop.h"

#include <poll.h>

#include <algorithm>

namespace veskhost {

int EventLoop::startTimer(int intervalMs, TimerFunc func) {
    if (!func) return 0;
    // Intervals under 1 ms become 1 ms. The first call comes one interval after starting, and a
    // null func is refused with 0.
    const auto interval = std::chrono::milliseconds(std::max(intervalMs, 1));
    timers_.push_back({nextId_, interval, Clock::now() + interval, std::move(func)});
    return nextId_++;
}

void EventLoop::stopTimer(int id) {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

bool EventLoop::watchFd(int fd, FdFunc func) {
    if (fd < 0 || !func) return false;
    // Watching the same descriptor again replaces its earlier callback.
    unwatchFd(fd);
    watches_.push_back({fd, std::move(func)});
    return true;
}

void EventLoop::unwatchFd(int fd) {
    std::erase_if(watches_, [fd](const Watch& w) { return w.fd == fd; });
}

void EventLoop::runUntil(Clock::time_point until) {
    // stopped_ is cleared on entry, so stop() ends only a run already in progress.
    stopped_ = false;
    std::vector<pollfd> fds;
    std::vector<int> due;
    for (Clock::time_point now = Clock::now(); !stopped_ && now < until; now = Clock::now()) {
        Clock::time_point next = until;
        for (const Timer& t : timers_) next = std::min(next, t.due);
        fds.clear();
        for (const Watch& w : watches_) fds.push_back({w.fd, POLLIN, 0});
        // Rounding up keeps poll from waking just before a timer is due and spinning.
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, Clock::duration{}));
        if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) > 0) {
            for (const pollfd& p : fds) {
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR)) || stopped_) continue;
                const auto it = std::find_if(watches_.begin(), watches_.end(),
                                             [&](const Watch& w) { return w.fd == p.fd; });
                if (it == watches_.end()) continue;
                const FdFunc func = it->func; // the callback may unwatch itself
                func(p.fd);
                // a descriptor that hung up and is still watched would spin: its owner must unwatch it
            }
        }
        now = Clock::now();
        due.clear();
        for (const Timer& t : timers_)
            if (t.due <= now) due.push_back(t.id);
        for (int id : due) {
            if (stopped_) break;
            const auto it =
                std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
            if (it == timers_.end()) continue;
            // The next due time counts from now, not from the old one, so a late timer isn't fired
            // repeatedly to catch up.
            it->due = now + it->interval;
            const TimerFunc func = it->func;
            func();
        }
    }
}

} // namespace veskhost
