// Shows its parameter's value as text; a click offers the values in a popup menu, or a text entry.
#pragma once

#include "framework/graphics/IPopupMenu.h"
#include "framework/graphics/ITextControl.h"

namespace iplug::igraphics {

class ICaptionControl : public ITextControl {
public:
    // showParamLabel: the parameter's unit follows the value.
    ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = IText(),
                    const IColor& bgColor = COLOR_TRANSPARENT, bool showParamLabel = true);

    void PaintControl(IDrawBackend& g) override;
    // A parameter with display texts (an enum or a switch) offers them in a popup menu; any other opens
    // a text entry.
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnPopupMenuSelection(IPopupMenu* chosen, int valIdx) override;

    // The caption's text: the value's display text, and the unit when asked for.
    std::string CaptionText() const;

private:
    bool mShowParamLabel;
    IPopupMenu mMenu;
};

} // namespace iplug::igraphics
