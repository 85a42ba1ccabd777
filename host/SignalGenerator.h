// Built-in test signals: sine, white noise, unit impulse and logarithmic sweep, generated block by block.
#pragma once

#include "host/AudioData.h"
#include "host/AudioSource.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace veskhost {

enum class SignalKind { Sine, Noise, Impulse, Sweep };

std::optional<SignalKind> signalKindFromName(std::string_view name);

// Every channel carries the same signal. Sine: 440 Hz at amplitude 0.5. Noise: uniform in
// [-0.5, 0.5), the same for every run. Impulse: 1.0 at the first sample. Sweep: amplitude 0.5
// from 20 Hz up to 20 kHz (or 0.45 of the rate when lower), exponential in frequency.
class SignalGenerator final : public AudioSource {
public:
    SignalGenerator(SignalKind kind, int sampleRate, int64_t frames, int channels);

    int channels() const override { return channels_; }
    int sampleRate() const override { return sampleRate_; }
    int64_t frames() const override { return frames_; }
    void read(double* const* out, int32_t frames) override;

private:
    double next();

    SignalKind kind_;
    int sampleRate_;
    int64_t frames_;
    int channels_;
    int64_t position_ = 0;
    std::mt19937 engine_{0x5645534Bu}; // fixed seed: identical runs give identical files
};

// The whole signal at once.
AudioData generateSignal(SignalKind kind, int sampleRate, int64_t frames, int channels);

} // namespace veskhost
