/*
 * Collects planar blocks of doubles, interleaves them into a reusable buffer and appends them
 * through libsndfile to a 64-bit float RF64 file opened in the constructor. close() finishes the
 * file and reports failure by throwing, while the destructor closes silently and only when close()
 * was not called.
 */
#include "host/WavWriter.h"

#include "host/HostError.h"

#include <sndfile.h>

namespace veskhost {

WavWriter::WavWriter(const std::string& path, int sampleRate, int channels)
    : path_(path), channels_(channels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_RF64 | SF_FORMAT_DOUBLE;
    if (!sf_format_check(&info)) throw HostError("cannot write " + path + ": unsupported format");
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    // With a null handle, sf_strerror reports the error of the last failed open.
    if (!file_) throw HostError("cannot write " + path + ": " + sf_strerror(nullptr));
    // Written as plain WAV unless the data passes 4 GB.
    sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
}

WavWriter::~WavWriter() {
    if (file_) sf_close(file_);
}

void WavWriter::write(const double* const* in, int32_t frames) {
    const auto channels = static_cast<size_t>(channels_);
    // The buffer only grows, so later blocks that are the same size or shorter reuse it; for
    // example, 512 frames of 2 channels need 1024 doubles.
    if (interleaved_.size() < static_cast<size_t>(frames) * channels)
        interleaved_.resize(static_cast<size_t>(frames) * channels);
    for (size_t c = 0; c < channels; ++c)
        for (size_t f = 0; f < static_cast<size_t>(frames); ++f) interleaved_[f * channels + c] = in[c][f];
    // A count short of frames is treated as a write error.
    if (sf_writef_double(file_, interleaved_.data(), frames) != frames)
        throw HostError("cannot write " + path_ + ": " + sf_strerror(file_));
}

void WavWriter::close() {
    SNDFILE* file = file_;
    // file_ is cleared before sf_close so the destructor will not close it a second time, even
    // when this throws.
    file_ = nullptr;
    if (sf_close(file) != 0) throw HostError("cannot write " + path_);
}

} // namespace veskhost
