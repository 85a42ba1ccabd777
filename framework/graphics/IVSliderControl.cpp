/*
 * Draws a linear slider as a shadow track, a filled part from the track start up to the value, and
 * an optional square handle at the value. The track rectangle is computed on demand from the
 * widget bounds, the direction, the track size and the two end insets. Its length along the
 * direction is what the drag base is given as the full travel.
 */
#include "framework/graphics/IVSliderControl.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {
// Negative and non-finite sizes and insets become 0.
float nonNegative(float v) { return std::isfinite(v) ? std::max(v, 0.f) : 0.f; }
} // namespace

IVSliderControl::IVSliderControl(const IRECT& bounds, int paramIdx, const std::string& label,
                                 const IVStyle& style, bool valueIsEditable, EDirection direction,
                                 double gearing, float handleSize, float trackSize)
    : IVDragControlBase(bounds, paramIdx, label, style, valueIsEditable, false, direction, gearing),
      mHandleSize(nonNegative(handleSize)),
      mTrackSize(nonNegative(trackSize)) {}

void IVSliderControl::SetTrackEndInsets(float start, float end) {
    mTrackStartInset = nonNegative(start);
    mTrackEndInset = nonNegative(end);
    // The insets change the track but not the bounds, so only a repaint is needed.
    SetDirty();
}

IRECT IVSliderControl::GetTrackBounds() const {
    const IRECT& w = mWidgetBounds;
    if (mDirection == EDirection::Vertical) {
        // Both ends are clamped so the track never inverts: on a widget from 0 to 100 high with
        // start inset 80 and end inset 40, t is 40 and b is max(20, 40) = 40, a zero-length track.
        const float t = std::min(w.T + mTrackEndInset, w.B), b = std::max(w.B - mTrackStartInset, t);
        return {w.MW() - mTrackSize, t, w.MW() + mTrackSize, b};
    }
    const float l = std::min(w.L + mTrackStartInset, w.R), r = std::max(w.R - mTrackEndInset, l);
    return {l, w.MH() - mTrackSize, r, w.MH() + mTrackSize};
}

float IVSliderControl::GetDragLength() const {
    const IRECT t = GetTrackBounds();
    // Measured along the direction only, so the track's thickness plays no part.
    return mDirection == EDirection::Vertical ? t.H() : t.W();
}

void IVSliderControl::PaintWidget(IDrawBackend& g) {
    const float blend = GetBlend();
    const IRECT track = GetTrackBounds();
    const float v = static_cast<float>(GetValue());
    g.FillRect(mStyle.GetColor(kSH), track, blend);
    IRECT filled = track;
    float px, py; // where the value sits on the track
    if (mDirection == EDirection::Vertical) {
        // A vertical slider fills upward from the bottom: a 100-high track at value 0.25 fills its
        // lowest 25.
        filled.T = track.B - track.H() * v;
        px = track.MW();
        py = filled.T;
    } else {
        filled.R = track.L + track.W() * v;
        px = filled.R;
        py = track.MH();
    }
    g.FillRect(mStyle.GetColor(kX1), filled, blend);
    if (mHandleSize > 0.f) {
        const float h = mHandleSize * 0.5f;
        const IRECT handle{px - h, py - h, px + h, py + h};
        // The handle uses the highlight colour under the mouse, the foreground colour otherwise.
        g.FillRect(GetMouseIsOver() ? mStyle.GetColor(kHL) : mStyle.GetColor(kFG), handle, blend);
        DrawFrame(g, handle, blend);
    }
}

} // namespace iplug::igraphics
