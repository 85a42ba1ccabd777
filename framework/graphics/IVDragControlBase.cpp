/*
 * Shared drag-control behaviour. The constructor and BoundsChanged keep the label, widget and
 * value rectangles in step with the bounds, and painting draws them in a fixed order. The mouse
 * handlers deal with clicks and hover on the value text first, then pass the event on to the knob
 * base.
 */
#include "framework/graphics/IVDragControlBase.h"

namespace iplug::igraphics {

// The label is never placed inside the widget, and the style decides whether the cursor hides
// during a drag.
IVDragControlBase::IVDragControlBase(const IRECT& bounds, int paramIdx, const std::string& label,
                                     const IVStyle& style, bool valueIsEditable, bool valueInWidget,
                                     EDirection direction, double gearing)
    : IKnobControlBase(bounds, paramIdx, direction, gearing),
      IVectorBase(style, label, false, valueInWidget),
      mValueIsEditable(valueIsEditable) {
    SetHideCursorOnDrag(style.hideCursor);
    MakeRects(mRECT);
}

void IVDragControlBase::BoundsChanged() {
    MakeRects(mRECT);
    SetTargetRECT(mRECT);
    SetMouseIsOver(false);
    SetDirty();
}

void IVDragControlBase::PaintControl(IDrawBackend& g) {
    const float blend = GetBlend();
    g.FillRect(mStyle.GetColor(kBG), mRECT, blend);
    DrawLabel(g, blend);
    PaintWidget(g);
    DrawValue(g, valueDisplay(), mValueMouseOver, blend);
}

void IVDragControlBase::OnMouseDown(float x, float y, const IMouseMod& mod) {
    // Only a click on value text that is shown and editable opens the entry; returning before the
    // base call means no drag starts.
    if (mValueIsEditable && mStyle.showValue && mValueBounds.Contains(x, y)) {
        PromptUserInput(mValueBounds, mStyle.valueText);
        return;
    }
    IKnobControlBase::OnMouseDown(x, y, mod);
}

void IVDragControlBase::OnMouseOver(float x, float y, const IMouseMod& mod) {
    const bool over = mValueIsEditable && mValueBounds.Contains(x, y);
    // Repaints only when the hover state flips, so moving within the value text, or outside it,
    // causes no redraw.
    if (over != mValueMouseOver) SetDirty();
    mValueMouseOver = over;
    IKnobControlBase::OnMouseOver(x, y, mod);
}

void IVDragControlBase::OnMouseOut() {
    if (mValueMouseOver) SetDirty();
    mValueMouseOver = false;
    IKnobControlBase::OnMouseOut();
}

} // namespace iplug::igraphics
