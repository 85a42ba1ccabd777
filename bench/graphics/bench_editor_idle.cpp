// CPU cost of an open editor: the share of one core that the editor thread spends on the 20 ms idle
// ticks, the frames of the draw clock and the X events, with the transport stopped and nothing changing
// (goal: under 1%) and with the transport running (the host-summary refresh redraws every tick). The
// editor is an X11 window on an Xvfb of its own; without Xvfb the same frames are drawn offscreen.
// core_percent counts the time inside those callbacks; with_loop_percent adds the test run loop's own
// waking and polling, which a host's loop pays for each timer too.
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

// Passes every timer and watch on to loop, adding up the thread's CPU time inside the callbacks.
class MeteredRunLoop : public iplug::HostRunLoop {
public:
    explicit MeteredRunLoop(iplug::HostRunLoop& loop) : mLoop(loop) {}
    int StartTimer(int intervalMs, TimerFunc func) override {
        return mLoop.StartTimer(intervalMs, [this, func = std::move(func)] { metered(func); });
    }
    void StopTimer(int timerId) override { mLoop.StopTimer(timerId); }
    bool WatchFd(int fd, FdFunc func) override {
        return mLoop.WatchFd(fd, [this, func = std::move(func)](int f) { metered([&] { func(f); }); });
    }
    void UnwatchFd(int fd) override { mLoop.UnwatchFd(fd); }
    double cpuSeconds = 0.0;

private:
    template <typename F> void metered(const F& f) {
        const double c0 = threadCpuSeconds();
        f();
        cpuSeconds += threadCpuSeconds() - c0;
    }
    iplug::HostRunLoop& mLoop;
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
    {
        AudioThread audio(v, running);
        poll.RunFor(300); // the first full frame
        double cpu = 0.0, wall = 0.0;
        loop.cpuSeconds = 0.0;
        for (auto _ : state) {
            const double c0 = threadCpuSeconds();
            const auto w0 = std::chrono::steady_clock::now();
            poll.RunFor(1000);
            const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
            cpu += threadCpuSeconds() - c0;
            wall += w;
            state.SetIterationTime(w);
        }
        state.counters["core_percent"] = 100.0 * loop.cpuSeconds / wall;
        state.counters["with_loop_percent"] = 100.0 * cpu / wall;
    }
    state.SetLabel(std::string(running ? "transport running, " : "transport stopped, ") +
                   (window ? "X11 window on Xvfb" : "offscreen (no Xvfb)"));
    loop.StopTimer(idleTimer);
    if (frameTimer) loop.StopTimer(frameTimer);
    window.reset();
    session.Close();
    offscreen.reset();
    if (surface) cairo_surface_destroy(surface);
}
BENCHMARK(idleEditor)
    ->ArgName("transport")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
