// Marks the calling thread as an audio thread for its lifetime: records raised meanwhile are handed
// over to be written later instead of being written there.
#pragma once

#include "plog/Record.h"

#include <atomic>
#include <cstdint>

namespace plog {

class AudioThreadScope {
public:
    // instance and counter stamp the records: the raising instance's number and its block counter
    // as it stands when each record is raised.
    AudioThreadScope(std::uint64_t instance, const std::atomic<std::uint64_t>* counter) noexcept
        : instance_(instance), counter_(counter), outer_(current_) {
        current_ = this;
    }
    ~AudioThreadScope() { current_ = outer_; }
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;

    // The innermost scope of the calling thread, or null off the audio thread.
    static const AudioThreadScope* current() noexcept { return current_; }

    RecordOrigin origin() const noexcept {
        return {true, instance_, counter_ ? counter_->load(std::memory_order_relaxed) : 0};
    }

private:
    std::uint64_t instance_;
    const std::atomic<std::uint64_t>* counter_;
    const AudioThreadScope* outer_;
    static thread_local const AudioThreadScope* current_;
};

inline thread_local const AudioThreadScope* AudioThreadScope::current_ = nullptr;

} // namespace plog
