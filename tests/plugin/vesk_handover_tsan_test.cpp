// Parameter changes and processing restarts from other threads while blocks run: no data race, only
// finite output, and afterwards every setting arrives in the audio path.
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace vesk_test;

namespace {

TEST(VeskHandover, AutomationEditsBurstsAndResetsAtOnce) {
    auto v = makeReadyVesk();
    std::atomic<bool> stop{false};
    std::atomic<bool> allFinite{true};
    std::atomic<long> blocks{0}, edits{0}, restarts{0};

    // audio thread: host automation of a few parameters, then a block
    std::thread audio([&] {
        std::vector<double> in[2], out[2];
        for (int c = 0; c < 2; ++c) {
            in[c].assign(256, 0.0);
            out[c].assign(256, 0.0);
        }
        unsigned seed = 3;
        for (long b = 0; !stop.load(); ++b) {
            for (int c = 0; c < 2; ++c) {
                for (double& s : in[c]) {
                    seed = seed * 1664525u + 1013904223u;
                    s = 2.0 * ((seed >> 8) * (1.0 / 16777216.0) - 0.5);
                }
            }
            const int autoParams[] = {Vesk::ParamCompressionAmnt, Vesk::ParamWet, Vesk::ParamFltHz,
                                      Vesk::ParamOrder};
            const int p = autoParams[b % 4];
            v->GetParam(p)->SetNormalized(std::fmod(0.173 * static_cast<double>(b), 1.0));
            v->OnParamChange(p, iplug::kHost, 0);
            double* ins[2] = {in[0].data(), in[1].data()};
            double* outs[2] = {out[0].data(), out[1].data()};
            v->ProcessBlock(ins, outs, 1 + static_cast<int>(b % 256));
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < 1 + static_cast<int>(b % 256); ++i) {
                    if (!std::isfinite(out[c][i])) allFinite = false;
                }
            }
            blocks.fetch_add(1);
        }
    });

    // editor thread: single edits and state-like bursts of all 15 parameters, and the refresh poll
    std::thread editor([&] {
        for (long e = 0; !stop.load(); ++e) {
            if (e % 20 == 0) {
                for (int p = 0; p < Vesk::ParamCount; ++p) {
                    v->GetParam(p)->SetNormalized(std::fmod(0.31 * static_cast<double>(e + p), 1.0));
                    v->OnParamChange(p, iplug::kPresetRecall, -1);
                }
            } else {
                const int p = static_cast<int>(e % Vesk::ParamCount);
                v->GetParam(p)->SetNormalized(std::fmod(0.071 * static_cast<double>(e), 1.0));
                v->OnParamChange(p, iplug::kUI, -1);
            }
            v->PollUIRefresh();
            edits.fetch_add(1);
            std::this_thread::yield();
        }
    });

    // host thread: processing restarts and activation changes
    std::thread host([&] {
        for (long r = 0; !stop.load(); ++r) {
            v->SetSampleRate(r % 2 ? 44100.0 : 48000.0);
            v->ResetProcessing();
            v->OnActivationChange(r % 2 == 0);
            restarts.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // until every thread has had its share of turns, however fast the machine
    while (blocks.load() < 20000 || edits.load() < 20000 || restarts.load() < 2000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    audio.join();
    editor.join();
    host.join();
    EXPECT_TRUE(allFinite.load());

    // after the storm, one quiet set of values reaches the audio path
    setParam(*v, Vesk::ParamOrder, 2);
    setParam(*v, Vesk::ParamWetPolarity, 2);
    setParam(*v, Vesk::ParamFltMix, 0.0);
    setParam(*v, Vesk::ParamFltPosition, 4);
    setParam(*v, Vesk::ParamCompressionAmnt, 0.3);
    setParam(*v, Vesk::ParamSoftness, 1.0);
    const Targets t = targetsOf(*v);
    EXPECT_EQ(t.order, 2);
    EXPECT_EQ(t.polarity, -1.0);
    EXPECT_NEAR(t.aPost, 412.001, 1e-3);
    runBlock(*v, Channels(2, std::vector<double>(8, 0.1)));
    EXPECT_EQ(v->audioChain().ramp(AudioChain::RampId::APost).from(), t.aPost);
    EXPECT_EQ(v->audioChain().ramp(AudioChain::RampId::FilterMix).from(), 0.0);

    // and a restart makes it sound as a new instance with the same values
    auto fresh = makeReadyVesk();
    for (int p = 0; p < Vesk::ParamCount; ++p) setParam(*fresh, p, v->GetParam(p)->Value());
    fresh->ResetProcessing();
    v->SetSampleRate(48000.0);
    v->ResetProcessing();
    const Channels x(2, [] {
        std::vector<double> s(64);
        for (int i = 0; i < 64; ++i) s[i] = 0.5 * std::sin(0.2 * i);
        return s;
    }());
    for (int b = 0; b < 3; ++b) EXPECT_EQ(runBlock(*v, x), runBlock(*fresh, x)) << b;
}

// A restart (with a new filter mix) from another thread, landing before, during or after a block: the next
// block after the restart is the first block of a fresh restart, whenever the restart landed.
TEST(VeskHandover, RestartAroundABlockTakesEffectWhole) {
    auto setUp = [](Vesk& v) {
        setParam(v, Vesk::ParamFltPosition, 3);
        setParam(v, Vesk::ParamFltHz, 1500.0);
        setParam(v, Vesk::ParamOrder, 2);
        v.ResetProcessing();
    };
    const Channels x(2, [] {
        std::vector<double> s(256);
        for (int i = 0; i < 256; ++i) s[i] = 0.4 * std::sin(0.3 * i);
        return s;
    }());
    auto fresh = makeReadyVesk();
    setUp(*fresh);
    setParam(*fresh, Vesk::ParamFltMix, 0.4);
    fresh->ResetProcessing();
    const Channels freshFirst = runBlock(*fresh, x);
    const Channels freshSecond = runBlock(*fresh, x);

    for (int round = 0; round < 100; ++round) {
        auto v = makeReadyVesk();
        setUp(*v);
        std::atomic<bool> go{false};
        std::thread restart([&] {
            while (!go.load()) std::this_thread::yield();
            setParam(*v, Vesk::ParamFltMix, 0.4);
            v->ResetProcessing();
        });
        go.store(true);
        const Channels during = runBlock(*v, x);
        restart.join();
        const Channels after = runBlock(*v, x);
        // the restart came before the block took its requests, or the next block carries it out
        EXPECT_TRUE((during == freshFirst && after == freshSecond) || after == freshFirst) << round;
        EXPECT_EQ(v->audioChain().ramp(AudioChain::RampId::FilterMix).from(), 0.4);
    }
}

// A restart asked for on another thread: the next block starts from the values and rate of the restart's
// moment, a change after it ramps from there, and the block after that runs on without a restart.
TEST(VeskHandover, ARestartFromAnotherThreadTakesTheValuesOfItsMoment) {
    const Channels x(2, std::vector<double>(4, 0.2));
    for (int round = 0; round < 50; ++round) {
        auto v = makeReadyVesk();
        setWetOnly(*v);
        runBlock(*v, x);
        std::atomic<bool> restarted{false};
        std::thread host([&] {
            setParam(*v, Vesk::ParamWet, 0.5);
            v->SetSampleRate(44100.0);
            v->ResetProcessing();
            restarted.store(true);
        });
        while (!restarted.load()) runBlock(*v, x);
        setParam(*v, Vesk::ParamWet, 1.0);
        const Channels first = runBlock(*v, x);
        host.join();
        const double factors[] = {0.625, 0.75, 0.875, 1.0};
        for (int i = 0; i < 4; ++i) ASSERT_NEAR(first[1][i], 0.2 * factors[i], 1e-12) << round << " " << i;
        EXPECT_EQ(v->audioChain().workingSampleRate(), 44100.0);
        const Channels second = runBlock(*v, x);
        for (double o : second[1]) ASSERT_NEAR(o, 0.2, 1e-12) << round;
    }
}

// The host announces ever larger blocks while blocks of every size run and the idle tick polls: the audio
// thread takes the buffers prepared for it and never allocates, and each set it replaced is freed off it.
TEST(VeskHandover, LargerBuffersArriveWhileBlocksRun) {
    auto v = makeReadyVesk();
    std::atomic<bool> stop{false};
    std::atomic<bool> allFinite{true};
    std::thread audio([&] {
        std::vector<double> in[2], out[2];
        for (int c = 0; c < 2; ++c) {
            in[c].assign(8192, 0.3);
            out[c].assign(8192, 0.0);
        }
        double* ins[2] = {in[0].data(), in[1].data()};
        double* outs[2] = {out[0].data(), out[1].data()};
        for (int b = 0; !stop.load(); ++b) {
            const int n = 1 + (b * 1237) % 8192;
            for (int c = 0; c < 2; ++c) std::fill_n(in[c].begin(), n, 0.3 * std::sin(0.1 * b));
            v->ProcessBlock(ins, outs, n);
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < n; ++i) {
                    if (!std::isfinite(out[c][i])) allFinite.store(false);
                }
            }
        }
    });
    std::thread idle([&] {
        while (!stop.load()) {
            v->PollUIRefresh();
            std::this_thread::yield();
        }
    });
    for (int size = 1024; size <= 8192; size += 512) {
        v->SetBlockSize(size);
        v->ResetProcessing();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop.store(true);
    audio.join();
    idle.join();
    EXPECT_TRUE(allFinite.load());
    v->PollUIRefresh();
    runBlock(*v, Channels(2, std::vector<double>(16, 0.1)));
    EXPECT_EQ(v->audioChain().scratch()[0].getNumFrames(), 8192u);
    EXPECT_EQ(v->audioChain().filterWork().getNumFrames(), 8192u);
}

} // namespace
