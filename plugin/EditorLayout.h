// The editor's canvas: the controls of the layout and the about box, on a new graphics context.
#pragma once

#include "framework/graphics/IAboutBoxControl.h"
#include "framework/graphics/IGraphics.h"

class Vesk;

inline constexpr int kCtrlTagAbout = 7;
inline constexpr int kCtrlTagHostSummary = 1044;

// Fonts, corner resizer, background, resize notifier, the logo and the parameter controls, the "i"
// button and the hidden about box; then tooltips, mix-mode and order visibility and the controller
// bindings. Editor thread.
void buildEditorLayout(Vesk* plug, iplug::igraphics::IGraphics* ui);
