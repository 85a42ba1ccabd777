// One level of a popup menu on screen: an override-redirect window drawn with the cairo back end.
#pragma once

#include "framework/graphics/IPopupMenu.h"
#include "framework/graphics/IRECT.h"

#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;
typedef struct xcb_connection_t xcb_connection_t;
struct xcb_screen_t;

namespace iplug::igraphics {

class CairoBackend;

// Shows the entries of one menu (titles, separators, disabled and checked entries, submenu arrows) at
// a scale, and answers which entry lies under a point. XcbWindow owns one per open level and passes
// the pointer and keys to them. Its window goes with it. Editor thread.
class XcbPopupMenu {
public:
    static constexpr float kRowHeight = 20.f;
    static constexpr float kSeparatorHeight = 7.f;
    static constexpr float kPad = 3.f;

    // Opens a window for menu (not owned) at (x, y) on the root window, in pixels, moved to stay on
    // the screen. A submenu gives its parent level's left edge as flipRight: where it does not fit
    // right of its parent it ends there instead, so it never covers the parent.
    // The window has the editor window's format (XcbWindowFormat), whose visual the screen lists.
    XcbPopupMenu(xcb_connection_t* conn, const xcb_screen_t& screen, IPopupMenu& menu, int x, int y,
                 float scale, int flipRight = kNoFlip);
    static constexpr int kNoFlip = -1;
    // The left edge of a window width wide that wants to start at x on a screen screenWidth wide:
    // x when it fits, else ending at flipRight (when given) when that fits or leaves more of it on
    // the screen; then moved onto the screen.
    static int PlaceLeft(int x, int width, int screenWidth, int flipRight);
    ~XcbPopupMenu();
    XcbPopupMenu(const XcbPopupMenu&) = delete;
    XcbPopupMenu& operator=(const XcbPopupMenu&) = delete;

    IPopupMenu& Menu() const { return mMenu; }
    uint32_t WindowId() const { return mWindow; }
    // Position and size on the root window, in pixels.
    int Left() const { return mX; }
    int Top() const { return mY; }
    int PixelWidth() const { return mWidth; }
    int PixelHeight() const { return mHeight; }
    // Pixels per design pixel.
    float Scale() const { return mScale; }
    bool Contains(int rootX, int rootY) const;
    // The entry under the point on the root window; -1 for none.
    int ItemAt(int rootX, int rootY) const;
    // The row of entry idx inside the window, in design pixels.
    IRECT ItemRect(int idx) const;

    // The entry shown as under the pointer (-1: none); redraws when it changes.
    void SetHighlight(int idx);
    int Highlight() const { return mHighlight; }
    // Copies the drawn image to the window (after an expose).
    void Show();

private:
    void draw();

    xcb_connection_t* mConn;
    IPopupMenu& mMenu;
    float mScale;
    uint32_t mWindow = 0;
    int mX = 0, mY = 0, mWidth = 1, mHeight = 1;
    float mDesignWidth = 0.f;
    int mHighlight = -1;
    cairo_surface_t* mWindowSurface = nullptr;
    cairo_surface_t* mImage = nullptr;
    std::unique_ptr<CairoBackend> mBackend;
};

} // namespace iplug::igraphics
