// The window that shows a graphics context, as the context sees it: told of resizes and pointer hiding.
#pragma once

namespace iplug::igraphics {

// Set on a context by the window that shows it (XcbWindow); editor thread.
class IPlatformWindow {
public:
    virtual ~IPlatformWindow() = default;
    // The context's size or scale changed; needsHostResize: the host should also resize its window.
    virtual void OnContextResize(bool needsHostResize) = 0;
    // Hides the mouse pointer over the window, or shows it again.
    virtual void HideCursor(bool hide) = 0;
};

} // namespace iplug::igraphics
