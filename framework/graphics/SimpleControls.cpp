/*
 * Three small controls. The first is a coloured panel that takes no mouse input and can have a
 * one-pixel frame. The second draws an SVG over its whole rectangle. The third is a corner grip
 * whose colour follows its drag and hover state, with mDragging set between mouse down and mouse
 * up.
 */
#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/IDrawBackend.h"
#include "framework/graphics/IPanelControl.h"
#include "framework/graphics/ISVGControl.h"

namespace iplug::igraphics {

// ---------------------------------------------------------------- IPanelControl

IPanelControl::IPanelControl(const IRECT& bounds, const IColor& color, bool drawFrame,
                             const IColor& frameColor)
    : IControl(bounds), mColor(color), mDrawFrame(drawFrame), mFrameColor(frameColor) {
    // The panel takes no mouse input.
    SetIgnoreMouse(true);
}

void IPanelControl::PaintControl(IDrawBackend& g) {
    const float blend = GetBlend();
    g.FillRect(mColor, mRECT, blend);
    if (!mDrawFrame) return;
    const IRECT& r = mRECT;
    // The frame is one pixel thick, with strips laid out as in DrawFrame: the sides are inset by
    // one so that each corner is covered once.
    g.FillRect(mFrameColor, {r.L, r.T, r.R, r.T + 1.f}, blend);
    g.FillRect(mFrameColor, {r.L, r.B - 1.f, r.R, r.B}, blend);
    g.FillRect(mFrameColor, {r.L, r.T + 1.f, r.L + 1.f, r.B - 1.f}, blend);
    g.FillRect(mFrameColor, {r.R - 1.f, r.T + 1.f, r.R, r.B - 1.f}, blend);
}

// ---------------------------------------------------------------- ISVGControl

ISVGControl::ISVGControl(const IRECT& bounds, const ISVG& svg) : IControl(bounds), mSVG(svg) {}

void ISVGControl::PaintControl(IDrawBackend& g) { g.DrawSVG(mSVG, mRECT, GetBlend()); }

// ---------------------------------------------------------------- ICornerResizerControl

ICornerResizerControl::ICornerResizerControl(const IRECT& bounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
    : IControl(bounds), mSize(size), mColor(color), mMouseOverColor(mouseOverColor), mDragColor(dragColor) {}

const IColor& ICornerResizerControl::CurrentColor() const {
    // The dragging colour wins over the hover colour, and the hover colour over the normal one.
    return mDragging ? mDragColor : GetMouseIsOver() ? mMouseOverColor : mColor;
}

void ICornerResizerControl::PaintControl(IDrawBackend& g) {
    // three grip lines across the corner, parallel to the diagonal from bottom left to top right
    const IRECT& r = mRECT;
    // The grip is sized from the smaller side, so a non-square rectangle still gets a square grip
    // in its bottom-right corner.
    const float s = std::min(r.W(), r.H());
    for (int i = 1; i <= 3; ++i) {
        // For a 20 x 20 rectangle d is 5, 10 and 15.
        const float d = s * 0.25f * static_cast<float>(i);
        // a line through the point d from the corner on the diagonal, from edge to edge
        const float cx = r.R - d * 0.5f, cy = r.B - d * 0.5f;
        g.DrawRadialLine(CurrentColor(), cx, cy, 45.f, -d * 0.7071f, d * 0.7071f, GetBlend(), 1.5f);
    }
}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&) {
    // Only the colour depends on mDragging, so a repaint is all that is needed.
    mDragging = true;
    SetDirty();
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&) {
    mDragging = false;
    SetDirty();
}

} // namespace iplug::igraphics
