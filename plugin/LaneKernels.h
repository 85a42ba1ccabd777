// The vectorised sample loops of AudioKernels, written once over a lane type (Sse2Lanes, Avx2Lanes).
// Every lane goes through the scalar formula's operations in the scalar order, so a sample's result
// depends only on its own input, never on its position in the block.
#pragma once

#include "plimo/SoftClipper.h"
#include "plimo/StateVariableFilter.h"

#include <cstddef>

namespace lanes {

// f (i, x) gives the lanes from sample i on; a tail shorter than the width goes through a padded copy.
template <class L, class F> inline void forEachLanes(double* samples, std::size_t count, F&& f) noexcept {
    constexpr std::size_t W = L::kWidth;
    std::size_t i = 0;
    for (; i + W <= count; i += W) L::store(samples + i, f(i, L::load(samples + i)));
    if (i < count) {
        double tmp[W] = {};
        for (std::size_t k = 0; i + k < count; ++k) tmp[k] = samples[i + k];
        L::store(tmp, f(i, L::load(tmp)));
        for (std::size_t k = 0; i + k < count; ++k) samples[i + k] = tmp[k];
    }
}

template <class L> inline double lnOne(double x) noexcept {
    double tmp[L::kWidth];
    L::store(tmp, L::log(L::set1(x)));
    return tmp[0];
}

// s (A |x|) / (1 + ln A) below 1/A, else s (1 + ln(A |x|)) / (1 + ln A), with s from the sign bit: -0.0
// stays -0.0 and a NaN passes. The linear lanes' logarithm is computed and discarded.
template <class L>
inline typename L::V compress(typename L::V x, typename L::V A, typename L::V invA,
                              typename L::V norm) noexcept {
    using V = typename L::V;
    const V signMask = L::set1(-0.0);
    const V sign = L::bitAnd(x, signMask);
    const V ax = L::bitAndNot(signMask, x);
    const V t = L::mul(A, ax);
    const V lin = L::mul(t, norm);
    const V lg = L::mul(L::add(L::set1(1.0), L::log(t)), norm);
    return L::bitXor(L::select(L::less(ax, invA), lin, lg), sign);
}

template <class L> void aLawCompress(double* samples, double A, std::size_t count) noexcept {
    using V = typename L::V;
    const V vA = L::set1(A);
    const V invA = L::set1(1.0 / A);
    const V norm = L::set1(1.0 / (1.0 + lnOne<L>(A)));
    if (A == 1.0) {
        // identity below full scale: only lanes with a louder sample need a logarithm
        const V signMask = L::set1(-0.0);
        const V one = L::set1(1.0);
        forEachLanes<L>(samples, count, [&](std::size_t, V x) noexcept {
            const V loud = L::notLess(L::bitAndNot(signMask, x), one);
            return L::any(loud) ? L::select(loud, compress<L>(x, vA, invA, norm), x) : x;
        });
        return;
    }
    forEachLanes<L>(samples, count,
                    [&](std::size_t, V x) noexcept { return compress<L>(x, vA, invA, norm); });
}

template <class L> void aLawCompressRamped(double* samples, std::size_t count, double a, double b) noexcept {
    if (a == b) {
        aLawCompress<L>(samples, b, count);
        return;
    }
    using V = typename L::V;
    const V va = L::set1(a);
    const V d = L::set1(b - a);
    const V n = L::set1(static_cast<double>(count));
    const V one = L::set1(1.0);
    forEachLanes<L>(samples, count, [&](std::size_t i, V x) noexcept {
        const V A = L::add(va, L::div(L::mul(L::countFrom(i), d), n));
        const V norm = L::div(one, L::add(one, L::log(A)));
        return compress<L>(x, A, L::div(one, A), norm);
    });
}

// StateVariableFilter's coefficient rule per sample: fc and res are read from g and k, which they may
// share memory with.
template <class L> void svfCoefficients(double* g, double* k, double* h, std::size_t m, double fs) noexcept {
    using V = typename L::V;
    constexpr std::size_t W = L::kWidth;
    const V vfs = L::set1(fs);
    auto lanes = [&](double* pg, double* pk, double* ph) noexcept {
        const V kk = StateVariableFilter::dampingFor<L>(L::load(pk));
        const V gg = StateVariableFilter::gainFor<L>(vfs, L::load(pg));
        L::store(pk, kk);
        L::store(pg, gg);
        L::store(ph, StateVariableFilter::normFor<L>(kk, gg));
    };
    std::size_t i = 0;
    for (; i + W <= m; i += W) lanes(g + i, k + i, h + i);
    if (i < m) {
        double tg[W] = {}, tk[W] = {}, th[W] = {};
        for (std::size_t j = 0; i + j < m; ++j) {
            tg[j] = g[i + j];
            tk[j] = k[i + j];
        }
        lanes(tg, tk, th);
        for (std::size_t j = 0; i + j < m; ++j) {
            g[i + j] = tg[j];
            k[i + j] = tk[j];
            h[i + j] = th[j];
        }
    }
}

// ord difference stages in place: stage k replaces x[i] by x[i] - x[i-1] (from its input values), x[0]
// by x[0] - memory[k], and leaves its input's last sample in memory[k]. Each stage runs from the end of
// the block backwards, so the values a lane group reads are still the stage's input.
template <class L> void differenceStages(double* x, std::size_t n, double* memory, int ord) noexcept {
    constexpr std::size_t W = L::kWidth;
    if (n == 0) return;
    for (int k = 0; k < ord; ++k) {
        const double last = x[n - 1];
        std::size_t end = n; // samples [end, n) are done
        while (end >= W + 1) {
            end -= W;
            L::store(x + end, L::sub(L::load(x + end), L::load(x + end - 1)));
        }
        for (std::size_t i = end; i-- > 1;) x[i] = x[i] - x[i - 1];
        x[0] = x[0] - memory[k];
        memory[k] = last;
    }
}

// The soft clipper's curve from src into dst (which may be the same memory or a host buffer).
template <class L>
void softClip(const SoftClipper& settings, const double* src, double* dst, std::size_t n) noexcept {
    constexpr std::size_t W = L::kWidth;
    const SoftClipper clipper = settings; // a copy the stores into dst cannot reach
    std::size_t i = 0;
    for (; i + W <= n; i += W) L::store(dst + i, clipper.clip<L>(L::load(src + i)));
    if (i < n) {
        double tmp[W] = {};
        for (std::size_t k = 0; i + k < n; ++k) tmp[k] = src[i + k];
        L::store(tmp, clipper.clip<L>(L::load(tmp)));
        for (std::size_t k = 0; i + k < n; ++k) dst[i + k] = tmp[k];
    }
}

} // namespace lanes
