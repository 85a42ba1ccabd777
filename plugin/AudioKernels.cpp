/*
 * Scalar sample loops for the compander stage before the derivative section and for the
 * smootherstep ramp, plus the two-lane kernel table and the choice between tables. The scalar
 * compander loops use the C library's logarithm. forThisProcessor hands back the four-lane table
 * only when the runtime check finds both AVX2 and FMA, and always the two-lane table in clang
 * builds.
 */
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
    // Example with A = 1 (so invA = 1 and norm = 1): 0.5 stays 0.5, and 2 becomes 1 + ln 2 ≈
    // 1.693. A NaN fails the comparison and its logarithm stays NaN.
    const double y = ax < invA ? (A * ax) * norm : (1.0 + std::log(A * ax)) * norm;
    return std::signbit(x) ? -y : y;
}

} // namespace

const VectorKernels kSse2Kernels = {
    lanes::aLawCompress<Sse2Lanes>,    lanes::aLawCompressRamped<Sse2Lanes>,
    lanes::svfCoefficients<Sse2Lanes>, lanes::differenceStages<Sse2Lanes>,
    lanes::softClip<Sse2Lanes>,
};

const VectorKernels& VectorKernels::forThisProcessor() noexcept {
#if defined(__clang__)
    return kSse2Kernels;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? kAvx2Kernels : kSse2Kernels;
#endif
}

void aLawCompress(double* samples, double A, std::size_t count) noexcept {
    const double invA = 1.0 / A;
    // norm scales full scale to exactly 1: for |x| = 1, (1 + ln A) · norm = 1.
    const double norm = 1.0 / (1.0 + std::log(A));
    // With A = 1 the linear branch is x · 1 · 1, so only samples at or above 1 change.
    if (A == 1.0) {
        // identity below full scale: only louder samples need a logarithm
        const __m128d signMask = _mm_set1_pd(-0.0);
        const __m128d one = _mm_set1_pd(1.0);
        std::size_t i = 0;
        for (; i + 2 <= count; i += 2) {
            // Not-less is true for unordered lanes, so a NaN pair also takes the scalar path
            // below.
            const __m128d loud = _mm_cmpnlt_pd(_mm_andnot_pd(signMask, _mm_loadu_pd(samples + i)), one);
            if (_mm_movemask_pd(loud) == 0) continue;
            for (std::size_t k = i; k < i + 2; ++k) {
                if (!(std::fabs(samples[k]) < 1.0)) samples[k] = compressOne(samples[k], A, invA, norm);
            }
        }
        // The last sample of an odd count.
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
        // Example: a = 1, b = 3, count = 2 gives A = 2 and then 3.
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
        // The ramp's slope and curvature are zero at both ends. Example: m = 3, a = 0, b = 1 gives
        // 0, 0.5, 1.
        dst[i] = a + d * (c * c * c) * (c * (6.0 * c - 15.0) + 10.0);
    }
}
