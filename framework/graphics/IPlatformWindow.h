// The window that shows a graphics context, as the context sees it: told of resizes and pointer hiding,
// and showing popup menus.
#pragma once

#include "framework/graphics/IRECT.h"

#include <functional>

namespace iplug::igraphics {

class IPopupMenu;

// Set on a context by the window that shows it (XcbWindow); editor thread.
class IPlatformWindow {
public:
    virtual ~IPlatformWindow() = default;
    // The context's size or scale changed; needsHostResize: the host should also resize its window.
    virtual void OnContextResize(bool needsHostResize) = 0;
    // Hides the mouse pointer over the window, or shows it again.
    virtual void HideCursor(bool hide) = 0;
    // Shows menu (kept alive by the caller until done or ClosePopupMenu) below bounds (design pixels)
    // and returns at once; done gets the menu that holds the chosen entry, or nullptr when the menu
    // closed without a choice. False when the window shows no menus.
    virtual bool ShowPopupMenu(IPopupMenu& menu, const IRECT& bounds, std::function<void(IPopupMenu*)> done) {
        (void)menu, (void)bounds, (void)done;
        return false;
    }
    // Closes an open popup menu without calling its done.
    virtual void ClosePopupMenu() {}
    // True while a menu that ShowPopupMenu opened is on screen.
    virtual bool IsPopupMenuOpen() const { return false; }
};

} // namespace iplug::igraphics
