// Helpers for the MIDI learn and state tests: a Vesk that records its hooks, test controls and chunk
// building (StateChunkBuilder.h).
#pragma once

#include "StateChunkBuilder.h"
#include "framework/graphics/IGraphics.h"
#include "plimo/midi_cc/CCMediator.h"
#include "plugin/Vesk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk_test {

// Records host notifications, parameter reports and editor-side reports in order. One thread at a time.
class RecordingVesk : public Vesk {
public:
    struct Event {
        std::string kind; // "begin", "value", "change", "ui", "end"
        int idx;
        double value;    // "value": the normalised value told; "change": the parameter's plain value
        int source = -1; // "change" and "ui"
        bool operator==(const Event&) const = default;
    };

    RecordingVesk() : Vesk(iplug::InstanceInfo{}) {
        OnParamReset(iplug::kReset);
        SetSampleRate(48000.0);
        ResetProcessing();
        events.clear();
    }

    void BeginInformHostOfParamChange(int idx) override { events.push_back({"begin", idx, 0.0}); }
    void InformHostOfParamChange(int idx, double v) override { events.push_back({"value", idx, v}); }
    void EndInformHostOfParamChange(int idx) override { events.push_back({"end", idx, 0.0}); }
    void OnParamChange(int idx, iplug::ParamChangeSource source, int offset) override {
        events.push_back({"change", idx, GetParam(idx) ? GetParam(idx)->Value() : 0.0, source});
        Vesk::OnParamChange(idx, source, offset);
    }
    void OnParamChangeUI(int idx, iplug::ParamChangeSource source) override {
        events.push_back({"ui", idx, 0.0, source});
    }

    int reports(iplug::ParamChangeSource source) const {
        int n = 0;
        for (const Event& e : events) n += e.kind == "change" && e.source == source;
        return n;
    }

    // Sends one "MIDI CC" menu command as the control's menu does: select, then the command.
    bool menu(int tag, std::int32_t param) {
        HandleUIMessage(plimo::midi_cc::kMsgTagMidiCCSelectParam, 0, 4, &param);
        return HandleUIMessage(tag, 0, 4, &param);
    }
    void cc(int controller, int value, int channel = 0) {
        HandleMidiMessage(iplug::IMidiMsg(0, static_cast<std::uint8_t>(0xB0 | channel),
                                          static_cast<std::uint8_t>(controller),
                                          static_cast<std::uint8_t>(value)));
    }
    // Binds param to controller through the menu's Learn and one controller message.
    void learn(int param, int controller) {
        menu(plimo::midi_cc::kMsgTagMidiCCLearn, param);
        cc(controller, 0);
        OnIdleTick();
    }
    double normalized(int idx) const { return GetParam(idx)->GetNormalized(); }

    std::vector<Event> events;
};

// What a test control was told; outlives the control.
struct ControlRecord {
    std::vector<int> ccs;
    std::vector<std::pair<double, double>> ranges;
    bool destroyed = false;
};

class TestControl : public iplug::igraphics::IControl, public plimo::midi_cc::IControllable {
public:
    TestControl(int paramIdx, ControlRecord* record) : IControl(paramIdx), record(record) {}
    ~TestControl() override { record->destroyed = true; }
    void setMappedCC(int cc) override { record->ccs.push_back(cc); }
    void setMappedRange(double min, double max) override { record->ranges.emplace_back(min, max); }

private:
    ControlRecord* record;
};

// An editor with one TestControl per parameter (records[i] for parameter i) and, when asked, a plain
// control in front of all; opened on the plug-in like the editor window does, then the layout's last step.
class TestEditor {
public:
    explicit TestEditor(Vesk& plug, std::vector<int> params = allParams(), bool plainFirst = false)
        : plug(plug), records(Vesk::ParamCount), graphics(kEditorWidth, kEditorHeight) {
        if (plainFirst) graphics.AttachControl(std::make_unique<iplug::igraphics::IControl>(params.front()));
        for (int p : params)
            graphics.AttachControl(std::make_unique<TestControl>(p, &records[static_cast<std::size_t>(p)]));
        plug.OpenUI(&graphics);
        plug.ccMediator.UpdateMidiControllableUI();
    }
    ~TestEditor() {
        if (plug.GetUI() == &graphics) plug.CloseUI();
    }

    static std::vector<int> allParams() {
        std::vector<int> all;
        for (int p = 0; p < Vesk::ParamCount; ++p) all.push_back(p);
        return all;
    }
    ControlRecord& record(int param) { return records[static_cast<std::size_t>(param)]; }
    iplug::igraphics::IControl* control(int param) { return graphics.GetControlWithParamIdx(param); }

    Vesk& plug;
    std::vector<ControlRecord> records; // outlive the controls
    iplug::igraphics::IGraphics graphics;
};

} // namespace vesk_test
