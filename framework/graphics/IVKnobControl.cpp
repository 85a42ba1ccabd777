/*
 * Draws a rotary knob as a shadow arc over the whole travel, a coloured arc between the anchor and
 * the current angle, and a pointer line. The value text gets the parameter's unit appended.
 */
#include "framework/graphics/IVKnobControl.h"

#include "framework/core/IParam.h"

#include <algorithm>

namespace iplug::igraphics {

IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const std::string& label,
                             const IVStyle& style, bool valueIsEditable, bool valueInWidget, float a1,
                             float a2, float aAnchor, EDirection direction, double gearing)
    : IVDragControlBase(bounds, paramIdx, label, style, valueIsEditable, valueInWidget, direction, gearing),
      mAngle1(a1),
      mAngle2(a2),
      mAnchorAngle(aAnchor) {}

std::string IVKnobControl::valueDisplay() const {
    std::string text = GetValueText();
    // The unit is added only when there is a parameter, its label is not empty and the value text
    // is not empty; a value text of 3.5 with unit dB reads "3.5 dB".
    if (const IParam* p = GetParam(); p && *p->GetLabel() && !text.empty())
        text += std::string(" ") + p->GetLabel();
    return text;
}

void IVKnobControl::PaintWidget(IDrawBackend& g) {
    const float blend = GetBlend();
    const float r = std::min(mWidgetBounds.W(), mWidgetBounds.H()) * 0.5f - 2.f;
    const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
    // Maps the value linearly onto the travel: with the defaults -135 and 135, a value of 0.5
    // gives 0 degrees.
    const float a = mAngle1 + (mAngle2 - mAngle1) * static_cast<float>(GetValue());
    g.DrawArc(mStyle.GetColor(kSH), cx, cy, r, mAngle1, mAngle2, blend, 2.f);
    // Skipped at the anchor, so no zero-length arc is drawn; min and max let the arc run to either
    // side of the anchor.
    if (a != mAnchorAngle)
        g.DrawArc(mStyle.GetColor(kX1), cx, cy, r, std::min(a, mAnchorAngle), std::max(a, mAnchorAngle),
                  blend, 2.f);
    g.DrawRadialLine(mStyle.GetColor(kFR), cx, cy, a, 0.f, r, blend, 2.f);
}

} // namespace iplug::igraphics
