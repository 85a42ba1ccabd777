// A 60 s stereo render of noise at the defaults (48 kHz, blocks of 512, 64-bit) through the host
// library and through the whole vesk-host command, beside Vesk::ProcessBlock on the same audio and
// the WAV write of the same output; ends with the render's cost as a multiple of the two.
#include "host/CommandLine.h"
#include "host/PluginLoader.h"
#include "host/PluginLog.h"
#include "host/Renderer.h"
#include "host/SignalGenerator.h"
#include "host/WavWriter.h"
#include "plugin/Vesk.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// 60 s at 48 kHz is 2,880,000 frames, which is exactly 5625 blocks of 512, so the block loops
// below never meet a short last block at these values.
constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int64_t kFrames = 60LL * kRate;
// All benchmarks that write use this one path, and each removes the file once its loop ends.
const std::string kOut = std::string(VESK_BENCH_TMP) + "/bench-render.wav";

// Mean seconds per run, keyed by benchmark name; main reads it after every benchmark has finished
// to print the summary.
std::map<std::string, double> secondsPerRun;

// Times the loop's iterations and keeps the mean for the summary.
template <class Body> void timed(benchmark::State& state, const char* name, Body body) {
    // Wall time over the whole loop, so the construction and closing inside each body count as
    // part of the run.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const std::chrono::duration<double> total = std::chrono::steady_clock::now() - start;
    // Each call of the benchmark function overwrites its entry, so the map keeps the mean of the
    // last call.
    secondsPerRun[name] = total.count() / static_cast<double>(state.iterations());
    // For example, 120 ms per run gives 0.12 × 1e9 / 2,880,000 ≈ 41.7 ns per frame.
    state.counters["ns_per_frame"] = secondsPerRun[name] * 1e9 / static_cast<double>(kFrames);
}

void BM_RenderLibrary(benchmark::State& state) {
    veskhost::PluginLog quiet("/dev/null"); // the plug-in's log lines, not the results
    auto plugin = veskhost::loadPlugin(VESK_VST3_BUNDLE);
    veskhost::CommandLine options;
    options.command = veskhost::CommandLine::Command::Render;
    // A new generator, writer and renderer each run, so every render starts at frame 0 and writes
    // a fresh file.
    timed(state, "render", [&] {
        veskhost::SignalGenerator input(veskhost::SignalKind::Noise, kRate, kFrames, 2);
        veskhost::WavWriter output(kOut, kRate, 2);
        veskhost::Renderer renderer(*plugin, options, kRate, kFrames);
        benchmark::DoNotOptimize(renderer.run(input, output, {}));
        // Closed inside the timed body, so finishing the file is counted too.
        output.close();
    });
    std::remove(kOut.c_str());
}

void BM_RenderCommand(benchmark::State& state) {
    timed(state, "vesk-host render", [] {
        const pid_t child = fork();
        // In the child, standard output goes to /dev/null and the process image is replaced by
        // vesk-host with the same signal, length and output path.
        if (child == 0) {
            dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO); // its report
            execl(VESK_HOST_EXE, VESK_HOST_EXE, "render", VESK_VST3_BUNDLE, "--signal", "noise", "--seconds",
                  "60", "--out", kOut.c_str(), "--log", "/dev/null", static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit leaves without running the parent's exit handlers
            // or flushing its copied stdio buffers. 127 is the shell's code for a command that
            // could not run.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A failed run is reported, but its time still goes into the mean.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "vesk-host render failed\n");
    });
    std::remove(kOut.c_str());
}

// The same noise, block by block, planar.
std::vector<std::vector<double>> noise() {
    // The same kind, rate, length and channel count as the renderer's input, as one vector per
    // channel.
    return veskhost::generateSignal(veskhost::SignalKind::Noise, kRate, kFrames, 2).channels;
}

void BM_ProcessBlock(benchmark::State& state) {
    veskhost::PluginLog quiet("/dev/null");
    auto v = std::make_unique<Vesk>(iplug::InstanceInfo{});
    v->OnParamReset(iplug::kReset);
    v->SetSampleRate(kRate);
    v->ResetProcessing();
    auto in = noise();
    // A copy only to get two buffers of the right size; ProcessBlock overwrites its contents.
    auto out = in;
    timed(state, "ProcessBlock", [&] {
        for (int64_t f = 0; f < kFrames; f += kBlock) {
            double* ins[2] = {in[0].data() + f, in[1].data() + f};
            double* outs[2] = {out[0].data() + f, out[1].data() + f};
            v->ProcessBlock(ins, outs, static_cast<int>(std::min<int64_t>(kBlock, kFrames - f)));
        }
        benchmark::DoNotOptimize(out[0].data());
    });
}

void BM_WriteWav(benchmark::State& state) {
    const auto audio = noise();
    timed(state, "write", [&] {
        veskhost::WavWriter output(kOut, kRate, 2);
        for (int64_t f = 0; f < kFrames; f += kBlock) {
            const double* block[2] = {audio[0].data() + f, audio[1].data() + f};
            output.write(block, static_cast<int32_t>(std::min<int64_t>(kBlock, kFrames - f)));
        }
        output.close();
    });
    std::remove(kOut.c_str());
}

BENCHMARK(BM_ProcessBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteWav)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time, because the command's work happens in a child process whose CPU time this process
// does not see.
BENCHMARK(BM_RenderLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // For example, 150 ms + 30 ms gives a budget of 180 ms, and a 240 ms render prints 1.33 times.
    // If either benchmark did not run, its entry reads 0.
    const double budget = secondsPerRun["ProcessBlock"] + secondsPerRun["write"];
    if (budget > 0.0) {
        std::printf("60 s stereo: ProcessBlock %.1f ms + write %.1f ms = %.1f ms\n",
                    secondsPerRun["ProcessBlock"] * 1e3, secondsPerRun["write"] * 1e3, budget * 1e3);
        // count() skips the renders that were filtered out, without adding entries for them.
        for (const char* name : {"render", "vesk-host render"})
            if (secondsPerRun.count(name))
                std::printf("%s: %.1f ms, %.2f times ProcessBlock + write (goal: at most 1.5)\n", name,
                            secondsPerRun[name] * 1e3, secondsPerRun[name] / budget);
        std::printf("(the command's time includes starting the process and loading the module)\n");
    }
    return 0;
}
