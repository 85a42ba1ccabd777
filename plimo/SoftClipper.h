// Soft clipper with a parabolic knee below a ceiling, over any number of channels.
#pragma once

#include "plimo/ScalarLanes.h"

#include <cmath>
#include <cstddef>

class SoftClipper {
public:
    // Ceiling 0 dB, knee 1 dB.
    SoftClipper() noexcept {
        setCeilingDb(0.0);
        setKneeDb(1.0);
    }

    void setCeilingDb(double dB) noexcept {
        ceiling = std::pow(10.0, dB / 20.0);
        updateKnee();
    }
    void setKneeDb(double dB) noexcept {
        kneeFraction = 1.0 - std::pow(10.0, -dB / 20.0);
        updateKnee();
    }

    // Below the threshold a sample passes; the parabola meets it there with slope 1 and reaches the
    // ceiling at the clip point with slope 0. A NaN passes as a NaN.
    double clip(double x) const noexcept { return clip<ScalarLanes>(x); }

    // The same curve over the lanes of a vector kernel (lane types as ScalarLanes).
    template <class L> [[gnu::always_inline]] inline typename L::V clip(typename L::V x) const noexcept {
        const auto sign = L::select(L::less(x, L::set1(0.0)), L::set1(-1.0), L::set1(1.0));
        const auto m = L::mul(sign, x);
        const auto d = L::sub(m, L::set1(clipPoint));
        const auto knee = L::mul(sign, L::add(L::set1(ceiling), L::mul(L::set1(curve), L::mul(d, d))));
        const auto clipped = L::select(L::less(L::set1(clipPoint), m), L::mul(sign, L::set1(ceiling)), knee);
        return L::select(L::lessEqual(m, L::set1(threshold)), x, clipped);
    }

    // Audio thread: clips numChannels arrays of numFrames samples in place.
    void process(double* const* channels, std::size_t numChannels, std::size_t numFrames) const noexcept {
        for (std::size_t c = 0; c < numChannels; ++c) {
            double* x = channels[c];
            if (!x) continue;
            for (std::size_t i = 0; i < numFrames; ++i) x[i] = clip(x[i]);
        }
    }

    // parameters
    double ceiling = 1.0;      // c, linear
    double kneeFraction = 0.0; // s
    // coefficients
    double curve = 0.0;     // a
    double clipPoint = 0.0; // x1
    double threshold = 1.0; // t

private:
    void updateKnee() noexcept {
        threshold = (1.0 - kneeFraction) * ceiling;
        if (kneeFraction == 0.0) {
            curve = 0.0;
            clipPoint = 0.0;
        } else {
            curve = -0.25 / (kneeFraction * ceiling);
            clipPoint = threshold - 0.5 / curve;
        }
    }
};
