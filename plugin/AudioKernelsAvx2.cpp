// The AVX2 instances of the vectorised kernels, called only after a processor check. This file is built
// like every other: only the functions defined between the target pragmas (the lane type, the kernel
// templates instantiated on it and the entry points below) are compiled for AVX2 and FMA. The standard
// headers come first, so their inline functions, which the linker may share with the rest of the module,
// keep the module's own target.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <x86intrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "plugin/Avx2Lanes.h"
#include "plugin/LaneKernels.h"

namespace lanes::avx2 {

void aLawCompress(double* samples, double A, std::size_t count) noexcept {
    lanes::aLawCompress<Avx2Lanes>(samples, A, count);
}

void aLawCompressRamped(double* samples, std::size_t count, double a, double b) noexcept {
    lanes::aLawCompressRamped<Avx2Lanes>(samples, count, a, b);
}

void svfCoefficients(double* g, double* k, double* h, std::size_t m, double fs) noexcept {
    lanes::svfCoefficients<Avx2Lanes>(g, k, h, m, fs);
}

void differenceStages(double* x, std::size_t n, double* memory, int ord) noexcept {
    lanes::differenceStages<Avx2Lanes>(x, n, memory, ord);
}

void softClip(const double* src, double* dst, std::size_t n, double c, double a, double x1,
              double t) noexcept {
    lanes::softClip<Avx2Lanes>(src, dst, n, c, a, x1, t);
}

} // namespace lanes::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
