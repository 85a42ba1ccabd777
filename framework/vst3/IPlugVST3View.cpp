/*
 * Shows the instance's single editor inside a host window and turns the host's view calls into
 * editor calls. Each view keeps a reference on its IPlugVST3 from construction to destruction.
 * setFrame comes first, because attached takes its run loop from the stored frame. attached then
 * installs resize and lost handlers that capture this, embeds the editor, and only after that
 * registers itself as the open view and run-loop view. close undoes those steps, and removed, a
 * change of frame, editor loss, a failed embed and the destructor all end in it.
 */
#include "framework/vst3/IPlugVST3View.h"

#include "framework/graphics/EmbeddedEditor.h"
#include "framework/vst3/IPlugVST3.h"
#include "plog/Log.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace Steinberg;

namespace iplug {

// Paired with the release in the destructor, so the instance stays referenced for as long as this
// view exists.
IPlugVST3View::IPlugVST3View(IPlugVST3& plug) : mPlug(plug) { mPlug.addRef(); }

IPlugVST3View::~IPlugVST3View() {
    // Detaching comes before release, while this view still holds its reference on the instance
    // whose editor it closes.
    close();
    mPlug.release();
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type) {
    // Only the X11 embed-window-id type is accepted, and a null type is refused before strcmp sees
    // it.
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type) {
    // A second attached while already attached is refused instead of embedding the editor twice.
    if (isPlatformTypeSupported(type) != kResultTrue || mAttached) return kResultFalse;
    mRunLoop = Vst3RunLoop::Query(mFrame);
    if (!mRunLoop) {
        PLOGW << "editor: the host's plug-in frame offers no run loop; the editor stays closed";
        return kResultFalse;
    }
    igraphics::EmbeddedEditor& editor = mPlug.GetEditor();
    // Both handlers capture this, so close must clear them before the view can go away.
    editor.SetHostResizeHandler([this](int width, int height) {
        ViewRect rect(0, 0, width, height);
        return mFrame && mFrame->resizeView(this, &rect) == kResultTrue;
    });
    editor.SetLostHandler([this] { close(); });
    // Set before Embed so that the close() after a failed embed runs its full teardown: it closes
    // the editor and clears the handlers.
    mAttached = true;
    // For this platform type the parent pointer carries an X11 window id, narrowed here to 32
    // bits.
    if (!editor.Embed(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)), *mRunLoop)) {
        close();
        return kResultFalse;
    }
    mPlug.SetOpenView(this);
    mPlug.AttachViewRunLoop(this, mFrame);
    return kResultOk;
}

// Steps only run when attached, so a repeated call just resets the already empty run loop;
// run-loop and open-view registration go before the editor closes.
void IPlugVST3View::close() {
    if (mAttached) {
        mPlug.DetachViewRunLoop(this);
        mPlug.SetOpenView(nullptr);
        igraphics::EmbeddedEditor& editor = mPlug.GetEditor();
        editor.Close();
        editor.SetHostResizeHandler(nullptr);
        editor.SetLostHandler(nullptr);
    }
    mAttached = false;
    mRunLoop.reset();
}

tresult PLUGIN_API IPlugVST3View::removed() {
    close();
    return kResultOk;
}

// kResultFalse tells the host the view did not use the event.
tresult PLUGIN_API IPlugVST3View::onWheel(float) { return kResultFalse; }
// keys reach the window from the X server
tresult PLUGIN_API IPlugVST3View::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API IPlugVST3View::onKeyUp(char16, int16, int16) { return kResultFalse; }

// The size is read from the editor whether or not the view is attached.
tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    const igraphics::EmbeddedEditor::Size s = mPlug.GetEditor().GetSize();
    *size = ViewRect(0, 0, s.width, s.height);
    return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize) {
    if (!newSize) return kInvalidArgument;
    // Before attached the host's size is accepted but not applied.
    if (mAttached) mPlug.GetEditor().SetHostSize(newSize->getWidth(), newSize->getHeight());
    return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::onFocus(TBool) { return kResultOk; }

tresult PLUGIN_API IPlugVST3View::setFrame(IPlugFrame* frame) {
    // the editor and the idle tick run on the frame's run loop: they go with it
    if (mAttached && frame != mFrame) close();
    // Stored even when null; a later attached then queries the run loop from it.
    mFrame = frame;
    return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::canResize() { return kResultFalse; }

tresult PLUGIN_API IPlugVST3View::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    // Only the width constrains: the unbounded height lets Fit derive the height from the width,
    // and the rect is rewritten to that size.
    const igraphics::EmbeddedEditor::Size s =
        mPlug.GetEditor().Fit(rect->getWidth(), std::numeric_limits<double>::infinity());
    rect->right = rect->left + s.width;
    rect->bottom = rect->top + s.height;
    return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::setContentScaleFactor(ScaleFactor factor) {
    // A factor the editor refuses is reported as kInvalidArgument.
    return mPlug.GetEditor().SetDisplayFactor(factor) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3View::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // FUnknown is answered through the IPlugView base so every query for it yields the same
    // pointer.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugView::iid))
        *obj = static_cast<IPlugView*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport::iid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else
        return kNoInterface;
    // Each successful query hands out a reference the caller must release.
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API IPlugVST3View::addRef() { return ++mRefCount; }

uint32 PLUGIN_API IPlugVST3View::release() {
    const uint32 left = --mRefCount;
    // The destructor is private, so the last release is the only way a view is deleted.
    if (left == 0) delete this;
    return left;
}

} // namespace iplug
