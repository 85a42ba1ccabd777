// The poll core behind every run loop: due timers fire once per service however late it comes,
// readable descriptors reach their watch without waiting, callbacks may remove themselves and each
// other, and the loop runs until its deadline or until stopped.
#include "framework/core/PollDispatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

using iplug::PollDispatcher;
using namespace std::chrono_literals;

namespace {

// A pipe whose ends close with the test.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    int readEnd() const { return fds[0]; }
    void put(const std::string& bytes) {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void hangUp() {
        close(fds[1]);
        fds[1] = -1;
    }
};

struct TimerCase {
    const char* name;
    int intervalMs;
    std::vector<int> servedAtMs; // on the dispatcher's clock, from the timer's start
    std::vector<int> firedAfter; // the count after each service
};

TEST(PollDispatcher, TimersFireWhenDueAtMostOncePerService) {
    const TimerCase cases[] = {
        {"not before its interval", 50, {0, 49, 50}, {0, 0, 1}},
        {"a late service gets one call, not the missed ones", 50, {200, 200, 249, 250}, {1, 1, 1, 2}},
        {"next due one interval after it fired", 20, {25, 44, 45, 64, 65}, {1, 1, 2, 2, 3}},
        {"a long interval stays quiet", 10000, {0, 5000, 9999}, {0, 0, 0}},
    };
    for (const TimerCase& c : cases) {
        PollDispatcher::Clock::time_point now{};
        PollDispatcher loop([&] { return now; });
        int fired = 0;
        ASSERT_GT(loop.StartTimer(c.intervalMs, [&] { ++fired; }), 0) << c.name;
        const auto start = now;
        for (std::size_t i = 0; i < c.servedAtMs.size(); ++i) {
            now = start + std::chrono::milliseconds(c.servedAtMs[i]);
            loop.ServeOnce();
            EXPECT_EQ(fired, c.firedAfter[i]) << c.name << ", service " << i;
        }
    }
}

TEST(PollDispatcher, RefusesWhatCannotRun) {
    PollDispatcher loop;
    EXPECT_EQ(loop.StartTimer(0, [] {}), 0);
    EXPECT_EQ(loop.StartTimer(-5, [] {}), 0);
    EXPECT_EQ(loop.StartTimer(10, {}), 0);
    EXPECT_FALSE(loop.WatchFd(-1, [](int) {}));
    EXPECT_FALSE(loop.WatchFd(0, {}));
    EXPECT_EQ(loop.NTimers(), 0);
    EXPECT_EQ(loop.NWatches(), 0);
    loop.StopTimer(42); // unknown: ignored
    loop.UnwatchFd(42);
}

TEST(PollDispatcher, ReadableOrHungUpDescriptorsReachTheirWatchWithoutWaiting) {
    Pipe p;
    PollDispatcher::Clock::time_point now{};
    PollDispatcher loop([&] { return now; });
    // a timer due in an hour of a clock that never moves: a service that waited for it would never end
    loop.StartTimer(3600 * 1000, [] {});
    std::vector<std::string> calls;
    ASSERT_TRUE(loop.WatchFd(p.readEnd(), [&](int fd) {
        char c = 0;
        calls.push_back(read(fd, &c, 1) == 1 ? std::string(1, c) : "hang-up");
    }));
    loop.ServeOnce();
    EXPECT_TRUE(calls.empty());
    p.put("x");
    loop.ServeOnce();
    loop.ServeOnce(); // read empty again
    EXPECT_EQ(calls, (std::vector<std::string>{"x"}));
    p.hangUp();
    loop.ServeOnce();
    EXPECT_EQ(calls, (std::vector<std::string>{"x", "hang-up"}));
    loop.UnwatchFd(p.readEnd());
    loop.ServeOnce();
    EXPECT_EQ(calls.size(), 2u);
    // watched again: the new callback replaces the old
    int second = 0;
    ASSERT_TRUE(loop.WatchFd(p.readEnd(), [&](int) { ++second; }));
    ASSERT_TRUE(loop.WatchFd(p.readEnd(), [&](int fd) {
        ++second;
        loop.UnwatchFd(fd);
    }));
    EXPECT_EQ(loop.NWatches(), 1);
    loop.ServeOnce();
    EXPECT_EQ(second, 1);
}

TEST(PollDispatcher, CallbacksRemoveThemselvesAndEachOtherDuringAService) {
    Pipe a, b;
    a.put("xx");
    b.put("yy");
    PollDispatcher::Clock::time_point now{};
    PollDispatcher loop([&] { return now; });
    std::vector<std::string> calls;
    int first = 0, second = 0, started = 0;
    // both due in one service: the first stops itself and the second, and starts one that is not yet due
    first = loop.StartTimer(1, [&] {
        calls.push_back("first");
        loop.StopTimer(first);
        loop.StopTimer(second);
        started = loop.StartTimer(1, [&] { calls.push_back("started"); });
    });
    second = loop.StartTimer(1, [&] { calls.push_back("second"); });
    // both readable in one service: the first watch removes itself and the other
    loop.WatchFd(a.readEnd(), [&](int fd) {
        calls.push_back("watch a");
        loop.UnwatchFd(fd);
        loop.UnwatchFd(b.readEnd());
    });
    loop.WatchFd(b.readEnd(), [&](int) { calls.push_back("watch b"); });
    now += 1ms;
    loop.ServeOnce();
    EXPECT_EQ(calls, (std::vector<std::string>{"watch a", "first"}));
    now += 1ms;
    loop.ServeOnce();
    EXPECT_EQ(calls, (std::vector<std::string>{"watch a", "first", "started"}));
    EXPECT_GT(started, 0);
    EXPECT_EQ(loop.NTimers(), 1);
    EXPECT_EQ(loop.NWatches(), 0);
}

TEST(PollDispatcher, RunsUntilItsDeadlineOrUntilStopped) {
    PollDispatcher loop;
    // stopped by a callback long before the deadline
    int ticks = 0, other = 0, id = 0;
    id = loop.StartTimer(1, [&] {
        if (++ticks == 3) loop.StopTimer(id);
    });
    const int otherId = loop.StartTimer(2, [&] {
        if (++other == 5) loop.Stop();
    });
    loop.RunUntil(PollDispatcher::Clock::now() + 1h);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(other, 5);
    EXPECT_EQ(loop.NTimers(), 1);
    loop.StopTimer(otherId);

    // a descriptor wakes the waiting loop, whose callback stops it
    Pipe p;
    p.put("x");
    int woken = 0;
    loop.WatchFd(p.readEnd(), [&](int) {
        ++woken;
        loop.Stop();
    });
    loop.RunUntil(PollDispatcher::Clock::now() + 1h);
    EXPECT_EQ(woken, 1);

    // a deadline that has passed serves nothing; one ahead returns when reached
    loop.RunUntil(PollDispatcher::Clock::now() - 1ms);
    EXPECT_EQ(woken, 1);
    loop.UnwatchFd(p.readEnd());
    int hourly = 0;
    loop.StartTimer(3600 * 1000, [&] { ++hourly; });
    loop.RunUntil(PollDispatcher::Clock::now() + 5ms);
    EXPECT_EQ(hourly, 0);
}

} // namespace
