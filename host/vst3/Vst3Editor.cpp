/*
 * Wraps a plug-in's IPlugView. The constructor gives it the frame, open and close attach it to and
 * detach it from an X11 parent window, and the destructor detaches it, clears the frame and
 * releases the view. The frame handles a resize by asking the host's callback first and tells the
 * view its new size only when the callback agrees.
 */
#include "host/vst3/Vst3Editor.h"

#include "host/HostError.h"

using namespace Steinberg;

namespace veskhost::vst3 {

Vst3Editor::Vst3Editor(IPlugView* view, LinuxRunLoop& runLoop, ResizeRequest onResize)
    : view_(view), runLoop_(runLoop), onResize_(std::move(onResize)) {
    view_->setFrame(&frame_);
}

Vst3Editor::~Vst3Editor() {
    close();
    // The frame is cleared before the view is released so the view keeps no pointer into this
    // editor.
    view_->setFrame(nullptr);
    view_->release();
}

PluginEditor::Size Vst3Editor::size() {
    ViewRect rect;
    if (view_->getSize(&rect) != kResultTrue) return {};
    return {rect.getWidth(), rect.getHeight()};
}

void Vst3Editor::open(uint32_t parent) {
    if (attached_) return;
    if (view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
        throw HostError("the plug-in's editor cannot be embedded in an X11 window");
    // The X11 window id is widened to a pointer-sized integer and passed as the platform handle.
    if (view_->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                        kPlatformTypeX11EmbedWindowID) != kResultOk)
        throw HostError("the plug-in's editor refused to open");
    attached_ = true;
}

void Vst3Editor::close() {
    if (!attached_) return;
    // The flag is cleared first, so a second close, such as the one in the destructor, does
    // nothing.
    attached_ = false;
    view_->removed();
}

tresult PLUGIN_API Vst3Editor::Frame::resizeView(IPlugView* view, ViewRect* rect) {
    if (!view || !rect || view != editor_.view_) return kInvalidArgument;
    // With no callback, or when it refuses, the view keeps its size; onSize is called only after
    // the host window agreed.
    if (!editor_.onResize_ || !editor_.onResize_({rect->getWidth(), rect->getHeight()})) return kResultFalse;
    view->onSize(rect);
    return kResultTrue;
}

tresult PLUGIN_API Vst3Editor::Frame::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (sameIid(iid, INLINE_UID_OF(FUnknown)) || sameIid(iid, INLINE_UID_OF(IPlugFrame))) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // A run loop query is forwarded, so the reference it adds is counted on the run loop, not on
    // the frame.
    if (sameIid(iid, INLINE_UID_OF(Linux::IRunLoop))) return editor_.runLoop_.queryInterface(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}

} // namespace veskhost::vst3
