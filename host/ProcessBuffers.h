// The plug-in's side of a block: planar buffers of the configured precision, the input taken from the
// host's doubles and the output handed back, with one set of buffers for both when in place.
#pragma once

#include "host/ProcessConfig.h"

#include <cstdint>
#include <vector>

namespace veskhost {

class ProcessBuffers {
public:
    // Sizes the buffers for the config's channels, largest block and precision; main thread.
    void configure(const ProcessConfig& config);

    // Copies `frames` frames of every channel into the input buffers (converted to float at 32 bits).
    void load(const double* const* in, int32_t frames);
    // Copies `frames` frames of every channel from the output buffers.
    void store(double* const* out, int32_t frames) const;

    float** inputs32() { return inPtr32_.data(); }
    float** outputs32() { return outPtr32_.data(); }
    double** inputs64() { return inPtr64_.data(); }
    double** outputs64() { return outPtr64_.data(); }

private:
    int channels_ = 0;
    bool wide_ = true;
    std::vector<std::vector<float>> in32_, out32_;
    std::vector<std::vector<double>> in64_, out64_;
    std::vector<float*> inPtr32_, outPtr32_;
    std::vector<double*> inPtr64_, outPtr64_;
};

} // namespace veskhost
