/*
 * Routes parameter edits between the editor, the plug-in hooks and the host. Values for the editor
 * go into one latest-value slot per parameter, which any thread may fill and only the idle tick
 * empties.
 */
#include "framework/core/IPlugAPIBase.h"

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const Config& config)
    : IPluginBase(config),
      mValuesToEditor(std::make_unique<ValueToEditor[]>(static_cast<std::size_t>(NParams()))) {}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::OnParamChange(int, ParamChangeSource, int) {}

void IPlugAPIBase::PollUIRefresh() {}

void IPlugAPIBase::OnIdleTick() {
    // Wrapper queues drain before the per-parameter slots, and PollUIRefresh runs last so it sees
    // what both delivered.
    DrainProcessorToEditorQueues();
    drainValuesToEditor();
    PollUIRefresh();
}

void IPlugAPIBase::OnParamReset(ParamChangeSource source) {
    for (int i = 0; i < NParams(); ++i) {
        OnParamChange(i, source, -1);
        OnParamChangeUI(i, source);
    }
}

void IPlugAPIBase::BeginInformHostOfParamChange(int) {}

void IPlugAPIBase::InformHostOfParamChange(int, double) {}

void IPlugAPIBase::EndInformHostOfParamChange(int) {}

bool IPlugAPIBase::SetParameterValue(int paramIdx, double normalizedValue, ParamChangeSource source) {
    IParam* param = GetParam(paramIdx);
    if (!param) return false;
    param->SetNormalized(normalizedValue);
    // The host hears the value after SetNormalized has constrained it, not the raw input: on a
    // stepped 0..10 parameter with step 1, 0.43 becomes plain 4 and the host gets 0.4.
    InformHostOfParamChange(paramIdx, param->GetNormalized());
    OnParamChange(paramIdx, source, -1);
    return true;
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx) {
    if (GetParam(paramIdx)) BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    // OnParamChangeUI runs only when the index was valid.
    if (SetParameterValue(paramIdx, normalizedValue, kUI)) OnParamChangeUI(paramIdx, kUI);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx) {
    if (GetParam(paramIdx)) EndInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::DrainProcessorToEditorQueues() {}

void IPlugAPIBase::SendParameterValueFromAPI(int paramIdx, double normalizedValue) {
    if (paramIdx < 0 || paramIdx >= NParams()) return;
    ValueToEditor& slot = mValuesToEditor[static_cast<std::size_t>(paramIdx)];
    // The value is stored before the flag's release store, so a drain that sees the flag also sees
    // this value. A second call before the tick overwrites the first.
    slot.value.store(normalizedValue, std::memory_order_relaxed);
    slot.pending.store(true, std::memory_order_release);
}

void IPlugAPIBase::SendAllParameterValuesFromAPI() {
    for (int i = 0; i < NParams(); ++i) SendParameterValueFromAPI(i, GetParam(i)->GetNormalized());
}

void IPlugAPIBase::drainValuesToEditor() {
    for (int i = 0; i < NParams(); ++i) {
        ValueToEditor& slot = mValuesToEditor[static_cast<std::size_t>(i)];
        // a value stored after the exchange is delivered now or at the next tick, never lost
        if (slot.pending.exchange(false, std::memory_order_acquire))
            SendParameterValueFromDelegate(i, slot.value.load(std::memory_order_relaxed), true);
    }
}

} // namespace iplug
