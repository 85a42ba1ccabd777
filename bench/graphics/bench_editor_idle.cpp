// CPU cost of an open editor: the share of one core that the editor thread spends on the 20 ms idle
// ticks, the frames of the draw clock and the X events, with the transport stopped and nothing changing
// (goal: under 1%), with the transport running (every block asks for an editor refresh, which finds
// nothing new to show), and with the mix mode switched once per second while the transport runs. The
// editor is an X11 window on an Xvfb of its own; without Xvfb the same frames are drawn offscreen.
// core_percent counts the time inside those callbacks; with_loop_percent adds the test run loop's own
// waking and polling, which a host's loop pays for each timer too. idle_tick_percent and
// draw_clock_percent split core_percent into the idle timer and the window's frame timer (drawing and
// showing what is dirty); frames_drawn counts the frames that drew anything, per second of run (the
// first full frame before the measurement left out), or per mix-mode switch.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/EditorSession.h"
#include "framework/graphics/XcbWindow.h"
#include "plugin/Vesk.h"
#include "tests/support/PollRunLoop.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace iplug::igraphics;

namespace {

constexpr int kIdleTickMs = 20;
constexpr int kBlockFrames = 480; // 10 ms at 48 kHz

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Passes every timer and watch on to loop, adding up the thread's CPU time inside the callbacks, in all
// and per timer.
class MeteredRunLoop : public iplug::HostRunLoop {
public:
    explicit MeteredRunLoop(iplug::HostRunLoop& loop) : mLoop(loop) {}
    int StartTimer(int intervalMs, TimerFunc func) override {
        auto own = std::make_shared<double>(0.0);
        const int id =
            mLoop.StartTimer(intervalMs, [this, own, func = std::move(func)] { metered(*own, func); });
        mTimerCpu[id] = own;
        return id;
    }
    void StopTimer(int timerId) override {
        mLoop.StopTimer(timerId);
        mTimerCpu.erase(timerId);
    }
    bool WatchFd(int fd, FdFunc func) override {
        return mLoop.WatchFd(fd,
                             [this, func = std::move(func)](int f) { metered(mWatchCpu, [&] { func(f); }); });
    }
    void UnwatchFd(int fd) override { mLoop.UnwatchFd(fd); }
    // Every timer's and watch's time back to 0.
    void resetCpu() {
        cpuSeconds = mWatchCpu = 0.0;
        for (auto& [id, cpu] : mTimerCpu) *cpu = 0.0;
    }
    double timerCpu(int id) const {
        const auto it = mTimerCpu.find(id);
        return it == mTimerCpu.end() ? 0.0 : *it->second;
    }
    double timersCpuExcept(int id) const {
        double sum = 0.0;
        for (const auto& [other, cpu] : mTimerCpu)
            if (other != id) sum += *cpu;
        return sum;
    }
    double cpuSeconds = 0.0;

private:
    template <typename F> void metered(double& own, const F& f) {
        const double c0 = threadCpuSeconds();
        f();
        const double c = threadCpuSeconds() - c0;
        cpuSeconds += c;
        own += c;
    }
    iplug::HostRunLoop& mLoop;
    std::map<int, std::shared_ptr<double>> mTimerCpu;
    double mWatchCpu = 0.0;
};

// Counts the frames that draw anything: it covers the canvas, so every redrawn area meets it. Draws
// nothing and takes no mouse.
class FrameCounter : public IControl {
public:
    explicit FrameCounter(const IRECT& canvas) : IControl(canvas) { SetIgnoreMouse(true); }
    void PaintControl(IDrawBackend&) override { ++frames; }
    int frames = 0;
};

// The host's audio thread: a block of silence every 10 ms, the transport advancing when it runs.
class AudioThread {
public:
    AudioThread(Vesk& v, bool running)
        : mThread([this, &v, running] {
              std::vector<double> in[2], out[2];
              for (int c = 0; c < 2; ++c) in[c].assign(kBlockFrames, 0.0), out[c].assign(kBlockFrames, 0.0);
              double* inPtrs[2] = {in[0].data(), in[1].data()};
              double* outPtrs[2] = {out[0].data(), out[1].data()};
              iplug::ITimeInfo time;
              time.mTransportIsRunning = running;
              auto next = std::chrono::steady_clock::now();
              while (!mStop.load()) {
                  v.SetTimeInfo(time);
                  v.ProcessBlock(inPtrs, outPtrs, kBlockFrames);
                  if (running) time.mSamplePos += kBlockFrames;
                  next += std::chrono::milliseconds(10);
                  std::this_thread::sleep_until(next);
              }
          }) {}
    ~AudioThread() {
        mStop.store(true);
        mThread.join();
    }

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

void idleEditor(benchmark::State& state) {
    const bool running = state.range(0) != 0;
    const bool mixChanges = state.range(1) != 0;
    std::unique_ptr<vesk_test::XServer> x;
    if (vesk_test::onPath("Xvfb")) x = std::make_unique<vesk_test::XServer>();

    Vesk v{iplug::InstanceInfo{}};
    v.OnParamReset(iplug::kReset);
    v.SetSampleRate(48000.0);
    v.SetBlockSize(kBlockFrames);
    v.ResetProcessing();
    EditorSession session{v, kEditorWidth, kEditorHeight};
    vesk_test::PollRunLoop poll;
    MeteredRunLoop loop(poll);
    IGraphics* ui = session.Open();
    auto* counter = static_cast<FrameCounter*>(
        ui->InsertControlAtFront(std::make_unique<FrameCounter>(IRECT(0, 0, kEditorWidth, kEditorHeight))));
    std::unique_ptr<XcbWindow> window;
    if (x && x->Up()) window = XcbWindow::Open(*ui, loop, x->Parent(), x->Display());
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<CairoBackend> offscreen;
    int frameTimer = 0;
    if (!window) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kEditorWidth, kEditorHeight);
        offscreen = std::make_unique<CairoBackend>(surface);
        frameTimer = loop.StartTimer(XcbWindow::kFrameIntervalMs, [&] { ui->OnFrame(*offscreen); });
    }
    const int idleTimer = loop.StartTimer(kIdleTickMs, [&] { v.OnIdleTick(); });
    // as a host sets the mix mode from its main thread: the value, the change report, the editor's copy
    auto switchMixMode = [&v] {
        iplug::IParam* mode = v.GetParam(Vesk::ParamMixMode);
        mode->Set(mode->Value() == 0.0 ? 1.0 : 0.0);
        v.OnParamChange(Vesk::ParamMixMode, iplug::kHost, -1);
        v.SendParameterValueFromAPI(Vesk::ParamMixMode, mode->GetNormalized());
    };
    {
        AudioThread audio(v, running);
        poll.RunFor(300); // the first full frame
        double cpu = 0.0, wall = 0.0;
        loop.resetCpu();
        counter->frames = 0;
        for (auto _ : state) {
            if (mixChanges) switchMixMode();
            const double c0 = threadCpuSeconds();
            const auto w0 = std::chrono::steady_clock::now();
            poll.RunFor(1000);
            const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
            cpu += threadCpuSeconds() - c0;
            wall += w;
            state.SetIterationTime(w);
        }
        const double idleCpu = loop.timerCpu(idleTimer);
        // the frame timer, the window's or the offscreen one: every timer but the idle tick
        const double drawCpu = loop.timersCpuExcept(idleTimer);
        state.counters["core_percent"] = 100.0 * loop.cpuSeconds / wall;
        state.counters["with_loop_percent"] = 100.0 * cpu / wall;
        state.counters["idle_tick_percent"] = 100.0 * idleCpu / wall;
        state.counters["draw_clock_percent"] = 100.0 * drawCpu / wall;
        state.counters["frames_drawn"] =
            mixChanges ? static_cast<double>(counter->frames) / static_cast<double>(state.iterations())
                       : static_cast<double>(counter->frames) / wall;
    }
    state.SetLabel(std::string(running ? "transport running, " : "transport stopped, ") +
                   (mixChanges ? "mix mode switched each second, " : "") +
                   (window ? "X11 window on Xvfb" : "offscreen (no Xvfb)"));
    loop.StopTimer(idleTimer);
    if (frameTimer) loop.StopTimer(frameTimer);
    window.reset();
    session.Close();
    offscreen.reset();
    if (surface) cairo_surface_destroy(surface);
}
BENCHMARK(idleEditor)
    ->ArgNames({"transport", "mix_change"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
