// Per-sample cost of the filter step and the soft clipper, with a plain copy loop over the same
// buffer as the yardstick. Each reports ns_per_sample.
#include "plimo/DcBlocker.h"
#include "plimo/SoftClipper.h"
#include "plimo/StateVariableFilter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kFrames = 1024;

// Noise peaking at 8: a third of it passes the clipper unchanged, the rest meets the knee or the ceiling.
std::vector<double> testSignal() {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> dist(-8.0, 8.0);
    std::vector<double> x(kFrames);
    for (double& v : x) v = dist(rng);
    return x;
}

// ns per sample: the counter divides samples x 1e-9 by the elapsed seconds and inverts; the console
// appends "s" to inverted rates, the number itself is nanoseconds.
void reportNsPerSample(benchmark::State& state) {
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(kFrames);
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
}

void BM_CopyLoop(benchmark::State& state) {
    const std::vector<double> source = testSignal();
    std::vector<double> buf(kFrames);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kFrames; ++i) buf[i] = source[i];
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    reportNsPerSample(state);
}

void BM_StateVariableFilter(benchmark::State& state) {
    const std::vector<double> source = testSignal();
    std::vector<double> buf(kFrames);
    StateVariableFilter f;
    f.setCutoff(2000.0);
    f.setResonance(0.9);
    f.setMode(static_cast<SvfMode>(state.range(0)));
    for (auto _ : state) {
        for (std::size_t i = 0; i < kFrames; ++i) buf[i] = source[i];
        f.process(buf.data(), kFrames);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    reportNsPerSample(state);
}

void BM_DcBlocker(benchmark::State& state) {
    const std::vector<double> source = testSignal();
    std::vector<double> buf(kFrames);
    DcBlocker d;
    d.setMode(SvfMode::HighPass);
    d.setCutoff(20.0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kFrames; ++i) buf[i] = source[i];
        d.process(buf.data(), kFrames, 1);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    reportNsPerSample(state);
}

void BM_SoftClipper(benchmark::State& state) {
    const std::vector<double> source = testSignal();
    std::vector<double> buf(kFrames);
    SoftClipper c;
    c.setCeilingDb(12.0);
    c.setKneeDb(12.0);
    double* chans[] = {buf.data()};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kFrames; ++i) buf[i] = source[i];
        c.process(chans, 1, kFrames);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    reportNsPerSample(state);
}

} // namespace

BENCHMARK(BM_CopyLoop);
BENCHMARK(BM_StateVariableFilter)
    ->ArgName("mode")
    ->Arg(static_cast<int>(SvfMode::LowPass))
    ->Arg(static_cast<int>(SvfMode::HighPass))
    ->Arg(static_cast<int>(SvfMode::BandPass));
BENCHMARK(BM_DcBlocker);
BENCHMARK(BM_SoftClipper);

BENCHMARK_MAIN();
