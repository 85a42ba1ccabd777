// Four double lanes (AVX2) with SLEEF's logarithm and tangent, for LaneKernels.h. Only for the AVX2
// target region of AudioKernelsAvx2.cpp, and only called after a processor check; local to that file, so
// nothing compiled from it is shared with the rest of the module.
#pragma once

#include <immintrin.h>

#include <cstddef>

// SLEEF's four-lane functions for AVX2 (libsleef); sleef.h declares them only where the whole file is
// built for AVX.
extern "C" {
__m256d Sleef_logd4_u35avx2(__m256d);
__m256d Sleef_tand4_u35avx2(__m256d);
}

namespace {

struct Avx2Lanes {
    using V = __m256d;
    static constexpr std::size_t kWidth = 4;

    static V set1(double x) noexcept { return _mm256_set1_pd(x); }
    // i + 1 .. i + 4
    static V countFrom(std::size_t i) noexcept {
        const double b = static_cast<double>(i);
        return _mm256_set_pd(b + 4.0, b + 3.0, b + 2.0, b + 1.0);
    }
    static V load(const double* p) noexcept { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) noexcept { _mm256_storeu_pd(p, v); }
    static V add(V a, V b) noexcept { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) noexcept { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) noexcept { return _mm256_mul_pd(a, b); }
    static V div(V a, V b) noexcept { return _mm256_div_pd(a, b); }
    // a < b ? a : b, as std::min(b, a)
    static V minOf(V a, V b) noexcept { return _mm256_min_pd(a, b); }
    static V less(V a, V b) noexcept { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
    static V lessEqual(V a, V b) noexcept { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
    static V notLess(V a, V b) noexcept { return _mm256_cmp_pd(a, b, _CMP_NLT_US); }
    static V bitAnd(V a, V b) noexcept { return _mm256_and_pd(a, b); }
    static V bitAndNot(V a, V b) noexcept { return _mm256_andnot_pd(a, b); }
    static V bitXor(V a, V b) noexcept { return _mm256_xor_pd(a, b); }
    static V select(V mask, V yes, V no) noexcept { return _mm256_blendv_pd(no, yes, mask); }
    static bool any(V mask) noexcept { return _mm256_movemask_pd(mask) != 0; }
    static V log(V v) noexcept { return Sleef_logd4_u35avx2(v); }
    static V tan(V v) noexcept { return Sleef_tand4_u35avx2(v); }
};

} // namespace
