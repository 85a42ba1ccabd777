// Stock action and animation functions for controls.
#pragma once

#include "framework/graphics/IControl.h"

namespace iplug::igraphics {

inline constexpr double kSplashDurationMs = 100.0;

// Runs until its progress passes 1, then ends the animation (which runs the animation-end action).
void SplashAnimationFunc(IControl* caller);
// The splash click: the context keeps the click point; a kSplashDurationMs splash animation starts.
void SplashClickActionFunc(IControl* caller);

} // namespace iplug::igraphics
