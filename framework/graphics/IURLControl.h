// A text link: a click opens its address through the context's URL opener.
#pragma once

#include "framework/graphics/ITextControl.h"

namespace iplug::igraphics {

// The label shows in the text colour, in mouseOverColor under the mouse and in clickedColor once clicked.
class IURLControl : public ITextControl {
public:
    IURLControl(const IRECT& bounds, const std::string& label, const std::string& url,
                const IText& text = IText(), const IColor& bgColor = COLOR_TRANSPARENT,
                const IColor& mouseOverColor = COLOR_WHITE,
                const IColor& clickedColor = IColor(255, 0, 0, 255));

    const std::string& GetURL() const { return mURL; }
    bool GetClicked() const { return mClicked; }

    void PaintControl(IDrawBackend& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;

private:
    std::string mURL;
    IColor mMouseOverColor;
    IColor mClickedColor;
    bool mClicked = false;
};

} // namespace iplug::igraphics
