// Test helper: an editor delegate with a few parameters that records the editor's edits.
#pragma once

#include "framework/core/IEditorDelegate.h"

#include <string>
#include <vector>

namespace graphics_test {

// Parameters: 0 a double 0..10 (step 0.1), 1 an enum "lo"/"mid"/"hi", 2 an int -1..15.
class TestDelegate : public iplug::IEditorDelegate {
public:
    TestDelegate() : iplug::IEditorDelegate(3) {
        GetParam(0)->InitDouble("gain", 5.0, 0.0, 10.0, 0.1);
        GetParam(1)->InitEnum("mode", 0, {"lo", "mid", "hi"});
        GetParam(2)->InitInt("order", 1, -1, 15);
    }
    void BeginInformHostOfParamChangeFromUI(int p) override { log.push_back("begin " + std::to_string(p)); }
    void EndInformHostOfParamChangeFromUI(int p) override { log.push_back("end " + std::to_string(p)); }
    void SendParameterValueFromUI(int p, double v) override {
        GetParam(p)->SetNormalized(v);
        log.push_back("value " + std::to_string(p) + " " + std::to_string(v));
    }
    std::vector<std::string> log;
};

} // namespace graphics_test
