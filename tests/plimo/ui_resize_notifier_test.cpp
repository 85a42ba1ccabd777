// The resize notifier: silent until drawn, then every resize with the context's size, scale and drag.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/RecordingBackend.h"
#include "plimo/UIResizeNotifier.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <tuple>

using namespace iplug::igraphics;

namespace {

using Report = std::tuple<int, int, float, bool>;

// Each test starts with a 620 by 170 graphics context holding one notifier at control index 0. Its
// callback appends width, height, scale and the drag flag to reports.
struct Notifier : ::testing::Test {
    IGraphics g{620, 170};
    std::vector<Report> reports;
    RecordingBackend rec;
    void SetUp() override {
        g.AttachControl(std::make_unique<plimo::UIResizeNotifier>(
            IRECT(0, 0, 2, 2), [this](int w, int h, float s, bool d) { reports.emplace_back(w, h, s, d); }));
    }
};

TEST_F(Notifier, SilentBeforeTheFirstDrawingButForTheHostsSize) {
    // Before the first drawing a resize of the context reports nothing, but a host-driven resize
    // reports at once with drag false.
    g.Resize(620, 170, 2.f);
    EXPECT_TRUE(reports.empty());
    g.ResizeFromHost(620, 170, 1.25f);
    EXPECT_EQ(reports, (std::vector<Report>{{620, 170, 1.25f, false}}));
    reports.clear();
    // After a drawing every resize reports, here with the new scale 1.5.
    g.Draw(rec);
    g.Resize(620, 170, 1.5f);
    EXPECT_EQ(reports, (std::vector<Report>{{620, 170, 1.5f, false}}));
}

// A back end measures where a dirty control's next drawing lands before drawing it: that is no drawing.
TEST_F(Notifier, MeasuringIsNoDrawing) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 620, 170);
    {
        CairoBackend backend(image);
        auto* n = dynamic_cast<plimo::UIResizeNotifier*>(g.GetControl(0));
        // Measuring ink bounds runs the paint routine without drawing: it returns empty bounds and
        // leaves the notifier silent.
        EXPECT_TRUE(backend.InkBounds(1.f, [n](IDrawBackend& ink) { n->PaintControl(ink); }).Empty());
        g.Resize(620, 170, 2.f);
        EXPECT_TRUE(reports.empty());
        g.Draw(backend);
        // Only the real draw is counted.
        EXPECT_EQ(n->drawCount.load(), 1u);
    }
    cairo_surface_destroy(image);
}

TEST_F(Notifier, CornerDragReportsClampedScalesAndNothingWhenUnchanged) {
    g.AttachCornerResizer(std::make_unique<ICornerResizerControl>(IRECT(591, 141, 619, 169), 30.f));
    g.Draw(rec);
    g.OnMouseDown(610, 160, {true});
    // Dragging the corner here gives scale 1.5; a second drag to the same spot leaves the scale
    // unchanged and reports nothing.
    g.OnMouseDrag(930, 255, 0, 0, {true});  // 1.5
    g.OnMouseDrag(930, 255, 0, 0, {true});  // the same: no resize, no report
    // As the expected reports show, the scale is limited to 4.0 above and 0.5 below.
    g.OnMouseDrag(5000, 255, 0, 0, {true}); // 4.0
    g.OnMouseDrag(100, 20, 0, 0, {true});   // 0.5
    g.OnMouseUp(100, 20, {true});
    // Resizing to the scale already set adds no report.
    g.Resize(620, 170, 0.5f);
    EXPECT_EQ(reports,
              (std::vector<Report>{{620, 170, 1.5f, true}, {620, 170, 4.f, true}, {620, 170, 0.5f, true}}));
}

TEST_F(Notifier, WithoutACallbackNothingIsCalled) {
    // A notifier with a null callback still counts its drawing, and its resizes call nothing.
    auto* n = g.AttachControl(std::make_unique<plimo::UIResizeNotifier>(IRECT(0, 0, 2, 2), nullptr));
    g.Draw(rec);
    EXPECT_EQ(n->drawCount.load(), 1u);
    g.Resize(620, 170, 3.f);
    EXPECT_EQ(reports.size(), 1u); // the first notifier only
}

} // namespace
