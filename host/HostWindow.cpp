/*
 * Owns an XCB connection and one top-level window that editors embed into. The EventLoop watches
 * the connection's descriptor. Each wakeup drains queued events, noting the window manager's
 * delete request or the window's destruction, and stops the loop once the window counts as closed.
 * Geometry, child counts and screenshots are synchronous round trips to the X server.
 */
#include "host/HostWindow.h"

#include "host/HostError.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace veskhost {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// XCB replies are malloc'd and must be released with free, which this deleter does.
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

uint32_t internAtom(xcb_connection_t* conn, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    // Returns 0 when no reply came; callers check for it before using the atom.
    return reply ? reply->atom : 0;
}

} // namespace

HostWindow::HostWindow(EventLoop& loop, int width, int height, const std::string& title) : loop_(loop) {
    const char* display = std::getenv("DISPLAY");
    conn_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so it is disconnected before
    // throwing.
    if (xcb_connection_has_error(conn_)) {
        xcb_disconnect(conn_);
        conn_ = nullptr;
        throw HostError(display && *display ? std::string("no X display reachable at DISPLAY=") + display
                                            : "no X display reachable (DISPLAY is not set)");
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    window_ = xcb_generate_id(conn_);
    // STRUCTURE_NOTIFY is what delivers this window's DestroyNotify to processEvents.
    const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    const uint32_t protocols = internAtom(conn_, "WM_PROTOCOLS");
    deleteAtom_ = internAtom(conn_, "WM_DELETE_WINDOW");
    // Advertising WM_DELETE_WINDOW makes the window manager send a client message on close; if
    // either atom is missing the property is skipped.
    if (protocols && deleteAtom_)
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, protocols, XCB_ATOM_ATOM, 32, 1,
                            &deleteAtom_);
    xcb_map_window(conn_, window_);
    xcb_flush(conn_);
    fd_ = xcb_get_file_descriptor(conn_);
    loop_.watchFd(fd_, [this](int) { processEvents(); });
}

HostWindow::~HostWindow() {
    // Unwatching first keeps the loop from calling processEvents on a destroyed object.
    loop_.unwatchFd(fd_);
    if (!gone_) {
        xcb_destroy_window(conn_, window_);
        xcb_flush(conn_);
    }
    xcb_disconnect(conn_);
}

void HostWindow::processEvents() {
    // A readable descriptor only means bytes arrived, so events are taken until the queue is
    // empty.
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        // The high bit only marks an event sent by another client, such as the window manager's
        // delete message, so it is masked off.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->window == window_ && message->data.data32[0] == deleteAtom_) closeRequested_ = true;
        } else if (type == XCB_DESTROY_NOTIFY) {
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window_) gone_ = true;
        }
        std::free(event);
    }
    // A broken connection leaves its descriptor hung up, which would wake poll endlessly, so the
    // watch is removed here.
    if (xcb_connection_has_error(conn_)) {
        gone_ = true;
        loop_.unwatchFd(fd_);
    }
    if (closed()) loop_.stop();
}

void HostWindow::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    const uint32_t values[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(conn_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(conn_);
}

int HostWindow::width() const {
    Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window_), nullptr));
    return g ? g->width : 0;
}

int HostWindow::height() const {
    Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window_), nullptr));
    return g ? g->height : 0;
}

int HostWindow::children() const {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window_), nullptr));
    return tree ? xcb_query_tree_children_length(tree.get()) : 0;
}

void HostWindow::screenshot(const std::string& path) const {
    const int w = width(), h = height();
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(conn_,
                            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0,
                                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
                            nullptr));
    if (!image || w <= 0 || h <= 0) throw HostError("cannot read the window's content for " + path);
    // 24-bit colour comes as 32 bits per pixel, the layout of cairo's RGB24
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
    // The length check makes sure the reply holds h rows of w 32-bit pixels before cairo reads it.
    if (image->depth != 24 || xcb_get_image_data_length(image.get()) < stride * h)
        throw HostError("the display's pixel format is not 24-bit colour; no screenshot written");
    // The surface reads the reply's buffer in place, so it is destroyed before the reply is freed
    // at return.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(xcb_get_image_data(image.get()),
                                                                   CAIRO_FORMAT_RGB24, w, h, stride);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw HostError("cannot write " + path + ": " + cairo_status_to_string(status));
}

} // namespace veskhost
