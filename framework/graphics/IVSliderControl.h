// The framework's vector slider, vertical or horizontal: a track with the value filled from its start.
#pragma once

#include "framework/graphics/IVDragControlBase.h"

namespace iplug::igraphics {

// The track runs along the middle of the widget rectangle, shortened by the two track-end insets
// (start: where the value is 0, the bottom or the left), and is twice the track size across. A drag
// over the whole track moves the value by 1/gearing of its range. A handle of handleSize (0: none)
// sits at the value.
class IVSliderControl : public IVDragControlBase {
public:
    IVSliderControl(const IRECT& bounds, int paramIdx, const std::string& label, const IVStyle& style,
                    bool valueIsEditable = false, EDirection direction = EDirection::Vertical,
                    double gearing = 1.0, float handleSize = 8.f, float trackSize = 2.f);

    void SetTrackEndInsets(float start, float end);
    float GetTrackStartInset() const { return mTrackStartInset; }
    float GetTrackEndInset() const { return mTrackEndInset; }
    // The track's rectangle for the current bounds.
    IRECT GetTrackBounds() const;

    void PaintWidget(IDrawBackend& g) override;

protected:
    float GetDragLength() const override;

private:
    float mHandleSize;
    float mTrackSize;
    float mTrackStartInset = 0.f;
    float mTrackEndInset = 0.f;
};

} // namespace iplug::igraphics
