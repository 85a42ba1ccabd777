#include "host/SignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace veskhost {

std::optional<SignalKind> signalKindFromName(std::string_view name) {
    if (name == "sine") return SignalKind::Sine;
    if (name == "noise") return SignalKind::Noise;
    if (name == "impulse") return SignalKind::Impulse;
    if (name == "sweep") return SignalKind::Sweep;
    return std::nullopt;
}

AudioData generateSignal(SignalKind kind, int sampleRate, int64_t frames, int channels) {
    AudioData out;
    out.sampleRate = sampleRate;
    std::vector<double> s(static_cast<size_t>(std::max<int64_t>(frames, 0)), 0.0);
    const double rate = sampleRate;
    constexpr double twoPi = 2.0 * std::numbers::pi;
    switch (kind) {
    case SignalKind::Sine:
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.5 * std::sin(twoPi * 440.0 * static_cast<double>(i) / rate);
        break;
    case SignalKind::Noise: {
        std::mt19937 engine(0x5645534Bu); // fixed seed: identical runs give identical files
        for (double& x : s) x = static_cast<double>(engine()) / 4294967296.0 - 0.5;
        break;
    }
    case SignalKind::Impulse:
        if (!s.empty()) s[0] = 1.0;
        break;
    case SignalKind::Sweep: {
        const double f0 = 20.0;
        const double f1 = std::max(f0 * 1.001, std::min(20000.0, 0.45 * rate));
        const double duration = static_cast<double>(s.size()) / rate;
        const double k = std::log(f1 / f0);
        for (size_t i = 0; i < s.size(); ++i) {
            // phase = integral of f0 * exp(k t / T) dt
            const double t = static_cast<double>(i) / rate;
            const double phase =
                duration > 0.0 ? twoPi * f0 * duration / k * (std::exp(k * t / duration) - 1.0) : 0.0;
            s[i] = 0.5 * std::sin(phase);
        }
        break;
    }
    }
    out.channels.assign(static_cast<size_t>(std::max(channels, 0)), s);
    return out;
}

} // namespace veskhost
