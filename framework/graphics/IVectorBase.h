// The look of a vector control: its style, label, and the widget, label and value rectangles.
#pragma once

#include "framework/graphics/IDrawBackend.h"
#include "framework/graphics/IVStyle.h"

#include <string>

namespace iplug::igraphics {

enum class EDirection { Vertical, Horizontal };
enum class EVShape { Rectangle, Ellipse };

// Mixed into a control beside IControl. The label takes a band at the top and the value a band at the
// bottom (each the text size plus 4 high) when the style shows them and they are not drawn inside the
// widget; the widget takes the rest, shrunk about its centre by the style's widget fraction.
class IVectorBase {
public:
    IVectorBase(const IVStyle& style, const std::string& label, bool labelInWidget, bool valueInWidget);
    virtual ~IVectorBase();

    // Draws the control's widget.
    virtual void PaintWidget(IDrawBackend& g) = 0;

    const IVStyle& GetStyle() const { return mStyle; }
    const std::string& GetLabelStr() const { return mLabelStr; }
    const IRECT& GetWidgetBounds() const { return mWidgetBounds; }
    const IRECT& GetLabelBounds() const { return mLabelBounds; }
    const IRECT& GetValueBounds() const { return mValueBounds; }

    // Derives the three rectangles from the control's rectangle; returns the widget rectangle.
    IRECT MakeRects(const IRECT& parent);

protected:
    // The label in the label rectangle, when it has height, the style shows labels and there is one.
    void DrawLabel(IDrawBackend& g, float blend) const;
    // The value text in the value rectangle, when the style shows values and the text is not empty;
    // under the mouse the rectangle is shaded first.
    void DrawValue(IDrawBackend& g, const std::string& text, bool mouseOver, float blend) const;
    // Outline of rect in the frame colour, when the style draws frames.
    void DrawFrame(IDrawBackend& g, const IRECT& rect, float blend) const;

    IVStyle mStyle;
    std::string mLabelStr;
    bool mLabelInWidget;
    bool mValueInWidget;
    // False for a control that shows no value (a button): no value band is taken from it.
    bool mHasValue = true;
    IRECT mWidgetBounds;
    IRECT mLabelBounds;
    IRECT mValueBounds;
};

// Shade over the value text while the mouse is on it.
inline constexpr IColor kValueMouseOverColor{10, 0, 0, 0};

} // namespace iplug::igraphics
