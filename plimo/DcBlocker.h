// Two-channel state-variable filter with one state per channel; the plug-in runs it as a 20 Hz high-pass.
#pragma once

#include "plimo/StateVariableFilter.h"

#include <array>
#include <cstddef>

class DcBlocker {
public:
    static constexpr int kNumChannels = 2;

    void setSampleRate(double value) noexcept {
        fs = value;
        updateGain();
    }
    void setCutoff(double value) noexcept {
        fc = value;
        updateGain();
    }
    void setMode(SvfMode value) noexcept { mode = value; }
    void clearState() noexcept {
        s1 = {};
        s2 = {};
    }

    // Audio thread: filters count samples of channel 0 or 1 in place; any other channel is left alone.
    void process(double* samples, std::size_t count, int channel) noexcept {
        if (channel < 0 || channel >= kNumChannels) return;
        StateVariableFilter::run(samples, count, s1[channel], s2[channel], g, k, h, mode);
    }

    // state, per channel
    std::array<double, kNumChannels> s1{};
    std::array<double, kNumChannels> s2{};
    // parameters
    double res = 0.5;
    // coefficients
    double k = StateVariableFilter::dampingFor(0.5);
    double g = StateVariableFilter::gainFor(48000.0, 22000.0);
    double h = StateVariableFilter::normFor(k, g);
    // parameters
    SvfMode mode = SvfMode::LowPass;
    double fs = 48000.0;
    double fc = 22000.0;

private:
    void updateGain() noexcept {
        g = StateVariableFilter::gainFor(fs, fc);
        h = StateVariableFilter::normFor(k, g);
    }
};
