// A vector control's style: switches, geometry, nine colour slots and the label and value texts.
#pragma once

#include "framework/graphics/IText.h"

#include <array>

namespace iplug::igraphics {

// The colour slots of a style.
enum EVColor : int {
    kBG = 0, // background
    kFG,     // foreground
    kPR,     // pressed
    kFR,     // frame
    kHL,     // highlight under the mouse
    kSH,     // shadow
    kX1,     // extra 1
    kX2,     // extra 2
    kX3,     // extra 3
    kNumVColors
};

struct IVStyle {
    bool hideCursor = true;
    bool showLabel = true;
    bool showValue = true;
    bool drawFrame = true;
    bool drawShadows = false;
    bool emboss = false;
    float roundness = 0.f;
    float frameThickness = 1.f;
    float shadowOffset = 3.f;
    float widgetFrac = 1.f;
    float angle = 0.f;
    std::array<IColor, kNumVColors> colorSpec{};
    IText labelText;
    IText valueText;

    const IColor& GetColor(EVColor slot) const { return colorSpec[static_cast<std::size_t>(slot)]; }
    IVStyle WithColor(EVColor slot, const IColor& c) const {
        IVStyle s = *this;
        s.colorSpec[static_cast<std::size_t>(slot)] = c;
        return s;
    }
    IVStyle WithShowLabel(bool on) const {
        IVStyle s = *this;
        s.showLabel = on;
        return s;
    }
    IVStyle WithShowValue(bool on) const {
        IVStyle s = *this;
        s.showValue = on;
        return s;
    }
    IVStyle WithHideCursor(bool on) const {
        IVStyle s = *this;
        s.hideCursor = on;
        return s;
    }
    IVStyle WithLabelText(const IText& t) const {
        IVStyle s = *this;
        s.labelText = t;
        return s;
    }
    IVStyle WithValueText(const IText& t) const {
        IVStyle s = *this;
        s.valueText = t;
        return s;
    }
};

} // namespace iplug::igraphics
