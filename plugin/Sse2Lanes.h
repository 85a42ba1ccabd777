// Two double lanes (SSE2, every x86-64 processor) with SLEEF's logarithm and tangent, for LaneKernels.h.
#pragma once

#include <emmintrin.h>
#include <sleef.h>

#include <cstddef>

// The lane operations LaneKernels.h calls, each working on both doubles of a V independently;
// comparisons give each lane all one bits or all zero bits, the masks that select, any and the bit
// operations take.
struct Sse2Lanes {
    using V = __m128d;
    static constexpr std::size_t kWidth = 2;

    static V set1(double x) noexcept { return _mm_set1_pd(x); }
    // i + 1, i + 2
    static V countFrom(std::size_t i) noexcept {
        // _mm_set_pd takes the high lane first, so the low lane holds i + 1: for i = 4 the lanes
        // are 5 and 6.
        return _mm_set_pd(static_cast<double>(i + 2), static_cast<double>(i + 1));
    }
    static V load(const double* p) noexcept { return _mm_loadu_pd(p); }
    static void store(double* p, V v) noexcept { _mm_storeu_pd(p, v); }
    static V add(V a, V b) noexcept { return _mm_add_pd(a, b); }
    static V sub(V a, V b) noexcept { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) noexcept { return _mm_mul_pd(a, b); }
    static V div(V a, V b) noexcept { return _mm_div_pd(a, b); }
    // a < b ? a : b, as std::min(b, a)
    static V minOf(V a, V b) noexcept { return _mm_min_pd(a, b); }
    static V less(V a, V b) noexcept { return _mm_cmplt_pd(a, b); }
    static V lessEqual(V a, V b) noexcept { return _mm_cmple_pd(a, b); }
    // Also true in a lane where either operand is NaN, unlike less.
    static V notLess(V a, V b) noexcept { return _mm_cmpnlt_pd(a, b); }
    static V bitAnd(V a, V b) noexcept { return _mm_and_pd(a, b); }
    // Computes (not a) and b: the first argument is the one inverted.
    static V bitAndNot(V a, V b) noexcept { return _mm_andnot_pd(a, b); }
    static V bitXor(V a, V b) noexcept { return _mm_xor_pd(a, b); }
    static V select(V mask, V yes, V no) noexcept {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
    }
    static bool any(V mask) noexcept { return _mm_movemask_pd(mask) != 0; }
    static V log(V v) noexcept { return Sleef_logd2_u35(v); }
    static V tan(V v) noexcept { return Sleef_tand2_u35(v); }
};
