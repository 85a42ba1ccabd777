// The framework's vector button: runs its action on a click and shows a splash while it animates.
#pragma once

#include "framework/graphics/ActionFunctions.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IVectorBase.h"

namespace iplug::igraphics {

class IVButtonControl : public IControl, public IVectorBase {
public:
    IVButtonControl(const IRECT& bounds, IActionFunction action = SplashClickActionFunc,
                    const std::string& label = "", const IVStyle& style = IVStyle(),
                    bool labelInButton = true, bool valueInButton = false,
                    EVShape shape = EVShape::Rectangle);

    void BoundsChanged() override;
    void PaintControl(IDrawBackend& g) override;
    void PaintWidget(IDrawBackend& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;

private:
    IActionFunction mClickAction;
    EVShape mShape;
};

} // namespace iplug::igraphics
