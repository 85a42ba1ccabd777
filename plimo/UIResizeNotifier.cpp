#include "plimo/UIResizeNotifier.h"

#include "framework/graphics/IDrawBackend.h"
#include "framework/graphics/IGraphics.h"

namespace plimo {

UIResizeNotifier::UIResizeNotifier(const iplug::igraphics::IRECT& bounds, Callback callback)
    : iplug::igraphics::IControl(bounds), resizeCallback(std::move(callback)) {
    SetIgnoreMouse(true);
}

void UIResizeNotifier::BoundsChanged() {
    const iplug::igraphics::IGraphics* ui = GetUI();
    // a size the host gave is the editor's from then on, drawn or not yet
    if (drawCount.load(std::memory_order_acquire) == 0 && !(ui && ui->IsHostSizing())) return;
    if (!ui || !resizeCallback) return;
    resizeCallback(ui->Width(), ui->Height(), ui->GetDrawScale(), ui->IsResizingInProcess());
}

void UIResizeNotifier::PaintControl(iplug::igraphics::IDrawBackend& g) {
    // measuring where a drawing lands is no drawing
    if (g.IsInkPass()) return;
    drawCount.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace plimo
