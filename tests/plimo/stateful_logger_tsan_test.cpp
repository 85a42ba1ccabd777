// Instances come and go on several threads while other threads log and an audio thread counts blocks.
#include "plimo/BuildInfo.h"
#include "plimo/StatefulLogger.h"
#include "plog/Log.h"

#include "support/LoggerInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Each logging thread logs this many records; every seventh is a warning and the rest are debug.
constexpr int kLoggingThreads = 3;
constexpr int kRecordsPerThread = 1500;
constexpr int kChurnThreads = 2;
// Each churn thread creates and destroys instances one at a time, numbered c·150 + i. Numbers 0 to
// 299 never reach kSteadyInstance.
constexpr int kInstancesPerChurnThread = 150;
constexpr std::uint64_t kSteadyInstance = 1000000;
// The format word a module's wrapper sets at run time.
constexpr const char* kFormatWord = "CLAP";

struct Line {
    std::uint64_t counter;
    std::uint64_t instance;
    std::string message;
};

} // namespace

TEST(StatefulLoggerConcurrency, SinksComeAndGoWhileOthersLog) {
    setPlugProduct(kFormatWord);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::string output;
    // The reader runs until read returns 0, which needs every write end of the pipe closed; it is
    // joined only after fds[1] is closed.
    std::thread reader([&] {
        char buffer[8192];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(n));
    });

    // The steady instance lives through all the churn, so its sink must see every record.
    auto steady = std::make_unique<LoggerInstance>(kSteadyInstance, fds[1]);
    std::atomic<int> loggersLeft{kLoggingThreads};
    std::vector<std::thread> threads;
    // The audio thread of the steady instance counts blocks while its sink reads the counter.
    threads.emplace_back([&] {
        while (loggersLeft.load() > 0) steady->blockCounter.fetch_add(1);
    });
    for (int t = 0; t < kLoggingThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRecordsPerThread; ++i) {
                if (i % 7 == 0)
                    PLOGW << "L" << t << " #" << i;
                else
                    PLOGD << "L" << t << " #" << i;
            }
            loggersLeft.fetch_sub(1);
        });
    for (int c = 0; c < kChurnThreads; ++c)
        threads.emplace_back([&, c] {
            for (int i = 0; i < kInstancesPerChurnThread; ++i) {
                // Each churn instance exists for one loop pass and logs one record while other
                // sinks come and go.
                LoggerInstance instance(static_cast<std::uint64_t>(c * kInstancesPerChurnThread + i), fds[1]);
                PLOGD << "C" << c << " #" << i;
            }
        });
    for (auto& thread : threads) thread.join();
    steady.reset();
    // Every instance is gone by now, so no appender may remain.
    EXPECT_TRUE(plog::get<0>()->appenders().empty());
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);

    // Every line whole and well formed.
    static const std::regex pattern(std::string(R"(\d\d:\d\d:\d\d\.\d{3}  \| ( *\d+) \| Vesk _)") +
                                    kFormatWord + R"(_(\d+) (DEBUG|WARN ) {2}([LC]\d+ #\d+))");
    std::map<std::uint64_t, std::vector<Line>> linesOf;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string text = output.substr(start, end - start);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, pattern)) << "torn or malformed line: " << text;
        const Line line{std::stoull(m[1]), std::stoull(m[2]), m[4]};
        linesOf[line.instance].push_back(line);
    }
    EXPECT_EQ(start, output.size()) << "unterminated output";

    // The steady sink saw every record exactly once, each thread's in its order, with a counter
    // that never goes back.
    const auto& steadyLines = linesOf[kSteadyInstance];
    std::map<std::string, int> nextOfThread;
    std::map<std::string, std::uint64_t> lastCounterOfThread;
    std::set<std::string> churnRecords;
    for (const Line& line : steadyLines) {
        // The message prefix, such as "L2" or "C0", names the thread; the number after '#' is its
        // record index.
        const std::string thread = line.message.substr(0, line.message.find(' '));
        const int index = std::stoi(line.message.substr(line.message.find('#') + 1));
        if (thread[0] == 'L') {
            // Records from one logging thread must arrive in order with none missing, and the
            // steady counter read for them must never decrease.
            EXPECT_EQ(index, nextOfThread[thread]++) << line.message;
            EXPECT_GE(line.counter, lastCounterOfThread[thread]) << line.message;
            lastCounterOfThread[thread] = line.counter;
        } else {
            // Each churn record must reach the steady sink exactly once, 300 in all.
            EXPECT_TRUE(churnRecords.insert(line.message).second) << "twice: " << line.message;
        }
    }
    for (int t = 0; t < kLoggingThreads; ++t)
        EXPECT_EQ(nextOfThread["L" + std::to_string(t)], kRecordsPerThread);
    EXPECT_EQ(churnRecords.size(), static_cast<std::size_t>(kChurnThreads * kInstancesPerChurnThread));

    // A passing instance wrote its own record, and no record twice.
    for (int c = 0; c < kChurnThreads; ++c)
        for (int i = 0; i < kInstancesPerChurnThread; ++i) {
            const auto& lines = linesOf[static_cast<std::uint64_t>(c * kInstancesPerChurnThread + i)];
            std::set<std::string> seen;
            for (const Line& line : lines)
                EXPECT_TRUE(seen.insert(line.message).second) << "twice: " << line.message;
            // A churn instance must see its own record once; it may also see records of others
            // that were logged while it lived.
            EXPECT_EQ(seen.count("C" + std::to_string(c) + " #" + std::to_string(i)), 1u);
            // Churn instances never move their counter, so it stays 0 in every line.
            for (const Line& line : lines) EXPECT_EQ(line.counter, 0u);
        }
}
