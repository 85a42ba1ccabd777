// The host's planar sample buffers for one instance, at 32 or 64 bits, in place or not.
#pragma once

#include "host/ProcessConfig.h"

#include <cstdint>
#include <vector>

namespace veskhost {

// Sized by prepare() for the largest block; load() and store() convert between the host's doubles
// and the plug-in's sample size. In place, the input pointers are the output buffers.
class BlockBuffers {
public:
    void prepare(const ProcessConfig& config);
    // Copies `frames` frames of planar input into the plug-in's input buffers.
    void load(const double* const* in, int32_t frames);
    // Copies `frames` frames of the plug-in's output into planar host buffers.
    void store(double* const* out, int32_t frames) const;

    bool wide() const { return wide_; }
    float** in32() { return inPtr32_.data(); }
    float** out32() { return outPtr32_.data(); }
    double** in64() { return inPtr64_.data(); }
    double** out64() { return outPtr64_.data(); }

private:
    bool wide_ = true;
    std::vector<std::vector<float>> in32_, out32_;
    std::vector<std::vector<double>> in64_, out64_;
    std::vector<float*> inPtr32_, outPtr32_;
    std::vector<double*> inPtr64_, outPtr64_;
};

} // namespace veskhost
