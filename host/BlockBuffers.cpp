/*
 * Holds one instance's planar buffers at the width the config asks for, and converts to and from
 * the host's doubles. prepare() allocates per-channel vectors and records pointer arrays into
 * them. load() and store() copy through those pointers, so they must follow prepare(). In place,
 * the input pointers point at the output buffers, so load() writes straight into what the plug-in
 * processes and returns.
 */
#include "host/BlockBuffers.h"

#include <algorithm>

namespace veskhost {

void BlockBuffers::prepare(const ProcessConfig& config) {
    // Only a precision of 64 uses doubles; any other value uses floats.
    wide_ = config.precision == 64;
    const size_t channels = static_cast<size_t>(config.channels);
    // A maxBlock of 0 or less still gives one-frame buffers.
    const size_t frames = static_cast<size_t>(std::max(config.maxBlock, 1));
    // The unused width gets zero-length vectors.
    in32_.assign(channels, std::vector<float>(wide_ ? 0 : frames));
    // Copying gives out32_ the same shape. The pointers are taken only after every assignment, so
    // they stay valid until the next prepare().
    out32_ = in32_;
    in64_.assign(channels, std::vector<double>(wide_ ? frames : 0));
    out64_ = in64_;
    inPtr32_.clear(), outPtr32_.clear(), inPtr64_.clear(), outPtr64_.clear();
    for (size_t c = 0; c < channels; ++c) {
        // In place, input and output pointers point at the same buffer.
        inPtr32_.push_back(config.inPlace ? out32_[c].data() : in32_[c].data());
        outPtr32_.push_back(out32_[c].data());
        inPtr64_.push_back(config.inPlace ? out64_[c].data() : in64_[c].data());
        outPtr64_.push_back(out64_[c].data());
    }
}

void BlockBuffers::load(const double* const* in, int32_t frames) {
    // frames must not exceed the prepared block size; there is no check against it here.
    if (frames <= 0) return;
    for (size_t c = 0; c < inPtr64_.size(); ++c) {
        if (wide_)
            std::copy(in[c], in[c] + frames, inPtr64_[c]);
        else
            std::transform(in[c], in[c] + frames, inPtr32_[c],
                           [](double x) { return static_cast<float>(x); });
    }
}

void BlockBuffers::store(double* const* out, int32_t frames) const {
    if (frames <= 0) return;
    for (size_t c = 0; c < outPtr64_.size(); ++c) {
        if (wide_)
            std::copy(outPtr64_[c], outPtr64_[c] + frames, out[c]);
        else
            std::copy(outPtr32_[c], outPtr32_[c] + frames, out[c]);
    }
}

} // namespace veskhost
