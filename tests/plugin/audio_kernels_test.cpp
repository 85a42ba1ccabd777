// The vectorised kernels of both lane widths (the four-lane ones where the processor has AVX2) against
// the scalar formulas of the compander, the difference stages, the filter and the soft clipper.
#include "plimo/StateVariableFilter.h"
#include "plugin/AudioKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<const VectorKernels*> tables() {
    std::vector<const VectorKernels*> all = {&kSse2Kernels};
#if !defined(__clang__)
    if (&VectorKernels::forThisProcessor() == &kAvx2Kernels) all.push_back(&kAvx2Kernels);
#endif
    return all;
}

// The vectorised compander against the C library's one: within 1e-12 relative for every count (tails
// of every width), A = 1 with loud samples among quiet ones, ramps, and the values with special signs.
TEST(AudioKernels, VectorAlawFollowsTheLibmOne) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x = {0.5, -0.0, 0.0, 2.0, -3.5, 1.0, -1.0, 1e-6, -2e-5, 0.999, 1e-300, inf, -inf};
    for (int i = 0; i < 40; ++i) x.push_back(1.7 * std::sin(0.37 * i) * std::pow(10.0, -(i % 7)));
    auto close = [](double got, double want) {
        if (std::isinf(want)) return got == want;
        return std::signbit(got) == std::signbit(want) && std::fabs(got - want) <= 1e-12 * std::fabs(want);
    };
    for (const VectorKernels* kernels : tables()) {
        for (std::size_t count = 0; count <= x.size(); ++count) {
            for (const double A : {1.0, 412.0, 40000.0}) {
                for (const double B : {A, 3.0 * A}) {
                    std::vector<double> a(x.begin(), x.begin() + count), b = a;
                    aLawCompressRamped(a.data(), count, A, B);
                    kernels->aLawCompressRamped(b.data(), count, A, B);
                    for (std::size_t i = 0; i < count; ++i) {
                        EXPECT_PRED2(close, b[i], a[i]) << count << " " << A << " " << B << " " << i;
                    }
                }
                std::vector<double> a(x.begin(), x.begin() + count), b = a;
                aLawCompress(a.data(), A, count);
                kernels->aLawCompress(b.data(), A, count);
                for (std::size_t i = 0; i < count; ++i) EXPECT_PRED2(close, b[i], a[i]) << count << " " << A;
            }
        }
        double nan[] = {std::numeric_limits<double>::quiet_NaN(), 0.1, 0.2};
        kernels->aLawCompress(nan, 1.0, 3);
        EXPECT_TRUE(std::isnan(nan[0]));
        EXPECT_EQ(nan[1], 0.1);
        kernels->aLawCompressRamped(nan, 3, 1.0, 412.0);
        EXPECT_TRUE(std::isnan(nan[0]));
    }
}

// The vector difference stages are the scalar ones bit for bit, and the vector coefficients follow the
// coefficient rule, for every tail width and both lane widths.
TEST(AudioKernels, VectorDifferencesAndCoefficients) {
    for (const VectorKernels* kernels : tables()) {
        for (std::size_t n = 0; n <= 19; ++n) {
            std::vector<double> x(n);
            for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(0.9 * static_cast<double>(i) + 0.3);
            std::vector<double> want = x, got = x;
            double memWant[15], memGot[15];
            for (int k = 0; k < 15; ++k) memWant[k] = memGot[k] = 0.01 * k;
            for (int k = 0; k < 15 && n > 0; ++k) {
                const double last = want[n - 1];
                for (std::size_t i = n - 1; i > 0; --i) want[i] = want[i] - want[i - 1];
                want[0] = want[0] - memWant[k];
                memWant[k] = last;
            }
            kernels->differenceStages(got.data(), n, memGot, 15);
            for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(got[i], want[i]) << n << " " << i;
            for (int k = 0; k < 15; ++k) EXPECT_EQ(memGot[k], memWant[k]);

            const double fs = 44100.0;
            std::vector<double> g(n), k(n), h(n);
            for (std::size_t i = 0; i < n; ++i) {
                g[i] = 10.0 + 2500.0 * static_cast<double>(i); // beyond the limit from i = 9 on
                k[i] = 0.05 * static_cast<double>(i);
            }
            const std::vector<double> fc = g, res = k;
            kernels->svfCoefficients(g.data(), k.data(), h.data(), n, fs);
            for (std::size_t i = 0; i < n; ++i) {
                const double wk = StateVariableFilter::dampingFor(res[i]);
                const double wg = StateVariableFilter::gainFor(fs, fc[i]);
                const double wh = StateVariableFilter::normFor(wk, wg);
                EXPECT_EQ(k[i], wk);
                EXPECT_NEAR(g[i], wg, 1e-14 * wg) << n << " " << i;
                EXPECT_NEAR(h[i], wh, 1e-13 * wh) << n << " " << i;
            }
        }
    }
}

// The vector soft clip is SoftClipper::clip bit for bit, at the plug-in's settings and a hard clip,
// around the threshold and the clip point, at both signs and for the special values.
TEST(AudioKernels, VectorSoftClipIsTheClipper) {
    SoftClipper plugInClipper;
    plugInClipper.setCeilingDb(12.0);
    plugInClipper.setKneeDb(12.0);
    SoftClipper hard;
    hard.setKneeDb(0.0);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    for (const SoftClipper* cl : {&plugInClipper, &hard}) {
        for (const double edge : {cl->threshold, cl->clipPoint, cl->ceiling}) {
            for (const double v : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, inf)}) {
                x.push_back(v);
                x.push_back(-v);
            }
        }
    }
    for (int i = 0; i < 41; ++i) x.push_back(0.37 * (i - 20));
    for (const VectorKernels* kernels : tables()) {
        for (const SoftClipper* cl : {&plugInClipper, &hard}) {
            for (std::size_t n : {x.size(), x.size() - 1, x.size() - 2, x.size() - 3}) {
                std::vector<double> out(n, 9.0);
                kernels->softClip(*cl, x.data(), out.data(), n);
                std::vector<double> same(x.begin(), x.begin() + n);
                kernels->softClip(*cl, same.data(), same.data(), n);
                for (std::size_t i = 0; i < n; ++i) {
                    const double want = cl->clip(x[i]);
                    if (std::isnan(want)) {
                        EXPECT_TRUE(std::isnan(out[i]) && std::isnan(same[i]));
                        continue;
                    }
                    EXPECT_EQ(out[i], want) << x[i];
                    EXPECT_EQ(same[i], want) << x[i];
                    EXPECT_EQ(std::signbit(out[i]), std::signbit(want)) << x[i];
                }
            }
        }
    }
}

} // namespace
