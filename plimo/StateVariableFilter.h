// One-channel resonant state-variable filter (trapezoidal form) with low-, high- and band-pass outputs.
#pragma once

#include "plimo/ScalarLanes.h"
#include "plimo/SvfMode.h"

#include <cmath>
#include <cstddef>
#include <numbers>

class StateVariableFilter {
public:
    // Coefficient rule, over doubles or the lanes of a vector kernel (lane types as ScalarLanes). The
    // cutoff is limited to 0.9999 x half the sample rate so g stays finite.
    template <class L>
    [[gnu::always_inline]] static inline typename L::V gainFor(typename L::V sampleRate,
                                                               typename L::V cutoff) noexcept {
        const auto limit = L::mul(L::mul(sampleRate, L::set1(0.9999)), L::set1(0.5));
        return L::tan(L::div(L::mul(L::minOf(cutoff, limit), L::set1(std::numbers::pi)), sampleRate));
    }
    template <class L>
    [[gnu::always_inline]] static inline typename L::V dampingFor(typename L::V resonance) noexcept {
        return L::mul(L::sub(L::set1(1.0), resonance), L::set1(4.0));
    }
    template <class L>
    [[gnu::always_inline]] static inline typename L::V normFor(typename L::V damping,
                                                               typename L::V gain) noexcept {
        const auto one = L::set1(1.0);
        return L::div(one, L::add(L::add(L::mul(damping, gain), one), L::mul(gain, gain)));
    }
    static double gainFor(double sampleRate, double cutoff) noexcept {
        return gainFor<ScalarLanes>(sampleRate, cutoff);
    }
    static double dampingFor(double resonance) noexcept { return dampingFor<ScalarLanes>(resonance); }
    static double normFor(double damping, double gain) noexcept {
        return normFor<ScalarLanes>(damping, gain);
    }

    // One filter step on the given states; returns the output that mode selects.
    // The 1e-20 keeps a silent input from driving the states into denormals.
    static double step(double x, double& s1, double& s2, double g, double k, double h,
                       SvfMode mode) noexcept {
        const double hp = ((x - s2) - (g + k) * s1 + 1e-20) * h;
        const double bp = hp * g + s1;
        s1 = bp + hp * g;
        const double lp = bp * g + s2;
        s2 = bp * g + lp;
        switch (mode) {
        case SvfMode::HighPass: return hp;
        case SvfMode::BandPass: return bp;
        default: return lp;
        }
    }

    // Filters count samples in place with the states s1 and s2; the mode is chosen once per call.
    static void run(double* samples, std::size_t count, double& s1, double& s2, double g, double k, double h,
                    SvfMode mode) noexcept {
        switch (mode) {
        case SvfMode::HighPass: runMode<SvfMode::HighPass>(samples, count, s1, s2, g, k, h); break;
        case SvfMode::BandPass: runMode<SvfMode::BandPass>(samples, count, s1, s2, g, k, h); break;
        default: runMode<SvfMode::LowPass>(samples, count, s1, s2, g, k, h); break;
        }
    }

    // Filters two channels in one loop, each with its own filter: the same steps as process for each, so
    // the two recursions overlap in time. Filters of different modes run one after the other.
    static void processPair(StateVariableFilter& f0, double* x0, StateVariableFilter& f1, double* x1,
                            std::size_t count) noexcept {
        if (f0.mode != f1.mode) {
            f0.process(x0, count);
            f1.process(x1, count);
            return;
        }
        switch (f0.mode) {
        case SvfMode::HighPass: runPairMode<SvfMode::HighPass>(f0, x0, f1, x1, count); break;
        case SvfMode::BandPass: runPairMode<SvfMode::BandPass>(f0, x0, f1, x1, count); break;
        default: runPairMode<SvfMode::LowPass>(f0, x0, f1, x1, count); break;
        }
    }

    // Filters one or two channels (x1 may be null) with coefficients that change per sample: sample i
    // uses g[i], k[i] and h[i] in both filters. The filters' own coefficients are left to the caller.
    static void processMoving(StateVariableFilter& f0, double* x0, StateVariableFilter* f1, double* x1,
                              std::size_t count, const double* g, const double* k, const double* h) noexcept {
        if (f1 && f1->mode != f0.mode) {
            processMoving(f0, x0, nullptr, nullptr, count, g, k, h);
            processMoving(*f1, x1, nullptr, nullptr, count, g, k, h);
            return;
        }
        switch (f0.mode) {
        case SvfMode::HighPass: runMovingMode<SvfMode::HighPass>(f0, x0, f1, x1, count, g, k, h); break;
        case SvfMode::BandPass: runMovingMode<SvfMode::BandPass>(f0, x0, f1, x1, count, g, k, h); break;
        default: runMovingMode<SvfMode::LowPass>(f0, x0, f1, x1, count, g, k, h); break;
        }
    }

    void setSampleRate(double value) noexcept {
        fs = value;
        updateGain();
    }
    void setCutoff(double value) noexcept {
        fc = value;
        updateGain();
    }
    void setResonance(double value) noexcept {
        res = value;
        k = dampingFor(res);
        h = normFor(k, g);
    }
    void setMode(SvfMode value) noexcept { mode = value; }
    void clearState() noexcept {
        s1 = 0.0;
        s2 = 0.0;
    }

    // Audio thread: filters count samples in place; count 0 does nothing.
    void process(double* samples, std::size_t count) noexcept { run(samples, count, s1, s2, g, k, h, mode); }
    // Audio thread: one sample, for callers that move the coefficients between samples.
    double processSample(double x) noexcept { return step(x, s1, s2, g, k, h, mode); }

    // state
    double s1 = 0.0;
    double s2 = 0.0;
    // parameters
    double res = 0.5;
    // coefficients
    double k = dampingFor(0.5);
    double g = gainFor(48000.0, 22000.0);
    double h = normFor(k, g);
    // parameters
    SvfMode mode = SvfMode::LowPass;
    double fs = 48000.0;
    double fc = 22000.0;

private:
    template <SvfMode M>
    static void runMode(double* samples, std::size_t count, double& s1, double& s2, double g, double k,
                        double h) noexcept {
        double a = s1;
        double b = s2;
        for (std::size_t i = 0; i < count; ++i) samples[i] = step(samples[i], a, b, g, k, h, M);
        s1 = a;
        s2 = b;
    }

    template <SvfMode M>
    static void runPairMode(StateVariableFilter& f0, double* x0, StateVariableFilter& f1, double* x1,
                            std::size_t count) noexcept {
        double a1 = f0.s1, a2 = f0.s2, b1 = f1.s1, b2 = f1.s2;
        const double ga = f0.g, ka = f0.k, ha = f0.h, gb = f1.g, kb = f1.k, hb = f1.h;
        for (std::size_t i = 0; i < count; ++i) {
            x0[i] = step(x0[i], a1, a2, ga, ka, ha, M);
            x1[i] = step(x1[i], b1, b2, gb, kb, hb, M);
        }
        f0.s1 = a1;
        f0.s2 = a2;
        f1.s1 = b1;
        f1.s2 = b2;
    }

    template <SvfMode M>
    static void runMovingMode(StateVariableFilter& f0, double* x0, StateVariableFilter* f1, double* x1,
                              std::size_t count, const double* g, const double* k, const double* h) noexcept {
        double a1 = f0.s1, a2 = f0.s2;
        if (!f1) {
            for (std::size_t i = 0; i < count; ++i) x0[i] = step(x0[i], a1, a2, g[i], k[i], h[i], M);
        } else {
            double b1 = f1->s1, b2 = f1->s2;
            for (std::size_t i = 0; i < count; ++i) {
                x0[i] = step(x0[i], a1, a2, g[i], k[i], h[i], M);
                x1[i] = step(x1[i], b1, b2, g[i], k[i], h[i], M);
            }
            f1->s1 = b1;
            f1->s2 = b2;
        }
        f0.s1 = a1;
        f0.s2 = a2;
    }

    void updateGain() noexcept {
        g = gainFor(fs, fc);
        h = normFor(k, g);
    }
};
