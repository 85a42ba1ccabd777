// The editor's graphics context: controls, tags and groups, dirty state, mouse and keys, animations,
// popup menus, text entry, tooltips and the draw scale; draws through an IDrawBackend.
#pragma once

#include "framework/graphics/IControl.h"
#include "framework/graphics/IDrawBackend.h"
#include "framework/graphics/IKeyPress.h"
#include "framework/graphics/IPlatformWindow.h"
#include "framework/graphics/IPopupMenu.h"
#include "framework/graphics/ISVG.h"
#include "framework/graphics/UrlOpener.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {
class IEditorDelegate;
}

namespace iplug::igraphics {

// What a corner-resizer drag changes: the draw scale (the canvas keeps its design size) or the size.
enum class EUIResizerMode { Scale, Size };

// Created when the editor opens and destroyed when it closes; every call is on the editor thread. A
// window hands it a surface (through a back end), mouse and key events in window pixels and a frame
// timer (OnFrame); everything else happens here, and offscreen the same way.
class IGraphics {
public:
    static constexpr float kMinScale = 0.5f;
    static constexpr float kMaxScale = 4.0f;
    // How long the mouse rests on a control before its tooltip shows.
    static constexpr double kTooltipDelayMs = 500.0;

    // width and height in design pixels (at least 1); the scale is clamped to kMinScale..kMaxScale.
    // The delegate (not owned) gives the parameters and receives the editor's edits and messages.
    IGraphics(int width, int height, float scale = 1.0f, IEditorDelegate* delegate = nullptr);
    virtual ~IGraphics();

    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // The editor's own scale: the corner's, a restored state's.
    float GetDrawScale() const { return mDrawScale; }
    // The host display's pixel density, on top of the draw scale; 1 unless a host tells another.
    float GetScreenScale() const { return mScreenScale; }
    // Window pixels per design pixel: the draw scale times the screen scale, within kMinScale..kMaxScale.
    // Mouse positions, drawing and the window's size follow it.
    float GetTotalScale() const { return TotalScale(mDrawScale, mScreenScale); }
    static float TotalScale(float drawScale, float screenScale);
    // Window pixels for a design length at a total scale, rounded to the nearest: the one rule for the
    // window, the size a host is told and an offscreen image.
    static int PixelSize(int design, float totalScale) {
        return static_cast<int>(std::lround(static_cast<float>(design) * totalScale));
    }
    int PixelWidth() const { return PixelSize(mWidth, GetTotalScale()); }
    int PixelHeight() const { return PixelSize(mHeight, GetTotalScale()); }
    // As Resize, for a new screen scale; nothing happens when the total scale stays. False, with a
    // warning, for a factor that is not a positive number.
    bool SetScreenScale(float factor, bool needsPlatformResize = true);
    IEditorDelegate* GetDelegate() const { return mDelegate; }
    void SetDelegate(IEditorDelegate* delegate) { mDelegate = delegate; }
    // The window showing this context (not owned), nullptr offscreen.
    void SetPlatformWindow(IPlatformWindow* window) { mPlatformWindow = window; }
    IPlatformWindow* GetPlatformWindow() const { return mPlatformWindow; }

    // --- controls
    // Takes ownership, gives the control this context, records tag and group, shows its parameters'
    // current values, appends it and runs its OnAttached hook; returns the control (nullptr for none).
    IControl* AttachControl(std::unique_ptr<IControl> control, int tag = kNoTag,
                            const std::string& group = "");
    template <class T>
    T* AttachControl(std::unique_ptr<T> control, int tag = kNoTag, const std::string& group = "") {
        T* c = control.get();
        AttachControl(std::unique_ptr<IControl>(std::move(control)), tag, group);
        return c;
    }
    // Takes ownership and puts the control first in the list (drawn beneath all), without tag or group.
    IControl* InsertControlAtFront(std::unique_ptr<IControl> control);
    // Keeps the control apart from the list, drawn above everything and hit first. False (and the
    // control is deleted) when the context has one already.
    bool AttachCornerResizer(std::unique_ptr<IControl> control, EUIResizerMode mode = EUIResizerMode::Scale,
                             bool layoutOnResize = false);
    IControl* GetCornerResizer() const { return mCornerResizer.get(); }
    EUIResizerMode GetResizerMode() const { return mResizerMode; }

    int NControls() const { return static_cast<int>(mControls.size()); }
    // nullptr for an index outside 0..NControls()-1.
    IControl* GetControl(int idx) const;
    // Deletes every control of the list; each goes to the removal handler first.
    void RemoveAllControls();
    void SetControlRemovedHandler(std::function<void(IControl&)> handler) {
        mControlRemoved = std::move(handler);
    }
    // The control attached with tag, nullptr when none.
    IControl* GetControlWithTag(int tag) const;
    // The first control, in attachment order, that has paramIdx in one of its value slots; nullptr if none.
    IControl* GetControlWithParamIdx(int paramIdx) const;

    // Calls f(control, valIdx) for every control in attachment order and every slot of it that shows
    // paramIdx.
    template <typename F> void ForControlWithParam(int paramIdx, F&& f) const {
        if (paramIdx == kNoParameter) return;
        for (const auto& c : mControls)
            for (int v = 0; v < c->NVals(); ++v)
                if (c->GetParamIdx(v) == paramIdx) f(*c, v);
    }
    // Calls f(control) for every control of the group (exact name), in attachment order.
    template <typename F> void ForControlInGroup(const std::string& group, F&& f) const {
        for (const auto& c : mControls)
            if (c->GetGroup() == group) f(*c);
    }

    // --- settings
    void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
    void EnableTooltips(bool enable);
    bool TooltipsEnabled() const { return mEnableTooltips; }
    // On: each frame redraws one rectangle covering every dirty region; off: each region on its own.
    void SetSingleUnionRedraw(bool on) { mSingleUnion = on; }

    // --- dirty state and drawing
    void SetAllControlsDirty();
    // Marks an area of the canvas for redrawing (design pixels).
    void SetAreaDirty(const IRECT& area);
    // The regions the next Draw redraws, as far as the controls' last drawings tell; empty when nothing
    // is dirty.
    std::vector<IRECT> GetDirtyAreas() const;
    // Redraws what is dirty, each control whose drawing meets a dirty region in list order, then the
    // corner resizer, the text entry and the tooltip; answers whether anything was drawn. A dirty
    // control's region is its rectangle with where its last and its next drawing land (measured by the
    // back end), so a partial redraw shows what a full one does.
    bool Draw(IDrawBackend& backend);
    // One frame of the draw clock: animations, the tooltip timer, then Draw.
    bool OnFrame(IDrawBackend& backend);
    // The regions the last Draw or DrawAll redrew (design pixels).
    const std::vector<IRECT>& GetLastDrawnAreas() const { return mLastDrawn; }
    // Everything, dirty or not.
    void DrawAll(IDrawBackend& backend);

    // --- the draw clock, in milliseconds (a steady clock unless a test sets its own)
    void SetClock(std::function<double()> clock) { mClock = std::move(clock); }
    double NowMs() const;
    // Runs every control's animation function.
    void Animate();

    // --- resize: clamps the scale, does nothing when nothing changes, else stores, resizes the
    // window (PlatformResize), runs every attached control's BoundsChanged and marks all dirty. A
    // scale outside the limits is clamped with a warning; a size below 1 or a NaN scale is refused.
    void Resize(int width, int height, float scale, bool needsPlatformResize = true);
    // As Resize without asking the host, for the size the host's window took: IsHostSizing is true
    // while it runs.
    void ResizeFromHost(int width, int height, float scale);
    // True while the corner resizer is held down.
    bool IsResizingInProcess() const { return mResizingInProcess; }
    // True while a size the host gave is applied; the editor's own scale then follows the host, as it
    // follows a corner drag.
    bool IsHostSizing() const { return mHostSizing; }

    // --- mouse and keys, in window pixels (divided by the total scale here)
    void OnMouseDown(float x, float y, const IMouseMod& mod);
    void OnMouseUp(float x, float y, const IMouseMod& mod);
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    void OnMouseOver(float x, float y, const IMouseMod& mod);
    void OnMouseOut();
    // d wheel steps (positive: away from the user) at (x, y), to the control under the mouse as one
    // gesture; the corner resizer takes none.
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    // A key goes to the text entry when one is open, else to the control a mouse-down at (x, y) would
    // reach; answers whether it was used.
    bool OnKeyDown(float x, float y, const IKeyPress& key);
    // The topmost visible, enabled control under (x, y) (design pixels) that takes the mouse; the
    // corner resizer first.
    IControl* GetMouseControl(float x, float y) const;
    IControl* GetMouseOverControl() const { return mMouseOver; }
    // The control the mouse holds between a press and its release, or null.
    IControl* GetCapturedControl() const { return mMouseCapture; }
    // Where the last mouse-down happened (design pixels).
    float GetSplashX() const { return mSplashX; }
    float GetSplashY() const { return mSplashY; }

    // The window hides the mouse pointer (a drag of a control whose style asks for it) or shows it.
    void HideMouseCursor(bool hide) {
        mCursorHidden = hide;
        PlatformHideCursor(hide);
    }
    bool IsCursorHidden() const { return mCursorHidden; }

    // --- popup menus. The handler shows a menu and answers the menu holding the chosen entry (its
    // chosen index set), or nullptr when closed without a choice. Without a handler the window shows
    // the menu and reports the choice when it closes; offscreen nothing is chosen.
    using PopupMenuHandler = std::function<IPopupMenu*(IPopupMenu& menu, const IRECT& bounds)>;
    void SetPopupMenuHandler(PopupMenuHandler handler) { mPopupMenuHandler = std::move(handler); }
    // Shows menu and reports the result to caller's OnPopupMenuSelection.
    void CreatePopupMenu(IControl& caller, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
    // A host that shows the context menu itself answers true; it reports a choice to the control later.
    using HostContextMenuHandler =
        std::function<bool(IControl& control, int paramIdx, IPopupMenu& menu, float x, float y)>;
    void SetHostContextMenuHandler(HostContextMenuHandler handler) {
        mHostContextMenuHandler = std::move(handler);
    }
    // The right-click menu of a control bound to paramIdx: empties the context menu, lets the control
    // fill it, then has the host show it (the handler, else the delegate's ShowHostContextMenu), or shows
    // it as a popup and reports the chosen entry's position in the menu that holds it (-1 for none) to
    // the control's onContextMenuChoice (from the window: when the menu closes).
    void PopupHostContextMenuForParam(IControl* control, int paramIdx, float x, float y);
    IPopupMenu& GetContextMenu() { return mContextMenu; }

    // --- text entry: one field at a time; Enter commits, Escape cancels, a click outside commits. The
    // field is centred on bounds and at least as wide as bounds, the widest value of the control's
    // parameter and the typed text (measured by the back end when drawn), within the canvas.
    void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const std::string& str,
                         int valIdx = 0);
    bool IsTextEntryOpen() const { return mTextEntry.control != nullptr; }
    const std::string& GetTextEntryString() const { return mTextEntry.str; }
    const IRECT& GetTextEntryRect() const { return mTextEntry.rect; }
    void CommitTextEntry();
    void CancelTextEntry();

    // --- tooltips: the control whose tooltip shows, nullptr when none
    IControl* GetTooltipControl() const { return mTooltip.control; }
    const IRECT& GetTooltipRect() const { return mTooltip.rect; }

    // --- URLs
    void SetUrlOpener(UrlOpener opener) { mUrlOpener = std::move(opener); }
    bool OpenURL(const std::string& url) const { return mUrlOpener.Open(url) > 0; }

    // --- embedded resources
    // Loads the font resource as font id (shared by every context); false with a warning when missing
    // or unreadable.
    bool LoadFont(const char* id, const char* resourceName);
    // Parses the SVG resource (units "px", 72 dpi); an empty image with a warning when missing or broken.
    ISVG LoadSVG(const char* resourceName);

protected:
    // Resizes the window that shows this context; offscreen nothing.
    virtual void PlatformResize(bool needsPlatformResize) {
        if (mPlatformWindow) mPlatformWindow->OnContextResize(needsPlatformResize);
    }
    // Hides or shows the window's mouse pointer; offscreen nothing.
    virtual void PlatformHideCursor(bool hide) {
        if (mPlatformWindow) mPlatformWindow->HideCursor(hide);
    }

private:
    void drawArea(IDrawBackend& backend, const IRECT& area);
    // Records where the control's next drawing lands (nothing while hidden).
    void measure(IDrawBackend& backend, IControl& control) const;
    // Every control of the list, then the corner resizer.
    template <typename F> void forEachControl(F&& f) const {
        for (const auto& c : mControls) f(*c);
        if (mCornerResizer) f(*mCornerResizer);
    }
    // After a change of size or scale: the window, every control's BoundsChanged, all dirty.
    void resized(bool needsPlatformResize);
    void showParamValues(IControl& control) const;
    void clearDirty();
    void beginGestures(IControl* control);
    void endGestures(IControl* control);
    // Sizes the text entry field to its texts, as the back end measures them.
    void layoutTextEntry(IDrawBackend& backend);
    void hideTooltip();
    void updateTooltip();
    IRECT canvas() const { return {0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}; }

    int mWidth;
    int mHeight;
    float mDrawScale;
    float mScreenScale = 1.f;
    IEditorDelegate* mDelegate;
    IPlatformWindow* mPlatformWindow = nullptr;
    std::vector<std::unique_ptr<IControl>> mControls;
    std::unique_ptr<IControl> mCornerResizer;
    EUIResizerMode mResizerMode = EUIResizerMode::Scale;
    bool mLayoutOnResize = false;
    bool mResizingInProcess = false;
    bool mHostSizing = false;
    bool mEnableMouseOver = false;
    bool mEnableTooltips = false;
    bool mSingleUnion = false;
    bool mCursorHidden = false;
    std::vector<IRECT> mDirtyAreas;
    std::vector<IRECT> mLastDrawn;
    std::function<double()> mClock;

    IControl* mMouseCapture = nullptr;
    IControl* mMouseOver = nullptr;
    float mMouseX = -1.f, mMouseY = -1.f;
    double mLastMouseMoveMs = 0.0;
    float mSplashX = 0.f, mSplashY = 0.f;

    std::function<void(IControl&)> mControlRemoved;
    PopupMenuHandler mPopupMenuHandler;
    HostContextMenuHandler mHostContextMenuHandler;
    IPopupMenu mContextMenu;

    struct TextEntry {
        IControl* control = nullptr;
        IText text;
        IRECT rect;
        std::string str;
        int valIdx = 0;
        bool replaceAll = true;          // the first key typed replaces the shown text
        IRECT bounds;                    // where the control asked for it
        std::vector<std::string> widest; // the parameter's texts the field must hold
        bool layoutPending = false;
    } mTextEntry;

    struct Tooltip {
        IControl* control = nullptr;
        IRECT rect;
    } mTooltip;

    UrlOpener mUrlOpener;
};

} // namespace iplug::igraphics
