#include "framework/graphics/IGraphics.h"

#include <utility>

namespace iplug::igraphics {

IGraphics::IGraphics(int width, int height, float scale)
    : mWidth(width), mHeight(height), mDrawScale(scale) {}

IGraphics::~IGraphics() = default;

IControl* IGraphics::AttachControl(std::unique_ptr<IControl> control) {
    if (!control) return nullptr;
    mControls.push_back(std::move(control));
    return mControls.back().get();
}

IControl* IGraphics::GetControl(int idx) const {
    return idx >= 0 && idx < NControls() ? mControls[static_cast<std::size_t>(idx)].get() : nullptr;
}

IControl* IGraphics::GetControlWithParamIdx(int paramIdx) const {
    if (paramIdx == kNoParameter) return nullptr;
    for (const auto& c : mControls)
        if (c->LinkedToParam(paramIdx)) return c.get();
    return nullptr;
}

} // namespace iplug::igraphics
