// Renders one second of a fixed signal through many settings and compares every output sample with a
// plain per-sample model of the audio path, written from the formulas, to 1e-9.
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace vesk_test;

namespace {

// ---------------------------------------------------------------- the model

double modelA(double x) { return 40000.0 * std::pow(0.1 + (1.0 - 0.1) * x, std::log10(40000.0)); }

// Sign and magnitude are handled apart, so the curve is odd and signbit keeps -0.0 on the negative
// side. Below 1/A the segment is linear and above it logarithmic, both divided by 1 + ln A. With A
// = 1 the linear branch gives x back for |x| < 1, and beyond that the result is 1 + ln|x|.
double alaw(double x, double A) {
    const double s = std::signbit(x) ? -1.0 : 1.0;
    const double ax = std::fabs(x);
    if (ax < 1.0 / A) return s * ((A * ax) * (1.0 / (1.0 + std::log(A))));
    return s * ((1.0 + std::log(A * ax)) * (1.0 / (1.0 + std::log(A))));
}

// Quintic ease from a to b over m samples. c = i/(m-1) runs 0..1, so sample 0 gives a and sample
// m-1 gives b, and the m == 1 guard returns b without dividing by zero. For m = 3, i = 1: c = 0.5,
// c³ = 0.125 and the bracket is 4, so the result is a + 0.5(b - a).
double smoother(double a, double b, int i, int m) {
    if (m == 1) return b;
    const double c = static_cast<double>(i) / (m - 1);
    return a + (b - a) * (c * c * c) * (c * (6.0 * c - 15.0) + 10.0);
}

// Both comparisons are false for NaN, so a NaN passes through unchanged rather than being pulled
// to a bound.
double clampNaN(double v, double lo, double hi) { return v > hi ? hi : (v < lo ? lo : v); }

// Two-state filter stepped one sample at a time; s1 and s2 carry its memory between calls and
// across blocks.
struct Svf {
    double s1 = 0, s2 = 0, fs = 48000, fc = 22000, res = 0.5;
    int mode = 0; // 0 LP, 1 HP, 3 BP
    double step(double x) {
        // res 0.5 gives k = 2. The Model passes res × 0.99, so res 1 still leaves k = 0.04.
        const double k = 4.0 * (1.0 - res);
        // The cutoff is capped just below half the rate so the tangent stays finite; at 48000 Hz
        // the cap is 23997.6 Hz, above the default 22000.
        const double g = std::tan(std::min(fs * 0.9999 * 0.5, fc) * std::numbers::pi / fs);
        const double h = 1.0 / (g * k + 1.0 + g * g);
        const double hp = ((x - s2) - (g + k) * s1 + 1e-20) * h;
        const double bp = hp * g + s1;
        // Both states are updated from the same hp and bp, and s1 is read for hp before it is
        // overwritten here, so these steps must keep their order.
        s1 = bp + hp * g;
        const double lp = bp * g + s2;
        s2 = bp * g + lp;
        // Any mode other than 1 or 3 returns the low-pass output.
        return mode == 1 ? hp : (mode == 3 ? bp : lp);
    }
};

// Unchanged up to the knee t, then a parabola that meets y = x at t with slope 1 and flattens to
// the ceiling c at x1. Worked through, c ≈ 3.981, s ≈ 0.749, t ≈ 1, a ≈ -0.0839 and x1 ≈ 6.96. So
// |x| ≤ 1 passes unchanged, |x| above about 6.96 is held at ±3.981, and at m = t the parabola
// gives c + 0.25/a = c(1 - s) = t.
double softClip(double x) {
    const double c = std::pow(10.0, 12.0 / 20.0);
    const double s = 1.0 - std::pow(10.0, -12.0 / 20.0);
    const double t = (1.0 - s) * c;
    const double a = -0.25 / (s * c);
    const double x1 = t - 0.5 / a;
    const double sign = x < 0 ? -1.0 : 1.0;
    const double m = sign * x;
    if (m <= t) return x;
    if (m > x1) return sign * c;
    return sign * (c + a * ((m - x1) * (m - x1)));
}

// Plain values as the test writes them to the plugin. mixMode 0 uses mix as a crossfade; any other
// value uses dry and wet separately.
struct Settings {
    double comp = 0.3, softness = 1.0, debrick = 0.0;
    int order = 1, compStages = 0, mixMode = 0, polarity = 0, passType = 0, position = 0;
    double mix = 0.5, dry = 0.5, wet = 0.5, hz = 22000, res = 0.5, fltMix = 1.0;
};

class Model {
public:
    // The dc filters are 20 Hz high-passes, used only by negative orders after the running sum.
    explicit Model(double fs) : fs(fs) {
        for (auto& f : svf) f.fs = fs;
        for (auto& d : dc) {
            d.fs = fs;
            d.fc = 20;
            d.mode = 1;
        }
    }

    // Starts as a processing restart right after the parameter reset report does.
    void restart(const Settings& s) {
        // Targets are computed first, so the ramps below can be set equal to them and the first
        // block starts with no glide.
        targets(s);
        aPre = tPre;
        aPost = tPost;
        aExtra = tExtra;
        dryG = tDry;
        wetG = tWet;
        // The filters take the new cutoff, resonance and mode at once but keep their states; only
        // reset clears them.
        fMix = s.fltMix;
        for (auto& f : svf) {
            f.fc = s.hz;
            f.res = s.res * 0.99;
            f.mode = svfMode(s.passType);
        }
    }

    void change(const Settings& s) {
        // the scenarios change only values without side effects on the filters beyond their targets
        targets(s);
    }

    // A processing restart: every ramp at its target, memories cleared, filters re-made, declick armed.
    void reset(const Settings& s) {
        restart(s);
        for (auto& ch : mem)
            for (double& m : ch) m = 0.0;
        lastOut[0] = lastOut[1] = 0.0;
        declick = true;
        for (auto& f : svf) f.s1 = f.s2 = 0.0;
        for (auto& d : dc) d.s1 = d.s2 = 0.0;
    }

    // The notifications of the values that differ between was and s, in index order, with what each
    // does to the filters and the DC blocker beside its target.
    void notify(const Settings& was, const Settings& s) {
        // Going from a differentiating order to the integrating one clears the DC blockers, so the
        // high-pass after the sum starts from rest.
        if (s.order != was.order && was.order >= 0 && s.order < 0)
            for (auto& d : dc) d.s1 = d.s2 = 0.0;
        // A pass-type change reaches the filters, except while the filter mix is 0 now and was 0
        // in the previous settings.
        if (s.passType != was.passType && !(fMix == 0.0 && was.fltMix == 0.0))
            for (auto& f : svf) f.mode = svfMode(s.passType);
        // Moving the filter to stage 0 clears its states.
        if (s.position != was.position && s.position == 0)
            for (auto& f : svf) f.s1 = f.s2 = 0.0;
        // When the filter mix rises from 0, the filters are re-made with the new settings and
        // empty states instead of gliding from old values.
        if (s.fltMix != was.fltMix && fMix == 0.0 && s.fltMix > 0.0) {
            for (auto& f : svf) {
                f.fc = s.hz;
                f.res = s.res * 0.99;
                f.mode = svfMode(s.passType);
                f.s1 = f.s2 = 0.0;
            }
        }
        targets(s);
    }

    // Processes one block in place. For each channel it runs the pre compander, the order stage,
    // filter stage 0, the post compander, filter stage 1, the extra compander and filter stage 2.
    // Then it applies the dry/wet mix, filter stage 3 and the soft clip. io must hold two
    // channels, since mem, lastOut, svf and dc each have two entries.
    void block(std::vector<std::vector<double>>& io, const Settings& s) {
        const int n = static_cast<int>(io[0].size());
        const int ord = s.order;
        // Debrick fades the gain toward 1/2^ord: with debrick 0.7 and order 3 the gain is 0.7/8 +
        // 0.3 = 0.3875. Orders below 1, or debrick 0, give 1, which the scaling below skips.
        const double debrickGain =
            (ord >= 1 && s.debrick > 0) ? s.debrick / std::pow(2.0, ord) + (1.0 - s.debrick) : 1.0;
        // Each difference stage scales with the rate, so the gain is compensated once per stage.
        // Order 3 at 96000 Hz gives 8, and at 44100 Hz about 0.776; only positive orders use it.
        const double srGain = fs == 48000.0 ? 1.0 : std::pow(fs / 48000.0, ord);
        // The unprocessed input is kept for the dry path, since x is changed in place.
        const std::vector<std::vector<double>> dryIn = io;
        for (int j = 0; j < static_cast<int>(io.size()); ++j) {
            std::vector<double>& x = io[j];
            for (int i = 0; i < n; ++i)
                x[i] = alaw(x[i], aPre == tPre ? tPre : aPre + ((i + 1) * (tPre - aPre)) / n);
            if (ord >= 1) {
                // Checked before the differences overwrite the memory: the block begins and ends
                // on zero while the previous block ended off zero.
                const bool silent = n > 0 && x[0] == 0 && x[n - 1] == 0 && mem[j][0] != 0;
                for (int k = 0; k < ord && n > 0; ++k) {
                    std::vector<double> y(n);
                    // Each stage takes the first difference. Its first sample is taken against the
                    // last input the same stage saw in the previous block, and the n > 0 guard
                    // leaves the memories untouched for empty blocks.
                    for (int i = 0; i < n; ++i) y[i] = x[i] - (i == 0 ? mem[j][k] : x[i - 1]);
                    mem[j][k] = x[n - 1];
                    x = y;
                }
                if (srGain != 1.0)
                    for (double& v : x) v *= srGain;
                // Right after a restart, the first L samples fade in linearly from 0 and are held
                // within the magnitude of sample L. Order 3 in a 256-frame block gives weights 0,
                // 1/3 and 2/3; a one-frame block gives L = 0 and no change.
                if (declick && n > 0) {
                    const int L = std::min(n - 1, ord);
                    const double c = std::fabs(x[L]);
                    for (int i = 0; i < L; ++i) x[i] = (static_cast<double>(i) / L) * clampNaN(x[i], -c, c);
                }
                // On a fall into silence, the first L samples fade out from weight 1 and are
                // bounded by the previous block's last output; order 2 gives weights 1 and 0.5.
                if (silent) {
                    const double w = std::fabs(lastOut[j]);
                    const int L = std::min(n, ord);
                    for (int i = 0; i < L; ++i)
                        x[i] = (1.0 - static_cast<double>(i) / L) * clampNaN(x[i], -w, w);
                }
            } else if (ord == 0) {
                // Order 0 passes the signal but still stores the last sample in the first memory.
                // A positive order then uses it as the previous sample, and a negative order as
                // the start of its sum.
                if (n > 0) mem[j][0] = x[n - 1];
            } else if (n > 0) {
                // Negative order: a running sum carried across blocks, scaled by 400/fs (1/120 at
                // 48000 Hz) and passed through that channel's 20 Hz high-pass.
                double sum = mem[j][0];
                for (int i = 0; i < n; ++i) x[i] = sum = x[i] + sum;
                mem[j][0] = sum;
                for (int i = 0; i < n; ++i) x[i] = dc[j].step(x[i] * (400.0 / fs));
            }
            // Taken before debrick and the later stages, so the silence fade is bounded by the
            // order stage's own output.
            if (n > 0) lastOut[j] = x[n - 1];
            if (debrickGain < 1.0)
                for (double& v : x) v *= debrickGain;
            // The filter can sit only at stages 0 to 3. A position of 4 matches none of them, so
            // the filter is never applied, although its mix value is still tracked.
            insert(0, j, x, s);
            for (int i = 0; i < n; ++i)
                x[i] = alaw(x[i], aPost == tPost ? tPost : aPost + ((i + 1) * (tPost - aPost)) / n);
            insert(1, j, x, s);
            for (int i = 0; i < n; ++i) {
                double A = aExtra; // x1: one A for the block
                // With the extra stage on, A ramps like the other companders. With it off, aExtra
                // holds for the whole block, and it can still differ from 1 in the block after the
                // stage is switched off.
                if (s.compStages) A = aExtra == tExtra ? tExtra : aExtra + ((i + 1) * (tExtra - aExtra)) / n;
                x[i] = alaw(x[i], A);
            }
            insert(2, j, x, s);
        }
        // Ramps end only after both channels are done, so each channel ramps over the same values.
        declick = false;
        aPre = tPre;
        aPost = tPost;
        aExtra = tExtra;
        const double p = polarity(s);
        for (int j = 0; j < static_cast<int>(io.size()); ++j) {
            for (int i = 0; i < n; ++i) {
                // Both gains ramp like the companders, and the block's polarity sign multiplies
                // both ends of the wet ramp.
                const double wg = wetG == tWet ? p * wetG : p * wetG + ((i + 1) * (p * tWet - p * wetG)) / n;
                const double dg = dryG == tDry ? dryG : dryG + ((i + 1) * (tDry - dryG)) / n;
                io[j][i] = io[j][i] * wg + dryIn[j][i] * dg;
            }
        }
        wetG = tWet;
        dryG = tDry;
        for (int j = 0; j < static_cast<int>(io.size()); ++j) insert(3, j, io[j], s);
        // Updated only after stage 3, so every insert in this block, on both channels, ramps the
        // filter mix from the same start.
        fMix = s.fltMix;
        for (auto& ch : io)
            for (double& v : ch) v = softClip(v);
    }

private:
    // Pass type 0 is low-pass, 1 is band-pass and any other value is high-pass.
    static int svfMode(int passType) { return passType == 0 ? 0 : (passType == 1 ? 3 : 1); }
    static double polarity(const Settings& s) {
        // Polarity 0 follows the order: positive below order 2 and inverted from order 2 on.
        // Polarity 2 inverts, and any other value keeps the sign.
        if (s.polarity == 0) return s.order < 2 ? 1.0 : -1.0;
        return s.polarity == 2 ? -1.0 : 1.0;
    }

    void targets(const Settings& s) {
        // Compression is split between the two companders by w. With softness 1 and a positive
        // order, post gets modelA(comp) and pre gets modelA(0) = 1, at which alaw leaves |x| < 1
        // unchanged. Orders 0 and below swap the split.
        const double w = s.order <= 0 ? 1.0 - s.softness : s.softness;
        tPost = modelA(s.comp * w);
        tPre = modelA(s.comp * (1.0 - w));
        tExtra = s.compStages ? modelA(s.comp) : 1.0;
        tDry = s.mixMode == 0 ? 1.0 - s.mix : s.dry;
        tWet = s.mixMode == 0 ? s.mix : s.wet;
    }

    // Filters x only for the stage named by position, and only while the filter mix is above 0 at
    // either end of the block.
    void insert(int stage, int j, std::vector<double>& x, const Settings& s) {
        const double target = s.fltMix;
        if (fMix == 0 && target == 0) return;
        if (s.position != stage) return;
        const int n = static_cast<int>(x.size());
        // After a restart the whole block is faded in by the smoother, starting at 0 on its first
        // sample; a one-frame block keeps its sample.
        if (declick)
            for (int i = 0; i < n; ++i) x[i] *= smoother(0, 1, i, n);
        Svf& f = svf[j];
        const double cut = s.hz, res = s.res * 0.99;
        // Cutoff and resonance glide per sample from where this channel's filter stands to the new
        // values, arrive at the last sample, and stay there afterwards.
        const bool moving = !(f.fc == cut && f.res == res);
        const double fc0 = f.fc, res0 = f.res;
        for (int i = 0; i < n; ++i) {
            if (moving) {
                f.fc = fc0 == cut ? fc0 : smoother(fc0, cut, i, n);
                f.res = res0 == res ? res0 : smoother(res0, res, i, n);
            }
            const double filtered = f.step(x[i]);
            // At full mix on both ends only the filtered signal is kept; otherwise dry and
            // filtered signals are crossfaded by the ramped mix.
            if (fMix == 1 && target == 1) {
                x[i] = filtered;
            } else {
                const double m = fMix == target ? fMix : smoother(fMix, target, i, n);
                x[i] = x[i] * (fMix == target ? 1.0 - fMix : 1.0 - m) + filtered * m;
            }
        }
    }

    double fs;
    double aPre = 1, aPost = 1, aExtra = 1, tPre = 1, tPost = 1, tExtra = 1;
    double dryG = 0.5, wetG = 0.5, tDry = 0.5, tWet = 0.5, fMix = 1;
    // One difference memory per stage for each channel; 15 stages cover the highest order the
    // tests use. Orders 0 and below use only the first entry.
    double mem[2][15] = {};
    double lastOut[2] = {};
    // Arms the fade-ins of the order stage and the filter for the first block after construction
    // or reset.
    bool declick = true;
    Svf svf[2];
    Svf dc[2];
};

// ---------------------------------------------------------------- the signal and the scenarios

std::vector<std::vector<double>> testSignal() {
    // A deterministic stereo second of 48000 samples in five segments; the plugin and the model
    // are fed the same samples.
    std::vector<std::vector<double>> x(2, std::vector<double>(48000));
    unsigned seed = 7;
    auto noise = [&seed] {
        // Linear congruential step with 32-bit unsigned wraparound. The top 24 bits divided by
        // 2^23, minus 1, give a value in [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) * (1.0 / 8388608.0) - 1.0;
    };
    for (int i = 0; i < 48000; ++i) {
        const double t = i / 48000.0;
        double l, r;
        if (i < 12000) { // loud, above full scale
            l = 2.5 * std::sin(2 * std::numbers::pi * 220 * t) + 0.05 * noise();
            r = 1.8 * std::sin(2 * std::numbers::pi * 331 * t);
        } else if (i < 24000) { // quiet
            l = 0.01 * std::sin(2 * std::numbers::pi * 1000 * t);
            r = 0.003 * noise();
        } else if (i < 30000) { // silent
            l = r = 0.0;
        } else if (i < 40000) { // DC
            l = 0.5;
            r = -0.3;
        } else { // loud noise
            l = 1.5 * noise();
            r = 0.9 * noise();
        }
        x[0][i] = l;
        x[1][i] = r;
    }
    return x;
}

struct Case {
    Settings start;
    double sampleRate;
};

// Notifies only what changed, as a host's automation does.
void setIfChanged(Vesk& v, int idx, double plain) {
    // Compared against the constrained value, so a value that would clamp to what the parameter
    // already holds raises no notification.
    if (v.GetParam(idx)->Value() != v.GetParam(idx)->Constrain(plain)) setParam(v, idx, plain);
}

void applySettings(Vesk& v, const Settings& s) {
    setIfChanged(v, Vesk::ParamCompressionAmnt, s.comp);
    setIfChanged(v, Vesk::ParamCompStages, s.compStages);
    setIfChanged(v, Vesk::ParamSoftness, s.softness);
    setIfChanged(v, Vesk::ParamOrder, s.order);
    setIfChanged(v, Vesk::ParamMixMode, s.mixMode);
    setIfChanged(v, Vesk::ParamMix, s.mix);
    setIfChanged(v, Vesk::ParamDry, s.dry);
    setIfChanged(v, Vesk::ParamWet, s.wet);
    setIfChanged(v, Vesk::ParamWetPolarity, s.polarity);
    setIfChanged(v, Vesk::ParamDebrick, s.debrick);
    setIfChanged(v, Vesk::ParamFltHz, s.hz);
    setIfChanged(v, Vesk::ParamFltRes, s.res);
    setIfChanged(v, Vesk::ParamFltPassType, s.passType);
    setIfChanged(v, Vesk::ParamFltPosition, s.position);
    setIfChanged(v, Vesk::ParamFltMix, s.fltMix);
}

// Changes made during the render: ramps of the compander, gains, cutoff, resonance and filter mix.
Settings changedAt(int blockIdx, Settings s) {
    // The thresholds add up: from block 110 the changes of blocks 20, 45 and 80 still hold, and
    // the cutoff moves again.
    if (blockIdx >= 20) {
        s.comp = 0.62;
        s.mix = 0.8;
        s.wet = 0.9;
        s.dry = 0.15;
    }
    if (blockIdx >= 45) {
        s.hz = 850.0;
        s.res = 0.81;
    }
    if (blockIdx >= 80) {
        s.fltMix = 0.45;
        // compStages is flipped relative to the start, so each case switches the extra stage on or
        // off.
        s.compStages = 1 - s.compStages;
        s.softness = 0.3;
    }
    if (blockIdx >= 110) {
        s.hz = 12000.0;
        // Debrick drops to 0.2 only in the cases that started with it.
        s.debrick = s.debrick > 0 ? 0.2 : 0.0;
    }
    return s;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    // Covers orders -1 to 15, with the other switches spread by u. Order 3, for instance, gets
    // position 4, pass type 1, mix mode 0, polarity 2, the extra stage on, debrick 0.7 and 96000
    // Hz.
    for (int ord = -1; ord <= 15; ++ord) {
        Settings s;
        const int u = ord + 1;
        s.order = ord;
        s.position = u % 5;
        s.passType = u % 3;
        s.mixMode = u % 2;
        s.polarity = (u / 2) % 3;
        s.compStages = (u / 3) % 2;
        // C++ remainders keep the sign, so order -1 gives -1 here and in the rate test: no debrick
        // and 48000 Hz.
        s.debrick = ord % 3 == 0 ? 0.7 : 0.0;
        all.push_back({s, ord % 4 == 3 ? 96000.0 : 48000.0});
    }
    // Fifteen more cases of order 3 at 44100 Hz pair every filter position with every pass type.
    for (int pos = 0; pos <= 4; ++pos) {
        for (int pass = 0; pass <= 2; ++pass) {
            Settings s;
            s.order = 3;
            s.position = pos;
            s.passType = pass;
            s.polarity = pass;
            s.mixMode = pos % 2;
            s.res = 0.2;
            s.hz = 3000.0;
            all.push_back({s, 44100.0});
        }
    }
    return all;
}

class ReferenceTest : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceTest, OutputFollowsTheFormulas) {
    const Case c = cases()[static_cast<std::size_t>(GetParam())];
    auto v = std::make_unique<Vesk>(iplug::InstanceInfo{});
    // The plugin gets its settings before the rate and the processing restart; the model mirrors
    // this with restart on its freshly built state.
    v->OnParamReset(iplug::kReset);
    applySettings(*v, c.start);
    v->SetSampleRate(c.sampleRate);
    v->ResetProcessing();

    Model model(c.sampleRate);
    model.restart(c.start);

    const auto signal = testSignal();
    // One cycle of these sizes is 2000 frames, so 24 cycles end exactly at 48000 after 144 blocks,
    // past every change in changedAt.
    const int sizes[] = {256, 512, 37, 1, 1000, 194};
    int pos = 0;
    int blockIdx = 0;
    double worst = 0.0;
    while (pos < 48000) {
        const int n = sizes[blockIdx % 6];
        const Settings s = changedAt(blockIdx, c.start);
        // Block 0 keeps the starting settings, which restart has already taken.
        if (blockIdx > 0) {
            applySettings(*v, s);
            model.change(s);
        }
        std::vector<std::vector<double>> in(2, std::vector<double>(n));
        for (int ch = 0; ch < 2; ++ch) std::copy_n(signal[ch].begin() + pos, n, in[ch].begin());
        const auto out = runBlock(*v, in);
        // The model overwrites in with its expected output, which is then compared with the
        // plugin's output.
        model.block(in, s);
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(std::isfinite(in[ch][i]));
                const double err = std::fabs(out[ch][i] - in[ch][i]);
                worst = std::max(worst, err);
                ASSERT_LE(err, 1e-9) << "block " << blockIdx << " channel " << ch << " frame " << i
                                     << " expected " << in[ch][i] << " got " << out[ch][i];
            }
        }
        pos += n;
        ++blockIdx;
    }
    RecordProperty("worst", std::to_string(worst));
}

// One instance per case, 32 in all.
INSTANTIATE_TEST_SUITE_P(Settings, ReferenceTest, ::testing::Range(0, static_cast<int>(cases().size())));

// Settings that move every few blocks, among them those with effects on the filters and the DC blocker:
// order across 0 and -1, filter position, pass type while the filter mix rests at 0, the filter mix
// rising from 0, polarity and mix mode; with restarts, empty and one-frame blocks in between.
Settings scheduled(int b) {
    // Each setting changes on its own period in blocks, so changes coincide in varied
    // combinations; the order list crosses from positive orders to -1 and 0 and back.
    static const int orders[] = {3, -1, 0, 15, 2, -1, 1, 5, 0, -1};
    static const int positions[] = {0, 1, 2, 3, 4, 0, 3, 2};
    static const double fltMixes[] = {1.0, 0.0, 0.0, 0.6, 0.0, 0.3, 1.0};
    Settings s;
    s.order = orders[(b / 7) % 10];
    s.position = positions[(b / 5) % 8];
    s.passType = (b / 4) % 3;
    s.polarity = (b / 13) % 3;
    s.mixMode = (b / 17) % 2;
    s.fltMix = fltMixes[(b / 9) % 7];
    // On odd sixths the cutoff climbs with the block number, so it changes every block in those
    // stretches.
    s.hz = (b / 6) % 2 ? 900.0 + 37.0 * b : 15000.0;
    s.res = (b / 8) % 2 ? 0.9 : 0.3;
    s.compStages = (b / 11) % 2;
    s.comp = (b / 10) % 2 ? 0.45 : 0.1;
    s.softness = (b / 12) % 2 ? 0.25 : 1.0;
    s.debrick = (b / 14) % 2 ? 0.6 : 0.0;
    s.mix = 0.3 + 0.05 * ((b / 3) % 5);
    s.dry = 0.4;
    s.wet = (b / 5) % 2 ? 1.0 : 0.7;
    return s;
}

TEST(ReferenceScheduleTest, SideEffectsOfChangesFollowTheRules) {
    // SCOPED_TRACE puts the rate in any failure message.
    for (double rate : {48000.0, 44100.0}) {
        SCOPED_TRACE(rate);
        auto v = std::make_unique<Vesk>(iplug::InstanceInfo{});
        v->OnParamReset(iplug::kReset);
        Settings now = scheduled(0);
        applySettings(*v, now);
        v->SetSampleRate(rate);
        v->ResetProcessing();
        Model model(rate);
        // On a fresh model, reset leaves the same state as restart, since memories and filter
        // states are still zero and declick is armed.
        model.reset(now);

        const auto signal = testSignal();
        // The sizes include an empty block and single-frame blocks.
        const int sizes[] = {64, 0, 1, 300, 17, 128, 2};
        int pos = 0;
        for (int b = 1; b < 420; ++b) {
            const Settings next = scheduled(b);
            applySettings(*v, next);
            // The model gets the effects of each change from the old and new settings before now
            // is replaced.
            model.notify(now, next);
            now = next;
            // Every 97th block also restarts processing after its changes, which re-arms declick
            // for that block.
            if (b % 97 == 0) {
                v->ResetProcessing();
                model.reset(now);
            }
            const int n = sizes[b % 7];
            std::vector<std::vector<double>> in(2, std::vector<double>(n));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i) in[ch][i] = signal[ch][(pos + i) % 48000];
            const auto out = runBlock(*v, in);
            model.block(in, now);
            for (int ch = 0; ch < 2; ++ch) {
                for (int i = 0; i < n; ++i) {
                    ASSERT_TRUE(std::isfinite(in[ch][i]));
                    ASSERT_LE(std::fabs(out[ch][i] - in[ch][i]), 1e-9)
                        << "block " << b << " channel " << ch << " frame " << i << " expected " << in[ch][i]
                        << " got " << out[ch][i];
                }
            }
            pos += n;
        }
    }
}

} // namespace
