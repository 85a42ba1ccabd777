// A line (or lines) of text on an optional background; it ignores the mouse unless told otherwise.
#pragma once

#include "framework/graphics/IControl.h"

namespace iplug::igraphics {

class ITextControl : public IControl {
public:
    ITextControl(const IRECT& bounds, const std::string& str = "", const IText& text = IText(),
                 const IColor& bgColor = COLOR_TRANSPARENT);

    const std::string& GetStr() const { return mStr; }
    // Sets the text and marks the control dirty when it changed.
    void SetStr(const std::string& str);
    const IText& GetText() const { return mText; }

    void PaintControl(IDrawBackend& g) override;

protected:
    std::string mStr;
    IText mText;
    IColor mBGColor;
};

} // namespace iplug::igraphics
