// A two-parameter plug-in on the CLAP wrapper, with the host record and events of vesk-host's CLAP host.
#pragma once

#include "framework/clap/IPlugCLAP.h"
#include "host/clap/ClapEvents.h"
#include "host/clap/ClapHost.h"

#include <string>
#include <vector>

namespace clap_test {

inline iplug::Config testConfig() {
    iplug::Config c;
    c.nParams = 2;
    c.channelIOStr = "1-1 2-2";
    c.pluginName = "Test";
    c.plugDoesMidiIn = true;
    c.plugDoesChunks = true;
    return c;
}

class TestClapPlugin : public iplug::IPlugCLAP {
public:
    explicit TestClapPlugin(const clap_host* host)
        : iplug::IPlugCLAP(iplug::InstanceInfo{nullptr, host}, testConfig()) {
        GetParam(0)->InitDouble("gain", 0.5, 0.0, 2.0, 0.0, "", 0, "", iplug::IParam::ShapePowCurve(2.0));
        GetParam(1)->InitEnum("mode", 0, {"a", "b", "c"});
    }

    // the hooks in the order the wrapper calls them
    void OnActivationChange(bool active) override { hooks.push_back(active ? "on" : "off"); }
    void OnParamChange(int idx, iplug::ParamChangeSource source, int) override {
        if (source == iplug::kReset) hooks.push_back("reset report " + std::to_string(idx));
    }
    void ResetProcessing() override { hooks.push_back("restart"); }
    void PollUIRefresh() override { ++ticks; }

    std::vector<std::string> hooks;
    int ticks = 0;
};

// Begin, value and end of one gesture as the host receives them.
struct Gesture {
    clap_id id;
    double value;
};

// The gestures in the events, in order; false when an event is out of place (a value outside a
// gesture, an end without its begin, a gesture left open).
inline bool gestures(const std::vector<veskhost::clap::AnyEvent>& events, std::vector<Gesture>& out) {
    bool open = false;
    Gesture g{};
    for (const auto& e : events) {
        switch (e.header.type) {
        case CLAP_EVENT_PARAM_GESTURE_BEGIN:
            if (open) return false;
            open = true;
            g = {e.gesture.param_id, -1.0};
            break;
        case CLAP_EVENT_PARAM_VALUE:
            if (!open || e.param.param_id != g.id) return false;
            g.value = e.param.value;
            break;
        case CLAP_EVENT_PARAM_GESTURE_END:
            if (!open || e.gesture.param_id != g.id) return false;
            open = false;
            out.push_back(g);
            break;
        default: return false;
        }
    }
    return !open;
}

} // namespace clap_test
