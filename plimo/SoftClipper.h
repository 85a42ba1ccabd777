// Soft clipper with a parabolic knee below a ceiling, over any number of channels.
#pragma once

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
    // ceiling at the clip point with slope 0.
    double clip(double x) const noexcept {
        const double sign = x < 0.0 ? -1.0 : 1.0;
        const double m = sign * x;
        if (m <= threshold) return x;
        if (m > clipPoint) return sign * ceiling;
        const double d = m - clipPoint;
        return sign * (ceiling + curve * (d * d));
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
