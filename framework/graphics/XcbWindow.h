// The graphics context's Linux window: an X11 child window on its own xcb connection.
#pragma once

#include "framework/core/HostRunLoop.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IPlatformWindow.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct xcb_connection_t xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xcb_screen_t;

namespace iplug::igraphics {

class CairoBackend;
class XcbPopupMenu;

// Shows a context inside the host's parent window, sized to the design size times the scale. It draws
// into an offscreen image at up to 60 frames per second, only when something is dirty, and copies it to
// the window; the X connection's descriptor and the frame timer run on the host's run loop. Popup menus
// are override-redirect windows on the same connection that hold the pointer and keyboard while open.
// Everything it made (windows, timer, watch, connection) goes when it is destroyed. Host's main thread.
class XcbWindow : public IPlatformWindow {
public:
    static constexpr int kFrameIntervalMs = 16;

    // Opens the window in parent on a new connection to display (nullptr: $DISPLAY). nullptr, with a
    // warning record, when the display is unreachable, the parent does not exist or the run loop
    // refuses the timer or the watch.
    static std::unique_ptr<XcbWindow> Open(IGraphics& ui, HostRunLoop& runLoop, uint32_t parent,
                                           const char* display = nullptr);
    ~XcbWindow() override;
    XcbWindow(const XcbWindow&) = delete;
    XcbWindow& operator=(const XcbWindow&) = delete;

    uint32_t WindowId() const { return mWindow; }
    // False once the connection broke; the window then has let go of everything it held.
    bool IsOpen() const { return mConn != nullptr; }
    // Called once when the connection breaks, after the window let go of its resources; the handler
    // may destroy this window.
    void SetLostHandler(std::function<void()> handler) { mLostHandler = std::move(handler); }
    // Asks the host to give its window the new size in pixels; answers whether it did.
    void SetHostResizeHandler(std::function<bool(int width, int height)> handler) {
        mHostResize = std::move(handler);
    }
    // The window's size in pixels: the design size times the scale, rounded.
    int PixelWidth() const;
    int PixelHeight() const;

    // Handles every queued event (the descriptor watch calls it).
    void ProcessEvents();
    // One frame: draws what is dirty and shows it (the frame timer calls it).
    void OnFrameTimer();

    void OnContextResize(bool needsHostResize) override;
    void HideCursor(bool hide) override;
    // Opens the menu's first level at the bottom left of bounds. Hovering or clicking an entry with a
    // submenu opens it beside; releasing the button on a choosable entry chooses it; Escape or a press
    // outside every level closes it without a choice. An open menu closes first without a choice.
    bool ShowPopupMenu(IPopupMenu& menu, const IRECT& bounds, std::function<void(IPopupMenu*)> done) override;
    void ClosePopupMenu() override;
    bool IsPopupMenuOpen() const override { return !mPopups.empty(); }
    // The open levels of a popup menu, first the one ShowPopupMenu opened.
    int NPopupLevels() const { return static_cast<int>(mPopups.size()); }
    const XcbPopupMenu* PopupLevel(int level) const;

private:
    XcbWindow(IGraphics& ui, HostRunLoop& runLoop);
    bool create(uint32_t parent, const char* display);
    bool setUpKeyboard();
    // event: one xcb_generic_event_t
    void handle(const void* event);
    void onKey(uint32_t keycode, uint16_t state);
    // Copies the image to the window: all of it, or the areas (design pixels) only.
    void showImage(const std::vector<IRECT>* areas = nullptr);
    void makeImage();
    void release();
    // An event while a popup menu is open; false when it is not the menu's.
    bool handlePopup(const void* event);
    void onPopupPointer(int rootX, int rootY, bool press, bool release);
    // Closes every level, lets go of the pointer and keyboard, then reports chosen to the menu's owner.
    void finishPopup(IPopupMenu* chosen);
    void closePopupLevels();
    // Menus follow the editor's scale but never draw smaller than at scale 1.
    float popupScale() const { return std::max(1.f, mUI.GetTotalScale()); }

    IGraphics& mUI;
    HostRunLoop& mRunLoop;
    xcb_connection_t* mConn = nullptr;
    xcb_screen_t* mScreen = nullptr;
    int mFd = -1;
    bool mWatching = false;
    uint32_t mWindow = 0;
    uint32_t mBlankCursor = 0;
    int mTimerId = 0;
    cairo_surface_t* mWindowSurface = nullptr;
    cairo_surface_t* mImage = nullptr;
    std::unique_ptr<CairoBackend> mBackend;
    xkb_context* mXkb = nullptr;
    xkb_keymap* mKeymap = nullptr;
    xkb_state* mKeyState = nullptr;
    bool mButtonDown = false;
    float mLastX = 0.f, mLastY = 0.f;
    std::vector<std::unique_ptr<XcbPopupMenu>> mPopups;
    std::function<void(IPopupMenu*)> mPopupDone;
    bool mPopupPress = false; // the button went down inside the menu
    std::function<void()> mLostHandler;
    std::function<bool(int, int)> mHostResize;
};

} // namespace iplug::igraphics
