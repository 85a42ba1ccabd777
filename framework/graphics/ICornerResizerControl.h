// The corner handle that resizes (or rescales) the editor; the context holds it apart from the list.
#pragma once

#include "framework/graphics/IColor.h"
#include "framework/graphics/IControl.h"

namespace iplug::igraphics {

// Draws three grip lines in its colour: color normally, mouseOverColor under the mouse and dragColor
// while held. The context turns its drags into resizes.
class ICornerResizerControl : public IControl {
public:
    ICornerResizerControl(const IRECT& bounds, float size, const IColor& color = IColor(60, 0, 0, 0),
                          const IColor& mouseOverColor = IColor(255, 0, 0, 0),
                          const IColor& dragColor = IColor(255, 0, 0, 0));

    float GetSize() const { return mSize; }
    // The colour it draws with now.
    const IColor& CurrentColor() const;

    void PaintControl(IDrawBackend& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;

private:
    float mSize;
    IColor mColor, mMouseOverColor, mDragColor;
    bool mDragging = false;
};

} // namespace iplug::igraphics
