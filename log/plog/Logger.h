// The process-wide logger: a maximum severity and an ordered list of sinks it does not own.
#pragma once

#include "plog/AudioThreadScope.h"
#include "plog/IAppender.h"
#include "plog/RecordHandOver.h"
#include "plog/WriterPreferringMutex.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace plog {

template <int instanceId> class Logger;

namespace detail {
template <int instanceId> std::atomic<Logger<instanceId>*>& loggerSlot() {
    static std::atomic<Logger<instanceId>*> slot{nullptr};
    return slot;
}
} // namespace detail

// Sinks are written under a shared lock and the list is changed under an exclusive one,
// so a sink must not log from its own write. A record raised inside an AudioThreadScope takes neither:
// it goes into the hand-over, and the next record written elsewhere, or deliverHandedOver(), writes it
// first, so the lines keep the order in which their records were raised.
template <int instanceId> class Logger : public IAppender {
public:
    explicit Logger(Severity maxSeverity = none) : maxSeverity_(maxSeverity) {}
    // At unload, later records are dropped instead of reaching a destroyed logger.
    ~Logger() override {
        Logger* self = this;
        detail::loggerSlot<instanceId>().compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    Severity getMaxSeverity() const { return maxSeverity_.load(std::memory_order_relaxed); }
    void setMaxSeverity(Severity severity) { maxSeverity_.store(severity, std::memory_order_relaxed); }
    bool checkSeverity(Severity severity) const { return severity <= getMaxSeverity(); }

    Logger& addAppender(IAppender* appender) {
        std::unique_lock lock(sinksLock_);
        sinks_.push_back(appender);
        return *this;
    }

    // Runs f on the sink list while no record walks it; once f returns, a sink
    // taken out of the list is no longer written through by any thread.
    template <typename F> void editAppenders(F&& f) {
        std::unique_lock lock(sinksLock_);
        f(sinks_);
    }

    std::vector<IAppender*> appenders() const {
        std::shared_lock lock(sinksLock_);
        return sinks_;
    }

    // Records that wait in the hand-over; not allocating, for audio threads.
    static constexpr std::size_t kHandOverCapacity = 256;

    // Hands the record to every sink in list order; on an audio thread, to the hand-over.
    void write(const Record& record) override {
        if (const AudioThreadScope* scope = AudioThreadScope::current()) {
            RecordData handed = record.data();
            handed.origin = scope->origin();
            handOver_.push(handed);
            return;
        }
        deliverHandedOver();
        writeToSinks(record);
    }

    // Writes the records waiting in the hand-over, oldest first; a record dropped because the hand-over
    // was full is told, with how many, before the next line. Not on an audio thread.
    void deliverHandedOver() {
        if (AudioThreadScope::current()) return;
        std::lock_guard lock(deliveryLock_);
        RecordData data;
        std::uint64_t droppedBefore = 0;
        while (handOver_.pop(data, droppedBefore)) {
            if (droppedBefore > 0) writeDropped(droppedBefore);
            writeToSinks(Record(data));
        }
        if (const std::uint64_t dropped = handOver_.takeDropped()) writeDropped(dropped);
    }

    void operator+=(const Record& record) { write(record); }

private:
    // A sink that cannot write (no memory to format the line) loses the line; logging never throws.
    void writeToSinks(const Record& record) noexcept {
        std::shared_lock lock(sinksLock_);
        for (IAppender* sink : sinks_) {
            try {
                sink->write(record);
            } catch (...) {
            }
        }
    }

    void writeDropped(std::uint64_t count) {
        if (!checkSeverity(warning)) return;
        Record notice(warning, __PRETTY_FUNCTION__, __LINE__);
        notice << "log hand-over full: " << count << " records dropped";
        writeToSinks(notice);
    }

    RecordHandOver<kHandOverCapacity> handOver_;
    std::mutex deliveryLock_;
    std::atomic<Severity> maxSeverity_;
    mutable WriterPreferringMutex sinksLock_;
    std::vector<IAppender*> sinks_;
};

// The logger instance, or null before it has been created.
template <int instanceId = 0> Logger<instanceId>* get() {
    return detail::loggerSlot<instanceId>().load(std::memory_order_acquire);
}

// Creates the logger once per module (thread-safe) and adds appender to it.
// Later calls only add the appender. The logger lives until the module unloads.
template <int instanceId = 0> Logger<instanceId>& init(Severity maxSeverity, IAppender* appender = nullptr) {
    static Logger<instanceId> logger(maxSeverity);
    static std::once_flag published;
    std::call_once(published,
                   [] { detail::loggerSlot<instanceId>().store(&logger, std::memory_order_release); });
    if (appender) logger.addAppender(appender);
    return logger;
}

} // namespace plog
