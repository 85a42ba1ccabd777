#include "host/clap/ClapHost.h"

#include <cstring>

namespace veskhost::clap {

namespace {
thread_local bool inAudioScope = false;
} // namespace

ClapHost::AudioScope::AudioScope() { inAudioScope = true; }
ClapHost::AudioScope::~AudioScope() { inAudioScope = false; }

ClapHost& ClapHost::self(const clap_host* host) { return *static_cast<ClapHost*>(host->host_data); }

ClapHost::ClapHost() : mainThread_(std::this_thread::get_id()) {
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = "vesk-host";
    host_.vendor = "PlimoAudio";
    host_.url = "";
    host_.version = "1.1.8";
    host_.get_extension = [](const clap_host* h, const char* id) -> const void* {
        ClapHost& s = self(h);
        if (!id || !s.offerExtensions) return nullptr;
        if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &s.params_;
        if (!std::strcmp(id, CLAP_EXT_STATE)) return &s.state_;
        if (!std::strcmp(id, CLAP_EXT_THREAD_CHECK)) return &s.threadCheck_;
        if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return &s.timer_;
        if (!std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT)) return &s.fdSupport_;
        return nullptr;
    };
    host_.request_restart = [](const clap_host*) {};
    host_.request_process = [](const clap_host*) {};
    host_.request_callback = [](const clap_host*) {};

    params_.rescan = [](const clap_host* h, clap_param_rescan_flags) { ++self(h).rescans_; };
    params_.clear = [](const clap_host*, clap_id, clap_param_clear_flags) {};
    params_.request_flush = [](const clap_host* h) { self(h).flushRequested_.store(true); };
    state_.mark_dirty = [](const clap_host* h) { ++self(h).dirtyMarks_; };
    threadCheck_.is_main_thread = [](const clap_host* h) {
        return std::this_thread::get_id() == self(h).mainThread_;
    };
    threadCheck_.is_audio_thread = [](const clap_host*) { return inAudioScope; };
    // One timer at a time; this host has no run loop, so the owner of the instance drives it.
    timer_.register_timer = [](const clap_host* h, uint32_t period, clap_id* id) {
        ClapHost& s = self(h);
        if (!id || s.timerPeriod_ != 0 || period == 0) return false;
        s.timerPeriod_ = period;
        *id = 1;
        return true;
    };
    timer_.unregister_timer = [](const clap_host* h, clap_id id) {
        ClapHost& s = self(h);
        if (id != 1 || s.timerPeriod_ == 0) return false;
        s.timerPeriod_ = 0;
        return true;
    };
    fdSupport_.register_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t) {
        return fd >= 0 && self(h).fds_.insert(fd).second;
    };
    fdSupport_.modify_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t) {
        return self(h).fds_.count(fd) == 1;
    };
    fdSupport_.unregister_fd = [](const clap_host* h, int fd) { return self(h).fds_.erase(fd) == 1; };
}

} // namespace veskhost::clap
