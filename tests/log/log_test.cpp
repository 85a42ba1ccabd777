#include "plog/ConsoleAppender.h"
#include "plog/Log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct CollectingSink : plog::IAppender {
    std::vector<std::string> lines;
    void write(const plog::Record& r) override {
        lines.push_back(std::string(plog::severityToString(r.getSeverity())) + ":" + r.getMessage());
    }
};

int evaluations = 0;
int countedPiece() {
    ++evaluations;
    return 7;
}

struct Outer {
    template <typename T> struct Inner {
        static std::string name() { return plog::processFuncName(PLOG_GET_FUNC()); }
    };
};

struct MessageFormatter {
    static std::string format(const plog::Record& r) {
        return std::to_string(r.getTime().time) + "." + std::to_string(r.getTime().millitm) + " " + r.getMessage() + "\n";
    }
};

} // namespace

TEST(Log, SeverityNames) {
    const char* expected[] = {"NONE", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "VERB", "NONE"};
    for (int s = 0; s < 8; ++s) EXPECT_STREQ(plog::severityToString(s), expected[s]) << s;
}

TEST(Log, SeverityTestComesBeforeThePieces) {
    CollectingSink sink;
    auto& logger = plog::init<0>(plog::debug, &sink);
    evaluations = 0;
    PLOGV << "dropped " << countedPiece();
    EXPECT_EQ(evaluations, 0);
    PLOGD << "kept " << countedPiece() << " " << 0.25 << " " << 1234567.0;
    EXPECT_EQ(evaluations, 1);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "DEBUG:kept 7 0.25 1.23457e+06");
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
    logger.editAppenders([&](std::vector<plog::IAppender*>& sinks) { sinks.clear(); });
}

TEST(Log, FunctionNameIsQualifiedWithoutSignature) {
    EXPECT_EQ(Outer::Inner<int>::name(), "{anonymous}::Outer::Inner<T>::name");
    EXPECT_EQ(plog::processFuncName("void plimo::HostInfoModel<Owner>::updateBufSize(int) [with Owner = Vesk]"),
              "plimo::HostInfoModel<Owner>::updateBufSize");
    EXPECT_EQ(plog::processFuncName("void logBuildInfo()"), "logBuildInfo");
}

TEST(Log, ConsoleAppenderWritesEachFormattedLineToItsOutput) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    {
        plog::ConsoleAppender<MessageFormatter> sink(fds[1]);
        EXPECT_EQ(sink.fd(), fds[1]);
        EXPECT_FALSE(sink.isConsole());
        plog::Record first(plog::info, "void f()", 1, plog::RecordTime{1700000000, 42});
        first << "first " << 1234567;
        sink.write(first);
        plog::Record second(plog::info, "void f()", 2, plog::RecordTime{5, 999});
        second << std::string(3000, 'x');
        sink.write(second);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(text, "1700000000.42 first 1234567\n5.999 " + std::string(3000, 'x') + "\n");
}
