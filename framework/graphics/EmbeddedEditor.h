// An instance's editor embedded in a host's window, for every format: the editor session and its X window,
// the size the host is told before, during and after opening, resizes both ways, hide, close and a lost
// display.
#pragma once

#include "framework/core/HostRunLoop.h"
#include "framework/graphics/EditorSession.h"
#include "framework/graphics/XcbWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace iplug::igraphics {

// One per plug-in instance; a format wrapper maps its calls onto it. The context (Create) may exist
// without a window (Embed); Hide takes the window away and Show brings it back in the same parent. A
// scale change that asks the host goes to the host-resize handler; when the host refuses, the editor goes
// back to the size the host's window has, at the run loop's next turn. The editor's own scale (the
// corner's, a restored state's: what the plug-in saves) and the host display's factor are kept apart;
// the editor draws at their product, within the scale limits, and every size here is that product's.
// Host's main thread.
class EmbeddedEditor {
public:
    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    };

    // width, height: the editor's design size (at least 1 each).
    EmbeddedEditor(IEditorDelegate& delegate, int width, int height);
    ~EmbeddedEditor();
    EmbeddedEditor(const EmbeddedEditor&) = delete;
    EmbeddedEditor& operator=(const EmbeddedEditor&) = delete;

    // Asks the host to give its window a size in pixels; answers whether it did.
    void SetHostResizeHandler(std::function<bool(int width, int height)> handler) {
        mHostResize = std::move(handler);
    }
    // The display connection broke; the editor has closed. The handler runs inside a callback of the run
    // loop: it may destroy the run loop only where that survives its own callbacks.
    void SetLostHandler(std::function<void()> handler) { mLost = std::move(handler); }

    // Builds the context through the editor session, without a window; an existing one stays.
    IGraphics* Create();
    // Shows the editor in the X11 window parent, its frame timer and connection on runLoop (kept by the
    // caller until Close or Hide), building the context first when there is none. A window already shown
    // goes first. False, with a warning record and no window, when the window cannot open.
    bool Embed(std::uint32_t parent, HostRunLoop& runLoop);
    // Takes the window away (with its timer and watch); the context stays for Show.
    void Hide();
    // The window back in the parent and on the run loop of the last Embed; false when there is none or the
    // window cannot open.
    bool Show();
    // Window and context go; the session keeps the size and scale for the next opening.
    void Close();

    bool IsCreated() const { return mSession.Get() != nullptr; }
    bool IsShown() const { return mWindow != nullptr; }
    IGraphics* GetUI() const { return mSession.Get(); }

    // The size in pixels a host is told: the editor's while it exists, else the size it will open at
    // (a scale asked for before opening, else the last closing's, else the delegate's next scale).
    Size GetSize() const;
    Size DesignSize() const;
    // The size in pixels at the editor's own scale, rounded.
    Size SizeAt(float scale) const;
    // The editor's own scale at which it fits in width x height pixels, within the scale limits.
    float FittingScale(double width, double height) const;
    // The largest size in the design proportions, within the scale limits, that fits in width x height.
    Size Fit(double width, double height) const { return SizeAt(FittingScale(width, height)); }

    // Scales the editor (its own scale, clamped to the scale limits), asking the host to resize its window
    // when askHost; before the editor exists, the next opening takes that scale.
    void SetScale(float scale, bool askHost);
    // The host display's pixel density (1 on an ordinary screen), kept for every opening; an open editor
    // resizes and asks the host, as a corner drag does. The editor's own scale stays. False for a factor
    // that is not a positive number.
    bool SetDisplayFactor(float factor);
    // The host gave its window this size: the editor takes the fitting scale without asking back.
    void SetHostSize(int width, int height);

private:
    bool openWindow();
    void onHostRefused();
    void onLost();
    void stopRevert();
    // Window pixels per design pixel at the editor's own scale.
    float pixelScale(float scale) const;

    EditorSession mSession;
    std::unique_ptr<XcbWindow> mWindow;
    std::uint32_t mParent = 0;
    HostRunLoop* mRunLoop = nullptr;
    std::optional<float> mOpeningScale; // asked for before the editor existed
    float mDisplayFactor = 1.f;
    float mHostScale = 1.f; // the pixel scale of the size the host's window last took
    int mRevertTimer = 0;
    std::function<bool(int, int)> mHostResize;
    std::function<void()> mLost;
};

} // namespace iplug::igraphics
