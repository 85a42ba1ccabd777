// The CLAP wrapper's hook order at activation, reset and deactivation, and its run loop on the host's
// timer and descriptor extensions.
#include "TestClapPlugin.h"

#include <gtest/gtest.h>

using namespace clap_test;
using veskhost::clap::ClapHost;

namespace {

using Hooks = std::vector<std::string>;

// Activation: OnActivationChange, the reset report, then the restart as the last step; the host's
// reset restarts; deactivation reports inactive.
TEST(ClapLifecycle, HookOrder) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    ClapHost host;
    auto* plugin = new TestClapPlugin(host.record());
    const clap_plugin* p = plugin->GetClapPlugin();
    ASSERT_TRUE(p->init(p));
    EXPECT_TRUE(plugin->hooks.empty());
    ASSERT_TRUE(p->activate(p, 44100.0, 1, 256));
    EXPECT_EQ(plugin->hooks, (Hooks{"on", "reset report 0", "reset report 1", "restart"}));
    EXPECT_EQ(plugin->GetSampleRate(), 44100.0);
    EXPECT_EQ(plugin->GetBlockSize(), 256);
    plugin->hooks.clear();
    ASSERT_TRUE(p->start_processing(p));
    p->reset(p);
    p->stop_processing(p);
    p->deactivate(p);
    EXPECT_EQ(plugin->hooks, (Hooks{"restart", "off"}));
    plugin->hooks.clear();
    ASSERT_TRUE(p->activate(p, 48000.0, 32, 32));
    EXPECT_EQ(plugin->hooks, (Hooks{"on", "reset report 0", "reset report 1", "restart"}));
    EXPECT_EQ(plugin->GetBlockSize(), 32);
    p->destroy(p); // active: deactivated first
}

TEST(ClapLifecycle, IdleTickAndDescriptorWatchesOnTheHostsExtensions) {
    ClapHost host;
    auto* plugin = new TestClapPlugin(host.record());
    const clap_plugin* p = plugin->GetClapPlugin();
    ASSERT_TRUE(p->init(p));
    ASSERT_EQ(host.timerPeriod(), 20u);
    const auto* timer =
        static_cast<const clap_plugin_timer_support*>(p->get_extension(p, CLAP_EXT_TIMER_SUPPORT));
    const auto* fds =
        static_cast<const clap_plugin_posix_fd_support*>(p->get_extension(p, CLAP_EXT_POSIX_FD_SUPPORT));
    ASSERT_TRUE(timer && fds);
    timer->on_timer(p, 1);
    timer->on_timer(p, 7); // not ours
    EXPECT_EQ(plugin->ticks, 1);

    iplug::HostRunLoop* loop = plugin->GetRunLoop();
    ASSERT_NE(loop, nullptr);
    std::vector<int> ready;
    ASSERT_TRUE(loop->WatchFd(5, [&](int fd) { ready.push_back(fd); }));
    EXPECT_FALSE(loop->WatchFd(5, [](int) {}));
    EXPECT_EQ(host.watchedFds(), std::set<int>{5});
    fds->on_fd(p, 5, CLAP_POSIX_FD_READ);
    fds->on_fd(p, 6, CLAP_POSIX_FD_READ);
    EXPECT_EQ(ready, std::vector<int>{5});
    loop->UnwatchFd(5);
    EXPECT_TRUE(host.watchedFds().empty());
    ASSERT_TRUE(loop->WatchFd(9, [](int) {}));

    p->destroy(p);
    EXPECT_EQ(host.timerPeriod(), 0u); // the timer and the watches go with the instance
    EXPECT_TRUE(host.watchedFds().empty());
}

// Without the host's timer extension there is no run loop; the instance still works.
TEST(ClapLifecycle, NoRunLoopWithoutHostTimers) {
    ClapHost host;
    host.offerExtensions = false;
    auto* plugin = new TestClapPlugin(host.record());
    const clap_plugin* p = plugin->GetClapPlugin();
    ASSERT_TRUE(p->init(p));
    EXPECT_EQ(plugin->GetRunLoop(), nullptr);
    const auto* timer =
        static_cast<const clap_plugin_timer_support*>(p->get_extension(p, CLAP_EXT_TIMER_SUPPORT));
    timer->on_timer(p, 1);
    EXPECT_EQ(plugin->ticks, 0);
    p->destroy(p);
}

} // namespace
