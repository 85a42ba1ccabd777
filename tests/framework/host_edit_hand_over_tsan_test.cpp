// The host-edit hand-over between an editing thread and a draining thread: every gesture the host hears
// is well formed and closed, and the last value arrives.
#include "framework/core/HostEditHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace iplug;

namespace {

constexpr int kParams = 4;
constexpr int kGestures = 20000;

TEST(HostEditHandOverConcurrency, GesturesStayWellFormedWhileDrained) {
    HostEditHandOver handOver(kParams);
    std::atomic<bool> done{false};
    bool open[kParams] = {};
    double last[kParams] = {};
    int malformed = 0;
    const auto deliver = [&](HostEditHandOver::Kind kind, int i, double v) {
        switch (kind) {
        case HostEditHandOver::Kind::Begin:
            if (open[i]) ++malformed;
            open[i] = true;
            break;
        case HostEditHandOver::Kind::Value:
            if (!open[i]) ++malformed; // every value of this test is inside a gesture
            last[i] = v;
            break;
        case HostEditHandOver::Kind::End:
            if (!open[i]) ++malformed;
            open[i] = false;
            break;
        }
    };

    std::thread editor([&] {
        for (int g = 1; g <= kGestures; ++g) {
            const int i = g % kParams;
            handOver.Begin(i);
            handOver.Value(i, g);
            handOver.Value(i, g + 0.5);
            handOver.End(i);
        }
        done.store(true);
    });
    while (!done.load()) handOver.Drain(deliver);
    editor.join();
    handOver.Drain(deliver);

    EXPECT_EQ(malformed, 0);
    for (int i = 0; i < kParams; ++i) {
        EXPECT_FALSE(open[i]) << i;
        const int lastGesture = kGestures - ((kGestures - i) % kParams);
        EXPECT_EQ(last[i], lastGesture + 0.5) << i;
    }
}

} // namespace
