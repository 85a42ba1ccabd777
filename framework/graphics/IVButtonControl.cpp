/*
 * A vector button drawn as a background, a widget and a label. Pressing sets the control's value
 * to 1 and runs the click action, and releasing sets it back to 0. Painting picks the fill colour
 * from that value and the hover state. While the control animates, a highlight square grows from
 * the context's splash point and fades out.
 */
#include "framework/graphics/IVButtonControl.h"

#include "framework/graphics/IGraphics.h"

#include <algorithm>

namespace iplug::igraphics {

IVButtonControl::IVButtonControl(const IRECT& bounds, IActionFunction action, const std::string& label,
                                 const IVStyle& style, bool labelInButton, bool valueInButton, EVShape shape)
    : IControl(bounds),
      IVectorBase(style, label, labelInButton, valueInButton),
      mClickAction(std::move(action)),
      mShape(shape) {
    // Cleared before MakeRects so that no value band is cut from the bounds; the button shows no
    // value text.
    mHasValue = false;
    MakeRects(mRECT);
}

void IVButtonControl::BoundsChanged() {
    MakeRects(mRECT);
    SetTargetRECT(mRECT);
    SetMouseIsOver(false);
    SetDirty();
}

void IVButtonControl::PaintControl(IDrawBackend& g) {
    const float blend = GetBlend();
    g.FillRect(mStyle.GetColor(kBG), mRECT, blend);
    PaintWidget(g);
    DrawLabel(g, blend);
}

void IVButtonControl::PaintWidget(IDrawBackend& g) {
    const float blend = GetBlend();
    const IRECT& w = mWidgetBounds;
    // The pressed colour while the value is above 0.5 (held down), otherwise the highlight under
    // the mouse, otherwise the foreground.
    const EVColor fill = GetValue() > 0.5 ? kPR : GetMouseIsOver() ? kHL : kFG;
    if (mShape == EVShape::Ellipse) {
        const float r = std::min(w.W(), w.H()) * 0.5f;
        // For a 40 x 20 widget r is 10, so the full circle has radius 5 and thickness 10.
        g.DrawArc(mStyle.GetColor(fill), w.MW(), w.MH(), r * 0.5f, 0.f, 360.f, blend, r);
    } else {
        g.FillRect(mStyle.GetColor(fill), w, blend);
        DrawFrame(g, w, blend);
    }
    if (IsAnimating() && GetUI()) {
        // a square growing from the click point, fading as it grows, kept inside the button
        const double p = std::clamp(GetAnimationProgress(), 0.0, 1.0);
        // h grows from 0 to the longer side: at p = 0.5 on a 60 x 20 button h is 30, so the square
        // is 60 across before the intersection trims it to the widget.
        const float h = static_cast<float>(p) * std::max(w.W(), w.H());
        const float x = GetUI()->GetSplashX(), y = GetUI()->GetSplashY();
        const IRECT splash = IRECT(x - h, y - h, x + h, y + h).Intersect(w);
        g.FillRect(mStyle.GetColor(kHL), splash, blend * static_cast<float>(1.0 - p));
    }
}

void IVButtonControl::OnMouseDown(float, float, const IMouseMod&) {
    // The value is set before the action runs, so the action sees the pressed value; OnMouseUp
    // sets it back to 0.
    SetValue(1.0);
    if (mClickAction) mClickAction(this);
}

void IVButtonControl::OnMouseUp(float, float, const IMouseMod&) { SetValue(0.0); }

} // namespace iplug::igraphics
