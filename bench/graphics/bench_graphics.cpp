// Redraw cost of the Vesk editor on one core. Goals: a full redraw at scale 1 within 2 ms, at scale 2
// within 6 ms; a frame of one knob's new value (as while it is dragged) within 1 ms at either scale; a
// frame with nothing dirty draws nothing.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/EditorSession.h"
#include "plugin/Vesk.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

using namespace iplug::igraphics;

namespace {

struct OpenEditor {
    explicit OpenEditor(float scale) {
        vesk.OnParamReset(iplug::kReset);
        ui = session.Open();
        ui->Resize(ui->Width(), ui->Height(), scale, false);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(ui->Width() * scale),
                                             static_cast<int>(ui->Height() * scale));
        backend = std::make_unique<CairoBackend>(surface);
        ui->DrawAll(*backend);
    }
    ~OpenEditor() {
        backend.reset();
        cairo_surface_destroy(surface);
    }
    Vesk vesk{iplug::InstanceInfo{}};
    EditorSession session{vesk, kEditorWidth, kEditorHeight};
    IGraphics* ui = nullptr;
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<CairoBackend> backend;
};

void fullRedraw(benchmark::State& state) {
    OpenEditor e(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        e.ui->SetAllControlsDirty();
        benchmark::DoNotOptimize(e.ui->Draw(*e.backend));
    }
}
BENCHMARK(fullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void knobFrame(benchmark::State& state) {
    OpenEditor e(static_cast<float>(state.range(0)));
    IControl* knob = e.ui->GetControlWithParamIdx(Vesk::ParamCompressionAmnt);
    double value = 0.0;
    for (auto _ : state) {
        value = value > 0.9 ? 0.0 : value + 0.01;
        knob->SetValue(value);
        benchmark::DoNotOptimize(e.ui->Draw(*e.backend));
    }
}
BENCHMARK(knobFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void nothingDirty(benchmark::State& state) {
    OpenEditor e(1.f);
    int drawn = 0;
    for (auto _ : state) drawn += e.ui->OnFrame(*e.backend);
    state.counters["frames drawn"] = drawn;
}
BENCHMARK(nothingDirty)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
