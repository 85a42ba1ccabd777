// The value hand-over to the editor: one thread sends while another runs idle ticks.
#include "framework/core/IPlugTestBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace iplug;

namespace {

Config makeConfig() {
    Config c;
    c.nParams = 4;
    c.channelIOStr = "1-1";
    return c;
}

// Checks on the idle thread that each parameter's values arrive in increasing order.
class EditorPlugin : public IPlugTestBase {
public:
    EditorPlugin() : IPlugTestBase(InstanceInfo{}, makeConfig()) {}
    void SendParameterValueFromDelegate(int idx, double value, bool) override {
        if (value < last[idx]) ++outOfOrder;
        last[idx] = value;
    }
    double last[4] = {-1.0, -1.0, -1.0, -1.0};
    int outOfOrder = 0;
};

TEST(EditorValuesConcurrency, SentValuesArriveInOrderAndTheLastOneAlways) {
    EditorPlugin plug;
    constexpr int kSends = 200000;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 1; i <= kSends; ++i)
            plug.SendParameterValueFromAPI(i % 4, static_cast<double>(i) / kSends);
        done = true;
    });
    while (!done) plug.OnIdleTick();
    audio.join();
    plug.OnIdleTick();
    EXPECT_EQ(plug.outOfOrder, 0);
    EXPECT_EQ(plug.last[0], 1.0); // kSends % 4 == 0: the final value belongs to parameter 0
    EXPECT_EQ(plug.last[3], static_cast<double>(kSends - 1) / kSends);
}

} // namespace
