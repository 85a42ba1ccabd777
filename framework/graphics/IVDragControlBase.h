// The vector knob's and slider's common part: a dragged value whose value text can open a text entry.
#pragma once

#include "framework/graphics/IKnobControlBase.h"
#include "framework/graphics/IVectorBase.h"

namespace iplug::igraphics {

// The rectangles follow the bounds. With valueIsEditable a click on the shown value text opens a text
// entry for the parameter, and the text is shaded while the mouse is on it; elsewhere the mouse drags.
class IVDragControlBase : public IKnobControlBase, public IVectorBase {
public:
    IVDragControlBase(const IRECT& bounds, int paramIdx, const std::string& label, const IVStyle& style,
                      bool valueIsEditable, bool valueInWidget, EDirection direction, double gearing);

    void BoundsChanged() override;
    // Background, label, widget, then the value text.
    void PaintControl(IDrawBackend& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;

    bool GetValueMouseOver() const { return mValueMouseOver; }

protected:
    // The value text as shown.
    virtual std::string valueDisplay() const { return GetValueText(); }

    bool mValueIsEditable;
    bool mValueMouseOver = false;
};

} // namespace iplug::igraphics
