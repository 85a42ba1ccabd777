// Built-in test signals: sine, white noise, unit impulse and logarithmic sweep.
#pragma once

#include "host/AudioData.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace veskhost {

enum class SignalKind { Sine, Noise, Impulse, Sweep };

std::optional<SignalKind> signalKindFromName(std::string_view name);

// Every channel carries the same signal. Sine: 440 Hz at amplitude 0.5. Noise: uniform in
// [-0.5, 0.5), the same for every run. Impulse: 1.0 at the first sample. Sweep: amplitude 0.5
// from 20 Hz up to 20 kHz (or 0.45 of the rate when lower), exponential in frequency.
AudioData generateSignal(SignalKind kind, int sampleRate, int64_t frames, int channels);

} // namespace veskhost
