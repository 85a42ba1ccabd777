// A drawing back end that lists the calls it gets with their arguments, for tests.
#pragma once

#include "framework/graphics/IDrawBackend.h"

#include <string>
#include <vector>

namespace iplug::igraphics {

class RecordingBackend : public IDrawBackend {
public:
    enum class Kind { FillRect, Text, Arc, RadialLine, SVG };

    // One call. Arc: cx, cy, r, a1, a2, thickness in args; RadialLine: cx, cy, angle, rMin, rMax,
    // thickness; FillRect, Text and SVG use rect.
    struct Call {
        Kind kind;
        IColor color;
        IRECT rect;
        std::vector<float> args;
        std::string str; // the text, or the SVG's name
        IText text;
        float blend = 1.f;
    };

    std::vector<Call> calls;
    int frames = 0;
    IRECT lastFrameArea;
    float lastFrameScale = 0.f;

    void Clear() { calls.clear(); }

protected:
    void doBeginFrame(const IRECT& area, float scale) override;
    void doEndFrame() override {}
    void doFillRect(const IColor& color, const IRECT& rect, float blend) override;
    void doDrawText(const IText& text, const char* str, const IRECT& rect, float blend) override;
    void doDrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, float blend,
                   float thickness) override;
    void doDrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax,
                          float blend, float thickness) override;
    void doDrawSVG(const ISVG& svg, const IRECT& rect, float blend) override;
};

} // namespace iplug::igraphics
