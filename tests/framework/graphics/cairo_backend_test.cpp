// The cairo back end draws a small editor into an image at scale 1 and 2; the resources load by name,
// and bad input is reported and drawn safely.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IPanelControl.h"
#include "framework/graphics/ISVGControl.h"
#include "framework/graphics/ITextControl.h"
#include "framework/graphics/RecordingBackend.h"
#include "framework/graphics/Resources.h"
#include "tests/plimo/midi_cc/support/LogCapture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace iplug::igraphics;

namespace {

struct Pixel {
    int a, r, g, b;
};

// Cairo's ARGB32 keeps each pixel as one native 32-bit word with alpha in the top byte and
// premultiplied colour, so opaque pixels read back their plain colour; the flush makes earlier
// drawing visible in the data, and rows are stepped by the stride, which can exceed four bytes per
// pixel.
Pixel pixelAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

class ArcProbe : public IControl {
public:
    explicit ArcProbe(const IRECT& r) : IControl(r) {}
    // In the editor below the centre is (250, 70); the test expects the pixel 15 units right of it
    // to be red from the pointer.
    void PaintControl(IDrawBackend& g) override {
        g.DrawArc(IColor(255, 240, 240, 240), mRECT.MW(), mRECT.MH(), 30.f, -135.f, 135.f, GetBlend(), 10.f);
        g.DrawRadialLine(IColor(255, 255, 0, 0), mRECT.MW(), mRECT.MH(), 90.f, 0.f, 20.f, GetBlend(), 4.f);
    }
};

void buildEditor(IGraphics& g) {
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    // This font is registered under its file name, which is the name the text style below refers
    // to.
    g.LoadFont("RobotoMono-Regular.ttf", "RobotoMono-Regular.ttf");
    g.AttachControl(std::make_unique<IPanelControl>(IRECT(0, 0, 620, 170), IColor(255, 60, 60, 60)));
    g.AttachControl(std::make_unique<ArcProbe>(IRECT(200, 20, 300, 120)));
    const IText text(40.f, IColor(255, 255, 255, 255), "RobotoMono-Regular.ttf", EAlign::Near, EVAlign::Top);
    g.AttachControl(std::make_unique<ITextControl>(IRECT(400, 20, 600, 80), "III", text));
    g.AttachControl(
        std::make_unique<ISVGControl>(IRECT(23, 23, 147, 147), g.LoadSVG("vesk_logo_filled.svg")));
}

TEST(CairoBackend, DrawsTheEditorAtScaleOneAndTwo) {
    for (float scale : {1.f, 2.f}) {
        IGraphics g(620, 170, scale);
        buildEditor(g);
        // The editor works in design units while the surface is sized in pixels, so at scale 2 it
        // is 1240 by 340.
        const int w = static_cast<int>(620 * scale), h = static_cast<int>(170 * scale);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        {
            // The back end lives only for the draw; the test keeps the surface and destroys it
            // itself after reading it.
            CairoBackend backend(s);
            g.DrawAll(backend);
        }
        // Turns design coordinates into surface pixels by truncation, so at scale 2 the point
        // (250.5, 40.5) reads pixel (501, 81), inside the 10-unit arc stroke around y 40.
        auto at = [&](float x, float y) {
            return pixelAt(s, static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        const Pixel bg = at(5, 5);
        EXPECT_EQ(bg.a, 255);
        EXPECT_EQ(bg.r, 60);
        EXPECT_EQ(bg.g, 60);
        EXPECT_EQ(bg.b, 60);
        // the arc's top at radius 30 above the centre (250, 70)
        const Pixel arc = at(250.5f, 40.5f);
        EXPECT_EQ(arc.r, 240) << scale;
        EXPECT_EQ(arc.b, 240);
        // the pointer points right (90 degrees)
        const Pixel line = at(265, 70);
        EXPECT_EQ(line.r, 255);
        EXPECT_EQ(line.g, 0);
        // the middle "I" of "III" in white at 40 px: its stem is centred in the second monospaced cell
        int white = 0;
        // Half-unit steps visit every pixel column at scale 2; at scale 1 each column is read
        // twice, which only raises the count.
        for (float x = 400; x < 480; x += 0.5f) white += at(x, 50).r == 255 && at(x, 50).g == 255;
        EXPECT_GT(white, 3) << "no glyph pixels at scale " << scale;
        // the logo's circle is light, its letter purple
        const Pixel logo = at(85, 30);
        EXPECT_EQ(logo.r, 240);
        const Pixel letter = at(85, 110);
        EXPECT_EQ(letter.r, 82);
        EXPECT_EQ(letter.b, 142);
        const std::string png =
            ::testing::TempDir() + "/cairo_backend_" + std::to_string(int(scale)) + ".png";
        EXPECT_EQ(cairo_surface_write_to_png(s, png.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
}

TEST(CairoBackend, ResourcesAreEmbeddedByName) {
    for (const char* name :
         {"Roboto-Regular.ttf", "RobotoMono-Regular.ttf", "vesk_logo.svg", "vesk_logo_filled.svg"}) {
        const EmbeddedResource* r = FindEmbeddedResource(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_GT(r->size, 300u) << name;
    }
    EXPECT_EQ(FindEmbeddedResource("missing.svg"), nullptr);
    EXPECT_EQ(FindEmbeddedResource(nullptr), nullptr);
}

TEST(CairoBackend, BadInputIsReportedAndDrawnSafely) {
    plimo::midi_cc::test::LogCapture log;
    IGraphics g(620, 170);
    // A missing file and a file of the wrong kind each fail and log one line, for fonts and SVGs
    // alike, giving the four lines counted below.
    EXPECT_FALSE(g.LoadFont("nothing", "missing.ttf"));
    EXPECT_FALSE(g.LoadFont("not a font", "vesk_logo.svg"));
    EXPECT_FALSE(g.LoadSVG("missing.svg").IsValid());
    EXPECT_FALSE(g.LoadSVG("RobotoMono-Regular.ttf").IsValid());
    EXPECT_EQ(log.lines().size(), 4u);
    log.clear();

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 620, 170);
    CairoBackend backend(s);
    RecordingBackend rec;
    for (IDrawBackend* b : {static_cast<IDrawBackend*>(&backend), static_cast<IDrawBackend*>(&rec)}) {
        b->BeginFrame(IRECT(0, 0, 620, 170), 1.f);
        const float nan = std::nanf("");
        // Each bad call goes to both back ends; the recording back end shows which calls got
        // through, the cairo surface whether anything was painted.
        b->FillRect(COLOR_WHITE, IRECT(10, 10, 5, 20), 1.f);   // inverted
        b->FillRect(COLOR_WHITE, IRECT(10, 10, nan, 20), 1.f); // not finite
        b->FillRect(COLOR_WHITE, IRECT(10, 10, 10, 20), 1.f);  // empty: nothing, silently
        b->DrawArc(COLOR_WHITE, 50, 50, nan, 0, 90, 1.f, 2.f);
        b->DrawRadialLine(COLOR_WHITE, 50, 50, 0, 0, 10, nan, 2.f);
        b->DrawText(IText(16.f, COLOR_WHITE, "not a font"), "falls back", IRECT(0, 0, 100, 20), 1.f);
        b->DrawSVG(ISVG(), IRECT(0, 0, 10, 10), 1.f);
        b->EndFrame();
    }
    // Several bad calls in one frame produce a single warning, not one each.
    EXPECT_EQ(log.lines().size(), 2u); // one warning per frame and back end
    ASSERT_EQ(rec.calls.size(), 1u);   // only the text, in the default font
    EXPECT_EQ(rec.calls[0].str, "falls back");
    // A new cairo image surface starts fully transparent, so alpha 0 here shows the bad calls
    // painted nothing.
    EXPECT_EQ(pixelAt(s, 300, 150).a, 0);
    cairo_surface_destroy(s);
}

} // namespace
