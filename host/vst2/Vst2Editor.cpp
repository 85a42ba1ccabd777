/*
 * Embeds the plug-in's editor. The constructor routes the effect's window-size requests to the
 * caller's handler. open passes the parent window id to effEditOpen and starts a timer that sends
 * effEditIdle. close stops that timer before effEditClose, and the destructor clears the handler
 * only after closing.
 */
#include "host/vst2/Vst2Editor.h"

#include "host/HostError.h"
#include "host/vst2/Vst2Plugin.h"

#include <cstdint>

namespace veskhost::vst2 {

Vst2Editor::Vst2Editor(Vst2Plugin& plugin, EventLoop& loop, ResizeRequest onResize)
    : plugin_(plugin), loop_(loop) {
    plugin_.setSizeWindowHandler(std::move(onResize));
}

Vst2Editor::~Vst2Editor() {
    close();
    plugin_.setSizeWindowHandler({});
}

PluginEditor::Size Vst2Editor::size() {
    ERect* rect = nullptr;
    // A zero answer or a null rect gives an empty Size rather than reading through the pointer.
    if (!plugin_.dispatch(effEditGetRect, 0, 0, &rect) || !rect) return {};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

void Vst2Editor::open(uint32_t parent) {
    // A second open while already open does nothing, so only one idle timer ever runs.
    if (open_) return;
    if (plugin_.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))) == 0)
        throw HostError("the plug-in's editor refused to open");
    open_ = true;
    idleTimer_ = loop_.startTimer(kIdleIntervalMs, [this] { plugin_.dispatch(effEditIdle); });
}

void Vst2Editor::close() {
    if (!open_) return;
    open_ = false;
    loop_.stopTimer(idleTimer_);
    idleTimer_ = 0;
    plugin_.dispatch(effEditClose);
}

} // namespace veskhost::vst2
