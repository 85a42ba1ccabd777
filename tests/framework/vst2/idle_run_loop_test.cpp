// The run loop served from the host's idle calls: due timers fire once per service however late it
// comes, readable descriptors are handed to their watch without waiting, and callbacks may remove
// themselves.
#include "framework/vst2/Vst2IdleRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

using iplug::Vst2IdleRunLoop;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(Vst2IdleRunLoop, DueTimersFireOncePerServiceAndNotBefore) {
    Vst2IdleRunLoop loop;
    int fast = 0, slow = 0;
    ASSERT_GT(loop.StartTimer(50, [&] { ++fast; }), 0);
    ASSERT_GT(loop.StartTimer(10000, [&] { ++slow; }), 0);
    EXPECT_EQ(loop.StartTimer(0, [] {}), 0);
    loop.Serve();
    EXPECT_EQ(fast, 0);
    // a host that idles late gets one call, not the missed ones
    sleepMs(200);
    loop.Serve();
    EXPECT_EQ(fast, 1);
    loop.Serve();
    EXPECT_EQ(fast, 1);
    sleepMs(60);
    loop.Serve();
    EXPECT_EQ(fast, 2);
    EXPECT_EQ(slow, 0);
}

TEST(Vst2IdleRunLoop, ReadableDescriptorsReachTheirWatchWithoutWaiting) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    Vst2IdleRunLoop loop;
    int calls = 0;
    ASSERT_TRUE(loop.WatchFd(pipeFds[0], [&](int fd) {
        char c;
        EXPECT_EQ(read(fd, &c, 1), 1);
        ++calls;
    }));
    EXPECT_FALSE(loop.WatchFd(-1, [](int) {}));
    const auto start = std::chrono::steady_clock::now();
    loop.Serve();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    loop.Serve();
    EXPECT_EQ(calls, 1);
    loop.UnwatchFd(pipeFds[0]);
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    loop.Serve();
    EXPECT_EQ(calls, 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(Vst2IdleRunLoop, CallbacksRemoveThemselvesAndEachOther) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], "xx", 2), 2);
    Vst2IdleRunLoop loop;
    int firstCalls = 0, secondCalls = 0, watchCalls = 0;
    int first = 0, second = 0;
    // both due in one service: the first stops itself and the second
    first = loop.StartTimer(1, [&] {
        ++firstCalls;
        loop.StopTimer(first);
        loop.StopTimer(second);
    });
    second = loop.StartTimer(1, [&] { ++secondCalls; });
    // the descriptor stays readable; the watch goes after its first call
    loop.WatchFd(pipeFds[0], [&](int fd) {
        ++watchCalls;
        loop.UnwatchFd(fd);
    });
    sleepMs(5);
    loop.Serve();
    sleepMs(5);
    loop.Serve();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(watchCalls, 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

} // namespace
