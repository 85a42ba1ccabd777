// The depth, visual and colormap every window of the editor is made with, whatever its parent's.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace iplug::igraphics {

// The screen's default visual with its depth and default colormap: the visual cairo draws with. A
// window made by Create states all three and its border pixel, so it copies nothing from its parent
// and opens in a parent of any visual and depth (a GL visual with its own colormap, a 32-bit ARGB
// window); the server converts between them.
struct XcbWindowFormat {
    xcb_visualtype_t* visual = nullptr;
    uint8_t depth = 0;
    xcb_colormap_t colormap = XCB_NONE;

    // visual is nullptr when the screen does not list its own default visual.
    static XcbWindowFormat OfScreen(const xcb_screen_t& screen);

    // Asks for an input-output window of this format with a border of width 0 and the attributes in
    // values (mask: XCB_CW_*; the border pixel and colormap are this format's); check the answer with
    // xcb_request_check.
    xcb_void_cookie_t Create(xcb_connection_t* conn, xcb_window_t window, xcb_window_t parent, int x, int y,
                             int width, int height, uint32_t mask,
                             const xcb_create_window_value_list_t& values) const;
};

} // namespace iplug::igraphics
