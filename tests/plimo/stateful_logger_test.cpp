/*
 * Tests a logger that writes one line per record to every registered instance sink. Each line
 * carries the local time, that instance's block counter and number, a format word and a
 * five-letter severity. Each test points its sinks at a nonblocking pipe and reads the lines back,
 * with a helper that computes the expected clock text without the C library's zone code. The
 * process logger appears with the first instance and keeps one appender per live instance. Records
 * raised on an audio thread are held until deliverHandedOver is called.
 */
#include "plimo/BuildInfo.h"
#include "plimo/StatefulLogger.h"
#include "plog/Log.h"

#include "support/LoggerInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <locale>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Local time of these tests: five and a half hours east of UTC, so a line in UTC would show.
constexpr const char* kZone = "TST-5:30";
// The POSIX zone string counts west as positive, so "TST-5:30" lies 5 h 30 min east: 19800 seconds
// are added to UTC.
constexpr std::int64_t kZoneOffsetSeconds = 5 * 3600 + 30 * 60;
// The format word a module's wrapper sets at run time.
constexpr const char* kFormatWord = "CLAP";

// Both ends of a pipe; lines() drains what the sinks wrote so far.
class Pipe {
public:
    Pipe() {
        // The read end is made nonblocking so drain stops when the pipe is empty instead of
        // waiting for writes that never come.
        EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        closeReadEnd();
        ::close(fds_[1]);
    }
    int writeEnd() const { return fds_[1]; }
    void closeReadEnd() {
        // Marking the end -1 lets the destructor call this again without closing a descriptor
        // twice.
        if (fds_[0] >= 0) ::close(fds_[0]);
        fds_[0] = -1;
    }
    std::string drain() {
        std::string text;
        char buffer[4096];
        ssize_t n;
        // On an empty nonblocking pipe read returns -1, which ends the loop just as end-of-file
        // would.
        while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    std::vector<std::string> lines() {
        const std::string text = drain();
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end + 1 - start));
        // Text left after the last newline means a sink wrote a partial line.
        EXPECT_EQ(start, text.size()) << "unterminated line";
        return result;
    }

private:
    int fds_[2] = {-1, -1};
};

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "hh:mm:ss.mmm" of an instant in kZone, computed without the C library's time zone code.
std::string zoneClock(std::int64_t ms) {
    // This holds for instants at or after the epoch; for example, ms 1000 gives local 19801 s,
    // shown as 05:30:01.000.
    const std::int64_t local = ms / 1000 + kZoneOffsetSeconds;
    const std::int64_t secondOfDay = local % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60),
                  static_cast<int>(ms % 1000));
    return text;
}

// A line's text after its time stamp.
std::string afterTime(const std::string& line) { return line.size() >= 12 ? line.substr(12) : line; }

std::string stamp(const char* counter, const char* instance) {
    // The counter argument comes pre-padded: counters fill six columns and widen for longer
    // numbers, as the cases show.
    return std::string("  | ") + counter + " | Vesk _" + kFormatWord + "_" + instance + " ";
}

// The fields of a line: time, counter, instance number, severity column and message.
struct Fields {
    std::string time, counter, instance, severity, message;
};
Fields fieldsOf(const std::string& line) {
    // The severity group takes exactly five characters, so "WARN " and "DEBUG" both fit, and two
    // spaces follow before the message. The counter group keeps its leading padding, and the regex
    // is built once because it is static.
    static const std::regex pattern(std::string(R"(^(\d\d:\d\d:\d\d\.\d{3})  \| ( *\d{1,}) \| Vesk _)") +
                                    kFormatWord + R"(_(\d+) (.{5})  ([^\n]*)\n$)");
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) {
        ADD_FAILURE() << "malformed line: " << line;
        // A malformed line records a failure and yields empty fields, so callers carry on without
        // crashing.
        return {};
    }
    return {m[1], m[2], m[3], m[4], m[5]};
}

class StatefulLoggerTest : public ::testing::Test {
protected:
    // TZ is set before any test runs so the formatter's local time uses kZone; setPlugProduct sets
    // the word that appears between the underscores after "Vesk".
    static void SetUpTestSuite() {
        ::setenv("TZ", kZone, 1);
        ::tzset();
        setPlugProduct(kFormatWord);
    }
    Pipe pipe;
};

} // namespace

// Runs first: nothing is logged before the first instance, which creates the logger at debug.
TEST_F(StatefulLoggerTest, FirstInstanceCreatesTheProcessLoggerAtDebug) {
    // This test must run first in the process: no earlier test may have created the logger.
    ASSERT_EQ(plog::get<0>(), nullptr);
    // With no logger yet this record goes nowhere, and the pipe is still empty at the end.
    PLOGE << "before any instance";
    {
        LoggerInstance first(0, pipe.writeEnd());
        ASSERT_NE(plog::get<0>(), nullptr);
        EXPECT_EQ(plog::get<0>()->getMaxSeverity(), plog::debug);
        EXPECT_EQ(plog::get<0>()->appenders().size(), 1u);
    }
    // Destroying the last instance removes its appender but not the logger itself.
    EXPECT_NE(plog::get<0>(), nullptr) << "the logger outlives the last instance";
    EXPECT_TRUE(plog::get<0>()->appenders().empty());
    EXPECT_TRUE(pipe.lines().empty());
}

TEST_F(StatefulLoggerTest, FormatsTheLineColumnByColumn) {
    struct Case {
        plog::Severity severity;
        std::uint64_t counter;
        std::uint64_t instance;
        const char* message;
        std::string expected;
    };
    // Severities are padded to five letters ("WARN ", "VERB ", "INFO "), and a value outside the
    // known ones is written as NONE. The largest 64-bit counter widens its column past six, and
    // multibyte message bytes pass through unchanged.
    const Case cases[] = {
        {plog::debug, 0, 0, "hello", stamp("     0", "0") + "DEBUG  hello\n"},
        {plog::warning, 1234567, 12, "wide", stamp("1234567", "12") + "WARN   wide\n"},
        {plog::error, 999999, 3, "", stamp("999999", "3") + "ERROR  \n"},
        {plog::info, 42, 1, "i", stamp("    42", "1") + "INFO   i\n"},
        {plog::fatal, 1, 2, "f", stamp("     1", "2") + "FATAL  f\n"},
        {plog::verbose, 1, 2, "v", stamp("     1", "2") + "VERB   v\n"},
        {plog::none, 1, 2, "n", stamp("     1", "2") + "NONE   n\n"},
        {static_cast<plog::Severity>(9), 1, 2, "odd", stamp("     1", "2") + "NONE   odd\n"},
        {plog::debug, 18446744073709551615ull, 18446744073709551615ull,
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac",
         stamp("18446744073709551615", "18446744073709551615") + "DEBUG  Gr\xc3\xbc\xc3\x9f"
                                                                 "e \xe2\x82\xac\n"},
    };
    for (const Case& c : cases) {
        // The formatter reads the instance number and the counter through two callbacks, instance
        // number first.
        const plimo::StatefulFormatter formatter([&] { return c.instance; }, [&] { return c.counter; });
        // The record time is zero here, so only the text after the clock is compared.
        plog::Record record(c.severity, "void f()", 1, plog::RecordTime{0, 0});
        record << c.message;
        EXPECT_EQ(afterTime(formatter.formatRecord(record)), c.expected) << c.message;
    }
}

TEST_F(StatefulLoggerTest, TimeIsLocalWithZeroFilledFields) {
    // UTC day 20000 minus the zone offset is 00:00 local time, so the cases need no calendar date.
    const std::int64_t day = 20000 * 86400LL - kZoneOffsetSeconds; // local midnight
    struct Case {
        std::int64_t seconds;
        unsigned short ms;
        const char* expected;
    };
    // One second before local midnight with 999 ms shows the previous day's 23:59:59.999.
    // Single-digit fields are zero-filled, so 7 ms shows as ".007".
    const Case cases[] = {
        {day, 0, "00:00:00.000"},
        {day - 1, 999, "23:59:59.999"},
        {day + 3600 + 2 * 60 + 3, 7, "01:02:03.007"},
        {day + 13 * 3600 + 45 * 60 + 30, 40, "13:45:30.040"},
    };
    const plimo::StatefulFormatter formatter([] { return 0ull; }, [] { return 0ull; });
    for (const Case& c : cases) {
        plog::Record record(plog::debug, "void f()", 1,
                            plog::RecordTime{static_cast<std::time_t>(c.seconds), c.ms});
        record << "t";
        EXPECT_EQ(formatter.formatRecord(record), c.expected + stamp("     0", "0") + "DEBUG  t\n");
    }
}

TEST_F(StatefulLoggerTest, StaticFormatIsTheFixedMisuseText) {
    // The static format entry point ignores its record and returns a fixed text; real lines come
    // only from formatRecord.
    EXPECT_EQ(plimo::StatefulFormatter::format(plog::Record(plog::debug, "void f()", 1)),
              "WARN  Veskyou are using it the wrong way");
}

TEST_F(StatefulLoggerTest, OneInstanceWritesEachAdmittedRecordOnce) {
    LoggerInstance instance(0, pipe.writeEnd());
    // The sink reads the counter when it writes, so 5 appears in both lines.
    instance.blockCounter = 5;
    const std::int64_t before = nowMs();
    PLOGD << "value " << 17 << " of " << 2.5;
    // The logger's maximum severity is debug, so this verbose record is dropped.
    PLOGV << "not written";
    PLOGW << "warned";
    const std::int64_t after = nowMs();

    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(afterTime(lines[0]), stamp("     5", "0") + "DEBUG  value 17 of 2.5\n");
    EXPECT_EQ(afterTime(lines[1]), stamp("     5", "0") + "WARN   warned\n");
    // Each line's clock must equal the zone clock of some millisecond between the two readings
    // taken around the logging.
    for (const auto& line : lines) {
        bool matched = false;
        for (std::int64_t ms = before; ms <= after && !matched; ++ms)
            matched = line.compare(0, 12, zoneClock(ms)) == 0;
        EXPECT_TRUE(matched) << line;
    }
}

TEST_F(StatefulLoggerTest, TwoInstancesWriteEveryRecordWithTheirOwnNumbers) {
    LoggerInstance first(0, pipe.writeEnd());
    LoggerInstance second(1, pipe.writeEnd());
    first.blockCounter = 10;
    second.blockCounter = 20;
    // Each record goes to every sink in order of registration, one line each, with that sink's own
    // number and current counter. The second record therefore picks up 11 for instance 0.
    PLOGD << "one";
    first.blockCounter = 11;
    PLOGE << "two";

    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(afterTime(lines[0]), stamp("    10", "0") + "DEBUG  one\n");
    EXPECT_EQ(afterTime(lines[1]), stamp("    20", "1") + "DEBUG  one\n");
    EXPECT_EQ(afterTime(lines[2]), stamp("    11", "0") + "ERROR  two\n");
    EXPECT_EQ(afterTime(lines[3]), stamp("    20", "1") + "ERROR  two\n");
}

// A record raised on an instance's audio thread is written later, with the block counter and time of its
// raising in that instance's line; other instances' lines carry their own counters as always.
TEST_F(StatefulLoggerTest, AudioThreadRecordsKeepTheirBlockCounterAndTime) {
    LoggerInstance first(0, pipe.writeEnd());
    LoggerInstance second(1, pipe.writeEnd());
    first.blockCounter = 10;
    second.blockCounter = 20;
    const std::int64_t raised = nowMs();
    {
        // Inside this scope, records raised for instance 0 are held with its counter at that
        // moment, and nothing reaches the pipe.
        plog::AudioThreadScope audioThread(0, &first.blockCounter);
        PLOGD << "HostInfo "
              << "buf size: " << 511;
        first.blockCounter = 11;
        PLOGE << "declickFront len < 0!";
    }
    const std::int64_t raisedEnd = nowMs();
    EXPECT_TRUE(pipe.lines().empty());
    // Setting 30 before delivery shows that the written counter is the one captured when the
    // record was raised, not the one at delivery.
    first.blockCounter = 30;
    ::usleep(20000);
    // Held records are now written to every sink; instance 1's lines use its live counter, 20.
    plog::get<0>()->deliverHandedOver();

    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(afterTime(lines[0]), stamp("    10", "0") + "DEBUG  HostInfo buf size: 511\n");
    EXPECT_EQ(afterTime(lines[1]), stamp("    20", "1") + "DEBUG  HostInfo buf size: 511\n");
    EXPECT_EQ(afterTime(lines[2]), stamp("    11", "0") + "ERROR  declickFront len < 0!\n");
    EXPECT_EQ(afterTime(lines[3]), stamp("    20", "1") + "ERROR  declickFront len < 0!\n");
    bool matched = false;
    // the time of its raising, however long that took; the delivery came at least 20 ms later
    for (std::int64_t ms = raised; ms <= raisedEnd && !matched; ++ms)
        matched = lines[0].compare(0, 12, zoneClock(ms)) == 0;
    EXPECT_TRUE(matched) << lines[0];
}

TEST_F(StatefulLoggerTest, RemovalMovesTheLastSinkIntoTheFreedPlace) {
    auto a = std::make_unique<LoggerInstance>(0, pipe.writeEnd());
    auto b = std::make_unique<LoggerInstance>(1, pipe.writeEnd());
    auto c = std::make_unique<LoggerInstance>(2, pipe.writeEnd());
    auto d = std::make_unique<LoggerInstance>(3, pipe.writeEnd());
    // Logs one record and returns the instance numbers in the order the sinks wrote it, which is
    // the appender order.
    auto instancesInLineOrder = [&] {
        PLOGD << "x";
        std::string order;
        for (const auto& line : pipe.lines()) order += fieldsOf(line).instance;
        return order;
    };
    EXPECT_EQ(instancesInLineOrder(), "0123");
    // Removing a sink moves the last appender into its slot, so 0123 with 0 removed becomes 312;
    // removing the last one, 2, moves nothing.
    a.reset(); // first: the last sink takes its place
    EXPECT_EQ(instancesInLineOrder(), "312");
    c.reset(); // last: nothing moves
    EXPECT_EQ(instancesInLineOrder(), "31");
    b.reset();
    EXPECT_EQ(instancesInLineOrder(), "3");
    d.reset();
    EXPECT_EQ(instancesInLineOrder(), "");
    EXPECT_TRUE(plog::get<0>()->appenders().empty());
}

TEST_F(StatefulLoggerTest, BuildInfoWritesFiveKeyedRecordsPerSink) {
    LoggerInstance first(0, pipe.writeEnd());
    // logBuildInfo writes five debug records per sink; each message is a key padded with spaces to
    // 21 characters, followed by its value.
    logBuildInfo();
    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 5u);
    std::vector<std::string> messages;
    for (const auto& line : lines) messages.push_back(fieldsOf(line).message);
    const char* keys[] = {"PLUG_GIT_BRANCH_NAME", "PLUG_GIT_COMMIT_SHA", "PLUG_BUILD_DATE", "PLUG_PRODUCT",
                          "PLUG_ARCHS"};
    const std::regex values[] = {std::regex(R"(\S+)"), std::regex("[0-9a-f]{7}"),
                                 std::regex(R"(20[0-9]{2}\.(0[1-9]|1[0-2])\.(0[1-9]|[12][0-9]|3[01]))"),
                                 std::regex(kFormatWord), std::regex(PLUG_ARCHS)};
    for (std::size_t i = 0; i < 5; ++i) {
        // 33 characters is the 26-character stamp for counter 0 and instance 0, plus "DEBUG  ".
        EXPECT_EQ(afterTime(lines[i]).substr(0, 33), stamp("     0", "0") + "DEBUG  ") << lines[i];
        ASSERT_GT(messages[i].size(), 21u);
        const std::string key = messages[i].substr(0, 21);
        EXPECT_EQ(key.substr(0, key.find(' ')), keys[i]);
        // After the key, the rest of the 21-character field must be spaces only.
        EXPECT_EQ(key.find_first_not_of(' ', key.find(' ')), std::string::npos) << '"' << key << '"';
        EXPECT_TRUE(std::regex_match(messages[i].substr(21), values[i])) << messages[i];
    }

    LoggerInstance second(1, pipe.writeEnd());
    logBuildInfo();
    const auto twice = pipe.lines();
    ASSERT_EQ(twice.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        // With two sinks each record is written to sink 0 and then sink 1, so line i comes from
        // instance i % 2 and carries message i / 2.
        EXPECT_EQ(afterTime(twice[i]).substr(0, 33), stamp("     0", i % 2 ? "1" : "0") + "DEBUG  ");
        EXPECT_EQ(fieldsOf(twice[i]).message, messages[i / 2]);
    }

    // At info level the debug build records are dropped. The level is restored afterwards because
    // the one logger is shared by the whole process.
    plog::get<0>()->setMaxSeverity(plog::info);
    logBuildInfo();
    plog::get<0>()->setMaxSeverity(plog::debug);
    EXPECT_TRUE(pipe.lines().empty());
}

TEST_F(StatefulLoggerTest, DefaultOutputIsStandardOutputAfterItsBufferedText) {
    std::fflush(stdout);
    const int savedStdout = ::dup(STDOUT_FILENO);
    ASSERT_GE(savedStdout, 0);
    // Standard output now goes into the pipe, so a logger made without a file descriptor writes
    // there.
    ASSERT_GE(::dup2(pipe.writeEnd(), STDOUT_FILENO), 0);
    {
        std::atomic<std::uint64_t> counter{3};
        // Built without a descriptor, this logger writes to standard output.
        plimo::StatefulLogger logger([] { return 4ull; }, [&] { return counter.load(); });
        std::printf("buffered ");
        PLOGI << "after it";
    }
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);

    const std::string text = pipe.drain();
    // "buffered " must come first, even though printf had only buffered it when the record was
    // logged.
    ASSERT_EQ(text.substr(0, 9), "buffered ");
    EXPECT_EQ(afterTime(text.substr(9)), stamp("     3", "4") + "INFO   after it\n");
}

TEST_F(StatefulLoggerTest, ClosedOutputLosesOnlyItsOwnLine) {
    Pipe broken;
    // Writes to this pipe fail because no reader is left.
    broken.closeReadEnd();
    LoggerInstance gone(0, broken.writeEnd());
    LoggerInstance kept(1, pipe.writeEnd());
    // The failing sink loses its line while the other sink still gets one.
    PLOGW << "still here";
    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(afterTime(lines[0]), stamp("     0", "1") + "WARN   still here\n");
}

TEST_F(StatefulLoggerTest, NumbersIgnoreTheGlobalLocale) {
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The global locale gets a comma thousands separator grouped in threes; the locale owns the
    // facet and deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    {
        LoggerInstance instance(1000, pipe.writeEnd());
        instance.blockCounter = 1234567;
        PLOGD << 7654321;
    }
    std::locale::global(previous);
    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The counter, the instance number and the numbers in the message all appear without
    // separators.
    EXPECT_EQ(afterTime(lines[0]), stamp("1234567", "1000") + "DEBUG  7654321\n");
}
