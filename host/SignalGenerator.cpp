/*
 * Generates the built-in test signals sample by sample from a frame counter that persists across
 * read calls, so reading block by block continues one signal; read computes channel 0 and copies
 * it to the others.
 */
#include "host/SignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veskhost {

std::optional<SignalKind> signalKindFromName(std::string_view name) {
    if (name == "sine") return SignalKind::Sine;
    if (name == "noise") return SignalKind::Noise;
    if (name == "impulse") return SignalKind::Impulse;
    if (name == "sweep") return SignalKind::Sweep;
    return std::nullopt;
}

// Negative frame or channel counts are clamped to zero.
SignalGenerator::SignalGenerator(SignalKind kind, int sampleRate, int64_t frames, int channels)
    : kind_(kind),
      sampleRate_(sampleRate),
      frames_(std::max<int64_t>(frames, 0)),
      channels_(std::max(channels, 0)) {}

double SignalGenerator::next() {
    const auto i = static_cast<double>(position_++);
    const double rate = sampleRate_;
    constexpr double twoPi = 2.0 * std::numbers::pi;
    switch (kind_) {
    case SignalKind::Sine: return 0.5 * std::sin(twoPi * 440.0 * i / rate);
    // mt19937 yields values in [0, 2^32), so dividing by 2^32 and subtracting 0.5 gives [-0.5,
    // 0.5).
    case SignalKind::Noise: return static_cast<double>(engine_()) / 4294967296.0 - 0.5;
    case SignalKind::Impulse: return i == 0.0 ? 1.0 : 0.0;
    case SignalKind::Sweep: {
        const double f0 = 20.0;
        // The floor keeps f1 above f0 so the log is positive: at 40 Hz, 0.45 * 40 = 18 gives f1 =
        // 20.02; at 48000 Hz, 21600 is capped to 20000.
        const double f1 = std::max(f0 * 1.001, std::min(20000.0, 0.45 * rate));
        const double duration = static_cast<double>(frames_) / rate;
        const double k = std::log(f1 / f0);
        // phase = integral of f0 * exp(k t / T) dt
        const double t = i / rate;
        // A zero-length signal has no duration to divide by, so its phase stays 0.
        const double phase =
            duration > 0.0 ? twoPi * f0 * duration / k * (std::exp(k * t / duration) - 1.0) : 0.0;
        return 0.5 * std::sin(phase);
    }
    }
    return 0.0;
}

void SignalGenerator::read(double* const* out, int32_t frames) {
    if (channels_ == 0) return;
    for (int32_t f = 0; f < frames; ++f) out[0][f] = next();
    for (int c = 1; c < channels_; ++c) std::copy(out[0], out[0] + frames, out[c]);
}

AudioData generateSignal(SignalKind kind, int sampleRate, int64_t frames, int channels) {
    return SignalGenerator(kind, sampleRate, frames, channels).readAll();
}

} // namespace veskhost
