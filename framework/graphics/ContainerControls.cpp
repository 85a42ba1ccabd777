/*
 * Implements a container control and the about box built on it. A container attaches children
 * through its UI, records them, and passes Hide, SetDisabled and blend down to each one. Its
 * attach and resize functions lay the children out. The about box fades itself and its children in
 * by animating the shared blend, and hides on a click or on Escape.
 */
#include "framework/graphics/IAboutBoxControl.h"
#include "framework/graphics/IDrawBackend.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKeyPress.h"

#include <algorithm>

namespace iplug::igraphics {

// ---------------------------------------------------------------- IContainerBase

IContainerBase::IContainerBase(const IRECT& bounds, AttachFunc attachFunc, ResizeFunc resizeFunc)
    : IControl(bounds), mAttachFunc(std::move(attachFunc)), mResizeFunc(std::move(resizeFunc)) {}

IControl* IContainerBase::AddChildControl(std::unique_ptr<IControl> child, int tag,
                                          const std::string& group) {
    // Without a UI or a child, the answer is null and nothing is attached.
    if (!GetUI() || !child) return nullptr;
    // The UI attaches the child with its tag and group, and mChildren keeps only the returned
    // pointer.
    IControl* c = GetUI()->AttachControl(std::move(child), tag, group);
    c->SetParent(this);
    mChildren.push_back(c);
    return c;
}

IControl* IContainerBase::GetChild(int idx) const {
    // Out-of-range indexes give null.
    return idx >= 0 && idx < NChildren() ? mChildren[static_cast<std::size_t>(idx)] : nullptr;
}

void IContainerBase::OnAttached() {
    if (mAttachFunc) mAttachFunc(this, mRECT);
    // The attach function runs first, then BoundsChanged gives the initial layout.
    BoundsChanged();
}

void IContainerBase::BoundsChanged() {
    // The resize function is skipped until there is at least one child.
    if (mResizeFunc && !mChildren.empty()) mResizeFunc(this, mRECT);
}

void IContainerBase::Hide(bool hide) {
    IControl::Hide(hide);
    for (IControl* c : mChildren) c->Hide(hide);
}

void IContainerBase::SetDisabled(bool disable) {
    IControl::SetDisabled(disable);
    for (IControl* c : mChildren) c->SetDisabled(disable);
}

void IContainerBase::SetBlendAll(float weight) {
    // The container and every child are set to the same blend and marked for redraw.
    SetBlend(weight);
    SetDirty();
    for (IControl* c : mChildren) {
        c->SetBlend(weight);
        c->SetDirty();
    }
}

// ---------------------------------------------------------------- IAboutBoxControl

IAboutBoxControl::IAboutBoxControl(const IRECT& bounds, const IColor& bgColor, AttachFunc attachFunc,
                                   ResizeFunc resizeFunc, double fadeTimeMs)
    : IContainerBase(bounds, std::move(attachFunc), std::move(resizeFunc)),
      mBGColor(bgColor),
      mFadeTimeMs(fadeTimeMs) {}

void IAboutBoxControl::Show() {
    Hide(false);
    // The box starts fully transparent and is visible.
    SetBlendAll(0.f);
    SetAnimation(
        [](IControl* c) {
            auto* box = static_cast<IAboutBoxControl*>(c);
            const double p = box->GetAnimationProgress();
            // Progress is clamped, so a late step never sets a blend above 1.
            box->SetBlendAll(static_cast<float>(std::clamp(p, 0.0, 1.0)));
            if (p >= 1.0) box->OnEndAnimation();
        },
        mFadeTimeMs);
}

void IAboutBoxControl::OnEndAnimation() {
    // Forces a full blend in case the last step stopped below 1, then marks every control for
    // redraw.
    SetBlendAll(1.f);
    IContainerBase::OnEndAnimation();
    if (GetUI()) GetUI()->SetAllControlsDirty();
}

void IAboutBoxControl::PaintControl(IDrawBackend& g) { g.FillRect(mBGColor, mRECT, GetBlend()); }

// A click anywhere in the box hides it.
void IAboutBoxControl::OnMouseDown(float, float, const IMouseMod&) { Hide(true); }

bool IAboutBoxControl::OnKeyDown(float, float, const IKeyPress& key) {
    // Only Escape is handled. Other keys answer false so they pass on.
    if (key.VK != kVK_ESCAPE) return false;
    Hide(true);
    return true;
}

} // namespace iplug::igraphics
