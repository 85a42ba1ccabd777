// A filled rectangle, with an optional frame; it ignores the mouse.
#pragma once

#include "framework/graphics/IColor.h"
#include "framework/graphics/IControl.h"

namespace iplug::igraphics {

class IPanelControl : public IControl {
public:
    IPanelControl(const IRECT& bounds, const IColor& color, bool drawFrame = false,
                  const IColor& frameColor = COLOR_BLACK);

    const IColor& GetColor() const { return mColor; }
    void PaintControl(IDrawBackend& g) override;

private:
    IColor mColor;
    bool mDrawFrame;
    IColor mFrameColor;
};

} // namespace iplug::igraphics
