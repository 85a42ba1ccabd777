// A panel over the editor with child controls; shown with a fade, hidden by a click or Escape.
#pragma once

#include "framework/graphics/IColor.h"
#include "framework/graphics/IContainerBase.h"

namespace iplug::igraphics {

class IAboutBoxControl : public IContainerBase {
public:
    IAboutBoxControl(const IRECT& bounds, const IColor& bgColor, AttachFunc attachFunc, ResizeFunc resizeFunc,
                     double fadeTimeMs = 200.0);

    double GetFadeTimeMs() const { return mFadeTimeMs; }

    // Shows the box and its children, marks it dirty, and fades them in over the fade time (the blend
    // weight is the elapsed share, 0 to 1); at the end every control of the context is marked dirty.
    void Show();

    void PaintControl(IDrawBackend& g) override;
    // A click on the box hides it at once.
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    // Escape hides the box and is used; other keys are not.
    bool OnKeyDown(float x, float y, const IKeyPress& key) override;
    void OnEndAnimation() override;

private:
    IColor mBGColor;
    double mFadeTimeMs;
};

} // namespace iplug::igraphics
