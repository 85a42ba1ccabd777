// The host record vesk-host hands to a CLAP plug-in, with the host extensions it offers.
#pragma once

#include "clap/ext/gui.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"
#include "clap/host.h"
#include "framework/clap/ClapPosixFdSupport.h"
#include "host/EventLoop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace veskhost::clap {

// The constructing thread is the main thread; a thread inside an AudioScope is an audio thread.
// Without a run loop the host keeps one timer that its owner drives (ClapPlugin::idle) and only notes
// the descriptors; with one, timers and descriptors run on it and reach the plug-in's timer-support
// and posix-fd-support extensions.
class ClapHost {
public:
    explicit ClapHost(EventLoop* runLoop = nullptr);
    // Takes what the plug-in left on the run loop off it.
    ~ClapHost();
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    const clap_host* record() const { return &host_; }

    // Marks the calling thread as the audio thread for the scope's life.
    struct AudioScope {
        AudioScope();
        ~AudioScope();
    };

    // What the plug-in asked of the host; take* answers and clears.
    bool takeFlushRequest() { return flushRequested_.exchange(false); }
    int rescans() const { return rescans_.load(); }
    int dirtyMarks() const { return dirtyMarks_.load(); }
    // The period of the plug-in's registered timer (id 1), 0 when none is registered.
    uint32_t timerPeriod() const { return timerPeriod_; }
    // The descriptors the plug-in asked the host to watch.
    const std::set<int>& watchedFds() const { return fds_; }

    // Extensions the host offers; a test may withdraw them all.
    bool offerExtensions = true;

    // The instance the timers and descriptors call back; set once it is created.
    void setPlugin(const clap_plugin* plugin) { plugin_ = plugin; }
    // Where the gui extension's resize requests go; empty: refused.
    void setResizeHandler(std::function<bool(uint32_t width, uint32_t height)> handler) {
        resize_ = std::move(handler);
    }
    // Timers registered on the run loop now.
    int loopTimers() const { return static_cast<int>(loopTimers_.size()); }

private:
    static ClapHost& self(const clap_host* host);
    bool registerTimer(uint32_t period, clap_id* id);
    bool unregisterTimer(clap_id id);
    bool registerFd(int fd);
    bool unregisterFd(int fd);

    clap_host host_{};
    clap_host_params params_{};
    clap_host_state state_{};
    clap_host_thread_check threadCheck_{};
    clap_host_timer_support timer_{};
    uint32_t timerPeriod_ = 0;
    clap_host_posix_fd_support fdSupport_{};
    std::set<int> fds_;
    clap_host_gui gui_{};
    EventLoop* runLoop_;
    const clap_plugin* plugin_ = nullptr;
    std::map<clap_id, int> loopTimers_; // the plug-in's id, the loop's timer id
    std::function<bool(uint32_t, uint32_t)> resize_;
    std::thread::id mainThread_;
    std::atomic<bool> flushRequested_{false};
    std::atomic<int> rescans_{0};
    std::atomic<int> dirtyMarks_{0};
};

} // namespace veskhost::clap
