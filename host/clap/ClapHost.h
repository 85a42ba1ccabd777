// The host record an offline host hands to a CLAP plug-in, with the host extensions it offers.
#pragma once

#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"
#include "clap/host.h"
#include "framework/clap/ClapPosixFdSupport.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>

namespace veskhost::clap {

// The constructing thread is the main thread; a thread inside an AudioScope is an audio thread.
class ClapHost {
public:
    ClapHost();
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

private:
    static ClapHost& self(const clap_host* host);

    clap_host host_{};
    clap_host_params params_{};
    clap_host_state state_{};
    clap_host_thread_check threadCheck_{};
    clap_host_timer_support timer_{};
    uint32_t timerPeriod_ = 0;
    clap_host_posix_fd_support fdSupport_{};
    std::set<int> fds_;
    std::thread::id mainThread_;
    std::atomic<bool> flushRequested_{false};
    std::atomic<int> rescans_{0};
    std::atomic<int> dirtyMarks_{0};
};

} // namespace veskhost::clap
