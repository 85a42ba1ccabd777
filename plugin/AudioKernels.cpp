#include "plugin/AudioKernels.h"

#include "plugin/LaneKernels.h"
#include "plugin/Sse2Lanes.h"

#include <cmath>
#include <emmintrin.h>

namespace {

// One sample with the C library's logarithm; the sign comes from the sign bit, so -0.0 stays -0.0 and a
// NaN passes as a NaN.
inline double compressOne(double x, double A, double invA, double norm) noexcept {
    const double ax = std::fabs(x);
    const double y = ax < invA ? (A * ax) * norm : (1.0 + std::log(A * ax)) * norm;
    return std::signbit(x) ? -y : y;
}

// Four lanes where the processor has AVX2 and FMA (SLEEF's AVX2 functions need both), else two.
bool detectAvx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
const bool useAvx2 = detectAvx2();

} // namespace

void aLawCompressVector(double* samples, double A, std::size_t count) noexcept {
    if (useAvx2) {
        lanes::avx2::aLawCompress(samples, A, count);
    } else {
        lanes::aLawCompress<Sse2Lanes>(samples, A, count);
    }
}

void aLawCompressRampedVector(double* samples, std::size_t count, double a, double b) noexcept {
    if (a == b) {
        aLawCompressVector(samples, b, count);
    } else if (useAvx2) {
        lanes::avx2::aLawCompressRamped(samples, count, a, b);
    } else {
        lanes::aLawCompressRamped<Sse2Lanes>(samples, count, a, b);
    }
}

void svfCoefficients(double* g, double* k, double* h, std::size_t m, double fs) noexcept {
    if (useAvx2) {
        lanes::avx2::svfCoefficients(g, k, h, m, fs);
    } else {
        lanes::svfCoefficients<Sse2Lanes>(g, k, h, m, fs);
    }
}

void differenceStages(double* x, std::size_t n, double* memory, int ord) noexcept {
    if (useAvx2) {
        lanes::avx2::differenceStages(x, n, memory, ord);
    } else {
        lanes::differenceStages<Sse2Lanes>(x, n, memory, ord);
    }
}

void softClipInto(const SoftClipper& clipper, const double* src, double* dst, std::size_t n) noexcept {
    const double c = clipper.ceiling, a = clipper.curve, x1 = clipper.clipPoint, t = clipper.threshold;
    if (useAvx2) {
        lanes::avx2::softClip(src, dst, n, c, a, x1, t);
    } else {
        lanes::softClip<Sse2Lanes>(src, dst, n, c, a, x1, t);
    }
}

void aLawCompress(double* samples, double A, std::size_t count) noexcept {
    const double invA = 1.0 / A;
    const double norm = 1.0 / (1.0 + std::log(A));
    if (A == 1.0) {
        // identity below full scale: only louder samples need a logarithm
        const __m128d signMask = _mm_set1_pd(-0.0);
        const __m128d one = _mm_set1_pd(1.0);
        std::size_t i = 0;
        for (; i + 2 <= count; i += 2) {
            const __m128d loud = _mm_cmpnlt_pd(_mm_andnot_pd(signMask, _mm_loadu_pd(samples + i)), one);
            if (_mm_movemask_pd(loud) == 0) continue;
            for (std::size_t k = i; k < i + 2; ++k) {
                if (!(std::fabs(samples[k]) < 1.0)) samples[k] = compressOne(samples[k], A, invA, norm);
            }
        }
        if (i < count && !(std::fabs(samples[i]) < 1.0)) samples[i] = compressOne(samples[i], A, invA, norm);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) samples[i] = compressOne(samples[i], A, invA, norm);
}

void aLawCompressRamped(double* samples, std::size_t count, double a, double b) noexcept {
    if (a == b) {
        aLawCompress(samples, b, count);
        return;
    }
    const double n = static_cast<double>(count);
    const double d = b - a;
    for (std::size_t i = 0; i < count; ++i) {
        const double A = a + (static_cast<double>(i + 1) * d) / n;
        samples[i] = compressOne(samples[i], A, 1.0 / A, 1.0 / (1.0 + std::log(A)));
    }
}

void fillSmootherstep(double* dst, std::size_t m, double a, double b) noexcept {
    if (m == 0) return;
    if (m == 1) {
        dst[0] = b;
        return;
    }
    const double last = static_cast<double>(m - 1);
    const double d = b - a;
    for (std::size_t i = 0; i < m; ++i) {
        const double c = static_cast<double>(i) / last;
        dst[i] = a + d * (c * c * c) * (c * (6.0 * c - 15.0) + 10.0);
    }
}
