// The editor's frames, as a window draws them (partial redraws of its image), show after every step
// what a full drawing of the same state shows: host changes, the mouse over a knob, the mix mode both
// ways, the about box and a tooltip, and a corner drag up and down to whole and fractional scales.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/EditorSession.h"
#include "plugin/EditorLayout.h"
#include "support/VeskFixture.h"
#include "tests/support/ImageDiff.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using namespace iplug::igraphics;
using namespace vesk_test;

namespace {

struct EditorFrames : ::testing::TestWithParam<float> {
    std::unique_ptr<Vesk> v = makeReadyVesk();
    EditorSession session{*v, kEditorWidth, kEditorHeight};
    double now = 0.0;
    cairo_surface_t* shown = nullptr; // the window's image
    std::unique_ptr<CairoBackend> backend;

    ~EditorFrames() override {
        backend.reset();
        if (shown) cairo_surface_destroy(shown);
    }
    IGraphics* ui() { return session.Get(); }
    IGraphics* open(float scale) {
        IGraphics* g = session.Open();
        g->SetClock([this] { return now; });
        g->Resize(kEditorWidth, kEditorHeight, scale, false);
        return g;
    }
    // One tick of the window's frame timer; a new image of the new size after a resize, as the window
    // makes one.
    void frame() {
        now += 16.0;
        v->OnIdleTick();
        if (!shown || cairo_image_surface_get_width(shown) != ui()->PixelWidth() ||
            cairo_image_surface_get_height(shown) != ui()->PixelHeight()) {
            backend.reset();
            if (shown) cairo_surface_destroy(shown);
            shown = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ui()->PixelWidth(), ui()->PixelHeight());
            backend = std::make_unique<CairoBackend>(shown);
        }
        ui()->OnFrame(*backend);
    }
    // Pixels of the window's image that a full drawing of the context draws otherwise.
    int differing() {
        cairo_surface_t* full =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ui()->PixelWidth(), ui()->PixelHeight());
        {
            CairoBackend fresh(full);
            ui()->DrawAll(fresh);
        }
        const int n = differingPixels(shown, full, 0xffffffu);
        cairo_surface_destroy(full);
        return n;
    }
    // as a host sets a parameter: the value, then the editor hears of it at the idle tick
    void hostSets(int param, double plain) {
        setParam(*v, param, plain);
        v->SendParameterValueFromAPI(param, v->GetParam(param)->GetNormalized());
    }
    // the pointer to the middle of a parameter's control, or to window pixel (x, y)
    void pointerOn(int param) {
        const IRECT r = ui()->GetControlWithParamIdx(param)->GetRECT();
        const float s = ui()->GetTotalScale();
        pointerTo(r.MW() * s, r.MH() * s);
    }
    void pointerTo(float x, float y) { ui()->OnMouseOver(x, y, {}); }
    // the corner handle dragged from its middle to window pixel (x, y), frames drawn on the way
    void dragCornerTo(float x, float y) {
        const IRECT r = ui()->GetCornerResizer()->GetRECT();
        const float s = ui()->GetTotalScale();
        ui()->OnMouseDown(r.MW() * s, r.MH() * s, {true});
        frame();
        for (int i = 1; i <= 4; ++i) {
            const float k = static_cast<float>(i) / 4.f;
            ui()->OnMouseDrag(r.MW() * s + (x - r.MW() * s) * k, r.MH() * s + (y - r.MH() * s) * k, 0.f, 0.f,
                              {true});
            frame();
        }
        ui()->OnMouseUp(x, y, {true});
    }
};

TEST_P(EditorFrames, EveryStepShowsWhatAFullDrawingShows) {
    const float scale = GetParam();
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"opened", [] {}},
        {"mix from the host", [&] { hostSets(Vesk::ParamMix, 0.8); }},
        {"the pointer on the mix knob", [&] { pointerOn(Vesk::ParamMix); }},
        {"the pointer gone", [&] { ui()->OnMouseOut(); }},
        {"comp from the host", [&] { hostSets(Vesk::ParamCompressionAmnt, 0.9); }},
        {"mix mode separate", [&] { hostSets(Vesk::ParamMixMode, 1); }},
        {"dry from the host", [&] { hostSets(Vesk::ParamDry, 0.25); }},
        {"mix mode joint", [&] { hostSets(Vesk::ParamMixMode, 0); }},
        {"order 0", [&] { hostSets(Vesk::ParamOrder, 0); }},
        {"a tooltip",
         [&] {
             pointerOn(Vesk::ParamOrder);
             now += 600.0;
             frame();
             ASSERT_NE(ui()->GetTooltipControl(), nullptr);
         }},
        {"the tooltip gone", [&] { pointerTo(5.f, 5.f); }},
        {"the about box",
         [&] {
             const float s = ui()->GetTotalScale();
             ui()->OnMouseDown(15 * s, 155 * s, {true});
             ui()->OnMouseUp(15 * s, 155 * s, {true});
             for (int i = 0; i < 40; ++i) frame();
             ASSERT_FALSE(ui()->GetControlWithTag(kCtrlTagAbout)->IsHidden());
         }},
        {"the about box closed",
         [&] {
             ui()->OnMouseDown(300, 80, {true});
             ui()->OnMouseUp(300, 80, {true});
         }},
        {"the corner at twice the size", [&] { dragCornerTo(1240.f * scale, 340.f * scale); }},
        {"the corner back at the design size", [&] { dragCornerTo(620.f, 170.f); }},
        {"the corner at a fractional scale", [&] { dragCornerTo(1237.f, 339.f); }},
        {"mix mode separate at that scale", [&] { hostSets(Vesk::ParamMixMode, 1); }},
        {"the pointer on the wet knob", [&] { pointerOn(Vesk::ParamWet); }},
        {"the pointer gone again", [&] { ui()->OnMouseOut(); }},
    };
    open(scale);
    frame();
    for (const Step& step : steps) {
        step.act();
        frame();
        EXPECT_EQ(differing(), 0) << step.what << ", opened at scale " << scale << ", now at "
                                  << ui()->GetDrawScale();
    }
    EXPECT_NE(ui()->GetDrawScale(), 1.f);
    EXPECT_NE(ui()->GetDrawScale(), 2.f);
    session.Close();
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorFrames, ::testing::Values(1.f, 2.f));

} // namespace
