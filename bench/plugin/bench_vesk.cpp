// ProcessBlock of a stereo instance at 48 kHz: ns per stereo frame at the defaults and at a heavy
// setting (order 15, comp stages x2, filter post mix with its cutoff moving every block, gains ramping),
// and the ratio to the baseline program's ns per stereo frame when it was built. Both are plain numbers
// (nanoseconds, a ratio) measured over the benchmark's own loop.
#include "plog/ConsoleAppender.h"
#include "plugin/Vesk.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

double baselineNsPerFrame = 0.0;

void setParam(Vesk& v, int idx, double plain) {
    v.GetParam(idx)->Set(plain);
    v.OnParamChange(idx, iplug::kHost, 0);
}

void processBlock(benchmark::State& state, bool heavy) {
    const int n = static_cast<int>(state.range(0));
    auto v = std::make_unique<Vesk>(iplug::InstanceInfo{});
    v->OnParamReset(iplug::kReset);
    v->SetSampleRate(48000.0);
    if (heavy) {
        setParam(*v, Vesk::ParamOrder, 15);
        setParam(*v, Vesk::ParamCompStages, 1);
        setParam(*v, Vesk::ParamFltPosition, 3);
    }
    v->ResetProcessing();

    std::vector<double> in[2], out[2];
    unsigned seed = 1;
    for (int c = 0; c < 2; ++c) {
        in[c].resize(static_cast<std::size_t>(n));
        out[c].resize(static_cast<std::size_t>(n));
        for (double& s : in[c]) {
            seed = seed * 1664525u + 1013904223u;
            s = (seed >> 9) * (1.0 / 8388608.0) - 1.0;
        }
    }
    double* ins[2] = {in[0].data(), in[1].data()};
    double* outs[2] = {out[0].data(), out[1].data()};
    long blockIdx = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (heavy) {
            setParam(*v, Vesk::ParamFltHz, blockIdx % 2 ? 1000.0 : 1200.0);
            setParam(*v, Vesk::ParamMix, blockIdx % 2 ? 0.6 : 0.4);
        }
        v->ProcessBlock(ins, outs, n);
        benchmark::DoNotOptimize(out[0].data());
        benchmark::DoNotOptimize(out[1].data());
        ++blockIdx;
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double nsPerFrame = ns / (static_cast<double>(state.iterations()) * n);
    state.counters["ns_per_frame"] = nsPerFrame;
    if (baselineNsPerFrame > 0.0) state.counters["x_baseline"] = nsPerFrame / baselineNsPerFrame;
}

void BM_Defaults(benchmark::State& state) { processBlock(state, false); }
void BM_Heavy(benchmark::State& state) { processBlock(state, true); }

BENCHMARK(BM_Defaults)->Arg(32)->Arg(512)->Arg(4096);
BENCHMARK(BM_Heavy)->Arg(32)->Arg(512)->Arg(4096);

// Runs the baseline program and reads its "<ns> ns per stereo frame".
void measureBaseline() {
#ifdef VESK_LIMIT_EXE
    if (FILE* p = popen(VESK_LIMIT_EXE, "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, p) && std::sscanf(line, "%lf", &baselineNsPerFrame) == 1) {
            std::printf("baseline (limit.cpp): %.2f ns per stereo frame\n", baselineNsPerFrame);
        }
        pclose(p);
    }
#endif
}

} // namespace

int main(int argc, char** argv) {
    // The plug-in's log lines go to standard error, out of the report: the module takes its copy of
    // standard output once, here, while descriptor 1 stands for standard error.
    const int report = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    plog::standardOutput();
    ::dup2(report, STDOUT_FILENO);
    ::close(report);

    benchmark::Initialize(&argc, argv);
    measureBaseline();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
