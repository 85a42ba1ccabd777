// Redraw cost of an editor with the controls the Vesk editor uses, on one core. Goals: a full redraw
// at scale 1 within 2 ms, at scale 2 within 6 ms; a frame with nothing dirty draws nothing.
#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/ICaptionControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IPanelControl.h"
#include "framework/graphics/ISVGControl.h"
#include "framework/graphics/ITextControl.h"
#include "framework/graphics/IVButtonControl.h"
#include "framework/graphics/IVSliderControl.h"
#include "framework/graphics/IVSwitchControl.h"
#include "plimo/ArcKnob.h"
#include "plimo/EditorStyle.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

using namespace iplug::igraphics;

namespace {

struct Delegate : iplug::IEditorDelegate {
    Delegate() : iplug::IEditorDelegate(15) {
        for (int i = 0; i < 15; ++i) GetParam(i)->InitDouble("p", 0.3, 0.0, 1.0, 0.001);
        GetParam(1)->InitEnum("stages", 0, {"x1", "x2"});
        GetParam(12)->InitEnum("type", 0, {"LP", "HP", "BP"});
    }
};

// Knobs, sliders, switches, captions, labels, the logo and a button over the background.
void buildEditor(IGraphics& g) {
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.LoadFont(plimo::kEditorFont, plimo::kEditorFont);
    const plimo::EditorStyles s = plimo::makeEditorStyles();
    g.AttachControl(std::make_unique<IPanelControl>(IRECT(0, 0, 620, 170), plimo::kBackgroundColor));
    g.AttachControl(
        std::make_unique<ISVGControl>(IRECT(23, 23, 147, 147), g.LoadSVG("vesk_logo_filled.svg")));
    auto slider = std::make_unique<IVSliderControl>(IRECT(160, 22, 184, 148), 3, " order", s.orderSliderStyle,
                                                    true, EDirection::Vertical, 1.0, 0.f, 3.f);
    slider->SetTrackEndInsets(9.f, 9.f);
    g.AttachControl(std::move(slider));
    const IRECT knobs[] = {{197, 22, 286.75f, 148},
                           {293.75f, 22, 345.625f, 80},
                           {293.75f, 90, 345.625f, 148},
                           {508.25f, 22, 598, 148}};
    int p = 0;
    for (const IRECT& r : knobs) {
        const IVStyle& style = p == 1 || p == 2 ? s.smallKnobStyle : s.knobStyle;
        g.AttachControl(std::make_unique<plimo::ArcKnob>(r, p++, "knob", style, 25.f, 6.f, 2.f, -135.f, 135.f,
                                                         -135.f, 1.f, 4.0));
    }
    g.AttachControl(
        std::make_unique<IVSwitchControl>(IRECT(219.4375f, 148, 264.3125f, 163), 1, "", s.switchStyle));
    g.AttachControl(
        std::make_unique<IVSwitchControl>(IRECT(530.6875f, 148, 575.5625f, 163), 4, "", s.switchStyle));
    g.AttachControl(
        std::make_unique<IVSwitchControl>(IRECT(530.6875f, 7, 575.5625f, 22), 8, "", s.switchStyle));
    g.AttachControl(
        std::make_unique<ICaptionControl>(IRECT(362.625f, 22, 406.3f, 37), 12, s.switchStyle.labelText));
    g.AttachControl(
        std::make_unique<ICaptionControl>(IRECT(406.3f, 22, 493.3f, 37), 13, s.switchStyle.labelText));
    for (int row = 0; row < 3; ++row) {
        const float t = 37.f + 37.f * static_cast<float>(row);
        g.AttachControl(
            std::make_unique<ITextControl>(IRECT(365.6f, t, 396.3f, t + 37), "hz", plimo::kTextWhite16));
        g.AttachControl(std::make_unique<IVSliderControl>(IRECT(365.6f, t + 10, 488.3f, t + 37), 10 + row, "",
                                                          s.switchStyle, true, EDirection::Horizontal, 3.0,
                                                          0.f, 3.f));
    }
    g.AttachControl(std::make_unique<IVButtonControl>(IRECT(0, 140, 30, 170), SplashClickActionFunc, "i",
                                                      s.infoButtonStyle));
}

void fullRedraw(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    Delegate delegate;
    IGraphics g(620, 170, scale, &delegate);
    g.SetSingleUnionRedraw(true);
    buildEditor(g);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(620 * scale),
                                                          static_cast<int>(170 * scale));
    CairoBackend backend(surface);
    for (auto _ : state) {
        g.SetAllControlsDirty();
        benchmark::DoNotOptimize(g.Draw(backend));
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(fullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void nothingDirty(benchmark::State& state) {
    Delegate delegate;
    IGraphics g(620, 170, 1.f, &delegate);
    buildEditor(g);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 620, 170);
    CairoBackend backend(surface);
    g.DrawAll(backend);
    int drawn = 0;
    for (auto _ : state) drawn += g.OnFrame(backend);
    state.counters["frames drawn"] = drawn;
    cairo_surface_destroy(surface);
}
BENCHMARK(nothingDirty)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
