/*
 * Wraps a plug-in's CLAP gui extension for embedding in an X11 parent window. The constructor
 * creates the gui and routes the host's resize requests to the caller, open attaches and shows it,
 * and close hides it. The destructor hides it, destroys it and unhooks the resize handler.
 * created_ and shown_ keep destroy and hide from being called for a gui that was never created or
 * shown.
 */
#include "host/clap/ClapEditor.h"

#include "host/HostError.h"

namespace veskhost::clap {

ClapEditor::ClapEditor(const clap_plugin* plugin, const clap_plugin_gui* gui, ClapHost& host,
                       ResizeRequest onResize)
    : plugin_(plugin), gui_(gui), host_(host) {
    // A missing is_api_supported is treated as no support rather than being called.
    if (!gui_->is_api_supported || !gui_->is_api_supported(plugin_, CLAP_WINDOW_API_X11, false))
        throw HostError("the plug-in's editor cannot be embedded in an X11 window");
    if (!gui_->create(plugin_, CLAP_WINDOW_API_X11, false))
        throw HostError("the plug-in's editor refused to open");
    created_ = true;
    host_.setResizeHandler([onResize = std::move(onResize)](uint32_t width, uint32_t height) {
        // Answers false when no onResize was given, so the plug-in learns its request was refused.
        return onResize && onResize({static_cast<int>(width), static_cast<int>(height)});
    });
}

ClapEditor::~ClapEditor() {
    close();
    if (created_) gui_->destroy(plugin_);
    // Clearing the handler stops later resize requests from reaching this editor's callback.
    host_.setResizeHandler({});
}

PluginEditor::Size ClapEditor::size() {
    uint32_t width = 0, height = 0;
    // A failed get_size yields a default Size.
    if (!gui_->get_size(plugin_, &width, &height)) return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

void ClapEditor::open(uint32_t parent) {
    // A second open while shown does nothing.
    if (shown_) return;
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    if (!gui_->set_parent(plugin_, &window) || !gui_->show(plugin_))
        throw HostError("the plug-in's editor refused to open");
    shown_ = true;
}

void ClapEditor::close() {
    if (!shown_) return;
    shown_ = false;
    gui_->hide(plugin_);
}

} // namespace veskhost::clap
