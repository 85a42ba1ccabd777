/*
 * Implements the editor's UI context: it owns the attached controls in a list plus a separate
 * corner resizer, tracks dirty areas and drives drawing through an IDrawBackend. Each frame
 * OnFrame animates, may place a tooltip, then Draw measures dirty controls with InkBounds,
 * collects the dirty areas and repaints each one. Mouse and key events arrive in device pixels and
 * are divided by the total scale before reaching controls. Mouse-down and mouse-up bracket host
 * parameter gestures through the delegate. The text entry box and tooltip are overlays that
 * drawArea paints after the controls.
 */
#include "framework/graphics/IGraphics.h"

#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/FontRegistry.h"
#include "framework/graphics/Resources.h"
#include "framework/graphics/SvgDocument.h"
#include "plog/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace iplug::igraphics {

namespace {
// NaN or infinity becomes 1; a finite value outside kMinScale..kMaxScale is clamped into that
// range; both cases log a warning.
float checkedScale(float scale) {
    if (!std::isfinite(scale)) {
        PLOGW << "graphics: scale " << scale << " is not a number; using 1";
        return 1.f;
    }
    if (scale < IGraphics::kMinScale || scale > IGraphics::kMaxScale) {
        PLOGW << "graphics: scale " << scale << " clamped to " << IGraphics::kMinScale << " .. "
              << IGraphics::kMaxScale;
        return std::clamp(scale, IGraphics::kMinScale, IGraphics::kMaxScale);
    }
    return scale;
}

// A width or height below 1 becomes 1 with a warning, so mWidth and mHeight start at least 1.
int checkedSize(int v, const char* what) {
    if (v >= 1) return v;
    PLOGW << "graphics: " << what << " " << v << " is not positive; using 1";
    return 1;
}

// updateTooltip sizes tooltips from this 14 px size with the same 0.6 em per character estimate
// that the base back end uses.
const IText kTooltipText{14.f, COLOR_BLACK, kDefaultFont, EAlign::Near, EVAlign::Top};
// below scale 1 a tooltip grows on the canvas, so its text never shows smaller than at scale 1
float tooltipGrowth(float drawScale) { return 1.f / std::min(drawScale, 1.f); }
const IColor kTooltipBG{240, 255, 255, 225};
const IColor kTooltipFrame{255, 0, 0, 0};
constexpr float kTooltipPad = 4.f;
constexpr float kTextEntryPad = 3.f;
} // namespace

// Bad arguments are corrected rather than refused, so construction always ends with a size of at
// least 1 x 1 and a checked scale.
IGraphics::IGraphics(int width, int height, float scale, IEditorDelegate* delegate)
    : mWidth(checkedSize(width, "width")),
      mHeight(checkedSize(height, "height")),
      mDrawScale(checkedScale(scale)),
      mDelegate(delegate) {}

IGraphics::~IGraphics() = default;

// ---------------------------------------------------------------- controls

IControl* IGraphics::AttachControl(std::unique_ptr<IControl> control, int tag, const std::string& group) {
    // A null control is ignored. Parameter values are shown before the push, and OnAttached runs
    // once the control is in the list, so GetControl can already find it.
    if (!control) return nullptr;
    control->SetUI(this, tag, group);
    showParamValues(*control);
    mControls.push_back(std::move(control));
    IControl* c = mControls.back().get();
    c->OnAttached();
    return c;
}

// Put at index 0, so GetMouseControl, which walks from the back, tests it after every other listed
// control; unlike AttachControl it gets no tag or group and no OnAttached call.
IControl* IGraphics::InsertControlAtFront(std::unique_ptr<IControl> control) {
    if (!control) return nullptr;
    control->SetUI(this, kNoTag, "");
    showParamValues(*control);
    mControls.insert(mControls.begin(), std::move(control));
    return mControls.front().get();
}

bool IGraphics::AttachCornerResizer(std::unique_ptr<IControl> control, EUIResizerMode mode,
                                    bool layoutOnResize) {
    // Only one resizer is allowed: a second call returns false, and the passed control is
    // destroyed with its unique_ptr.
    if (!control || mCornerResizer) return false;
    control->SetUI(this, kNoTag, "");
    // Kept outside mControls, so GetControl and the tag and parameter lookups never return it;
    // GetMouseControl tests it before every listed control.
    mCornerResizer = std::move(control);
    mResizerMode = mode;
    mLayoutOnResize = layoutOnResize;
    mCornerResizer->OnAttached();
    return true;
}

void IGraphics::showParamValues(IControl& control) const {
    // Copies each linked parameter's normalized value into the matching value slot; slots without
    // a parameter keep their current value.
    for (int v = 0; v < control.NVals(); ++v)
        if (const IParam* p = control.GetParam(v)) control.SetValue(p->GetNormalized(), v);
}

IControl* IGraphics::GetControl(int idx) const {
    return idx >= 0 && idx < NControls() ? mControls[static_cast<std::size_t>(idx)].get() : nullptr;
}

void IGraphics::RemoveAllControls() {
    // an open menu would report to a deleted control
    if (mPlatformWindow) mPlatformWindow->ClosePopupMenu();
    // Every pointer into the list is cleared before the controls are destroyed, so later events
    // and frames cannot reach a freed control.
    mMouseCapture = mMouseOver = nullptr;
    mTextEntry.control = nullptr;
    mTooltip.control = nullptr;
    // The removal callback sees each control while it still exists.
    if (mControlRemoved)
        for (auto& c : mControls) mControlRemoved(*c);
    mControls.clear();
    // The whole canvas is marked dirty so that what the removed controls drew gets wiped.
    SetAreaDirty(canvas());
}

IControl* IGraphics::GetControlWithTag(int tag) const {
    // kNoTag never matches, although InsertControlAtFront and the corner resizer are both given
    // that tag.
    if (tag == kNoTag) return nullptr;
    for (const auto& c : mControls)
        if (c->GetTag() == tag) return c.get();
    return nullptr;
}

IControl* IGraphics::GetControlWithParamIdx(int paramIdx) const {
    if (paramIdx == kNoParameter) return nullptr;
    for (const auto& c : mControls)
        if (c->LinkedToParam(paramIdx)) return c.get();
    return nullptr;
}

// ---------------------------------------------------------------- settings, dirty state, drawing

void IGraphics::EnableTooltips(bool enable) {
    mEnableTooltips = enable;
    // A tooltip already on screen is removed at once and its area queued for redraw.
    if (!enable) hideTooltip();
}

void IGraphics::SetAllControlsDirty() {
    forEachControl([](IControl& c) { c.SetDirty(); });
}

void IGraphics::SetAreaDirty(const IRECT& area) {
    // Clipped to the canvas; an area wholly outside it is dropped.
    const IRECT a = area.Intersect(canvas());
    if (!a.Empty()) mDirtyAreas.push_back(a);
}

std::vector<IRECT> IGraphics::GetDirtyAreas() const {
    std::vector<IRECT> areas;
    // an area inside one already listed adds nothing
    auto addArea = [&](const IRECT& a) {
        // Only containment within a single earlier area is checked. Overlapping areas are both
        // kept, and an earlier area that lies inside a later one stays in the list: (2,2,5,5)
        // followed by (0,0,10,10) keeps both.
        const bool inside = std::any_of(areas.begin(), areas.end(), [&a](const IRECT& o) {
            return a.L >= o.L && a.T >= o.T && a.R <= o.R && a.B <= o.B;
        });
        if (!a.Empty() && !inside) areas.push_back(a);
    };
    for (const IRECT& a : mDirtyAreas) addArea(a);
    forEachControl([&](const IControl& c) {
        // A dirty control covers both its layout rectangle and the rectangle it last drew, clipped
        // to the canvas.
        if (c.IsDirty()) addArea(c.GetRECT().Union(c.GetDrawnRECT()).Intersect(canvas()));
    });
    // With mSingleUnion, several areas are merged into one union, giving one repaint that also
    // covers the gaps between them.
    if (mSingleUnion && areas.size() > 1) {
        IRECT u;
        for (const IRECT& a : areas) u = u.Union(a);
        areas.assign(1, u);
    }
    return areas;
}

bool IGraphics::Draw(IDrawBackend& backend) {
    // Laid out first, so a moved text entry box has dirtied its old and new rectangles before the
    // areas are collected.
    layoutTextEntry(backend);
    // a dirty control's last drawing is wiped and its next one drawn whole, also past its rectangle
    forEachControl([&](IControl& c) {
        if (!c.IsDirty()) return;
        // Order matters: the old drawn rectangle is queued here before measure overwrites it with
        // the new one.
        SetAreaDirty(c.GetDrawnRECT());
        measure(backend, c);
    });
    // The new drawn rectangle enters through the control's dirty flag, so clearDirty has to come
    // after this call.
    mLastDrawn = GetDirtyAreas();
    clearDirty();
    for (const IRECT& a : mLastDrawn) drawArea(backend, a);
    return !mLastDrawn.empty();
}

// Repaints the whole canvas whatever the dirty state, remeasuring every control first.
void IGraphics::DrawAll(IDrawBackend& backend) {
    layoutTextEntry(backend);
    forEachControl([&](IControl& c) { measure(backend, c); });
    clearDirty();
    mLastDrawn.assign(1, canvas());
    drawArea(backend, canvas());
}

void IGraphics::measure(IDrawBackend& backend, IControl& c) const {
    // A hidden control gets an empty drawn rectangle, so it adds no ink area to later dirty
    // regions.
    if (c.IsHidden()) {
        c.SetDrawnRECT({});
        return;
    }
    // paint runs on the measuring back end that InkBounds provides, at the current total scale.
    c.SetDrawnRECT(backend.InkBounds(GetTotalScale(), [&c](IDrawBackend& g) { c.PaintControl(g); }));
}

bool IGraphics::OnFrame(IDrawBackend& backend) {
    // Animation runs before drawing so its changes land in this frame; the result says whether
    // anything was repainted.
    Animate();
    updateTooltip();
    return Draw(backend);
}

void IGraphics::clearDirty() {
    mDirtyAreas.clear();
    forEachControl([](IControl& c) { c.SetDirty(false); });
}

void IGraphics::drawArea(IDrawBackend& g, const IRECT& area) {
    const float scale = GetTotalScale();
    g.BeginFrame(area, scale);
    // the back end redraws the whole device pixels around the area: every control whose drawing
    // lands there is drawn
    const IRECT reach = area.GetPixelAligned(scale);
    forEachControl([&](IControl& c) {
        // The test uses the same union of layout and drawn rectangles that GetDirtyAreas marked.
        if (!c.IsHidden() && c.GetRECT().Union(c.GetDrawnRECT()).Intersects(reach)) c.PaintControl(g);
    });
    // The text entry box and tooltip are painted after the controls, so they sit on top of them.
    if (mTextEntry.control && mTextEntry.rect.Intersects(reach)) {
        g.FillRect(mTextEntry.text.mTextEntryBGColor, mTextEntry.rect, 1.f);
        // a text wider than the canvas shows its end, where the typing is
        IText text = mTextEntry.text.WithFGColor(mTextEntry.text.mTextEntryFGColor);
        const IRECT inner = mTextEntry.rect.GetPadded(kTextEntryPad, 0.f, -kTextEntryPad, 0.f);
        if (g.MeasureText(text, mTextEntry.str.c_str()) > inner.W()) text.mAlign = EAlign::Far;
        g.DrawText(text, mTextEntry.str.c_str(), inner, 1.f);
    }
    if (mTooltip.control && mTooltip.rect.Intersects(reach)) {
        const IRECT& r = mTooltip.rect;
        // k is 1 at a total scale of 1 or more; at 0.5 it is 2, so the 14 px text is drawn at 28
        // design px and shows at 14 device px.
        const float k = tooltipGrowth(GetTotalScale());
        IText text = kTooltipText;
        text.mSize *= k;
        g.FillRect(kTooltipFrame, r, 1.f);
        // The frame colour fills r and the background fills r padded by -k, so the frame shows as
        // a border around it.
        g.FillRect(kTooltipBG, r.GetPadded(-k), 1.f);
        g.DrawText(text, mTooltip.control->GetTooltip().c_str(), r.GetPadded(-kTooltipPad * k), 1.f);
    }
    g.EndFrame();
}

double IGraphics::NowMs() const {
    // When mClock is set it replaces steady_clock as the time source for tooltip delays.
    if (mClock) return mClock();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void IGraphics::Animate() {
    // an animation may attach nothing, but it may start others: walk by index
    for (std::size_t i = 0; i < mControls.size(); ++i) mControls[i]->Animate();
}

// ---------------------------------------------------------------- resize

void IGraphics::Resize(int width, int height, float scale, bool needsPlatformResize) {
    // A size below 1 or a NaN scale refuses the whole resize; an infinite scale becomes 1 and an
    // out-of-range one is clamped by checkedScale.
    if (width < 1 || height < 1 || std::isnan(scale)) {
        PLOGW << "graphics: refused resize to " << width << " x " << height << " at scale " << scale;
        return;
    }
    scale = checkedScale(scale);
    // Nothing happens when size and scale are unchanged, so repeated drag events at the same size
    // redo no work.
    if (width == mWidth && height == mHeight && scale == mDrawScale) return;
    mWidth = width;
    mHeight = height;
    mDrawScale = scale;
    resized(needsPlatformResize);
}

void IGraphics::ResizeFromHost(int width, int height, float scale) {
    // Set only for the length of this call; the platform window is not asked to resize.
    mHostSizing = true;
    Resize(width, height, scale, false);
    mHostSizing = false;
}

float IGraphics::TotalScale(float drawScale, float screenScale) {
    // Example: a draw scale of 2 on a screen scale of 1.5 gives 3, before clamping into
    // kMinScale..kMaxScale.
    return std::clamp(drawScale * screenScale, kMinScale, kMaxScale);
}

bool IGraphics::SetScreenScale(float factor, bool needsPlatformResize) {
    if (!std::isfinite(factor) || factor <= 0.f) {
        PLOGW << "graphics: refused screen scale " << factor;
        return false;
    }
    const float before = GetTotalScale();
    mScreenScale = factor;
    // resized runs only when the product changes; the new factor is stored either way.
    if (GetTotalScale() != before) resized(needsPlatformResize);
    return true;
}

void IGraphics::resized(bool needsPlatformResize) {
    hideTooltip(); // sized for the old scale
    // The platform resizes first, then every control and the resizer get BoundsChanged, then
    // everything is marked dirty.
    PlatformResize(needsPlatformResize);
    for (std::size_t i = 0; i < mControls.size(); ++i) mControls[i]->BoundsChanged();
    if (mCornerResizer) mCornerResizer->BoundsChanged();
    SetAllControlsDirty();
    // The whole canvas is also dirtied, which repaints areas that no control covers.
    SetAreaDirty(canvas());
}

// ---------------------------------------------------------------- mouse and keys

IControl* IGraphics::GetMouseControl(float x, float y) const {
    // A control takes the mouse only when it is visible, enabled, not ignoring the mouse and hit.
    auto takes = [x, y](const IControl& c) {
        return !c.IsHidden() && !c.IsDisabled() && !c.GetIgnoreMouse() && c.IsHit(x, y);
    };
    // The resizer beats every control; the list is then walked from the back, so later attached
    // controls beat earlier ones.
    if (mCornerResizer && takes(*mCornerResizer)) return mCornerResizer.get();
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
        if (takes(**it)) return it->get();
    return nullptr;
}

void IGraphics::OnMouseDown(float px, float py, const IMouseMod& mod) {
    // Device pixels divided by the total scale give design pixels: a click at 300 at total scale
    // 1.5 lands at 200.
    const float s = GetTotalScale(), x = px / s, y = py / s;
    if (mTextEntry.control) {
        // A click inside the open text entry box is swallowed; a click outside commits the entry
        // first and then goes on as a normal click.
        if (mTextEntry.rect.Contains(x, y)) return;
        CommitTextEntry();
    }
    hideTooltip();
    IControl* c = GetMouseControl(x, y);
    if (!c) return;
    mSplashX = x;
    mSplashY = y;
    // The resizer captures the mouse but starts no parameter gestures.
    if (c == mCornerResizer.get()) {
        mResizingInProcess = true;
        mMouseCapture = c;
        c->OnMouseDown(x, y, mod);
        return;
    }
    // A right click on a control with a parameter opens the context menu instead; without a
    // parameter the control gets the click, but with no capture and no gesture.
    if (mod.R) {
        if (const int p = c->GetParamIdx(); p != kNoParameter) {
            PopupHostContextMenuForParam(c, p, x, y);
            return;
        }
        c->OnMouseDown(x, y, mod);
        return;
    }
    mMouseCapture = c;
    beginGestures(c);
    c->OnMouseDown(x, y, mod);
}

void IGraphics::beginGestures(IControl* c) {
    if (!mDelegate) return;
    // One begin for each value slot that has a parameter; endGestures repeats the same loop, so
    // begins and ends pair up.
    for (int v = 0; v < c->NVals(); ++v)
        if (c->GetParam(v)) mDelegate->BeginInformHostOfParamChangeFromUI(c->GetParamIdx(v));
}

void IGraphics::endGestures(IControl* c) {
    // The resizer never began any gestures, so it ends none.
    if (!mDelegate || c == mCornerResizer.get()) return;
    for (int v = 0; v < c->NVals(); ++v)
        if (c->GetParam(v)) mDelegate->EndInformHostOfParamChangeFromUI(c->GetParamIdx(v));
}

void IGraphics::OnMouseUp(float px, float py, const IMouseMod& mod) {
    // Capture is released before the callback runs; a release with no captured control does
    // nothing.
    IControl* c = mMouseCapture;
    mMouseCapture = nullptr;
    const bool wasResizing = mResizingInProcess;
    mResizingInProcess = false;
    if (!c) return;
    const float s = GetTotalScale();
    c->OnMouseUp(px / s, py / s, mod);
    if (!wasResizing) endGestures(c);
}

void IGraphics::OnMouseDrag(float px, float py, float dX, float dY, const IMouseMod& mod) {
    IControl* c = mMouseCapture;
    if (!c) return;
    if (c == mCornerResizer.get() && mResizerMode == EUIResizerMode::Scale) {
        // the corner follows the mouse: the scale at which the canvas ends there, over the screen's
        const float own =
            std::max(px / static_cast<float>(mWidth), py / static_cast<float>(mHeight)) / mScreenScale;
        // A non-finite result leaves the scale unchanged.
        if (std::isfinite(own)) Resize(mWidth, mHeight, std::clamp(own, kMinScale, kMaxScale), true);
        return;
    }
    const float s = GetTotalScale();
    if (c == mCornerResizer.get()) {
        // In size mode the mouse position in design pixels becomes the new size, truncated and at
        // least 1: 601 device px at scale 2 gives a width of 300.
        Resize(std::max(1, static_cast<int>(px / s)), std::max(1, static_cast<int>(py / s)), mDrawScale,
               true);
        return;
    }
    // Positions and deltas alike are converted to design pixels.
    c->OnMouseDrag(px / s, py / s, dX / s, dY / s, mod);
}

void IGraphics::OnMouseOver(float px, float py, const IMouseMod& mod) {
    const float s = GetTotalScale(), x = px / s, y = py / s;
    // Only real movement restarts the tooltip delay and hides a tooltip that is showing; the
    // position is tracked even when mouse-over reporting is off.
    if (x != mMouseX || y != mMouseY) {
        mLastMouseMoveMs = NowMs();
        hideTooltip();
    }
    mMouseX = x;
    mMouseY = y;
    if (!mEnableMouseOver) return;
    IControl* c = GetMouseControl(x, y);
    // The previous control gets OnMouseOut once when the hovered control changes; the current one
    // gets OnMouseOver on every call.
    if (c != mMouseOver && mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = c;
    if (c) c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = nullptr;
    mMouseX = mMouseY = -1.f;
    hideTooltip();
}

void IGraphics::OnMouseWheel(float px, float py, const IMouseMod& mod, float d) {
    // The wheel is ignored while a drag holds the capture; otherwise each wheel step is one
    // complete gesture around the control's handler.
    if (mMouseCapture) return;
    const float s = GetTotalScale(), x = px / s, y = py / s;
    hideTooltip();
    IControl* c = GetMouseControl(x, y);
    if (!c || c == mCornerResizer.get()) return;
    beginGestures(c);
    c->OnMouseWheel(x, y, mod, d);
    endGestures(c);
}

bool IGraphics::OnKeyDown(float px, float py, const IKeyPress& key) {
    if (mTextEntry.control) {
        if (key.VK == kVK_ESCAPE) {
            CancelTextEntry();
        } else if (key.VK == kVK_RETURN) {
            CommitTextEntry();
        } else if (key.VK == kVK_BACK) {
            // replaceAll makes the first edit replace the whole initial text, so backspace then
            // clears it; on an empty string nothing more is removed.
            if (mTextEntry.replaceAll) mTextEntry.str.clear();
            // drop the last UTF-8 character
            while (!mTextEntry.str.empty() &&
                   (static_cast<unsigned char>(mTextEntry.str.back()) & 0xC0) == 0x80)
                mTextEntry.str.pop_back();
            // The loop drops continuation bytes (10xxxxxx) and this removes the lead byte, so a
            // two-byte character loses its second byte in the loop and its first byte here.
            if (!mTextEntry.str.empty()) mTextEntry.str.pop_back();
        } else if (!key.utf8.empty() && static_cast<unsigned char>(key.utf8[0]) >= 0x20) {
            if (mTextEntry.replaceAll) mTextEntry.str.clear();
            mTextEntry.str += key.utf8;
        } else {
            return false;
        }
        // Any handled key ends replace-all mode and asks for a new layout, since the text width
        // may have changed.
        mTextEntry.replaceAll = false;
        mTextEntry.layoutPending = true;
        SetAreaDirty(mTextEntry.rect);
        return true;
    }
    // With no entry open, the key goes to the control under the given point.
    const float s = GetTotalScale(), x = px / s, y = py / s;
    IControl* c = GetMouseControl(x, y);
    return c && c->OnKeyDown(x, y, key);
}

// ---------------------------------------------------------------- popups, text entry, tooltips

void IGraphics::CreatePopupMenu(IControl& caller, IPopupMenu& menu, const IRECT& bounds, int valIdx) {
    auto report = [&caller, valIdx](IPopupMenu* chosen) {
        // A chosen index below 0 is reported as no choice, that is null.
        if (chosen && chosen->GetChosenItemIdx() < 0) chosen = nullptr;
        caller.OnPopupMenuSelection(chosen, valIdx);
    };
    // The platform menu is used only when no handler is installed and the platform accepts;
    // otherwise the handler answers at once, and with neither the caller receives null right away.
    if (!mPopupMenuHandler && mPlatformWindow && mPlatformWindow->ShowPopupMenu(menu, bounds, report)) return;
    report(mPopupMenuHandler ? mPopupMenuHandler(menu, bounds) : nullptr);
}

void IGraphics::PopupHostContextMenuForParam(IControl* control, int paramIdx, float x, float y) {
    if (!control) return;
    // Any open menu closes first; the menu is rebuilt from the control on each call, and an empty
    // menu shows nothing.
    if (mPlatformWindow) mPlatformWindow->ClosePopupMenu();
    mContextMenu.Clear();
    control->fillContextMenu(mContextMenu);
    if (mContextMenu.NItems() == 0) return;
    // Tried in order: the installed handler, then the delegate (given device pixels, where the
    // handler gets design pixels), then the popup path used by CreatePopupMenu.
    if (mHostContextMenuHandler && mHostContextMenuHandler(*control, paramIdx, mContextMenu, x, y)) return;
    if (mDelegate && mDelegate->ShowHostContextMenu(*control, paramIdx, mContextMenu, x * GetTotalScale(),
                                                    y * GetTotalScale()))
        return;
    auto report = [control](IPopupMenu* chosen) {
        // A dismissed menu reaches the control as index -1.
        control->onContextMenuChoice(chosen ? chosen->GetChosenItemIdx() : -1);
    };
    // A zero-size rectangle at the click point anchors the menu.
    const IRECT at(x, y, x, y);
    if (!mPopupMenuHandler && mPlatformWindow && mPlatformWindow->ShowPopupMenu(mContextMenu, at, report))
        return;
    report(mPopupMenuHandler ? mPopupMenuHandler(mContextMenu, at) : nullptr);
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds,
                                const std::string& str, int valIdx) {
    // Only one entry can be open at a time; an open one is cancelled, not committed.
    if (mTextEntry.control) CancelTextEntry();
    std::vector<std::string> widest;
    // The display texts at the minimum and maximum plus every listed display text become width
    // candidates, and layoutTextEntry makes the box at least as wide as the widest of them.
    if (const IParam* p = control.GetParam(valIdx)) {
        widest = {p->GetDisplayText(p->GetMin()), p->GetDisplayText(p->GetMax())};
        for (int i = 0; i < p->GetNDisplayTexts(); ++i)
            if (const char* t = p->GetDisplayTextAtIdx(i)) widest.emplace_back(t);
    }
    // Bounds are clipped to the canvas; layoutTextEntry later centres the box on them.
    const IRECT r = bounds.Intersect(canvas());
    mTextEntry = {&control, text, r, str, valIdx, true, r, std::move(widest), true};
    SetAreaDirty(mTextEntry.rect);
}

void IGraphics::layoutTextEntry(IDrawBackend& g) {
    if (!mTextEntry.control || !mTextEntry.layoutPending) return;
    mTextEntry.layoutPending = false;
    const IText& text = mTextEntry.text;
    float w = g.MeasureText(text, mTextEntry.str.c_str());
    for (const std::string& s : mTextEntry.widest) w = std::max(w, g.MeasureText(text, s.c_str()));
    const IRECT& b = mTextEntry.bounds;
    // Example: bounds 40 wide and a widest text of 57.4 give ceil 58 + 6 = 64, which is wider than
    // 40, then capped at the canvas width.
    const float width =
        std::min(std::max(b.W(), std::ceil(w) + 2.f * kTextEntryPad), static_cast<float>(mWidth));
    const float height = std::min(std::max(b.H(), text.mSize + 4.f), static_cast<float>(mHeight));
    // Centred on the bounds' midpoint, then kept on the canvas: width 64 centred at x 20 would
    // start at -12 and is clamped to 0. Width never exceeds mWidth, so the clamp range is never
    // reversed.
    const float l = std::clamp(b.MW() - width * 0.5f, 0.f, static_cast<float>(mWidth) - width);
    const float t = std::clamp(b.MH() - height * 0.5f, 0.f, static_cast<float>(mHeight) - height);
    const IRECT r(l, t, l + width, t + height);
    // An unchanged layout dirties nothing; a moved box dirties both its old and its new rectangle.
    if (r == mTextEntry.rect) return;
    SetAreaDirty(mTextEntry.rect);
    mTextEntry.rect = r;
    SetAreaDirty(r);
}

void IGraphics::CommitTextEntry() {
    if (!mTextEntry.control) return;
    IControl* c = mTextEntry.control;
    const std::string str = mTextEntry.str;
    // The entry is closed before the control is told, so no entry is open when
    // OnTextEntryCompletion runs.
    CancelTextEntry();
    c->OnTextEntryCompletion(str.c_str(), mTextEntry.valIdx);
}

void IGraphics::CancelTextEntry() {
    if (!mTextEntry.control) return;
    // The box area and the owning control are both queued for redraw, so the overlay is wiped and
    // the control is repainted.
    SetAreaDirty(mTextEntry.rect);
    mTextEntry.control->SetDirty();
    mTextEntry.control = nullptr;
}

void IGraphics::hideTooltip() {
    if (!mTooltip.control) return;
    SetAreaDirty(mTooltip.rect);
    mTooltip.control = nullptr;
}

void IGraphics::updateTooltip() {
    // No tooltip while one is already shown, nothing is hovered, a drag or text entry is active,
    // or a platform menu is open.
    if (!mEnableTooltips || mTooltip.control || !mMouseOver || mMouseCapture || mTextEntry.control ||
        (mPlatformWindow && mPlatformWindow->IsPopupMenuOpen()))
        return;
    const std::string& tip = mMouseOver->GetTooltip();
    // The mouse must have rested for kTooltipDelayMs since its last move.
    if (tip.empty() || NowMs() - mLastMouseMoveMs < kTooltipDelayMs) return;
    // size from the lines; placed below right of the mouse and kept on the canvas
    std::size_t longest = 0, lines = 1, start = 0;
    // Counts lines and the longest line in bytes: "ab\ncdef" gives 2 lines with a longest of 4.
    for (std::size_t end; (end = tip.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        longest = std::max(longest, end - start);
    longest = std::max(longest, tip.size() - start);
    const float k = tooltipGrowth(GetTotalScale());
    // At k = 1 a 10-byte line gives 0.6 * 14 * 10 + 8 = 92 wide, and two lines give 1.2 * 14 * 2 +
    // 8 = 41.6 high.
    const float w = (0.6f * kTooltipText.mSize * static_cast<float>(longest) + 2.f * kTooltipPad) * k;
    const float h = (1.2f * kTooltipText.mSize * static_cast<float>(lines) + 2.f * kTooltipPad) * k;
    // Placed 12k right of the mouse, pushed left to fit the canvas but never past 0; 16k below the
    // mouse, or flipped above it when it would cross the bottom edge.
    float l = std::max(0.f, std::min(mMouseX + 12.f * k, static_cast<float>(mWidth) - w));
    float t = mMouseY + 16.f * k;
    if (t + h > static_cast<float>(mHeight)) t = std::max(0.f, mMouseY - 4.f * k - h);
    // The tooltip keeps this rectangle until hideTooltip; it is not moved while the mouse rests.
    mTooltip = {mMouseOver, IRECT(l, t, l + w, t + h)};
    SetAreaDirty(mTooltip.rect);
}

// ---------------------------------------------------------------- resources

bool IGraphics::LoadFont(const char* id, const char* resourceName) {
    return FontRegistry::Instance().Load(id, resourceName);
}

ISVG IGraphics::LoadSVG(const char* resourceName) {
    // A null name is looked up as an empty string; a missing resource or a failed parse returns a
    // default ISVG.
    const std::string name = resourceName ? resourceName : "";
    const EmbeddedResource* res = FindEmbeddedResource(name.c_str());
    if (!res) {
        PLOGW << "SVG: no resource named " << name;
        return {};
    }
    auto doc = SvgDocument::Parse(res->data, res->size, name);
    return doc ? ISVG(name, std::move(doc)) : ISVG();
}

} // namespace iplug::igraphics
