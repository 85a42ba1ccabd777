/*
 * Implements the checking half of IDrawBackend. Each public drawing call validates its numbers and
 * rectangle, drops calls that would draw nothing, and forwards the rest to the matching protected
 * do* hook that a concrete back end supplies. Problems are logged through plog, but only the first
 * one per frame, because BeginFrame resets the warned flag. MeasureText and InkBounds give
 * fallback answers that back ends may override.
 */
#include "framework/graphics/IDrawBackend.h"

#include "plog/Log.h"

#include <cmath>
#include <cstring>

namespace iplug::igraphics {

IDrawBackend::~IDrawBackend() = default;

// Only the first problem after BeginFrame reaches the log; later ones in the same frame are
// dropped silently.
void IDrawBackend::warnOnce(const char* call, const char* what) {
    if (mWarned) return;
    mWarned = true;
    PLOGW << "graphics: " << call << " skipped: " << what;
}

// A non-finite or inverted rectangle warns, while an empty one is refused without a warning.
bool IDrawBackend::acceptRect(const IRECT& rect, const char* call) {
    if (!rect.IsFinite()) {
        warnOnce(call, "rectangle is not finite");
        return false;
    }
    if (rect.R < rect.L || rect.B < rect.T) {
        warnOnce(call, "rectangle is inverted");
        return false;
    }
    return !rect.Empty();
}

bool IDrawBackend::acceptNumbers(std::initializer_list<float> values, const char* call) {
    for (float v : values)
        if (!std::isfinite(v)) {
            warnOnce(call, "a value is not finite");
            return false;
        }
    return true;
}

void IDrawBackend::BeginFrame(const IRECT& area, float scale) {
    // Reset before the scale check, so a bad scale here is itself logged and counts as this
    // frame's one warning.
    mWarned = false;
    // The negated form rejects NaN, infinity, zero and negatives alike; the frame then goes on at
    // scale 1, and a non-finite area is replaced by a default IRECT.
    if (!(std::isfinite(scale) && scale > 0.f)) {
        warnOnce("BeginFrame", "scale is not positive");
        scale = 1.f;
    }
    doBeginFrame(area.IsFinite() ? area : IRECT(), scale);
}

void IDrawBackend::EndFrame() { doEndFrame(); }

void IDrawBackend::FillRect(const IColor& color, const IRECT& rect, float blend) {
    // blend is tested for finiteness before the <= 0 test because NaN <= 0 is false, so a NaN
    // blend would otherwise slip through to the back end.
    if (!acceptNumbers({blend}, "FillRect") || !acceptRect(rect, "FillRect") || blend <= 0.f) return;
    doFillRect(color, rect, blend);
}

void IDrawBackend::DrawText(const IText& text, const char* str, const IRECT& rect, float blend) {
    // A null or empty string draws nothing without a warning, as does a text size of zero or less;
    // the angle only has to be finite.
    if (!str || !*str || !acceptNumbers({blend, text.mSize, text.mAngle}, "DrawText") ||
        !acceptRect(rect, "DrawText") || blend <= 0.f || text.mSize <= 0.f)
        return;
    doDrawText(text, str, rect, blend);
}

void IDrawBackend::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, float blend,
                           float thickness) {
    // Arcs take no rectangle; a radius or thickness of zero or less is skipped silently, and the
    // angles only have to be finite.
    if (!acceptNumbers({cx, cy, r, a1, a2, blend, thickness}, "DrawArc") || blend <= 0.f || r <= 0.f ||
        thickness <= 0.f)
        return;
    doDrawArc(color, cx, cy, r, a1, a2, blend, thickness);
}

void IDrawBackend::DrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin,
                                  float rMax, float blend, float thickness) {
    // Unlike DrawArc, rMin and rMax only have to be finite, so a zero or reversed span is passed
    // on to the back end.
    if (!acceptNumbers({cx, cy, angle, rMin, rMax, blend, thickness}, "DrawRadialLine") || blend <= 0.f ||
        thickness <= 0.f)
        return;
    doDrawRadialLine(color, cx, cy, angle, rMin, rMax, blend, thickness);
}

void IDrawBackend::DrawSVG(const ISVG& svg, const IRECT& rect, float blend) {
    if (!svg.IsValid() || !acceptNumbers({blend}, "DrawSVG") || !acceptRect(rect, "DrawSVG") || blend <= 0.f)
        return;
    doDrawSVG(svg, rect, blend);
}

// Example: 14 px text and "hello" give 0.6 * 14 * 5 = 42; strlen counts bytes, so a multibyte
// UTF-8 character counts more than once.
float IDrawBackend::MeasureText(const IText& text, const char* str) {
    // a monospaced estimate: 0.6 em per character
    return str ? 0.6f * text.mSize * static_cast<float>(std::strlen(str)) : 0.f;
}

// With this empty answer, IGraphics::measure records an empty drawn rectangle, so only the layout
// rectangle counts for redraws.
IRECT IDrawBackend::InkBounds(float, const std::function<void(IDrawBackend&)>&) { return {}; }

} // namespace iplug::igraphics
