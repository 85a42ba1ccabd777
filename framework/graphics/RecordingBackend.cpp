/*
 * Each drawing override appends one Call holding the arguments it received. Each frame start
 * counts the frame and keeps its area and scale. Nothing is drawn.
 */
#include "framework/graphics/RecordingBackend.h"

namespace iplug::igraphics {

void RecordingBackend::doBeginFrame(const IRECT& area, float scale) {
    ++frames;
    lastFrameArea = area;
    lastFrameScale = scale;
}

void RecordingBackend::doFillRect(const IColor& color, const IRECT& rect, float blend) {
    // args, str and text stay empty; a rectangle fill is described by its colour, rectangle and
    // blend alone.
    calls.push_back({Kind::FillRect, color, rect, {}, {}, {}, blend});
}

void RecordingBackend::doDrawText(const IText& text, const char* str, const IRECT& rect, float blend) {
    // The recorded colour is the text's foreground colour, and the full IText is kept beside the
    // string.
    calls.push_back({Kind::Text, text.mFGColor, rect, {}, str, text, blend});
}

void RecordingBackend::doDrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                                 float blend, float thickness) {
    // The arc geometry goes into args in the order cx, cy, r, a1, a2, thickness, and rect stays
    // empty.
    calls.push_back({Kind::Arc, color, {}, {cx, cy, r, a1, a2, thickness}, {}, {}, blend});
}

void RecordingBackend::doDrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin,
                                        float rMax, float blend, float thickness) {
    calls.push_back({Kind::RadialLine, color, {}, {cx, cy, angle, rMin, rMax, thickness}, {}, {}, blend});
}

void RecordingBackend::doDrawSVG(const ISVG& svg, const IRECT& rect, float blend) {
    // No colour is recorded for an SVG; str holds its name.
    calls.push_back({Kind::SVG, {}, rect, {}, svg.GetName(), {}, blend});
}

} // namespace iplug::igraphics
