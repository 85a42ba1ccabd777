/*
 * Builds one level of a popup menu as an override-redirect X window. The constructor measures each
 * entry's text on a scratch cairo surface to size the menu in design pixels. It then scales the
 * menu to pixels, places it on the screen, draws it into an offscreen image and maps the window.
 * Show copies that image to the window, and SetHighlight redraws the image and shows it. Hit
 * testing turns root coordinates back into design pixels and walks the same row layout that
 * drawing uses.
 */
#include "framework/graphics/XcbPopupMenu.h"

#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/XcbWindowFormat.h"
#include "plog/Log.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace iplug::igraphics {

namespace {
constexpr float kTextSize = 14.f;
constexpr float kMarkWidth = 20.f;  // left of the text: the check mark
constexpr float kArrowWidth = 20.f; // right of the text: the submenu arrow
constexpr float kMinWidth = 100.f;

const IColor kBackground{255, 246, 246, 246};
const IColor kFrame{255, 120, 120, 120};
const IColor kHighlight{255, 52, 101, 164};
const IColor kSeparator{255, 200, 200, 200};
const IColor kTitleText{255, 90, 90, 90};
const IColor kDisabledText{255, 160, 160, 160};

// Only enabled, ordinary entries can be lit; titles, separators and disabled entries never show a
// highlight.
bool highlightable(const IPopupMenu::Item& item) {
    return item.GetEnabled() && !item.GetIsTitle() && !item.GetIsSeparator();
}

float rowHeight(const IPopupMenu::Item& item) {
    return item.GetIsSeparator() ? XcbPopupMenu::kSeparatorHeight : XcbPopupMenu::kRowHeight;
}
} // namespace

XcbPopupMenu::XcbPopupMenu(xcb_connection_t* conn, const xcb_screen_t& screen, IPopupMenu& menu, int x, int y,
                           float scale, int flipRight)
    : mConn(conn), mMenu(menu), mScale(scale) {
    // The height starts with padding above and below the rows, then each row's height is added.
    float textWidth = 0.f, height = 2.f * kPad;
    {
        // A 1 x 1 surface is enough, because it is used only to measure text widths.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        CairoBackend measure(scratch);
        cairo_surface_destroy(scratch);
        const IText text(kTextSize, COLOR_BLACK);
        for (int i = 0; i < menu.NItems(); ++i) {
            const IPopupMenu::Item& item = *menu.GetItem(i);
            textWidth = std::max(textWidth, measure.MeasureText(text, item.GetText().c_str()));
            height += rowHeight(item);
        }
    }
    // The width in design pixels is the widest text rounded up, plus the mark and arrow columns,
    // and at least kMinWidth. For example, text 73.2 wide gives 74 + 20 + 20 = 114.
    mDesignWidth = std::max(kMinWidth, std::ceil(textWidth) + kMarkWidth + kArrowWidth);
    // Pixel sizes are rounded and kept at least 1, so the window and the surfaces are never
    // zero-sized.
    mWidth = std::max(1, static_cast<int>(std::lround(mDesignWidth * scale)));
    mHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    mX = PlaceLeft(x, mWidth, screen.width_in_pixels, flipRight);
    // Vertically the menu is only clamped onto the screen; a menu taller than the screen starts at
    // 0.
    mY = std::clamp(y, 0, std::max(0, screen.height_in_pixels - mHeight));

    mWindow = xcb_generate_id(mConn);
    const XcbWindowFormat format = XcbWindowFormat::OfScreen(screen);
    xcb_create_window_value_list_t values{};
    values.background_pixel = screen.white_pixel;
    // Override-redirect keeps the window manager from framing or moving the menu. Save-under lets
    // the server restore what the menu covers.
    values.override_redirect = 1;
    values.save_under = 1;
    // pointer and keys come through the grab on the first level; without one, from the windows
    values.event_mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                        XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                        XCB_EVENT_MASK_KEY_PRESS;
    const uint32_t mask =
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER | XCB_CW_EVENT_MASK;
    // A failed create is only logged; the surfaces are still made for the id.
    if (xcb_generic_error_t* error = xcb_request_check(
            mConn, format.Create(mConn, mWindow, screen.root, mX, mY, mWidth, mHeight, mask, values))) {
        PLOGW << "popup menu: cannot create its window (X error " << static_cast<int>(error->error_code)
              << ")";
        std::free(error);
    }
    mWindowSurface = cairo_xcb_surface_create(mConn, mWindow, format.visual, mWidth, mHeight);
    // Entries are drawn into this image and copied to the window, so an expose repaints without
    // drawing the entries again.
    mImage = cairo_image_surface_create(CAIRO_FORMAT_RGB24, mWidth, mHeight);
    mBackend = std::make_unique<CairoBackend>(mImage);
    draw();
    xcb_map_window(mConn, mWindow);
    xcb_flush(mConn);
}

XcbPopupMenu::~XcbPopupMenu() {
    // The back end goes before the image it draws into.
    mBackend.reset();
    cairo_surface_destroy(mImage);
    cairo_surface_finish(mWindowSurface);
    cairo_surface_destroy(mWindowSurface);
    // On a broken connection no requests are sent; only the cairo side is released.
    if (!xcb_connection_has_error(mConn)) {
        xcb_destroy_window(mConn, mWindow);
        xcb_flush(mConn);
    }
}

int XcbPopupMenu::PlaceLeft(int x, int width, int screenWidth, int flipRight) {
    // Flipping is considered only when the window overflows the right edge and a flip edge was
    // given. Example: x 900, width 200, screen 1000 and flipRight 880 give flipped = 680, which is
    // at least 0, so the menu ends at 880.
    if (x + width > screenWidth && flipRight != kNoFlip) {
        const int flipped = flipRight - width;
        // on the side with more room when it fits on neither
        if (flipped >= 0 || flipRight > screenWidth - x) x = flipped;
    }
    // A window wider than the screen ends up starting at 0.
    return std::clamp(x, 0, std::max(0, screenWidth - width));
}

bool XcbPopupMenu::Contains(int rootX, int rootY) const {
    // The right and bottom edges are exclusive.
    return rootX >= mX && rootX < mX + mWidth && rootY >= mY && rootY < mY + mHeight;
}

IRECT XcbPopupMenu::ItemRect(int idx) const {
    // Rows start below the top padding, with the same order and heights the constructor added up.
    float top = kPad;
    for (int i = 0; i < mMenu.NItems(); ++i) {
        const float h = rowHeight(*mMenu.GetItem(i));
        if (i == idx) return {0.f, top, mDesignWidth, top + h};
        top += h;
    }
    // An index outside the menu gets an empty rectangle.
    return {};
}

int XcbPopupMenu::ItemAt(int rootX, int rootY) const {
    if (!Contains(rootX, rootY)) return -1;
    // Root pixels become design pixels: at scale 2, a point 40 pixels into the window is 20 design
    // pixels in.
    const float x = static_cast<float>(rootX - mX) / mScale, y = static_cast<float>(rootY - mY) / mScale;
    for (int i = 0; i < mMenu.NItems(); ++i)
        if (ItemRect(i).Contains(x, y)) return i;
    return -1;
}

void XcbPopupMenu::SetHighlight(int idx) {
    const IPopupMenu::Item* item = mMenu.GetItem(idx);
    // An index that is out of range or not highlightable clears the highlight instead.
    if (!item || !highlightable(*item)) idx = -1;
    // An unchanged highlight causes no redraw, so motion within one row costs nothing.
    if (idx == mHighlight) return;
    mHighlight = idx;
    draw();
    Show();
}

void XcbPopupMenu::draw() {
    // The height is taken from the pixel height, so the drawing covers the whole window after
    // rounding.
    const IRECT all(0.f, 0.f, mDesignWidth, static_cast<float>(mHeight) / mScale);
    IDrawBackend& g = *mBackend;
    g.BeginFrame(all, mScale);
    // The whole area is filled with the frame colour, then the inset area with the background,
    // which leaves a one-design-pixel frame.
    g.FillRect(kFrame, all, 1.f);
    g.FillRect(kBackground, all.GetPadded(-1.f), 1.f);
    for (int i = 0; i < mMenu.NItems(); ++i) {
        const IPopupMenu::Item& item = *mMenu.GetItem(i);
        const IRECT row = ItemRect(i);
        if (item.GetIsSeparator()) {
            // A separator is a one-design-pixel line through its row's middle, 4 in from each
            // side.
            g.FillRect(kSeparator, IRECT(4.f, row.MH() - 0.5f, row.R - 4.f, row.MH() + 0.5f), 1.f);
            continue;
        }
        const bool lit = i == mHighlight;
        // The highlight is inset by 1 on the left and right, so the frame stays visible beside it.
        if (lit) g.FillRect(kHighlight, row.GetPadded(1.f, 0.f, -1.f, 0.f), 1.f);
        // Lit text is white; otherwise a disabled entry's colour wins over a title's.
        IColor colour = COLOR_BLACK;
        if (lit)
            colour = COLOR_WHITE;
        else if (!item.GetEnabled())
            colour = kDisabledText;
        else if (item.GetIsTitle())
            colour = kTitleText;
        const IText text(kTextSize, colour, kDefaultFont, EAlign::Near, EVAlign::Middle);
        // The text sits between the mark column on the left and the arrow column on the right.
        g.DrawText(text, item.GetText().c_str(), row.GetPadded(kMarkWidth, 0.f, -kArrowWidth, 0.f), 1.f);
        // The check mark is a 6 x 6 square in the mark column, in the text colour.
        if (item.GetChecked()) g.FillRect(colour, IRECT(7.f, row.MH() - 3.f, 13.f, row.MH() + 3.f), 1.f);
        if (item.GetSubmenu()) {
            const float tipX = row.R - 8.f, tipY = row.MH();
            // Two 5-long strokes from a point 8 in from the right edge form the submenu arrow.
            g.DrawRadialLine(colour, tipX, tipY, 315.f, 0.f, 5.f, 1.f, 1.5f);
            g.DrawRadialLine(colour, tipX, tipY, 225.f, 0.f, 5.f, 1.f, 1.5f);
        }
    }
    g.EndFrame();
}

void XcbPopupMenu::Show() {
    cairo_t* cr = cairo_create(mWindowSurface);
    cairo_set_source_surface(cr, mImage, 0, 0);
    // SOURCE replaces the window's pixels instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo's pending drawing is flushed, then the connection, so the copy reaches the server at
    // once.
    cairo_surface_flush(mWindowSurface);
    xcb_flush(mConn);
}

} // namespace iplug::igraphics
