// A partial redraw leaves the image exactly as a full drawing of the same state, at whole and
// fractional scales, also where controls draw past their rectangles: text wider than its box, a line
// sticking out, the corner handle's grip.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IPanelControl.h"
#include "framework/graphics/ITextControl.h"
#include "tests/support/ImageDiff.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace iplug::igraphics;

namespace {

// A bar whose line reaches 6 design pixels past its rectangle on the left and below; its colour
// follows its value.
class Overhang : public IControl {
public:
    explicit Overhang(const IRECT& r) : IControl(r) {}
    void PaintControl(IDrawBackend& g) override {
        const IColor c(255, 255, static_cast<int>(GetValue() * 255), 0);
        g.FillRect(c, mRECT, GetBlend());
        g.DrawRadialLine(c, mRECT.L, mRECT.B, 225.f, 0.f, 8.5f, GetBlend(), 2.f);
    }
};

struct Scene {
    IGraphics g;
    ITextControl* label;
    ITextControl* value;
    Overhang* bar;

    explicit Scene(float scale) : g(300, 120, scale) {
        g.LoadFont("RobotoMono-Regular.ttf", "RobotoMono-Regular.ttf");
        g.AttachControl(std::make_unique<IPanelControl>(IRECT(0, 0, 300, 120), IColor(255, 60, 60, 60)));
        const IText centred(16.f, IColor(255, 255, 255, 255), "RobotoMono-Regular.ttf", EAlign::Center,
                            EVAlign::Bottom);
        // a label whose glyphs rise above its box into the bar's, and a value wider than its box
        label = g.AttachControl(std::make_unique<ITextControl>(IRECT(40, 64, 90, 76), "joint", centred));
        bar = g.AttachControl(std::make_unique<Overhang>(IRECT(40, 30, 90, 64)));
        value = g.AttachControl(std::make_unique<ITextControl>(IRECT(150, 30, 180, 50), "0.500", centred));
        g.AttachCornerResizer(
            std::make_unique<ICornerResizerControl>(IRECT(271, 91, 299, 119), 30.f, IColor(10, 0, 0, 0),
                                                    IColor(255, 240, 240, 240), IColor(255, 255, 255, 255)));
    }
};

cairo_surface_t* image(const IGraphics& g) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, g.PixelWidth(), g.PixelHeight());
}

TEST(PartialRedraw, ShowsWhatAFullDrawingShows) {
    for (float scale : {1.f, 2.f, 1.5f, 1.995f, 0.75f}) {
        Scene s(scale);
        IGraphics& g = s.g;
        const float k = g.GetTotalScale();
        struct Step {
            const char* what;
            std::function<void()> change;
        } steps[] = {
            {"a value beneath the label's glyphs", [&] { s.bar->SetValue(1.0); }},
            {"a narrower value", [&] { s.value->SetStr("1"); }},
            {"a wider value", [&] { s.value->SetStr("-12.75 dB"); }},
            {"the bar hidden", [&] { s.bar->Hide(true); }},
            {"the bar shown", [&] { s.bar->Hide(false); }},
            {"the label disabled", [&] { s.label->SetDisabled(true); }},
            {"the grip held", [&] { g.OnMouseDown(285 * k, 105 * k, {true}); }},
            {"the grip released", [&] { g.OnMouseUp(285 * k, 105 * k, {true}); }},
            {"an area of the canvas", [&] { g.SetAreaDirty(IRECT(60.3f, 50.7f, 61.1f, 70.2f)); }},
        };
        cairo_surface_t* shown = image(g);
        CairoBackend onScreen(shown);
        g.DrawAll(onScreen);
        for (const Step& step : steps) {
            step.change();
            ASSERT_TRUE(g.Draw(onScreen)) << step.what;
            EXPECT_LT(g.GetLastDrawnAreas().front().W(), 300.f) << step.what << ": drew everything";
            cairo_surface_t* full = image(g);
            {
                CairoBackend fresh(full);
                g.DrawAll(fresh);
            }
            EXPECT_EQ(vesk_test::differingPixels(shown, full), 0) << step.what << " at scale " << scale;
            cairo_surface_destroy(full);
        }
        cairo_surface_destroy(shown);
    }
}

TEST(PartialRedraw, InkBoundsCoverWhatIsDrawnPastTheRectangle) {
    Scene s(2.f);
    cairo_surface_t* shown = image(s.g);
    CairoBackend backend(shown);
    s.g.DrawAll(backend);
    // the line reaches 6 design pixels to the left of the bar and below it
    const IRECT bar = s.bar->GetDrawnRECT();
    EXPECT_LE(bar.L, 40.f - 5.5f);
    EXPECT_GE(bar.B, 64.f + 5.5f);
    EXPECT_LE(s.label->GetDrawnRECT().T, 64.f);
    const IRECT value = s.value->GetDrawnRECT();
    EXPECT_LT(value.L, 150.f);
    EXPECT_GT(value.R, 180.f);
    // whole device pixels
    for (float edge : {value.L, value.T, value.R, value.B}) EXPECT_EQ(edge * 2.f, std::round(edge * 2.f));
    s.bar->Hide(true);
    s.g.Draw(backend);
    EXPECT_TRUE(s.bar->GetDrawnRECT().Empty());
    cairo_surface_destroy(shown);
}

} // namespace
