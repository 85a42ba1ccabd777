/*
 * A click starts a fixed-length animation that repaints its control on each step until progress
 * passes 1.
 */
#include "framework/graphics/ActionFunctions.h"

namespace iplug::igraphics {

void SplashAnimationFunc(IControl* caller) {
    if (caller->GetAnimationProgress() > 1.0)
        caller->OnEndAnimation();
    else
        caller->SetDirty();
}

void SplashClickActionFunc(IControl* caller) { caller->SetAnimation(SplashAnimationFunc, kSplashDurationMs); }

} // namespace iplug::igraphics
