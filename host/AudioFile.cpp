/*
 * Reads a whole audio file into planar doubles and writes planar doubles as a 64-bit float WAV,
 * both through libsndfile. Each direction converts between libsndfile's interleaved frames and one
 * vector per channel. The SNDFILE handle lives in a unique_ptr whose deleter calls sf_close, so
 * every throw after opening still closes the file.
 */
#include "host/AudioFile.h"

#include "host/HostError.h"

#include <sndfile.h>

#include <memory>

namespace veskhost {

namespace {
struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;
} // namespace

AudioData readAudioFile(const std::string& path) {
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    // sf_strerror(nullptr) reports why the last open failed.
    if (!file) throw HostError("cannot read input " + path + ": " + sf_strerror(nullptr));
    // A negative frame count is rejected before it is cast to size_t; zero frames gives empty
    // channels.
    if (info.channels < 1 || info.frames < 0)
        throw HostError("cannot read input " + path + ": no audio channels");
    // Sample c of frame f sits at f * channels + c; for example, 1000 stereo frames take 2000
    // doubles.
    std::vector<double> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_double(file.get(), interleaved.data(), info.frames);
    // A short read throws rather than returning partial audio.
    if (got != info.frames) throw HostError("cannot read input " + path + ": " + sf_strerror(file.get()));
    AudioData out;
    out.sampleRate = info.samplerate;
    out.channels.assign(static_cast<size_t>(info.channels), std::vector<double>(static_cast<size_t>(got)));
    for (size_t f = 0; f < static_cast<size_t>(got); ++f)
        for (size_t c = 0; c < out.channels.size(); ++c)
            out.channels[c][f] = interleaved[f * out.channels.size() + c];
    return out;
}

void writeWavDouble(const std::string& path, const AudioData& audio) {
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = static_cast<int>(audio.channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
    // sf_format_check rejects the channel count and rate before any file is created.
    if (!sf_format_check(&info)) throw HostError("cannot write " + path + ": unsupported format");
    SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) throw HostError("cannot write " + path + ": " + sf_strerror(nullptr));
    // The length comes from the first channel, so every channel must hold at least that many
    // samples.
    const size_t frames = audio.frames();
    std::vector<double> interleaved(frames * audio.channels.size());
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < audio.channels.size(); ++c)
            interleaved[f * audio.channels.size() + c] = audio.channels[c][f];
    if (sf_writef_double(file.get(), interleaved.data(), static_cast<sf_count_t>(frames)) !=
        static_cast<sf_count_t>(frames))
        throw HostError("cannot write " + path + ": " + sf_strerror(file.get()));
    // release() hands the handle to this sf_close, so the deleter does not close it a second time
    // and a failing close becomes an error.
    if (sf_close(file.release()) != 0) throw HostError("cannot write " + path);
}

} // namespace veskhost
