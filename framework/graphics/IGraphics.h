// The editor's graphics context: owns the attached controls and finds them by parameter.
#pragma once

#include "framework/graphics/IControl.h"

#include <memory>
#include <vector>

namespace iplug::igraphics {

// Created when the editor opens and destroyed when it closes; every call is on the editor thread.
// Drawing comes later; for now it holds the controls in attachment order and the draw scale.
class IGraphics {
public:
    IGraphics(int width, int height, float scale = 1.0f);
    virtual ~IGraphics();

    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    float GetDrawScale() const { return mDrawScale; }
    void SetDrawScale(float scale) { mDrawScale = scale; }

    // Takes ownership and appends; returns the control.
    IControl* AttachControl(std::unique_ptr<IControl> control);
    int NControls() const { return static_cast<int>(mControls.size()); }
    // nullptr for an index outside 0..NControls()-1.
    IControl* GetControl(int idx) const;
    void RemoveAllControls() { mControls.clear(); }

    // The first control, in attachment order, that has paramIdx in one of its value slots; nullptr if none.
    IControl* GetControlWithParamIdx(int paramIdx) const;

    // Calls f(control, valIdx) for every control in attachment order and every slot of it that shows
    // paramIdx.
    template <typename F> void ForControlWithParam(int paramIdx, F&& f) const {
        if (paramIdx == kNoParameter) return;
        for (const auto& c : mControls)
            for (int v = 0; v < c->NVals(); ++v)
                if (c->GetParamIdx(v) == paramIdx) f(*c, v);
    }

private:
    int mWidth;
    int mHeight;
    float mDrawScale;
    std::vector<std::unique_ptr<IControl>> mControls;
};

} // namespace iplug::igraphics
