#include "framework/graphics/IControl.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

IControl::IControl(int paramIdx, int nVals) : mVals(static_cast<std::size_t>(std::max(nVals, 1))) {
    mVals[0].paramIdx = paramIdx;
}

IControl::~IControl() = default;

int IControl::GetParamIdx(int valIdx) const {
    return validSlot(valIdx) ? mVals[static_cast<std::size_t>(valIdx)].paramIdx : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx) {
    if (validSlot(valIdx)) mVals[static_cast<std::size_t>(valIdx)].paramIdx = paramIdx;
}

bool IControl::LinkedToParam(int paramIdx) const {
    return paramIdx != kNoParameter && std::any_of(mVals.begin(), mVals.end(), [paramIdx](const Val& v) {
               return v.paramIdx == paramIdx;
           });
}

double IControl::GetValue(int valIdx) const {
    return validSlot(valIdx) ? mVals[static_cast<std::size_t>(valIdx)].value : 0.0;
}

void IControl::SetValueFromDelegate(double normalized, int valIdx) {
    if (!validSlot(valIdx) || std::isnan(normalized)) return;
    mVals[static_cast<std::size_t>(valIdx)].value = std::clamp(normalized, 0.0, 1.0);
    SetDirty();
}

} // namespace iplug::igraphics
