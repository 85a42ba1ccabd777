// The framework's vector switch: a button that steps through its parameter's values on each click.
#pragma once

#include "framework/graphics/IControl.h"
#include "framework/graphics/IVectorBase.h"

namespace iplug::igraphics {

// The button shows the value text (valueInButton); a click moves to the next value, after the last
// back to the first. Without a parameter it toggles between 0 and 1.
class IVSwitchControl : public IControl, public IVectorBase {
public:
    IVSwitchControl(const IRECT& bounds, int paramIdx = kNoParameter, const std::string& label = "",
                    const IVStyle& style = IVStyle(), bool valueInButton = true);

    // Number of values the switch steps through (at least 2).
    int NStates() const;

    void BoundsChanged() override;
    void PaintControl(IDrawBackend& g) override;
    void PaintWidget(IDrawBackend& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;

private:
    bool mPressed = false;
};

} // namespace iplug::igraphics
