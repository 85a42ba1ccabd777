// The AVX2 instances of the vectorised kernels, used only after a processor check. This file is built
// like every other: only the functions defined between the target pragmas (the lane type, the kernel
// templates instantiated on it and their table) are compiled for AVX2 and FMA. The standard headers and
// the filter and clipper classes come first, so their inline functions, which the linker may share with
// the rest of the module, keep the module's own target; their formulas for lanes are always inlined.
// Clang refuses AVX vectors in those formulas (the module's target), so clang builds (the fuzzing
// build) have the two-lane kernels only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <x86intrin.h>

#include "plimo/StateVariableFilter.h"
#include "plugin/AudioKernels.h"

#if !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")

#include "plugin/Avx2Lanes.h"
#include "plugin/LaneKernels.h"

const VectorKernels kAvx2Kernels = {
    lanes::aLawCompress<Avx2Lanes>,    lanes::aLawCompressRamped<Avx2Lanes>,
    lanes::svfCoefficients<Avx2Lanes>, lanes::differenceStages<Avx2Lanes>,
    lanes::softClip<Avx2Lanes>,
};

#pragma GCC pop_options
#endif
