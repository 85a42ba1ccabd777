/*
 * Hosts the editor as an X child window inside a parent window the host provides, using xcb for
 * the window and its events and cairo for drawing. Open connects and checks the screen and the
 * parent. It then creates the window, a blank cursor, the keyboard map and the surfaces, and
 * registers the connection's descriptor and a frame timer with the host's run loop. Release undoes
 * all of this and runs on every failure path and from the destructor. Events are read when the
 * descriptor is readable and after each frame, then turned into IGraphics mouse and key calls, or
 * passed to the popup levels while a menu is open. Each frame is drawn into an offscreen image,
 * and only the drawn areas are copied to the window.
 */
#include "framework/graphics/XcbWindow.h"

#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/XcbPopupMenu.h"
#include "framework/graphics/XcbWindowFormat.h"
#include "plog/Log.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cmath>
#include <cstdlib>

namespace iplug::igraphics {

namespace {

IMouseMod mouseMod(uint16_t state, bool left, bool right) {
    IMouseMod mod;
    mod.L = left;
    mod.R = right;
    mod.S = (state & XCB_MOD_MASK_SHIFT) != 0;
    mod.C = (state & XCB_MOD_MASK_CONTROL) != 0;
    // Mod1 is taken as Alt.
    mod.A = (state & XCB_MOD_MASK_1) != 0;
    return mod;
}

} // namespace

XcbWindow::XcbWindow(IGraphics& ui, HostRunLoop& runLoop) : mUI(ui), mRunLoop(runLoop) {}

std::unique_ptr<XcbWindow> XcbWindow::Open(IGraphics& ui, HostRunLoop& runLoop, uint32_t parent,
                                           const char* display) {
    // A window that fails to come up is released inside create, so returning nullptr leaves
    // nothing open.
    std::unique_ptr<XcbWindow> window(new XcbWindow(ui, runLoop));
    if (!window->create(parent, display)) return nullptr;
    return window;
}

// Sizes come from the UI, so the window, image and surface always follow its pixel size.
int XcbWindow::PixelWidth() const { return mUI.PixelWidth(); }
int XcbWindow::PixelHeight() const { return mUI.PixelHeight(); }

bool XcbWindow::create(uint32_t parent, const char* display) {
    int screenNumber = 0;
    // A null display name makes xcb use the DISPLAY environment variable. The screen number comes
    // back from the name.
    mConn = xcb_connect(display, &screenNumber);
    // xcb_connect returns an errored connection rather than null; that connection still has to be
    // disconnected, which release does.
    if (xcb_connection_has_error(mConn)) {
        PLOGW << "editor window: cannot connect to the X display " << (display ? display : "");
        release();
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(mConn);
    auto it = xcb_setup_roots_iterator(setup);
    // Walks to the screen the display name chose.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;
    const XcbWindowFormat format = screen ? XcbWindowFormat::OfScreen(*screen) : XcbWindowFormat{};
    // A screen whose format has no visual cannot hold the window.
    if (!format.visual) {
        PLOGW << "editor window: the display has no usable screen";
        release();
        return false;
    }
    // Asking for the parent's geometry proves that the parent exists before any window is made in
    // it.
    xcb_get_geometry_reply_t* parentGeometry =
        xcb_get_geometry_reply(mConn, xcb_get_geometry(mConn, parent), nullptr);
    if (!parentGeometry) {
        PLOGW << "editor window: the parent window " << parent << " does not exist";
        release();
        return false;
    }
    std::free(parentGeometry);
    // mScreen is set only after the parent checks out; popup menus and coordinate translation use
    // it later.
    mScreen = screen;

    mWindow = xcb_generate_id(mConn);
    xcb_create_window_value_list_t values{};
    // The server fills newly exposed areas with black until the image is copied over them.
    values.background_pixel = screen->black_pixel;
    values.event_mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                        XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                        XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS |
                        XCB_EVENT_MASK_FOCUS_CHANGE;
    const int w = PixelWidth(), h = PixelHeight();
    xcb_void_cookie_t made =
        format.Create(mConn, mWindow, parent, 0, 0, w, h, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // xcb_request_check waits for the server's answer, so a failed create is caught here rather
    // than as a later error event.
    if (xcb_generic_error_t* error = xcb_request_check(mConn, made)) {
        PLOGW << "editor window: cannot create a window in " << parent << " (X error "
              << static_cast<int>(error->error_code) << ")";
        std::free(error);
        // Cleared so that release does not destroy a window that was never made.
        mWindow = 0;
        release();
        return false;
    }

    // a 1 x 1 cursor with an empty mask, shown while a control hides the pointer
    const xcb_pixmap_t pixmap = xcb_generate_id(mConn);
    xcb_create_pixmap(mConn, 1, pixmap, mWindow, 1, 1);
    mBlankCursor = xcb_generate_id(mConn);
    xcb_create_cursor(mConn, mBlankCursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    // The cursor holds what it needs, so the pixmap can be freed at once.
    xcb_free_pixmap(mConn, pixmap);

    // A missing keyboard map is not fatal: onKey and the popup's Escape check both test mKeyState
    // first.
    if (!setUpKeyboard()) PLOGW << "editor window: no keyboard map; keys are ignored";

    // The surface has to match the window's visual and size. makeImage then makes the offscreen
    // image and back end at the same size.
    mWindowSurface = cairo_xcb_surface_create(mConn, mWindow, format.visual, w, h);
    makeImage();
    xcb_map_window(mConn, mWindow);
    xcb_flush(mConn);

    mFd = xcb_get_file_descriptor(mConn);
    // Both callbacks capture this, so release has to unwatch the descriptor and stop the timer
    // before the window goes away.
    mWatching = mRunLoop.WatchFd(mFd, [this](int) { ProcessEvents(); });
    mTimerId = mRunLoop.StartTimer(kFrameIntervalMs, [this] { OnFrameTimer(); });
    // Either refusal undoes everything, including whichever of the two did start.
    if (!mWatching || mTimerId == 0) {
        PLOGW << "editor window: the host's run loop refused the "
              << (mWatching ? "frame timer" : "connection watch");
        release();
        return false;
    }
    // The UI gets the window only once everything is in place, and every control is then redrawn
    // on the next frame.
    mUI.SetPlatformWindow(this);
    mUI.SetAllControlsDirty();
    return true;
}

bool XcbWindow::setUpKeyboard() {
    // Each step needs the one before it; on a failure the objects already made are left for
    // release to unref.
    if (!xkb_x11_setup_xkb_extension(mConn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                     nullptr))
        return false;
    // A negative id means there is no core keyboard device.
    const int32_t device = xkb_x11_get_core_keyboard_device_id(mConn);
    if (device < 0) return false;
    mXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!mXkb) return false;
    mKeymap = xkb_x11_keymap_new_from_device(mXkb, mConn, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!mKeymap) return false;
    // Built from the device, the state starts with the server's current modifiers and layout
    // group.
    mKeyState = xkb_x11_state_new_from_device(mKeymap, mConn, device);
    return mKeyState != nullptr;
}

XcbWindow::~XcbWindow() { release(); }

void XcbWindow::release() {
    // the owner of an open menu hears nothing: it may be going too
    mPopupDone = nullptr;
    // Closing the levels also ungrabs the pointer and keyboard.
    closePopupLevels();
    if (mTimerId) mRunLoop.StopTimer(mTimerId);
    mTimerId = 0;
    if (mWatching) mRunLoop.UnwatchFd(mFd);
    mWatching = false;
    // The UI is detached only if it still points at this window.
    if (mUI.GetPlatformWindow() == this) mUI.SetPlatformWindow(nullptr);
    // The back end goes before the image it draws into.
    mBackend.reset();
    if (mImage) cairo_surface_destroy(mImage);
    mImage = nullptr;
    if (mWindowSurface) {
        // cairo keeps a device per connection; finished here, a later connection at the same address
        // does not meet it again
        cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(mWindowSurface));
        cairo_surface_finish(mWindowSurface);
        cairo_surface_destroy(mWindowSurface);
        cairo_device_finish(device);
        cairo_device_destroy(device);
    }
    mWindowSurface = nullptr;
    if (mKeyState) xkb_state_unref(mKeyState);
    if (mKeymap) xkb_keymap_unref(mKeymap);
    if (mXkb) xkb_context_unref(mXkb);
    mKeyState = nullptr;
    mKeymap = nullptr;
    mXkb = nullptr;
    // A broken connection takes no more requests, but it still has to be disconnected to free it.
    if (mConn) {
        if (!xcb_connection_has_error(mConn)) {
            if (mWindow) xcb_destroy_window(mConn, mWindow);
            if (mBlankCursor) xcb_free_cursor(mConn, mBlankCursor);
            xcb_flush(mConn);
        }
        xcb_disconnect(mConn);
    }
    mConn = nullptr;
    mScreen = nullptr;
    mFd = -1;
}

void XcbWindow::makeImage() {
    // The back end goes before its image; the new image takes the UI's current pixel size.
    mBackend.reset();
    if (mImage) cairo_surface_destroy(mImage);
    mImage = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PixelWidth(), PixelHeight());
    mBackend = std::make_unique<CairoBackend>(mImage);
}

void XcbWindow::ProcessEvents() {
    if (!mConn) return;
    // Drains every event already read. handle can release the connection, so mConn is checked
    // after each event.
    while (xcb_generic_event_t* event = xcb_poll_for_event(mConn)) {
        handle(event);
        std::free(event);
        if (!mConn) return;
    }
    if (xcb_connection_has_error(mConn)) {
        PLOGW << "editor window: the X connection broke; closing the editor window";
        // The window went with the connection, so release must not send a destroy for it.
        mWindow = 0;
        release();
        // the handler may delete this window: nothing after it
        if (mLostHandler) mLostHandler();
    }
}

void XcbWindow::handle(const void* generic) {
    // An open menu sees each event first; only the events it declines, such as exposes of the
    // editor window, fall through.
    if (!mPopups.empty() && handlePopup(generic)) return;
    const auto& event = *static_cast<const xcb_generic_event_t*>(generic);
    const float scale = mUI.GetTotalScale();
    // The top bit marks events sent with SendEvent; masking it treats those like real events.
    switch (event.response_type & ~0x80) {
    case XCB_EXPOSE: {
        const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
        // Only the last expose of a series paints, and it repaints the whole image.
        if (e.count == 0) showImage();
        break;
    }
    case XCB_BUTTON_PRESS: {
        const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
        // buttons 4 and 5: one wheel step up or down
        if ((e.detail == XCB_BUTTON_INDEX_4 || e.detail == XCB_BUTTON_INDEX_5) && !mButtonDown) {
            mUI.OnMouseWheel(e.event_x, e.event_y, mouseMod(e.state, false, false),
                             e.detail == XCB_BUTTON_INDEX_4 ? 1.f : -1.f);
            break;
        }
        // The middle button and any other buttons are ignored.
        if (e.detail != XCB_BUTTON_INDEX_1 && e.detail != XCB_BUTTON_INDEX_3) break;
        // A click takes keyboard focus so that key presses reach the editor. Focus reverts to the
        // parent if the window becomes unviewable.
        xcb_set_input_focus(mConn, XCB_INPUT_FOCUS_PARENT, mWindow, XCB_CURRENT_TIME);
        mButtonDown = true;
        mLastX = e.event_x;
        mLastY = e.event_y;
        mUI.OnMouseDown(e.event_x, e.event_y,
                        mouseMod(e.state, e.detail == XCB_BUTTON_INDEX_1, e.detail == XCB_BUTTON_INDEX_3));
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto& e = reinterpret_cast<const xcb_button_release_event_t&>(event);
        if (e.detail != XCB_BUTTON_INDEX_1 && e.detail != XCB_BUTTON_INDEX_3) break;
        mButtonDown = false;
        mUI.OnMouseUp(e.event_x, e.event_y,
                      mouseMod(e.state, e.detail == XCB_BUTTON_INDEX_1, e.detail == XCB_BUTTON_INDEX_3));
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        const float x = e.event_x, y = e.event_y;
        if (mButtonDown) {
            // The held buttons are read from the event's state rather than remembered from the
            // press.
            const bool left = (e.state & XCB_BUTTON_MASK_1) != 0, right = (e.state & XCB_BUTTON_MASK_3) != 0;
            // Positions stay in pixels, but the deltas are divided by the scale: at scale 2, a
            // 10-pixel move gives 5.
            mUI.OnMouseDrag(x, y, (x - mLastX) / scale, (y - mLastY) / scale, mouseMod(e.state, left, right));
        } else {
            mUI.OnMouseOver(x, y, mouseMod(e.state, false, false));
        }
        mLastX = x;
        mLastY = y;
        break;
    }
    case XCB_ENTER_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
        // Crossings during a drag are ignored, so a drag that leaves the window keeps its control.
        if (!mButtonDown) mUI.OnMouseOver(e.event_x, e.event_y, mouseMod(e.state, false, false));
        break;
    }
    case XCB_LEAVE_NOTIFY:
        if (!mButtonDown) mUI.OnMouseOut();
        break;
    case XCB_KEY_PRESS: {
        const auto& e = reinterpret_cast<const xcb_key_press_event_t&>(event);
        onKey(e.detail, e.state);
        break;
    }
    default: break;
    }
}

void XcbWindow::onKey(uint32_t keycode, uint16_t state) {
    if (!mKeyState) return;
    // the key state follows the modifiers the server reports with the event
    xkb_state_update_mask(mKeyState, state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK), 0, 0, 0, 0, 0);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(mKeyState, keycode);
    IKeyPress key;
    switch (sym) {
    case XKB_KEY_Escape: key.VK = kVK_ESCAPE; break;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: key.VK = kVK_RETURN; break;
    case XKB_KEY_BackSpace: key.VK = kVK_BACK; break;
    case XKB_KEY_Tab: key.VK = kVK_TAB; break;
    default: {
        char text[16] = {};
        // n is the number of UTF-8 bytes written, without the terminating zero.
        const int n = xkb_state_key_get_utf8(mKeyState, keycode, text, sizeof text);
        // control characters type nothing
        if (n <= 0 || static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7f) return;
        // with Ctrl or Alt held a key is a shortcut: it keeps its code and types no text
        if (!(state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)))
            key.utf8.assign(text, static_cast<std::size_t>(n));
        // VK is the first byte only for ASCII text. For example, "é" gives VK 0 while utf8 still
        // carries the character.
        key.VK = static_cast<unsigned char>(text[0]) < 0x80 ? static_cast<unsigned char>(text[0]) : 0;
        break;
    }
    }
    key.S = (state & XCB_MOD_MASK_SHIFT) != 0;
    key.C = (state & XCB_MOD_MASK_CONTROL) != 0;
    key.A = (state & XCB_MOD_MASK_1) != 0;
    // Keys are reported at the last pointer position seen.
    mUI.OnKeyDown(mLastX, mLastY, key);
}

bool XcbWindow::ShowPopupMenu(IPopupMenu& menu, const IRECT& bounds, std::function<void(IPopupMenu*)> done) {
    // An empty menu opens nothing; false is returned and done is never called.
    if (!mConn || menu.NItems() == 0) return false;
    // Opening a new menu ends an open one as if it were dismissed, so the old owner hears nullptr
    // first.
    if (!mPopups.empty()) finishPopup(nullptr);
    const float scale = mUI.GetTotalScale();
    // The menu opens at the bottom-left corner of bounds, turned into window pixels and then root
    // coordinates. For example, L 10 and B 30 at scale 2 are window pixel (20, 60).
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        mConn,
        xcb_translate_coordinates(mConn, mWindow, mScreen->root,
                                  static_cast<int16_t>(std::lround(bounds.L * scale)),
                                  static_cast<int16_t>(std::lround(bounds.B * scale))),
        nullptr);
    // On failure no callback is stored and no level is opened.
    if (!at) return false;
    mPopups.push_back(
        std::make_unique<XcbPopupMenu>(mConn, *mScreen, menu, at->dst_x, at->dst_y, popupScale()));
    std::free(at);
    mPopupDone = std::move(done);
    mPopupPress = false;
    // every press, motion and key comes to the menu while it is open; a press elsewhere closes it
    const uint32_t popup = mPopups.front()->WindowId();
    xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(
        mConn,
        xcb_grab_pointer(mConn, 0, popup,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                             XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(
        mConn, xcb_grab_keyboard(mConn, 0, popup, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    // A failed grab is only logged. The menu stays open and still gets events through its own
    // window's event mask.
    if (!pointer || pointer->status != XCB_GRAB_STATUS_SUCCESS || !keyboard ||
        keyboard->status != XCB_GRAB_STATUS_SUCCESS)
        PLOGW << "editor window: the popup menu could not take the pointer and keyboard";
    std::free(pointer);
    std::free(keyboard);
    xcb_flush(mConn);
    return true;
}

void XcbWindow::ClosePopupMenu() {
    mPopupDone = nullptr;
    closePopupLevels();
}

const XcbPopupMenu* XcbWindow::PopupLevel(int level) const {
    return level >= 0 && level < NPopupLevels() ? mPopups[static_cast<std::size_t>(level)].get() : nullptr;
}

void XcbWindow::closePopupLevels() {
    if (mPopups.empty()) return;
    while (!mPopups.empty()) mPopups.pop_back();
    mPopupPress = false;
    if (mConn && !xcb_connection_has_error(mConn)) {
        xcb_ungrab_pointer(mConn, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(mConn, XCB_CURRENT_TIME);
        xcb_flush(mConn);
    }
}

void XcbWindow::finishPopup(IPopupMenu* chosen) {
    // The callback is moved out first, so that it can open a new menu without that menu being
    // cleared.
    std::function<void(IPopupMenu*)> done = std::move(mPopupDone);
    mPopupDone = nullptr;
    closePopupLevels();
    // Runs last, after the levels and grabs are gone, so done may open another menu.
    if (done) done(chosen);
}

bool XcbWindow::handlePopup(const void* generic) {
    const auto& event = *static_cast<const xcb_generic_event_t*>(generic);
    // Buttons 4 to 7 are the wheel and horizontal scroll; they neither choose nor dismiss.
    auto isWheel = [](uint8_t button) { return button >= XCB_BUTTON_INDEX_4 && button <= 7; };
    switch (event.response_type & ~0x80) {
    case XCB_EXPOSE: {
        const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
        for (const auto& p : mPopups)
            if (p->WindowId() == e.window) {
                if (e.count == 0) p->Show();
                return true;
            }
        // Exposes of the editor window go on to the normal handler.
        return false;
    }
    case XCB_BUTTON_PRESS: {
        const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (!isWheel(e.detail)) onPopupPointer(e.root_x, e.root_y, true, false);
        return true;
    }
    case XCB_BUTTON_RELEASE: {
        const auto& e = reinterpret_cast<const xcb_button_release_event_t&>(event);
        // A release while the menu is open ends any drag the editor had started.
        mButtonDown = false;
        if (!isWheel(e.detail)) onPopupPointer(e.root_x, e.root_y, false, true);
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        onPopupPointer(e.root_x, e.root_y, false, false);
        return true;
    }
    case XCB_KEY_PRESS: {
        const auto& e = reinterpret_cast<const xcb_key_press_event_t&>(event);
        // Only Escape does anything; other keys are swallowed while the menu is open.
        if (mKeyState && xkb_state_key_get_one_sym(mKeyState, e.detail) == XKB_KEY_Escape)
            finishPopup(nullptr);
        return true;
    }
    default: return false;
    }
}

void XcbWindow::onPopupPointer(int rootX, int rootY, bool press, bool release) {
    int level = NPopupLevels() - 1;
    while (level >= 0 && !mPopups[static_cast<std::size_t>(level)]->Contains(rootX, rootY)) --level;
    if (level < 0) {
        // A press outside every level dismisses the menu; motion or a release outside does
        // nothing.
        if (press) finishPopup(nullptr);
        return;
    }
    // mPopupPress is false when the menu opens, so the release of the click that opened it cannot
    // choose anything.
    if (press) mPopupPress = true;
    XcbPopupMenu& popup = *mPopups[static_cast<std::size_t>(level)];
    const int idx = popup.ItemAt(rootX, rootY);
    const IPopupMenu::Item* item = popup.Menu().GetItem(idx);
    // Padding, or any point off the rows, gives no entry.
    if (!item) return;
    if (idx != popup.Highlight()) {
        // pointing at another entry closes the levels it did not open
        while (NPopupLevels() > level + 1) mPopups.pop_back();
        popup.SetHighlight(idx);
        // Checking Highlight confirms that SetHighlight accepted the entry, so disabled or unlit
        // entries open no submenu.
        if (item->GetSubmenu() && item->GetEnabled() && popup.Highlight() == idx) {
            const float scale = popupScale();
            // The submenu starts one pixel left of the parent's right edge, with its first row
            // level with the entry. For an entry whose top is 43 at scale 2, y lies (43 - 3) * 2 =
            // 80 pixels below the parent's top.
            const int x = popup.Left() + popup.PixelWidth() - 1;
            const int y = popup.Top() +
                          static_cast<int>(std::lround((popup.ItemRect(idx).T - XcbPopupMenu::kPad) * scale));
            mPopups.push_back(std::make_unique<XcbPopupMenu>(mConn, *mScreen, *item->GetSubmenu(), x, y,
                                                             scale, popup.Left() + 1));
        }
    }
    // An entry is chosen only on a release that follows a press inside a level, and only if the
    // entry is choosable.
    if (release && mPopupPress && item->GetChoosable()) {
        popup.Menu().SetChosenItemIdx(idx);
        // finishPopup destroys every level, so popup must not be used after this call.
        finishPopup(&popup.Menu());
    }
}

void XcbWindow::OnFrameTimer() {
    // Nothing is drawn before create finishes or after release.
    if (!mConn || !mBackend) return;
    // Only when OnFrame reports drawing are the drawn areas copied.
    if (mUI.OnFrame(*mBackend)) showImage(&mUI.GetLastDrawnAreas());
    // events read while waiting for replies wait in xcb's queue, and the descriptor no longer
    // announces them
    while (mConn) {
        xcb_generic_event_t* event = xcb_poll_for_queued_event(mConn);
        if (!event) break;
        // handle can release the connection; the loop condition stops the draining if it does.
        handle(event);
        std::free(event);
    }
}

void XcbWindow::showImage(const std::vector<IRECT>* areas) {
    if (!mWindowSurface || !mImage) return;
    cairo_t* cr = cairo_create(mWindowSurface);
    // With areas, only those rectangles are copied; without them, the whole image is.
    if (areas) {
        // whole pixels around each area, as the back end clipped it
        const double s = mUI.GetTotalScale();
        for (const IRECT& a : *areas) {
            // Rounding goes outward: L 10.3 at scale 1.5 is 15.45, giving 15.
            const double l = std::floor(a.L * s), t = std::floor(a.T * s);
            cairo_rectangle(cr, l, t, std::ceil(a.R * s) - l, std::ceil(a.B * s) - t);
        }
        cairo_clip(cr);
    }
    cairo_set_source_surface(cr, mImage, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mWindowSurface);
    xcb_flush(mConn);
}

void XcbWindow::OnContextResize(bool needsHostResize) {
    if (!mConn) return;
    const int w = PixelWidth(), h = PixelHeight();
    const uint32_t size[] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    xcb_configure_window(mConn, mWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    // The surface learns the new size, and the image is remade at that size so the next frame
    // draws to fit.
    cairo_xcb_surface_set_size(mWindowSurface, w, h);
    makeImage();
    xcb_flush(mConn);
    // The host is asked only when needed; if it refuses, the window keeps its new size and a
    // warning is logged.
    if (needsHostResize && mHostResize && !mHostResize(w, h))
        PLOGW << "editor window: the host did not resize its window to " << w << " x " << h;
}

void XcbWindow::HideCursor(bool hide) {
    if (!mConn) return;
    // XCB_NONE makes the window use its parent's cursor again.
    const uint32_t cursor = hide ? mBlankCursor : XCB_NONE;
    xcb_change_window_attributes(mConn, mWindow, XCB_CW_CURSOR, &cursor);
    xcb_flush(mConn);
}

} // namespace iplug::igraphics
