/*
 * Lays out and draws the parts that vector controls share. MakeRects splits a control's rectangle
 * into label, widget and value rectangles, and the draw helpers paint into them. Controls call
 * MakeRects from their constructor and again when their bounds change. mHasValue must be set
 * before the first call to take effect.
 */
#include "framework/graphics/IVectorBase.h"

namespace iplug::igraphics {

IVectorBase::IVectorBase(const IVStyle& style, const std::string& label, bool labelInWidget,
                         bool valueInWidget)
    : mStyle(style), mLabelStr(label), mLabelInWidget(labelInWidget), mValueInWidget(valueInWidget) {}

IVectorBase::~IVectorBase() = default;

IRECT IVectorBase::MakeRects(const IRECT& parent) {
    IRECT rest = parent;
    // A label band is reserved only when the style shows labels and the label is not empty.
    const bool label = mStyle.showLabel && !mLabelStr.empty();
    if (label && !mLabelInWidget) {
        // The band is capped by the remaining height: a 14-point label takes 18, but a 10-high
        // control gives the label all 10 and leaves the widget none.
        const float h = std::min(mStyle.labelText.mSize + 4.f, rest.H());
        mLabelBounds = {rest.L, rest.T, rest.R, rest.T + h};
        rest.T += h;
    } else {
        // An empty band on the top edge, so DrawLabel sees zero height.
        mLabelBounds = {rest.L, rest.T, rest.R, rest.T};
    }
    if (mHasValue && mStyle.showValue && !mValueInWidget) {
        const float h = std::min(mStyle.valueText.mSize + 4.f, rest.H());
        mValueBounds = {rest.L, rest.B - h, rest.R, rest.B};
        rest.B -= h;
    } else {
        mValueBounds = {rest.L, rest.B, rest.R, rest.B};
    }
    // A fraction of 0.6 on a 100 x 50 rest shrinks it by 20 on each side and 10 above and below,
    // leaving a 60 x 30 widget at its centre.
    const float f = std::clamp(mStyle.widgetFrac, 0.f, 1.f);
    const float padX = rest.W() * (1.f - f) * 0.5f, padY = rest.H() * (1.f - f) * 0.5f;
    mWidgetBounds = rest.GetPadded(-padX, -padY, -padX, -padY);
    // A label or value drawn inside the widget shares the widget rectangle instead of taking a
    // band.
    if (label && mLabelInWidget) mLabelBounds = mWidgetBounds;
    if (mHasValue && mStyle.showValue && mValueInWidget) mValueBounds = mWidgetBounds;
    return mWidgetBounds;
}

void IVectorBase::DrawLabel(IDrawBackend& g, float blend) const {
    if (mLabelBounds.H() != 0.f && mStyle.showLabel && !mLabelStr.empty())
        g.DrawText(mStyle.labelText, mLabelStr.c_str(), mLabelBounds, blend);
}

void IVectorBase::DrawValue(IDrawBackend& g, const std::string& text, bool mouseOver, float blend) const {
    if (mouseOver) g.FillRect(kValueMouseOverColor, mValueBounds, blend);
    if (mStyle.showValue && !text.empty()) g.DrawText(mStyle.valueText, text.c_str(), mValueBounds, blend);
}

void IVectorBase::DrawFrame(IDrawBackend& g, const IRECT& r, float blend) const {
    if (!mStyle.drawFrame) return;
    // The thickness is capped at half the width and half the height, so opposite strips never
    // cross the middle.
    const float t = std::min({mStyle.frameThickness, r.W() * 0.5f, r.H() * 0.5f});
    const IColor& c = mStyle.GetColor(kFR);
    g.FillRect(c, {r.L, r.T, r.R, r.T + t}, blend);
    g.FillRect(c, {r.L, r.B - t, r.R, r.B}, blend);
    // The side strips run between the top and bottom strips, so each corner is painted once, which
    // matters when blend is below 1.
    g.FillRect(c, {r.L, r.T + t, r.L + t, r.B - t}, blend);
    g.FillRect(c, {r.R - t, r.T + t, r.R, r.B - t}, blend);
}

} // namespace iplug::igraphics
