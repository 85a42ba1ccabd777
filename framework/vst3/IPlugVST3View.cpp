#include "framework/vst3/IPlugVST3View.h"

#include "framework/graphics/EditorSession.h"
#include "framework/vst3/IPlugVST3.h"
#include "plog/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace iplug {

IPlugVST3View::IPlugVST3View(IPlugVST3& plug) : mPlug(plug) { mPlug.addRef(); }

IPlugVST3View::~IPlugVST3View() {
    close();
    mPlug.release();
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type) {
    if (isPlatformTypeSupported(type) != kResultTrue || mWindow) return kResultFalse;
    mRunLoop = Vst3RunLoop::Query(mFrame);
    if (!mRunLoop) {
        PLOGW << "editor: the host's plug-in frame offers no run loop; the editor stays closed";
        return kResultFalse;
    }
    igraphics::EditorSession& session = mPlug.GetEditorSession();
    igraphics::IGraphics* ui = session.Open();
    mWindow = igraphics::XcbWindow::Open(*ui, *mRunLoop,
                                         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)));
    if (!mWindow) {
        close();
        return kResultFalse;
    }
    mWindow->SetHostResizeHandler([this](int width, int height) {
        ViewRect rect(0, 0, width, height);
        return mFrame && mFrame->resizeView(this, &rect) == kResultTrue;
    });
    mWindow->SetLostHandler([this] { close(); });
    mPlug.SetOpenView(this);
    if (mPendingScale > 0.f) ui->Resize(ui->Width(), ui->Height(), mPendingScale, true);
    mPendingScale = 0.f;
    return kResultOk;
}

void IPlugVST3View::close() {
    // the window lets go of the context before the session deletes it
    const bool open = mWindow != nullptr;
    mWindow.reset();
    if (open) {
        mPlug.SetOpenView(nullptr);
        mPlug.GetEditorSession().Close();
    }
    mRunLoop.reset();
}

tresult PLUGIN_API IPlugVST3View::removed() {
    close();
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::onWheel(float) { return kResultFalse; }
// keys reach the window from the X server
tresult PLUGIN_API IPlugVST3View::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API IPlugVST3View::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    int width = 0, height = 0;
    mPlug.GetEditorPixelSize(width, height);
    if (mPendingScale > 0.f) {
        mPlug.GetEditorDesignSize(width, height);
        width = static_cast<int>(std::lround(width * mPendingScale));
        height = static_cast<int>(std::lround(height * mPendingScale));
    }
    if (mWindow) {
        width = mWindow->PixelWidth();
        height = mWindow->PixelHeight();
    }
    *size = ViewRect(0, 0, width, height);
    return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize) {
    if (!newSize) return kInvalidArgument;
    igraphics::IGraphics* ui = mPlug.GetEditorSession().Get();
    if (!mWindow || !ui) return kResultTrue;
    if (newSize->getWidth() == mWindow->PixelWidth() && newSize->getHeight() == mWindow->PixelHeight())
        return kResultTrue;
    ui->Resize(ui->Width(), ui->Height(), static_cast<float>(newSize->getWidth()) / ui->Width(), false);
    return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::onFocus(TBool) { return kResultOk; }

tresult PLUGIN_API IPlugVST3View::setFrame(IPlugFrame* frame) {
    mFrame = frame;
    return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::canResize() { return kResultTrue; }

tresult PLUGIN_API IPlugVST3View::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    int designWidth = 0, designHeight = 0;
    mPlug.GetEditorDesignSize(designWidth, designHeight);
    const float asked = static_cast<float>(rect->getWidth()) / static_cast<float>(designWidth);
    const float scale = std::clamp(asked, igraphics::IGraphics::kMinScale, igraphics::IGraphics::kMaxScale);
    rect->right = rect->left + static_cast<int32>(std::lround(designWidth * scale));
    rect->bottom = rect->top + static_cast<int32>(std::lround(designHeight * scale));
    return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::setContentScaleFactor(ScaleFactor factor) {
    if (!std::isfinite(factor) || factor <= 0.f) return kInvalidArgument;
    const float scale = std::clamp(factor, igraphics::IGraphics::kMinScale, igraphics::IGraphics::kMaxScale);
    igraphics::IGraphics* ui = mWindow ? mPlug.GetEditorSession().Get() : nullptr;
    if (!ui) {
        mPendingScale = scale;
        return kResultOk;
    }
    ui->Resize(ui->Width(), ui->Height(), scale, true);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugView::iid))
        *obj = static_cast<IPlugView*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport::iid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API IPlugVST3View::addRef() { return ++mRefCount; }

uint32 PLUGIN_API IPlugVST3View::release() {
    const uint32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

} // namespace iplug
