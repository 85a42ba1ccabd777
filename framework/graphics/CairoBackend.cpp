/*
 * Implements the cairo drawing back end. doBeginFrame picks the target: the surface itself for a
 * whole-image frame, or a lazily made scratch image for a partial one. The do* calls draw in
 * logical units through a context scaled by setUp, and doEndFrame copies the partial frame's
 * device pixels back. InkBounds replays a paint on a recording surface through a second backend to
 * measure its ink.
 */
#include "framework/graphics/CairoBackend.h"

#include "framework/graphics/FontRegistry.h"
#include "framework/graphics/SvgDocument.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace iplug::igraphics {

namespace {
// Mapping example: 0° (up) gives -π/2, and 90° (right) gives 0 radians.
constexpr double kPi = 3.14159265358979323846;
// our angles: 0 up, clockwise; cairo's: 0 along +x, clockwise on a y-down surface
double toCairoAngle(float deg) { return (static_cast<double>(deg) - 90.0) * kPi / 180.0; }
} // namespace

// Takes its own reference to the surface, which the destructor releases.
CairoBackend::CairoBackend(cairo_surface_t* surface) : mSurface(cairo_surface_reference(surface)) {}

CairoBackend::~CairoBackend() {
    if (mCr) cairo_destroy(mCr);
    if (mScratch) cairo_surface_destroy(mScratch);
    cairo_surface_destroy(mSurface);
}

// A context left from an unended frame is destroyed first.
void CairoBackend::doBeginFrame(const IRECT& area, float scale) {
    if (mCr) cairo_destroy(mCr);
    mCr = nullptr;
    mFramePixels = {};
    // the whole device pixels around the area
    const double l = std::floor(area.L * scale), t = std::floor(area.T * scale);
    // Example: area L 10.3, R 20.6 at scale 2 covers device columns 20 to 42.
    const double r = std::ceil(area.R * scale), b = std::ceil(area.B * scale);
    const int w = cairo_image_surface_get_width(mSurface), h = cairo_image_surface_get_height(mSurface);
    // Only a rounded box that reaches every edge counts as a whole frame. It draws straight onto
    // the surface after clearing all of it.
    if (l <= 0.0 && t <= 0.0 && r >= w && b >= h) {
        mCr = cairo_create(mSurface);
        clearPixels(0, 0, w, h);
    } else {
        // A clip changes how cairo rasterises the shapes that cross it, also inside it. So the frame is
        // drawn unclipped onto a scratch image like the surface, and only its pixels are shown.
        if (!mScratch) mScratch = cairo_image_surface_create(cairo_image_surface_get_format(mSurface), w, h);
        // The box is clamped into the image. For example, device columns -3 to 40 on a 32-wide
        // image give 0 to 32.
        const int pl = static_cast<int>(std::clamp(l, 0.0, static_cast<double>(w)));
        const int pt = static_cast<int>(std::clamp(t, 0.0, static_cast<double>(h)));
        const int pr = static_cast<int>(std::clamp(r, 0.0, static_cast<double>(w)));
        const int pb = static_cast<int>(std::clamp(b, 0.0, static_cast<double>(h)));
        mFramePixels = {static_cast<float>(pl), static_cast<float>(pt), static_cast<float>(pr),
                        static_cast<float>(pb)};
        mCr = cairo_create(mScratch);
        // Only the frame's box of the scratch is cleared, and only that box is later copied out.
        clearPixels(pl, pt, pr - pl, pb - pt);
    }
    // Scaling comes after the clear, so clearPixels works in unscaled device pixels.
    setUp(scale);
}

void CairoBackend::clearPixels(double x, double y, double w, double h) {
    if (w <= 0.0 || h <= 0.0) return;
    cairo_save(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(mCr, x, y, w, h);
    cairo_fill(mCr);
    cairo_restore(mCr);
}

// Without a context (no frame begun), nothing is done.
void CairoBackend::doEndFrame() {
    if (!mCr) return;
    cairo_destroy(mCr);
    mCr = nullptr;
    // The SOURCE operator replaces the surface's pixels in the box, alpha included, instead of
    // blending over them.
    if (!mFramePixels.Empty()) {
        // The flush lets cairo read the scratch as a source after drawing on it.
        cairo_surface_flush(mScratch);
        cairo_t* cr = cairo_create(mSurface);
        const IRECT& p = mFramePixels;
        cairo_rectangle(cr, p.L, p.T, p.W(), p.H());
        cairo_set_source_surface(cr, mScratch, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_fill(cr);
        cairo_destroy(cr);
        mFramePixels = {};
    }
    cairo_surface_flush(mSurface);
}

// Every drawing call then works in logical units, which are multiplied by scale.
void CairoBackend::setUp(float scale) {
    cairo_scale(mCr, scale, scale);
    cairo_set_antialias(mCr, CAIRO_ANTIALIAS_GOOD);
}

IRECT CairoBackend::InkBounds(float scale, const std::function<void(IDrawBackend&)>& paint) {
    // A non-finite, zero or negative scale gives an empty rectangle.
    if (!(std::isfinite(scale) && scale > 0.f)) return {};
    // A recording surface with no extents is unbounded, so no ink is cut off.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    {
        // meter lives in its own block so that its destructor releases its context and its
        // reference before the extents are read. Setting mCr directly skips doBeginFrame's
        // clearing and scratch image.
        CairoBackend meter(recording);
        meter.SetInkPass(true);
        meter.mCr = cairo_create(recording);
        // glyphs are placed as on this surface
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_surface_get_font_options(mSurface, options);
        cairo_set_font_options(meter.mCr, options);
        cairo_font_options_destroy(options);
        meter.setUp(scale);
        paint(meter);
    }
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    cairo_recording_surface_ink_extents(recording, &x, &y, &w, &h);
    cairo_surface_destroy(recording);
    // A paint that leaves no ink gives an empty rectangle.
    if (!(w > 0.0 && h > 0.0)) return {};
    // every device pixel the ink touches
    const IRECT device(static_cast<float>(std::floor(x)), static_cast<float>(std::floor(y)),
                       static_cast<float>(std::ceil(x + w)), static_cast<float>(std::ceil(y + h)));
    return device.GetScaled(1.f / scale).GetPixelAligned(scale);
}

void CairoBackend::setColor(const IColor& c, float blend) {
    // A blend above 1 counts as 1. For example, A 128 with blend 0.5 gives an alpha of about 0.25.
    const double a = std::clamp(c.A / 255.0 * std::min(blend, 1.f), 0.0, 1.0);
    cairo_set_source_rgba(mCr, c.R / 255.0, c.G / 255.0, c.B / 255.0, a);
}

void CairoBackend::doFillRect(const IColor& color, const IRECT& rect, float blend) {
    if (!mCr) return;
    setColor(color, blend);
    cairo_rectangle(mCr, rect.L, rect.T, rect.W(), rect.H());
    cairo_fill(mCr);
}

void CairoBackend::setFont(const IText& text) {
    // A font missing from the registry falls back to cairo's "monospace" face.
    if (cairo_font_face_t* face = FontRegistry::Instance().Face(text.mFont))
        cairo_set_font_face(mCr, face);
    else
        cairo_select_font_face(mCr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(mCr, text.mSize);
}

void CairoBackend::doDrawText(const IText& text, const char* str, const IRECT& rect, float blend) {
    if (!mCr) return;
    // save and restore keep the font, colour and rotation local to this call.
    cairo_save(mCr);
    setFont(text);
    setColor(text.mFGColor, blend);
    cairo_font_extents_t fe;
    cairo_font_extents(mCr, &fe);
    // Rotation is mAngle degrees about the rect's centre.
    if (text.mAngle != 0.f) {
        cairo_translate(mCr, rect.MW(), rect.MH());
        cairo_rotate(mCr, text.mAngle * kPi / 180.0);
        cairo_translate(mCr, -rect.MW(), -rect.MH());
    }
    std::string_view all(str);
    const int nLines = 1 + static_cast<int>(std::count(all.begin(), all.end(), '\n'));
    const double lineH = fe.height;
    double y = 0.0; // baseline of the first line
    switch (text.mVAlign) {
    case EVAlign::Top: y = rect.T + fe.ascent; break;
    // The whole block is centred. For example, 2 lines, height 20, MH 100 and ascent 15 give a
    // first baseline of 100 - 20 + 15 = 95.
    case EVAlign::Middle: y = rect.MH() - nLines * lineH * 0.5 + fe.ascent; break;
    // The last line's descent ends on rect.B, and earlier lines sit one height above each other.
    case EVAlign::Bottom: y = rect.B - fe.descent - (nLines - 1) * lineH; break;
    }
    std::size_t start = 0;
    std::string line;
    // The <= test makes a trailing newline draw one final empty line. An empty string draws a
    // single empty line. npos is clamped to the size by min.
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        line.assign(all.substr(start, end - start));
        cairo_text_extents_t te;
        cairo_text_extents(mCr, line.c_str(), &te);
        double x = rect.L;
        // Alignment uses the advance, not the ink width.
        if (text.mAlign == EAlign::Center)
            x = rect.MW() - te.x_advance * 0.5;
        else if (text.mAlign == EAlign::Far)
            x = rect.R - te.x_advance;
        cairo_move_to(mCr, x, y);
        cairo_show_text(mCr, line.c_str());
        y += lineH;
        start = end + 1;
    }
    cairo_restore(mCr);
}

// MeasureText uses a 1×1 context of its own, so it works with no frame open. mCr is swapped only
// because setFont acts on it, then restored. The result has no scale applied.
float CairoBackend::MeasureText(const IText& text, const char* str) {
    if (!str) return 0.f;
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    cairo_t* saved = mCr;
    mCr = cr;
    setFont(text);
    cairo_text_extents_t te;
    cairo_text_extents(cr, str, &te);
    mCr = saved;
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return static_cast<float>(te.x_advance);
}

void CairoBackend::doDrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                             float blend, float thickness) {
    if (!mCr) return;
    setColor(color, blend);
    // new_path drops any current point, so no line joins the arc to an earlier path.
    cairo_new_path(mCr);
    // Cairo draws from a1 toward increasing angles, which is clockwise on a y-down surface.
    cairo_arc(mCr, cx, cy, r, toCairoAngle(a1), toCairoAngle(a2));
    cairo_set_line_width(mCr, thickness);
    cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(mCr);
}

void CairoBackend::doDrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin,
                                    float rMax, float blend, float thickness) {
    if (!mCr) return;
    const double a = static_cast<double>(angle) * kPi / 180.0;
    // Unit direction with 0 pointing up: 0° gives (0, -1), and 90° gives (1, 0).
    const double sx = std::sin(a), sy = -std::cos(a);
    setColor(color, blend);
    cairo_new_path(mCr);
    cairo_move_to(mCr, cx + rMin * sx, cy + rMin * sy);
    cairo_line_to(mCr, cx + rMax * sx, cy + rMax * sy);
    cairo_set_line_width(mCr, thickness);
    cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(mCr);
}

void CairoBackend::doDrawSVG(const ISVG& svg, const IRECT& rect, float blend) {
    if (!mCr) return;
    const SvgDocument* doc = svg.GetDocument();
    cairo_save(mCr);
    // Drawing into a group applies blend once to the whole image, so overlapping shapes are not
    // faded twice.
    cairo_push_group(mCr);
    // the image keeps its proportions, centred in rect
    const double k = std::min(rect.W() / doc->Width(), rect.H() / doc->Height());
    cairo_translate(mCr, rect.MW() - doc->Width() * k * 0.5, rect.MH() - doc->Height() * k * 0.5);
    cairo_scale(mCr, k, k);
    const RsvgRectangle viewport{0.0, 0.0, doc->Width(), doc->Height()};
    rsvg_handle_render_document(doc->Handle(), mCr, &viewport, nullptr);
    cairo_pop_group_to_source(mCr);
    cairo_paint_with_alpha(mCr, std::min(blend, 1.f));
    cairo_restore(mCr);
}

} // namespace iplug::igraphics
