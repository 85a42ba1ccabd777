// The editor's look: the base control style, the styles and text records derived from it, the
// background colour.
#pragma once

#include "framework/graphics/IColor.h"
#include "framework/graphics/IText.h"
#include "framework/graphics/IVStyle.h"

namespace plimo {

// The font of every text the editor draws.
inline constexpr const char* kEditorFont = "RobotoMono-Regular.ttf";

inline constexpr iplug::igraphics::IColor kBackgroundColor{255, 60, 60, 60};

// Built at module load and never changed.
extern const iplug::igraphics::IText kTextLight16;
extern const iplug::igraphics::IText kTextWhite16;

// The base control style; its pressed colour comes from hue, saturation, lightness 0.71, 0.4, 0.4.
iplug::igraphics::IVStyle makeStyle();

// The styles the layout builds on every run; controls copy what they are given.
struct EditorStyles {
    iplug::igraphics::IVStyle knobStyle;
    iplug::igraphics::IVStyle switchStyle;
    iplug::igraphics::IVStyle orderSliderStyle;
    iplug::igraphics::IVStyle smallKnobStyle;
    iplug::igraphics::IVStyle infoButtonStyle;
    iplug::igraphics::IText aboutRowText;
};

EditorStyles makeEditorStyles();

} // namespace plimo
