/*
 * Picks the screen's root visual, its depth and the default colormap, and creates windows that
 * state all three plus a border pixel, so a new window takes nothing from its parent.
 */
#include "framework/graphics/XcbWindowFormat.h"

namespace iplug::igraphics {

XcbWindowFormat XcbWindowFormat::OfScreen(const xcb_screen_t& screen) {
    XcbWindowFormat format;
    // Walks every allowed depth and each of its visuals; the first visual whose id equals
    // root_visual fixes all three fields. Without a match the defaults stay: a null visual, depth
    // 0 and no colormap.
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen.root_visual) {
                format.visual = v.data;
                format.depth = d.data->depth;
                format.colormap = screen.default_colormap;
                return format;
            }
    return format;
}

xcb_void_cookie_t XcbWindowFormat::Create(xcb_connection_t* conn, xcb_window_t window, xcb_window_t parent,
                                          int x, int y, int width, int height, uint32_t mask,
                                          const xcb_create_window_value_list_t& values) const {
    // a parent of another depth has no border pixmap to lend, one of another visual no colormap
    xcb_create_window_value_list_t own = values;
    // The border pixel and colormap are set, and their mask bits added, whatever the caller put in
    // values; working on a copy leaves the caller's list unchanged.
    own.border_pixel = 0;
    own.colormap = colormap;
    // The int geometry is narrowed to the protocol's 16-bit fields, so callers keep positions and
    // sizes within those ranges.
    return xcb_create_window_aux_checked(conn, depth, window, parent, static_cast<int16_t>(x),
                                         static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                         static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                         visual ? visual->visual_id : XCB_COPY_FROM_PARENT,
                                         mask | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, &own);
}

} // namespace iplug::igraphics
