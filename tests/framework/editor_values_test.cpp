// Parameter values sent for the editor from any thread reach it at the idle tick, latest value only.
#include "framework/core/IPlugTestBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iplug;

namespace {

Config makeConfig() {
    Config c;
    c.nParams = 3;
    c.channelIOStr = "1-1";
    return c;
}

class EditorPlugin : public IPlugTestBase {
public:
    struct Delivery {
        int idx;
        double value;
        bool normalized;
        bool operator==(const Delivery&) const = default;
    };
    EditorPlugin() : IPlugTestBase(InstanceInfo{}, makeConfig()) {}
    // Overriding the delivery and the poll lets the test see which values the idle tick passes on,
    // and in what order relative to PollUIRefresh.
    void SendParameterValueFromDelegate(int idx, double value, bool normalized) override {
        log.push_back("deliver");
        delivered.push_back({idx, value, normalized});
    }
    void PollUIRefresh() override { log.push_back("poll"); }

    std::vector<Delivery> delivered;
    std::vector<std::string> log;
};

TEST(EditorValues, IdleTickDeliversTheLatestValuePerParameterOnceBeforeThePoll) {
    EditorPlugin plug;
    plug.SendParameterValueFromAPI(2, 0.1);
    plug.SendParameterValueFromAPI(0, 0.3);
    // This second send for parameter 2 replaces the first before the tick, so only 0.9 arrives;
    // indices 3 and -1 lie outside the three parameters and are dropped.
    plug.SendParameterValueFromAPI(2, 0.9);
    plug.SendParameterValueFromAPI(3, 0.5); // no such parameter
    plug.SendParameterValueFromAPI(-1, 0.5);
    plug.OnIdleTick();
    // Deliveries come in parameter order, not send order, and carry normalized values.
    EXPECT_EQ(plug.delivered, (std::vector<EditorPlugin::Delivery>{{0, 0.3, true}, {2, 0.9, true}}));
    EXPECT_EQ(plug.log, (std::vector<std::string>{"deliver", "deliver", "poll"}));

    plug.delivered.clear();
    // What was delivered is no longer pending, so a tick without new sends delivers nothing; a
    // value of 0.0 still counts as sent.
    plug.OnIdleTick();
    EXPECT_TRUE(plug.delivered.empty());
    plug.SendParameterValueFromAPI(1, 0.0);
    plug.OnIdleTick();
    EXPECT_EQ(plug.delivered, (std::vector<EditorPlugin::Delivery>{{1, 0.0, true}}));
}

} // namespace
