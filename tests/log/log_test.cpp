/*
 * Tests the logger on several fronts: severity names, and that a record's pieces are evaluated
 * only when its severity passes. It also checks that every appender receives each record, the
 * qualified function name cut from a compiler's pretty signature, and the console appender's
 * output. The last tests cover records raised inside an AudioThreadScope: they are held back and
 * written later, either ahead of the next record written elsewhere or by deliverHandedOver. Each
 * test that attaches a stack-held sink to logger 0 through plog::init<0> detaches it again before
 * the sink goes out of scope.
 */
#include "plog/ConsoleAppender.h"
#include "plog/Log.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Keeps every record as "SEVERITY:message", so tests can compare whole lines.
struct CollectingSink : plog::IAppender {
    std::vector<std::string> lines;
    void write(const plog::Record& r) override {
        lines.push_back(std::string(plog::severityToString(r.getSeverity())) + ":" + r.getMessage());
    }
};

// Counts calls to countedPiece, which shows whether a streamed piece of a record was evaluated.
int evaluations = 0;
int countedPiece() {
    ++evaluations;
    return 7;
}

// A member of a class template, nested in a class in an anonymous namespace, whose logged name
// must carry the namespace and the template argument.
struct Outer {
    template <typename T> struct Inner {
        static std::string name() { return plog::processFuncName(PLOG_GET_FUNC()); }
    };
};

// Seconds, a dot, the milliseconds without padding, a space and the message; RecordTime{5, 999}
// gives "5.999 ".
struct MessageFormatter {
    static std::string format(const plog::Record& r) {
        return std::to_string(r.getTime().time) + "." + std::to_string(r.getTime().millitm) + " " +
               r.getMessage() + "\n";
    }
};

} // namespace

TEST(Log, SeverityNames) {
    // Both index 0 and index 7, one past VERB, map to "NONE".
    const char* expected[] = {"NONE", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "VERB", "NONE"};
    for (int s = 0; s < 8; ++s) EXPECT_STREQ(plog::severityToString(s), expected[s]) << s;
}

TEST(Log, SeverityTestComesBeforeThePieces) {
    CollectingSink sink;
    // With the threshold at debug, the verbose record is dropped before countedPiece runs, while
    // the debug record evaluates it once. Doubles are printed with six significant digits, so
    // 1234567.0 becomes 1.23457e+06.
    auto& logger = plog::init<0>(plog::debug, &sink);
    evaluations = 0;
    PLOGV << "dropped " << countedPiece();
    EXPECT_EQ(evaluations, 0);
    PLOGD << "kept " << countedPiece() << " " << 0.25 << " " << 1234567.0;
    EXPECT_EQ(evaluations, 1);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "DEBUG:kept 7 0.25 1.23457e+06");
    // Once the sink is erased, later records reach no appender and the sink keeps its single line.
    logger.editAppenders([&](std::vector<plog::IAppender*>& sinks) { std::erase(sinks, &sink); });
    PLOGW << "no sink";
    EXPECT_EQ(sink.lines.size(), 1u);
}

TEST(Log, RecordsSinksInOrder) {
    CollectingSink a, b;
    auto& logger = plog::init<0>(plog::debug);
    logger.addAppender(&a).addAppender(&b);
    PLOGE << "x";
    EXPECT_EQ(a.lines, std::vector<std::string>{"ERROR:x"});
    EXPECT_EQ(b.lines, std::vector<std::string>{"ERROR:x"});
    // Detaches both stack sinks so that no later record is written to them after the test.
    logger.editAppenders([&](std::vector<plog::IAppender*>& sinks) { sinks.clear(); });
}

// A record names the qualified function without return type and parameters; a member of a class
// template is named by its instance, as in "plimo::HostInfoModel<Vesk>::updateBufSize".
TEST(Log, FunctionNameIsQualifiedWithoutSignature) {
    EXPECT_EQ(Outer::Inner<int>::name(), "{anonymous}::Outer::Inner<int>::name");
    const struct {
        const char* pretty;
        const char* expected;
    } cases[] = {
        {"void logBuildInfo()", "logBuildInfo"},
        {"virtual int Vesk::UnserializeState(const iplug::ByteChunk&, int)", "Vesk::UnserializeState"},
        {"void plimo::HostInfoModel<Owner>::updateBufSize(uint64_t) [with Owner = Vesk; uint64_t = long "
         "unsigned int]",
         "plimo::HostInfoModel<Vesk>::updateBufSize"},
        {"void plimo::midi_cc::CCMediator<Plugin>::UpdateMidiControllableUI() [with Plugin = Vesk]",
         "plimo::midi_cc::CCMediator<Vesk>::UpdateMidiControllableUI"},
        // Clang's form, several parameters, arguments that are templates themselves
        {"void ns::Pair<A, B>::f(int) [A = std::map<int, std::vector<int>>, B = Vesk]",
         "ns::Pair<std::map<int, std::vector<int>>, Vesk>::f"},
        // a parameter name only replaces whole names inside the brackets, not members of other scopes
        {"void ns::Box<T, ns::T>::T(int) [with T = int]", "ns::Box<int, ns::T>::T"},
        // a function template's own parameters are not part of its name
        {"void plimo::midi_cc::Mapper::forEachValueForCC(int, double, F&&) [with F = Sink&]",
         "plimo::midi_cc::Mapper::forEachValueForCC"},
    };
    for (const auto& c : cases) EXPECT_EQ(plog::processFuncName(c.pretty), c.expected) << c.pretty;
}

TEST(Log, ConsoleAppenderWritesEachFormattedLineToItsOutput) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    {
        plog::ConsoleAppender<MessageFormatter> sink(fds[1]);
        EXPECT_EQ(sink.fd(), fds[1]);
        // The appender writes to the descriptor it was given, here a pipe's write end, which is
        // not a console.
        EXPECT_FALSE(sink.isConsole());
        plog::Record first(plog::info, "void f()", 1, plog::RecordTime{1700000000, 42});
        first << "first " << 1234567;
        sink.write(first);
        plog::Record second(plog::info, "void f()", 2, plog::RecordTime{5, 999});
        // This message is 3000 characters, longer than the 1024-byte read buffer, so the reader
        // below loops until read returns 0.
        second << std::string(3000, 'x');
        sink.write(second);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(text, "1700000000.42 first 1234567\n5.999 " + std::string(3000, 'x') + "\n");
}

namespace {
// Detaches the sink from logger 0 and returns what it has collected up to then.
std::vector<std::string> removeSink(CollectingSink& sink) {
    plog::get<0>()->editAppenders([&](std::vector<plog::IAppender*>& sinks) { std::erase(sinks, &sink); });
    return sink.lines;
}
} // namespace

// Records raised on an audio thread are written later, before the next record written elsewhere, in the
// order they were raised; raising them allocates nothing.
TEST(Log, AudioThreadRecordsAreWrittenLaterInOrder) {
    CollectingSink sink;
    plog::init<0>(plog::debug, &sink);
    std::atomic<std::uint64_t> counter{7};
    long allocations = 0;
    {
        plog::AudioThreadScope audioThread(3, &counter);
        // allocationsIn counts allocations inside the lambda. The three records, a std::string
        // piece included, must take none, and none reach the sink until the INFO record written
        // after the scope writes them ahead of itself.
        allocations = test_support::allocationsIn([] {
            PLOGD << "HostInfo "
                  << "buf size: " << std::uint64_t{511};
            PLOGE << "declickFront len < 0!";
            PLOGW << "gain " << 0.25 << ' ' << -3 << ' ' << true << std::string(" text");
        });
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(sink.lines.empty());
    PLOGI << "after";
    EXPECT_EQ(removeSink(sink),
              (std::vector<std::string>{"DEBUG:HostInfo buf size: 511", "ERROR:declickFront len < 0!",
                                        "WARN:gain 0.25 -3 1 text", "INFO:after"}));
}

// A full hand-over keeps what it holds and drops the rest; the next line tells how many.
TEST(Log, FullHandOverTellsHowManyWereDropped) {
    CollectingSink sink;
    auto& logger = plog::init<0>(plog::debug, &sink);
    // Raising kCapacity + 5 records keeps the first kCapacity and drops 5. The first delivery
    // writes the kept records and then one warning with the count. The second delivery writes only
    // "later", so the sink ends with kCapacity + 2 lines.
    constexpr std::size_t kCapacity = plog::Logger<0>::kHandOverCapacity;
    {
        plog::AudioThreadScope audioThread(0, nullptr);
        for (std::size_t i = 0; i < kCapacity + 5; ++i) PLOGD << "r" << i;
    }
    logger.deliverHandedOver();
    {
        plog::AudioThreadScope audioThread(0, nullptr);
        PLOGD << "later";
    }
    logger.deliverHandedOver();
    const std::vector<std::string> lines = removeSink(sink);
    ASSERT_EQ(lines.size(), kCapacity + 2);
    for (std::size_t i = 0; i < kCapacity; ++i) EXPECT_EQ(lines[i], "DEBUG:r" + std::to_string(i));
    EXPECT_EQ(lines[kCapacity], "WARN:log hand-over full: 5 records dropped");
    EXPECT_EQ(lines[kCapacity + 1], "DEBUG:later");
}
