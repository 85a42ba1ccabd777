/*
 * Implements the host side of CLAP: a clap_host table whose host_data points back at the ClapHost,
 * plus tables for the params, state, thread-check, timer, fd and gui extensions, each callback
 * recovering the object through self. With an EventLoop, timers and fds are handed to it, and they
 * fire back into the plug-in's own timer and fd extensions. Without a loop, a single timer period
 * is only recorded for the instance's owner to drive. Rescans, dirty marks and flush requests are
 * counted or flagged for callers to read.
 */
#include "host/clap/ClapHost.h"

#include <algorithm>
#include <cstring>

namespace veskhost::clap {

namespace {
// Kept per thread, so only a thread inside an AudioScope answers true; scopes do not nest, since
// each destructor resets the flag to false.
thread_local bool inAudioScope = false;
} // namespace

ClapHost::AudioScope::AudioScope() { inAudioScope = true; }
ClapHost::AudioScope::~AudioScope() { inAudioScope = false; }

// Valid only for the clap_host built below, whose host_data is this object.
ClapHost& ClapHost::self(const clap_host* host) { return *static_cast<ClapHost*>(host->host_data); }

// The constructing thread counts as the main thread for is_main_thread.
ClapHost::ClapHost(EventLoop* runLoop) : runLoop_(runLoop), mainThread_(std::this_thread::get_id()) {
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = "vesk-host";
    host_.vendor = "PlimoAudio";
    host_.url = "";
    host_.version = "1.1.8";
    host_.get_extension = [](const clap_host* h, const char* id) -> const void* {
        ClapHost& s = self(h);
        // While offerExtensions is false, every extension query returns null, so the plug-in sees
        // a bare host.
        if (!id || !s.offerExtensions) return nullptr;
        if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &s.params_;
        if (!std::strcmp(id, CLAP_EXT_STATE)) return &s.state_;
        if (!std::strcmp(id, CLAP_EXT_THREAD_CHECK)) return &s.threadCheck_;
        if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return &s.timer_;
        if (!std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT)) return &s.fdSupport_;
        if (!std::strcmp(id, CLAP_EXT_GUI)) return &s.gui_;
        return nullptr;
    };
    host_.request_restart = [](const clap_host*) {};
    host_.request_process = [](const clap_host*) {};
    host_.request_callback = [](const clap_host*) {};

    params_.rescan = [](const clap_host* h, clap_param_rescan_flags) { ++self(h).rescans_; };
    params_.clear = [](const clap_host*, clap_id, clap_param_clear_flags) {};
    // Stored atomically because CLAP allows request_flush from any thread.
    params_.request_flush = [](const clap_host* h) { self(h).flushRequested_.store(true); };
    state_.mark_dirty = [](const clap_host* h) { ++self(h).dirtyMarks_; };
    threadCheck_.is_main_thread = [](const clap_host* h) {
        return std::this_thread::get_id() == self(h).mainThread_;
    };
    threadCheck_.is_audio_thread = [](const clap_host*) { return inAudioScope; };
    timer_.register_timer = [](const clap_host* h, uint32_t period, clap_id* id) {
        return self(h).registerTimer(period, id);
    };
    timer_.unregister_timer = [](const clap_host* h, clap_id id) { return self(h).unregisterTimer(id); };
    fdSupport_.register_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t) {
        return self(h).registerFd(fd);
    };
    fdSupport_.modify_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t) {
        // Only checks that the fd is registered; the new flags are ignored.
        return self(h).fds_.count(fd) == 1;
    };
    fdSupport_.unregister_fd = [](const clap_host* h, int fd) { return self(h).unregisterFd(fd); };
    gui_.resize_hints_changed = [](const clap_host*) {};
    gui_.request_resize = [](const clap_host* h, uint32_t width, uint32_t height) {
        ClapHost& s = self(h);
        // Refuses when no resize handler is set.
        return s.resize_ && s.resize_(width, height);
    };
    // The host's window is always shown while the editor is open.
    gui_.request_show = [](const clap_host*) { return false; };
    gui_.request_hide = [](const clap_host*) { return false; };
    gui_.closed = [](const clap_host*, bool) {};
}

ClapHost::~ClapHost() {
    // Only loop-backed timers and watched fds live outside this object, so without a loop there is
    // nothing to stop.
    if (!runLoop_) return;
    for (const auto& [id, loopId] : loopTimers_) runLoop_->stopTimer(loopId);
    for (int fd : fds_) runLoop_->unwatchFd(fd);
}

bool ClapHost::registerTimer(uint32_t period, clap_id* id) {
    if (!id || period == 0) return false;
    if (!runLoop_) {
        // one timer at a time; the owner of the instance drives it
        if (timerPeriod_ != 0) return false;
        timerPeriod_ = period;
        *id = 1;
        return true;
    }
    // Takes the lowest free id from 1 up, so freed ids are reused; for example, with 1 and 3
    // taken, the next id is 2.
    clap_id next = 1;
    while (loopTimers_.count(next)) ++next;
    const int loopId =
        runLoop_->startTimer(static_cast<int>(std::min<uint32_t>(period, 1u << 30)), [this, next] {
            const auto* timer = plugin_ ? static_cast<const clap_plugin_timer_support*>(
                                              plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT))
                                        : nullptr;
            if (timer && timer->on_timer) timer->on_timer(plugin_, next);
        });
    // A loop id of 0 counts as failure, and nothing is recorded.
    if (loopId == 0) return false;
    loopTimers_[next] = loopId;
    *id = next;
    return true;
}

bool ClapHost::unregisterTimer(clap_id id) {
    if (!runLoop_) {
        if (id != 1 || timerPeriod_ == 0) return false;
        timerPeriod_ = 0;
        return true;
    }
    const auto it = loopTimers_.find(id);
    if (it == loopTimers_.end()) return false;
    runLoop_->stopTimer(it->second);
    loopTimers_.erase(it);
    return true;
}

bool ClapHost::registerFd(int fd) {
    // Negative fds and fds already registered are refused.
    if (fd < 0 || fds_.count(fd)) return false;
    // Without a loop, the fd is only recorded; with one, every wakeup is reported to the plug-in
    // as readable.
    if (runLoop_ && !runLoop_->watchFd(fd, [this](int f) {
            const auto* support = plugin_ ? static_cast<const clap_plugin_posix_fd_support*>(
                                                plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT))
                                          : nullptr;
            if (support && support->on_fd) support->on_fd(plugin_, f, CLAP_POSIX_FD_READ);
        }))
        return false;
    fds_.insert(fd);
    return true;
}

bool ClapHost::unregisterFd(int fd) {
    // erase returns 1 only for a registered fd, so an unknown fd leaves the loop untouched.
    if (fds_.erase(fd) != 1) return false;
    if (runLoop_) runLoop_->unwatchFd(fd);
    return true;
}

} // namespace veskhost::clap
