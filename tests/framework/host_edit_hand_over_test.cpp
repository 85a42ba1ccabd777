// The coalesced host-edit hand-over: what the host hears after any sequence of edits between drains.
#include "framework/core/HostEditHandOver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iplug;

namespace {

// Edits as text: "b0" begin of parameter 0, "v0=0.5" value, "e0" end, "|" a drain.
std::string run(HostEditHandOver& handOver, const std::vector<std::string>& steps) {
    std::string heard;
    for (const std::string& step : steps) {
        const int idx = step.size() > 1 ? step[1] - '0' : -1;
        switch (step[0]) {
        case 'b': handOver.Begin(idx); break;
        case 'e': handOver.End(idx); break;
        case 'v': handOver.Value(idx, std::stod(step.substr(3))); break;
        case '|':
            handOver.Drain([&](HostEditHandOver::Kind kind, int i, double v) {
                const char* k = kind == HostEditHandOver::Kind::Begin ? "b"
                                : kind == HostEditHandOver::Kind::End ? "e"
                                                                      : "v";
                heard += k + std::to_string(i);
                if (kind == HostEditHandOver::Kind::Value) heard += "=" + std::to_string(v).substr(0, 4);
                heard += ' ';
            });
            heard += "| ";
            break;
        }
    }
    return heard;
}

struct Case {
    std::vector<std::string> steps;
    std::string heard;
};

TEST(HostEditHandOver, TellsWhatTheHostStillHasToHear) {
    const Case cases[] = {
        {{"b0", "v0=0.1", "e0", "|"}, "b0 v0=0.10 e0 | "},
        // many gestures between two drains: one gesture with the latest value
        {{"b0", "v0=0.1", "e0", "b0", "v0=0.2", "e0", "|"}, "b0 v0=0.20 e0 | "},
        // an open gesture: begin and value now, the end at a later drain, and nothing twice
        {{"b0", "v0=0.1", "|", "|", "v0=0.3", "|", "e0", "|", "|"}, "b0 v0=0.10 | | v0=0.30 | e0 | | "},
        // ended and begun again before the drain: the host's gesture stays open
        {{"b0", "|", "e0", "b0", "v0=0.4", "|", "e0", "|"}, "b0 | v0=0.40 | e0 | "},
        // nested begin and lone end are ignored
        {{"e0", "b0", "b0", "v0=0.5", "e0", "e0", "|"}, "b0 v0=0.50 e0 | "},
        // a value without a gesture
        {{"v1=0.6", "|"}, "v1=0.60 | "},
        // parameters in index order, bad indices ignored
        {{"b2", "v2=0.7", "e2", "b0", "e0", "b9", "v9=0.1", "|"}, "b0 e0 b2 v2=0.70 e2 | "},
        {{"|"}, "| "},
    };
    for (const Case& c : cases) {
        HostEditHandOver handOver(3);
        EXPECT_EQ(run(handOver, c.steps), c.heard) << c.heard;
    }
}

TEST(HostEditHandOver, ThousandsOfGesturesNeverOverflow) {
    HostEditHandOver handOver(2);
    std::vector<std::string> steps;
    for (int i = 0; i < 5000; ++i) {
        steps.insert(steps.end(), {"b1", "v1=0.1", "e1"});
    }
    steps.insert(steps.end(), {"b1", "v1=0.9", "e1", "|"});
    EXPECT_EQ(run(handOver, steps), "b1 v1=0.90 e1 | ");
}

} // namespace
