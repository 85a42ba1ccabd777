// The hooks through which a format wrapper and the editor reach a plug-in instance, and its host edits.
#pragma once

#include "framework/core/IPlugConstants.h"
#include "framework/core/IPluginBase.h"

#include <atomic>
#include <memory>

namespace iplug {

class IPlugAPIBase : public IPluginBase {
public:
    // Main thread; that thread becomes the idle-tick thread.
    explicit IPlugAPIBase(const Config& config);
    ~IPlugAPIBase() override;

    // --- plug-in hooks

    // A parameter's value changed (read it with GetParam(paramIdx)->Value()). Thread of the change: the
    // audio thread for host automation and MIDI, the main thread for editor edits, the reset report and
    // restores; must not allocate. sampleOffset is -1 when not tied to a sample. Default: nothing.
    virtual void OnParamChange(int paramIdx, ParamChangeSource source, int sampleOffset = -1);

    // End of every idle tick; idle-timer thread (the constructing thread). Default: nothing.
    virtual void PollUIRefresh();

    // --- called by the wrappers

    // The idle tick, every kIdleTickIntervalMs from the host's run loop or timer on the constructing
    // thread: drains the processor-to-editor queues (the wrapper's, then the parameter values sent
    // with SendParameterValueFromAPI), then PollUIRefresh.
    void OnIdleTick();

    // The parameter reset report: for every index 0..NParams()-1 in order, OnParamChange(i, source, -1)
    // then OnParamChangeUI(i, source). Thread of the caller.
    void OnParamReset(ParamChangeSource source);

    // --- host edit notifications: the plug-in tells the host about an edit it made (begin, value, end).
    // Thread of the edit (editor thread, or the audio thread for MIDI controller edits); must not
    // allocate. Wrappers override; default: nothing.
    virtual void BeginInformHostOfParamChange(int paramIdx);
    virtual void InformHostOfParamChange(int paramIdx, double normalizedValue);
    virtual void EndInformHostOfParamChange(int paramIdx);

    // An edit made on the plug-in side: sets parameter paramIdx from a normalised value, tells the host
    // the value, then OnParamChange(paramIdx, source, -1). No begin/end; false for a bad index.
    // Thread of the edit.
    bool SetParameterValue(int paramIdx, double normalizedValue, ParamChangeSource source = kUI);

    // Editor gestures reach the host: begin/end as host notifications, the value through
    // SetParameterValue(kUI) and then OnParamChangeUI(kUI). Editor thread.
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;

    // A parameter value the editor should show, from any thread (also the audio thread): lock-free,
    // allocation-free. Only the latest value per parameter is kept; the next idle tick hands it to
    // SendParameterValueFromDelegate(paramIdx, value, true) on the editor thread. A bad index is ignored.
    void SendParameterValueFromAPI(int paramIdx, double normalizedValue);
    // Every parameter's current value to the editor, as above (after a state restore).
    void SendAllParameterValuesFromAPI();

protected:
    // Hook for wrappers that queue changes from the audio thread for the editor: drains them at the
    // start of each idle tick. Idle-timer thread. Default: nothing.
    virtual void DrainProcessorToEditorQueues();

private:
    struct ValueToEditor {
        std::atomic<double> value{0.0};
        std::atomic<bool> pending{false};
    };
    void drainValuesToEditor();

    std::unique_ptr<ValueToEditor[]> mValuesToEditor;
};

} // namespace iplug
