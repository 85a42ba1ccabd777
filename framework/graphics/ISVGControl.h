// An SVG image drawn straight into the control's rectangle; it takes the mouse and ignores clicks.
#pragma once

#include "framework/graphics/IControl.h"
#include "framework/graphics/ISVG.h"

namespace iplug::igraphics {

class ISVGControl : public IControl {
public:
    ISVGControl(const IRECT& bounds, const ISVG& svg);

    const ISVG& GetSVG() const { return mSVG; }
    void PaintControl(IDrawBackend& g) override;

private:
    ISVG mSVG;
};

} // namespace iplug::igraphics
