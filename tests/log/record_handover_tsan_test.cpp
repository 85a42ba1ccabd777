// Two audio threads raise records while two other threads log and deliver: every record is written
// once or counted as dropped, and each audio thread's records keep their order.
#include "plog/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes the message out of the record before locking, so only the push is done under the mutex;
// writes reach it both from the thread that delivers handed-over records and from the thread that
// logs directly.
struct LockedSink : plog::IAppender {
    std::mutex mutex;
    std::vector<std::string> messages;
    void write(const plog::Record& r) override {
        std::string message = r.getMessage();
        std::lock_guard lock(mutex);
        messages.push_back(std::move(message));
    }
};

TEST(RecordHandOverConcurrency, AudioThreadsHandOverWhileOthersWrite) {
    LockedSink sink;
    // The returned logger is the one the PLOGD and PLOGI macros below write to, with this sink as
    // its appender at debug level, so both the debug and the info records reach it.
    auto& logger = plog::init<0>(plog::debug, &sink);
    constexpr int kAudioThreads = 2;
    constexpr int kRecords = 20000;
    std::atomic<int> audioRunning{kAudioThreads};
    // Counts both audio threads plus the delivering and the writing thread, so none of the four
    // starts its loop before all are ready.
    std::latch start(kAudioThreads + 2);

    std::vector<std::thread> threads;
    for (int t = 0; t < kAudioThreads; ++t) {
        threads.emplace_back([&, t] {
            std::atomic<std::uint64_t> counter{0};
            // Each audio thread passes its own index and counter; the counter is raised before
            // every record, so it always matches the number of records raised so far.
            plog::AudioThreadScope audioThread(static_cast<std::uint64_t>(t), &counter);
            start.arrive_and_wait();
            for (int i = 0; i < kRecords; ++i) {
                counter.fetch_add(1, std::memory_order_relaxed);
                PLOGD << "audio " << t << " " << i;
            }
            // The last audio thread to finish brings this to zero, which ends both loops below.
            audioRunning.fetch_sub(1);
        });
    }
    threads.emplace_back([&] {
        start.arrive_and_wait();
        while (audioRunning.load() > 0) logger.deliverHandedOver();
    });
    threads.emplace_back([&] {
        start.arrive_and_wait();
        // Logs from a thread that is not an audio thread for as long as the audio threads run, so
        // these writes contend with the deliveries.
        for (int i = 0; audioRunning.load() > 0; ++i) PLOGI << "main " << i;
    });
    for (auto& t : threads) t.join();
    // Records handed over after the delivering thread's last pass are delivered here; without it
    // they would count as neither written nor dropped.
    logger.deliverHandedOver();
    // Takes the local sink out of the logger before the messages are read, so no later write can
    // reach it.
    logger.editAppenders([&](std::vector<plog::IAppender*>& sinks) { std::erase(sinks, &sink); });

    const std::regex audio(R"(audio (\d) (\d+))");
    const std::regex dropped(R"(log hand-over full: (\d+) records dropped)");
    // Starts below the first index 0, so the first record of each thread passes the ordering
    // check.
    int last[kAudioThreads] = {-1, -1};
    long written = 0, droppedTotal = 0;
    for (const std::string& m : sink.messages) {
        std::smatch match;
        if (std::regex_match(m, match, audio)) {
            const int t = std::stoi(match[1]);
            const int i = std::stoi(match[2]);
            EXPECT_GT(i, last[t]) << m;
            last[t] = i;
            ++written;
        } else if (std::regex_match(m, match, dropped)) {
            droppedTotal += std::stol(match[1]);
        }
    }
    // With 2 threads of 20000 records, the written and the dropped records must add up to exactly
    // 40000.
    EXPECT_EQ(written + droppedTotal, long{kAudioThreads} * kRecords);
    EXPECT_GT(written, 0);
}

} // namespace
