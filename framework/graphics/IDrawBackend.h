// The small drawing interface every control draws through: five calls, each with a blend weight.
#pragma once

#include "framework/graphics/IColor.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/ISVG.h"
#include "framework/graphics/IText.h"

#include <functional>

namespace iplug::igraphics {

// Angles are in degrees, 0 straight up, growing clockwise; coordinates are design pixels. The public
// calls check their arguments (a non-finite number or an inverted rectangle draws nothing and is
// reported once per frame as a warning; an empty rectangle, a blend of 0 or less draws nothing) and
// hand the rest to the back end. Editor thread.
class IDrawBackend {
public:
    virtual ~IDrawBackend();

    // One frame: everything until EndFrame lands inside area (design pixels), which is cleared first,
    // and is drawn at scale.
    void BeginFrame(const IRECT& area, float scale);
    void EndFrame();

    void FillRect(const IColor& color, const IRECT& rect, float blend);
    // Lines split at '\n'; aligned in rect as the text record says.
    void DrawText(const IText& text, const char* str, const IRECT& rect, float blend);
    // Strokes the circular arc from a1 clockwise to a2.
    void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, float blend,
                 float thickness);
    // Strokes the line from radius rMin to rMax along angle.
    void DrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax,
                        float blend, float thickness);
    // The whole image scaled to fit rect, keeping its proportions, centred; an empty image draws nothing.
    void DrawSVG(const ISVG& svg, const IRECT& rect, float blend);

    // Width of one line of text in design pixels.
    virtual float MeasureText(const IText& text, const char* str);

    // The device pixels paint would draw on at scale, as a rectangle in design pixels; empty when it
    // draws nothing. paint draws onto a back end that only measures, outside any frame. A back end that
    // cannot tell answers an empty rectangle (this one).
    virtual IRECT InkBounds(float scale, const std::function<void(IDrawBackend&)>& paint);
    // True on the back end InkBounds hands to paint: what is drawn there is never shown.
    bool IsInkPass() const { return mInkPass; }

protected:
    void SetInkPass(bool on) { mInkPass = on; }

    virtual void doBeginFrame(const IRECT& area, float scale) = 0;
    virtual void doEndFrame() = 0;
    virtual void doFillRect(const IColor& color, const IRECT& rect, float blend) = 0;
    virtual void doDrawText(const IText& text, const char* str, const IRECT& rect, float blend) = 0;
    virtual void doDrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, float blend,
                           float thickness) = 0;
    virtual void doDrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin,
                                  float rMax, float blend, float thickness) = 0;
    virtual void doDrawSVG(const ISVG& svg, const IRECT& rect, float blend) = 0;

private:
    bool acceptRect(const IRECT& rect, const char* call);
    bool acceptNumbers(std::initializer_list<float> values, const char* call);
    void warnOnce(const char* call, const char* what);

    bool mWarned = false;
    bool mInkPass = false;
};

} // namespace iplug::igraphics
