/*
 * A multi-state switch. The number of states comes from the parameter's step count, each click
 * advances the value by one state and wraps around, and mPressed, held between mouse down and
 * mouse up, selects the pressed fill. The value text falls back to on or off when the control
 * gives none.
 */
#include "framework/graphics/IVSwitchControl.h"

#include "framework/core/IParam.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

IVSwitchControl::IVSwitchControl(const IRECT& bounds, int paramIdx, const std::string& label,
                                 const IVStyle& style, bool valueInButton)
    : IControl(bounds, paramIdx), IVectorBase(style, label, false, valueInButton) {
    MakeRects(mRECT);
}

int IVSwitchControl::NStates() const {
    const IParam* p = GetParam();
    // Step count plus one, never below 2; without a parameter there are two states.
    return p ? std::max(2, p->GetStepCount() + 1) : 2;
}

void IVSwitchControl::BoundsChanged() {
    MakeRects(mRECT);
    SetTargetRECT(mRECT);
    SetMouseIsOver(false);
    SetDirty();
}

void IVSwitchControl::PaintControl(IDrawBackend& g) {
    const float blend = GetBlend();
    g.FillRect(mStyle.GetColor(kBG), mRECT, blend);
    DrawLabel(g, blend);
    PaintWidget(g);
    if (mStyle.showValue) {
        std::string text = GetValueText();
        // Empty value text falls back to on at 0.5 and above, and off below.
        if (text.empty()) text = GetValue() >= 0.5 ? "on" : "off";
        g.DrawText(mStyle.valueText, text.c_str(), mValueBounds, blend);
    }
}

void IVSwitchControl::PaintWidget(IDrawBackend& g) {
    const float blend = GetBlend();
    const EVColor fill = mPressed ? kPR : GetMouseIsOver() ? kHL : kFG;
    g.FillRect(mStyle.GetColor(fill), mWidgetBounds, blend);
    DrawFrame(g, mWidgetBounds, blend);
}

void IVSwitchControl::OnMouseDown(float, float, const IMouseMod&) {
    const int n = NStates();
    // Rounds to the nearest state, so an in-between value snaps before stepping: with 3 states a
    // value of 0.6 is state 1, the click sets (2 % 3) / 2 = 1.0, and the click after that wraps to
    // 0.
    const int current = static_cast<int>(std::lround(GetValue() * (n - 1)));
    mPressed = true;
    SetValueFromUserInput(static_cast<double>((current + 1) % n) / (n - 1));
}

void IVSwitchControl::OnMouseUp(float, float, const IMouseMod&) {
    mPressed = false;
    // Only the pressed flag changes here, so the repaint is requested explicitly.
    SetDirty();
}

} // namespace iplug::igraphics
