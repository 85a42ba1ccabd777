// An invisible control that reports every editor resize after its first drawing, and every size the host
// gives, to a callback.
#pragma once

#include "framework/graphics/IControl.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace plimo {

class UIResizeNotifier : public iplug::igraphics::IControl {
public:
    // width, height (design pixels), draw scale, whether the corner handle is being dragged
    using Callback = std::function<void(int width, int height, float scale, bool dragging)>;

    UIResizeNotifier(const iplug::igraphics::IRECT& bounds, Callback callback);

    // Silent until drawn once, but for a size the host gave; then the context's width, height, draw
    // scale and dragging flag go to the callback. Thread of the resize.
    void BoundsChanged() override;
    // Counts the drawings (not the measuring of one); draws nothing. Editor thread.
    void PaintControl(iplug::igraphics::IDrawBackend& g) override;

    Callback resizeCallback;
    // Written at the draw tick, read by a resize on whichever thread resizes.
    std::atomic<std::uint64_t> drawCount{0};
};

} // namespace plimo
