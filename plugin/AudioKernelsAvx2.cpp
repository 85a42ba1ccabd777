// The AVX2 instances of the vectorised kernels; built with -mavx2 -mfma and called only after a
// processor check. Nothing but intrinsics and the kernels is included here, so no inline function of
// a shared header is compiled for AVX2.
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
