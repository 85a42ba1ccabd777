/*
 * Turns mouse drags and wheel steps into a normalized value from 0 to 1, passed on through
 * SetValueFromUserInput. A press records the current value and starts a drag. Each drag event then
 * adds its movement, divided by the drag length times the gearing, to that running value. Release
 * ends the drag and shows the pointer again if it was hidden. Wheel steps are ignored while a drag
 * lasts.
 */
#include "framework/graphics/IKnobControlBase.h"

#include "framework/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
    : IControl(bounds, paramIdx),
      mDirection(direction),
      mGearing(std::isfinite(gearing) && gearing > 0.0 ? gearing : 1.0) {}

float IKnobControlBase::GetDragLength() const {
    return mDirection == EDirection::Vertical ? mRECT.H() : mRECT.W();
}

void IKnobControlBase::OnMouseDown(float, float, const IMouseMod&) {
    mMouseDragValue = GetValue();
    mDragging = true;
    if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true);
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&) {
    if (mDragging && mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(false);
    mDragging = false;
}

void IKnobControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) {
    if (!mDragging) return;
    const float length = GetDragLength();
    // A zero, negative or NaN length would make the step infinite or NaN, so the event is dropped.
    if (!(length > 0.f)) return;
    // Up is negative dY, so it raises the value: with height 100 and gearing 4, dY -50 adds 50/400
    // = 0.125.
    const double delta = mDirection == EDirection::Vertical ? -dY : dX;
    mMouseDragValue = std::clamp(mMouseDragValue + delta / (length * mGearing), 0.0, 1.0);
    SetValueFromUserInput(mMouseDragValue);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    if (mDragging || !std::isfinite(d)) return;
    const double step = mod.C ? kWheelStep / 10.0 : kWheelStep;
    SetValueFromUserInput(std::clamp(GetValue() + d * step, 0.0, 1.0));
}

} // namespace iplug::igraphics
