#include "host/AudioFileReader.h"

#include "host/HostError.h"

#include <sndfile.h>

#include <cstdio>
#include <sstream>

namespace veskhost {

namespace {
// libsndfile reads a file whose data chunk is longer than the file as if it were complete and only
// notes "data : 4000 (should be 1956)" in its log. 0 and all ones are the sizes streaming writers
// leave in a header they never come back to; those files are not short.
bool declaresMoreDataThanItHolds(SNDFILE* file) {
    char log[16384] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("data ") && !line.starts_with("SSND ")) continue;
        unsigned long long declared = 0, actual = 0;
        if (std::sscanf(line.c_str() + 4, " : %llu (should be %llu)", &declared, &actual) == 2 &&
            declared > actual && declared != 0xFFFFFFFFull && declared != 0x7FFFFFFFull)
            return true;
    }
    return false;
}
} // namespace

AudioFileReader::AudioFileReader(const std::string& path) : path_(path) {
    SF_INFO info{};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (!file_) {
        std::string why = sf_strerror(nullptr);
        // libsndfile's words for a header without a sample rate or channel count
        if (why.find("SF_INFO struct incomplete") != std::string::npos)
            why = "the header gives no valid sample rate or channel count";
        throw HostError("cannot read input " + path + ": " + why);
    }
    try {
        if (info.samplerate < 1)
            throw HostError("cannot read input " + path + ": sample rate " + std::to_string(info.samplerate));
        if (info.channels < 1 || info.frames < 0) throw HostError("cannot read input " + path + ": no audio");
        if (declaresMoreDataThanItHolds(file_))
            throw HostError("cannot read input " + path +
                            ": the file is truncated (its header promises more audio)");
    } catch (...) {
        sf_close(file_);
        throw;
    }
    channels_ = info.channels;
    sampleRate_ = info.samplerate;
    frames_ = info.frames;
}

AudioFileReader::~AudioFileReader() { sf_close(file_); }

void AudioFileReader::read(double* const* out, int32_t frames) {
    const auto channels = static_cast<size_t>(channels_);
    if (interleaved_.size() < static_cast<size_t>(frames) * channels)
        interleaved_.resize(static_cast<size_t>(frames) * channels);
    const sf_count_t got = sf_readf_double(file_, interleaved_.data(), frames);
    if (got != frames)
        throw HostError("cannot read input " + path_ + ": it ends early (" +
                        std::string(got < 0 ? sf_strerror(file_) : "truncated") + ")");
    for (size_t c = 0; c < channels; ++c)
        for (size_t f = 0; f < static_cast<size_t>(frames); ++f) out[c][f] = interleaved_[f * channels + c];
}

AudioData readAudioFile(const std::string& path) { return AudioFileReader(path).readAll(); }

} // namespace veskhost
