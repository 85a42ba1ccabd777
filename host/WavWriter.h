// Writes a 64-bit float WAV file block by block (RF64 only when it outgrows WAV's 4 GB).
#pragma once

#include "host/AudioSink.h"

#include <string>
#include <vector>

struct sf_private_tag;

namespace veskhost {

class WavWriter final : public AudioSink {
public:
    WavWriter(const std::string& path, int sampleRate, int channels); // throws HostError
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(const double* const* in, int32_t frames) override;
    void close(); // completes the header; throws HostError

private:
    std::string path_;
    sf_private_tag* file_ = nullptr;
    int channels_;
    std::vector<double> interleaved_;
};

} // namespace veskhost
