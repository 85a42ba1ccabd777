// Sample loops of the audio path: the A-law compander, the difference stages, the filter coefficients,
// the soft clipper and the smootherstep ramp.
#pragma once

#include "plimo/SoftClipper.h"

#include <cstddef>

// Compresses count samples in place with one A (A >= 1): below 1/A linear, above logarithmic; the
// output is not clamped, so magnitudes above 1 are soft-limited. Audio thread.
// Uses the C library's logarithm: for the stage before the derivative section, whose differences
// magnify a last-bit change of their input up to some ten thousand times.
void aLawCompress(double* samples, double A, std::size_t count) noexcept;

// As aLawCompress, with A moving linearly from a towards b: sample i uses a + (i + 1)(b - a) / count,
// so the last sample is at b. a == b is one block at b.
void aLawCompressRamped(double* samples, std::size_t count, double a, double b) noexcept;

// dst[i] = a + (b - a) c^3 (c (6c - 15) + 10), c = i / (m - 1): from a at the first frame to b at
// the last. No frames: nothing; one frame: b.
void fillSmootherstep(double* dst, std::size_t m, double a, double b) noexcept;

// The vectorised kernels of one lane width (LaneKernels.h), two or four samples at a time with SLEEF's
// logarithm and tangent (within a few units in the last place of the C library's).
struct VectorKernels {
    // The two compander loops above, for the stages after the derivative section.
    void (*aLawCompress)(double* samples, double A, std::size_t count) noexcept;
    void (*aLawCompressRamped)(double* samples, std::size_t count, double a, double b) noexcept;
    // Coefficients of a filter whose cutoff and resonance move sample by sample: on entry g holds the
    // cutoffs and k the resonances of m samples; on return g, k and h hold the filter's coefficients.
    void (*svfCoefficients)(double* g, double* k, double* h, std::size_t m, double fs) noexcept;
    // ord difference stages over n samples in place: stage k gives x[i] - x[i-1] of its input, and
    // x[0] - memory[k]; memory[k] keeps the input's last sample for the next block. n = 0 does nothing.
    void (*differenceStages)(double* x, std::size_t n, double* memory, int ord) noexcept;
    // The clipper's curve over n samples from src into dst; dst may be src or memory that src's samples
    // came from.
    void (*softClip)(const SoftClipper& clipper, const double* src, double* dst, std::size_t n) noexcept;

    // Four lanes where the processor has AVX2 and FMA (SLEEF's AVX2 functions need both), else two.
    static const VectorKernels& forThisProcessor() noexcept;
};

extern const VectorKernels kSse2Kernels;
// Only where the processor has AVX2 and FMA; not in clang builds.
#if !defined(__clang__)
extern const VectorKernels kAvx2Kernels;
#endif
