// The host's top-level X11 window that a plug-in editor is embedded in, served by the EventLoop.
#pragma once

#include "host/EventLoop.h"

#include <cstdint>
#include <string>

typedef struct xcb_connection_t xcb_connection_t;

namespace veskhost {

// Its own X connection on $DISPLAY, watched by the loop; closing the window (the window manager's
// delete request, or the window destroyed) stops the loop. Main thread.
class HostWindow {
public:
    // Connects and maps a window of the size; throws HostError when no display is reachable.
    HostWindow(EventLoop& loop, int width, int height, const std::string& title);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    uint32_t id() const { return window_; }
    // True once the user asked to close the window (the window manager's delete request), the window
    // was destroyed or the connection broke.
    bool closed() const { return closeRequested_ || gone_; }
    // True once the window was destroyed or the connection broke.
    bool gone() const { return gone_; }
    void resize(int width, int height);
    int width() const;
    int height() const;
    // Windows inside this one (the embedded editor's), asked of the X server.
    int children() const;
    // Writes the window's content, the embedded editor's included, as a PNG; throws HostError.
    void screenshot(const std::string& path) const;

private:
    void processEvents();

    EventLoop& loop_;
    xcb_connection_t* conn_ = nullptr;
    int fd_ = -1;
    uint32_t window_ = 0;
    uint32_t deleteAtom_ = 0;
    bool closeRequested_ = false;
    bool gone_ = false;
};

} // namespace veskhost
