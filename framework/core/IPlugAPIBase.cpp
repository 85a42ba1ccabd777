#include "framework/core/IPlugAPIBase.h"

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const Config& config) : IPluginBase(config) {}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::OnParamChange(int, ParamChangeSource, int) {}

void IPlugAPIBase::PollUIRefresh() {}

void IPlugAPIBase::OnIdleTick() {
    DrainProcessorToEditorQueues();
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
    if (!param)
        return false;
    param->SetNormalized(normalizedValue);
    InformHostOfParamChange(paramIdx, param->GetNormalized());
    OnParamChange(paramIdx, source, -1);
    return true;
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx) {
    if (GetParam(paramIdx))
        BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    if (SetParameterValue(paramIdx, normalizedValue, kUI))
        OnParamChangeUI(paramIdx, kUI);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx) {
    if (GetParam(paramIdx))
        EndInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::DrainProcessorToEditorQueues() {}

} // namespace iplug
