// The editor's rotary control: a ring thick at the anchor and thinning towards the ends, a value arc,
// end ticks and a radial pointer, optionally moved down to centre an arc open at the bottom.
#pragma once

#include "framework/graphics/IVKnobControl.h"

namespace plimo {

// Label above, value below (a click on it opens a text entry), vertical drag with the gearing. Angles
// in degrees, 0 up, clockwise. Editor thread only: values from other threads reach it at the idle tick.
class ArcKnob : public iplug::igraphics::IVKnobControl {
public:
    ArcKnob(const iplug::igraphics::IRECT& bounds, int paramIdx, const std::string& label,
            const iplug::igraphics::IVStyle& style, float anchorThickness, float endThickness,
            float pointerThickness, float startAngle, float endAngle, float anchorAngle, float centreArc,
            double gearing);

    // The framework knob's rectangles, target, mouse-over and dirty state; arcRect is recomputed at
    // the next drawing.
    void BoundsChanged() override;
    void PaintWidget(iplug::igraphics::IDrawBackend& g) override;

    bool drawTrack = true;
    float pointerThickness; // 0 or less: no pointer and no anchor tick
    float endThickness;     // ring thickness at either end of the travel
    float anchorThickness;  // ring thickness at the anchor
    float centreArc;        // not 0: the arc moves down to centre its vertical extent
    iplug::igraphics::IRECT arcRect;
    bool arcRectDirty = true;
    bool drawEndTicks = true;
    float tickThickness = 2.5f; // also the smallest pointer thickness while ticks are drawn

private:
    void updateArcRect();
};

} // namespace plimo
