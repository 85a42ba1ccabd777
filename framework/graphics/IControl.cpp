/*
 * Implements a control's value slots, bounds, visibility state, animation clock and user-input
 * path. Values from the user are clamped, snapped through the parameter and sent to the delegate,
 * while values from the delegate skip a control the mouse holds. Most state changes mark the
 * control dirty for redrawing, and text entry feeds back through SetValueFromUserInput inside a
 * begin/end gesture.
 */
#include "framework/graphics/IControl.h"

#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/IGraphics.h"
#include "plog/Log.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {
IRECT checkedBounds(const IRECT& r) {
    if (r.IsFinite() && r.R >= r.L && r.B >= r.T) return r;
    PLOGW << "control bounds (" << r.L << ", " << r.T << ", " << r.R << ", " << r.B
          << ") are not a rectangle; using an empty one";
    // A finite but inverted rectangle collapses to zero size at its top-left corner; a non-finite
    // one becomes a default IRECT.
    return r.IsFinite() ? IRECT(r.L, r.T, r.L, r.T) : IRECT();
}
} // namespace

// At least one slot is always made, so mVals[0] is valid.
IControl::IControl(int paramIdx, int nVals) : mVals(static_cast<std::size_t>(std::max(nVals, 1))) {
    mVals[0].paramIdx = paramIdx;
}

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(checkedBounds(bounds)), mTargetRECT(mRECT), mVals(1), mActionFunc(std::move(action)) {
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
    // kNoParameter never matches, even when slots are unbound.
    return paramIdx != kNoParameter && std::any_of(mVals.begin(), mVals.end(), [paramIdx](const Val& v) {
               return v.paramIdx == paramIdx;
           });
}

double IControl::GetValue(int valIdx) const {
    return validSlot(valIdx) ? mVals[static_cast<std::size_t>(valIdx)].value : 0.0;
}

void IControl::SetValue(double normalized, int valIdx) {
    if (!validSlot(valIdx) || std::isnan(normalized)) return;
    mVals[static_cast<std::size_t>(valIdx)].value = std::clamp(normalized, 0.0, 1.0);
    SetDirty();
}

void IControl::SetValueFromDelegate(double normalized, int valIdx) {
    // While the mouse holds this control, values from the delegate are dropped.
    if (mGraphics && mGraphics->GetCapturedControl() == this) return;
    SetValue(normalized, valIdx);
}

void IControl::SetValueFromUserInput(double normalized, int valIdx) {
    if (!validSlot(valIdx) || std::isnan(normalized)) return;
    normalized = std::clamp(normalized, 0.0, 1.0);
    if (const IParam* param = GetParam(valIdx))
        normalized = param->ToNormalized(param->FromNormalized(normalized));
    SetValue(normalized, valIdx);
    // The value goes to the delegate only with a parameter and a delegate; the action function
    // runs in either case.
    if (const IParam* param = GetParam(valIdx); param && mGraphics && mGraphics->GetDelegate())
        mGraphics->GetDelegate()->SendParameterValueFromUI(GetParamIdx(valIdx), normalized);
    if (mActionFunc) mActionFunc(this);
}

const IParam* IControl::GetParam(int valIdx) const {
    const int p = GetParamIdx(valIdx);
    if (p == kNoParameter || !mGraphics || !mGraphics->GetDelegate()) return nullptr;
    return mGraphics->GetDelegate()->GetParam(p);
}

std::string IControl::GetValueText(int valIdx) const {
    std::string text;
    if (const IParam* param = GetParam(valIdx))
        param->GetDisplay(param->FromNormalized(GetValue(valIdx)), text);
    return text;
}

void IControl::SetRECT(const IRECT& bounds) {
    // The old area is marked dirty before it moves, so the vacated pixels are redrawn.
    if (mGraphics) mGraphics->SetAreaDirty(mRECT);
    mRECT = checkedBounds(bounds);
    SetDirty();
}

void IControl::SetTargetAndDrawRECTs(const IRECT& bounds) {
    SetRECT(bounds);
    mTargetRECT = mRECT;
    mMouseIsOver = false;
    BoundsChanged();
}

void IControl::Hide(bool hide) {
    // An unchanged state returns early without marking the control dirty.
    if (hide == mHide) return;
    mHide = hide;
    SetDirty();
}

void IControl::SetDisabled(bool disable) {
    if (disable == mDisabled) return;
    mDisabled = disable;
    SetDirty();
}

void IControl::SetUI(IGraphics* ui, int tag, const std::string& group) {
    mGraphics = ui;
    mTag = tag;
    mGroup = group;
}

void IControl::SetAnimation(IAnimationFunction f, double durationMs) {
    mAnimationFunc = std::move(f);
    // Without a context the start time is 0.
    mAnimationStartMs = mGraphics ? mGraphics->NowMs() : 0.0;
    mAnimationDurationMs = durationMs;
    SetDirty();
}

double IControl::GetAnimationProgress() const {
    if (!mAnimationFunc || !mGraphics) return 0.0;
    // A zero, negative or NaN duration counts as finished, giving progress 1.
    if (!(mAnimationDurationMs > 0.0)) return 1.0;
    // Starting at 1000 ms with a duration of 200, a time of 1100 ms gives 0.5.
    return (mGraphics->NowMs() - mAnimationStartMs) / mAnimationDurationMs;
}

void IControl::OnEndAnimation() {
    // The function is cleared before the end action runs, so that action may start a new
    // animation.
    mAnimationFunc = nullptr;
    SetDirty();
    if (mAnimationEndActionFunc) mAnimationEndActionFunc(this);
}

void IControl::Animate() {
    if (mAnimationFunc) {
        IAnimationFunction f = mAnimationFunc; // the function may end (and so drop) itself
        f(this);
    }
}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}

void IControl::OnMouseOver(float, float, const IMouseMod&) {
    // The control is marked dirty only when the mouse first enters.
    if (!mMouseIsOver) SetDirty();
    mMouseIsOver = true;
}

void IControl::OnMouseOut() {
    if (mMouseIsOver) SetDirty();
    mMouseIsOver = false;
}

void IControl::OnPopupMenuSelection(IPopupMenu*, int) {}

void IControl::OnTextEntryCompletion(const char* str, int valIdx) {
    const IParam* param = GetParam(valIdx);
    double plain = 0.0;
    // Text the parameter cannot parse leaves the value as it is.
    if (!param || !str || !param->TryStringToValue(str, plain)) return;
    // A non-null parameter implies an attached context with a delegate.
    IEditorDelegate* dlg = mGraphics->GetDelegate();
    const int p = GetParamIdx(valIdx);
    // The edit is wrapped as one gesture, so the host sees a begin, the change and an end.
    dlg->BeginInformHostOfParamChangeFromUI(p);
    SetValueFromUserInput(param->ToNormalized(plain), valIdx);
    dlg->EndInformHostOfParamChangeFromUI(p);
}

void IControl::PromptUserInput(const IRECT& rect, const IText& text, int valIdx) {
    // Nothing opens without a context or a parameter for the slot.
    if (!mGraphics || !GetParam(valIdx)) return;
    mGraphics->CreateTextEntry(*this, text, rect, GetValueText(valIdx), valIdx);
}

} // namespace iplug::igraphics
