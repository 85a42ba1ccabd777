#include "plog/ConsoleAppender.h"
#include "plog/Log.h"

#include <gtest/gtest.h>

#include <string>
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
