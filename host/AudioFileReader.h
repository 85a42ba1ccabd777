// Reads any audio file libsndfile knows, block by block, as planar doubles.
#pragma once

#include "host/AudioData.h"
#include "host/AudioSource.h"

#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace veskhost {

class AudioFileReader final : public AudioSource {
public:
    // Opens and checks the file: readable, a sample rate and channels, not cut short. Throws HostError.
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader() override;

    int channels() const override { return channels_; }
    int sampleRate() const override { return sampleRate_; }
    int64_t frames() const override { return frames_; }
    void read(double* const* out, int32_t frames) override;

private:
    std::string path_;
    sf_private_tag* file_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;
    std::vector<double> interleaved_;
};

// The whole file at once.
AudioData readAudioFile(const std::string& path); // throws HostError

} // namespace veskhost
