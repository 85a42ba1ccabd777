/*
 * Draws the knob as layers over the framework knob's value and mouse handling: the shadow ring and
 * end ticks, the value arc from the anchor to the current angle, then the anchor tick and pointer.
 * BoundsChanged only marks arcRect dirty, and PaintWidget recomputes it through updateArcRect
 * before drawing, so the centring shift is computed once per bounds change.
 */
#include "plimo/ArcKnob.h"

#include <algorithm>
#include <cmath>

namespace plimo {

using namespace iplug::igraphics;

namespace {
float radians(float degrees) { return degrees / 180.f * 3.1415927f; }
} // namespace

ArcKnob::ArcKnob(const IRECT& bounds, int paramIdx, const std::string& label, const IVStyle& style,
                 float anchorThickness, float endThickness, float pointerThickness, float startAngle,
                 float endAngle, float anchorAngle, float centreArc, double gearing)
    : IVKnobControl(bounds, paramIdx, label, style, true, false, startAngle, endAngle, anchorAngle,
                    EDirection::Vertical, gearing),
      pointerThickness(pointerThickness),
      endThickness(endThickness),
      anchorThickness(anchorThickness),
      centreArc(centreArc) {}

void ArcKnob::BoundsChanged() {
    IVKnobControl::BoundsChanged();
    arcRectDirty = true;
}

void ArcKnob::updateArcRect() {
    arcRect = mWidgetBounds;
    if (centreArc != 0.f) {
        const float s = radians(std::fabs(mAngle1)), e = radians(std::fabs(mAngle2));
        const float lo = std::min(s, e), hi = std::max(s, e);
        // f is non-zero only when both ends lie on the same side of the top. For -135 to 135 it is
        // 0, and the shift is (cos 135° + 1) x radius / 2, about 0.146 x radius, which is 7.3 px
        // for a 100 px widget. T and B move by the same amount, so the size is kept.
        const float f = mAngle1 * mAngle2 >= 0.f ? 1.f - std::cos(lo) : 0.f;
        const float shift =
            (std::cos(hi) + 1.f - f) * (std::min(mWidgetBounds.W(), mWidgetBounds.H()) * 0.5f) * 0.5f;
        arcRect.T += shift;
        arcRect.B += shift;
    }
    arcRectDirty = false;
}

void ArcKnob::PaintWidget(IDrawBackend& g) {
    if (arcRectDirty) updateArcRect();
    const float blend = GetBlend();
    const float u = std::min(arcRect.W(), arcRect.H()) * 0.5f;
    const float cx = arcRect.MW(), cy = arcRect.MH();
    // The angle is interpolated in double from the start to the end of the travel by the knob's
    // value.
    const float a = static_cast<float>(static_cast<double>(mAngle1) +
                                       static_cast<double>(mAngle2 - mAngle1) * GetValue());
    // m runs from 0 at the anchor to 1 at the nearer end. For -135 to 135 with the anchor at -135,
    // a value of 0.5 gives a = 0 and m = 135 / 270 = 0.5.
    float m = 0.f;
    if (a > mAnchorAngle)
        m = mAngle2 == mAnchorAngle ? 1.f : (a - mAnchorAngle) / (mAngle2 - mAnchorAngle);
    else if (a < mAnchorAngle)
        m = mAnchorAngle == mAngle1 ? 1.f : (mAnchorAngle - a) / (mAnchorAngle - mAngle1);
    // Each thickness is capped at u - 0.5, and r puts the stroke's middle so that its outer edge
    // stays at u.
    const float t = std::min(u - 0.5f, anchorThickness) * (1.f - m) + std::min(u - 0.5f, endThickness) * m;
    const float r = u - t * 0.5f;

    const IColor& shadow = mStyle.GetColor(kSH);
    if (drawTrack) {
        g.DrawArc(shadow, cx, cy, r, mAngle1, mAngle2, blend, t);
        if (drawEndTicks) {
            g.DrawRadialLine(shadow, cx, cy, mAngle1, u - t, u, blend, tickThickness);
            g.DrawRadialLine(shadow, cx, cy, mAngle2, u - t, u, blend, tickThickness);
        }
    }
    if (a != mAnchorAngle)
        g.DrawArc(mStyle.GetColor(kX1), cx, cy, r, std::min(a, mAnchorAngle), std::max(a, mAnchorAngle),
                  blend, t);
    if (pointerThickness > 0.f) {
        const IColor& frame = mStyle.GetColor(kFR);
        if (drawEndTicks) g.DrawRadialLine(frame, cx, cy, mAnchorAngle, u - t, u, blend, tickThickness);
        const float pt = drawEndTicks ? std::max(pointerThickness, tickThickness) : pointerThickness;
        g.DrawRadialLine(frame, cx, cy, a, u - t, u, blend, pt);
    }
}

} // namespace plimo
