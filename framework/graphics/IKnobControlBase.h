// A control whose value follows a mouse drag along one direction, scaled by a gearing.
#pragma once

#include "framework/graphics/IControl.h"
#include "framework/graphics/IVectorBase.h"

namespace iplug::igraphics {

// A drag over the drag length moves the value by 1/gearing of its range.
class IKnobControlBase : public IControl {
public:
    IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction = EDirection::Vertical,
                     double gearing = 4.0);

    double GetGearing() const { return mGearing; }
    EDirection GetDirection() const { return mDirection; }
    // Hides the mouse pointer while a drag lasts.
    void SetHideCursorOnDrag(bool hide) { mHideCursorOnDrag = hide; }

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    // Each step moves the value by kWheelStep of its range (a tenth of that with Ctrl).
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

    static constexpr double kWheelStep = 0.01;

protected:
    // Pixels of drag that move the value over its whole range at gearing 1: the control's extent along
    // the drag direction.
    virtual float GetDragLength() const;

    EDirection mDirection;
    double mGearing;
    bool mHideCursorOnDrag = false;
    bool mDragging = false;
    double mMouseDragValue = 0.0;
};

} // namespace iplug::igraphics
