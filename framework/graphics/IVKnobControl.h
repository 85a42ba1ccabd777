// The framework's vector knob: label above, value below, a rotary widget between them.
#pragma once

#include "framework/graphics/IVDragControlBase.h"

namespace iplug::igraphics {

class IVKnobControl : public IVDragControlBase {
public:
    // Angles in degrees, 0 up, clockwise: the travel runs from a1 to a2, the value arc from aAnchor.
    // With valueIsEditable a click on the value text opens a text entry for the parameter.
    IVKnobControl(const IRECT& bounds, int paramIdx, const std::string& label, const IVStyle& style,
                  bool valueIsEditable = false, bool valueInWidget = false, float a1 = -135.f,
                  float a2 = 135.f, float aAnchor = -135.f, EDirection direction = EDirection::Vertical,
                  double gearing = 4.0);

    void PaintWidget(IDrawBackend& g) override;

protected:
    // The value text with the parameter's unit, if it has one.
    std::string valueDisplay() const override;

    float mAngle1, mAngle2, mAnchorAngle;
};

} // namespace iplug::igraphics
