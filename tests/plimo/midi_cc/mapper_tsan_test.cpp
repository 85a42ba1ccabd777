// Controllers on an audio thread while an editor thread learns and edits and a state thread
// saves and restores the whole map.
#include "plimo/midi_cc/mapper_serializer.h"

#include "plog/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace plimo::midi_cc {
namespace {

constexpr int kParams = 15;

struct CountingSink : plog::IAppender {
    std::atomic<int> records{0};
    void write(const plog::Record&) override { records.fetch_add(1, std::memory_order_relaxed); }
};

// A learn target that the editor thread destroys while a learn may still be pending.
struct ClosingControl : IControllable {
    static constexpr std::uint32_t kAlive = 0xA11FE;
    static inline std::atomic<int> toldTotal{0};
    std::uint32_t magic = kAlive;
    int told = 0;
    std::atomic<int>* badCalls;
    explicit ClosingControl(std::atomic<int>* bad) : badCalls(bad) {}
    ~ClosingControl() override { magic = 0; }
    void setMappedCC(int cc) override {
        if (magic != kAlive || cc < 0 || cc > Mapper::kMaxCC) badCalls->fetch_add(1);
        ++told;
        toldTotal.fetch_add(1);
    }
    void setMappedRange(double, double) override {}
};

bool validMap(const Mapper::CCMap& map) {
    for (const auto& [cc, list] : map)
        for (const Mapping& m : list)
            if (m.param < 0 || m.param >= kParams || !(m.min >= 0.0 && m.min <= 1.0) ||
                !(m.max >= 0.0 && m.max <= 1.0))
                return false;
    return true;
}

TEST(MapperThreads, AudioEditorAndStateThreadsShareTheMap) {
    CountingSink sink;
    auto& logger = plog::init<0>(plog::debug, &sink);

    Mapper mapper;
    std::atomic<bool> stop{false};
    std::atomic<int> outOfRange{0};
    std::atomic<int> badCalls{0};
    std::atomic<int> doubled{0};
    std::atomic<std::int64_t> driven{0};

    std::thread audio([&] {
        std::minstd_rand rng(1);
        std::int64_t count = 0;
        while (!stop.load(std::memory_order_acquire)) {
            const int cc = static_cast<int>(rng() % 136);              // a few beyond 7 bits
            const double x = static_cast<double>(rng() % 256) / 127.0; // data bytes up to 255
            std::uint32_t seen = 0; // no map below binds a parameter twice to one controller
            mapper.forEachValueForCC(cc, x, [&](const MappedValue& v) {
                if (v.param < 0 || v.param >= kParams || !(v.value >= 0.0 && v.value <= 1.0))
                    outOfRange.fetch_add(1);
                else if (seen & (1u << v.param))
                    doubled.fetch_add(1);
                seen |= 1u << v.param;
                ++count;
            });
            if (mapper.listeningParam() >= kParams) outOfRange.fetch_add(1);
        }
        driven.store(count);
    });

    std::thread editor([&] {
        std::minstd_rand rng(2);
        ClosingControl* control = new ClosingControl(&badCalls);
        for (int i = 0; i < 60000; ++i) {
            const int p = static_cast<int>(rng() % (kParams + 2)) - 1; // -1 and 15 are refused
            const double v = static_cast<double>(rng() % 1000) / 999.0;
            switch (rng() % 9) {
            case 0: mapper.setListeningParam(p); break;
            case 1:
                mapper.setListeningParam(p);
                mapper.setLearningForParam(p, control);
                break;
            case 2: mapper.clearMappingForParam(p); break;
            case 3: mapper.invertRangeForListeningParam(); break;
            case 4: mapper.setMinForListeningParam(v); break;
            case 5: mapper.setMaxForListeningParam(v); break;
            case 6: mapper.applyCompletedLearn(); break;
            case 7:
                if (!validMap(mapper.ccMap())) outOfRange.fetch_add(1);
                break;
            case 8: // the editor closes: its controls go away while a learn may be pending
                mapper.forgetLearnTarget(control);
                delete control;
                control = new ClosingControl(&badCalls);
                break;
            }
        }
        mapper.forgetLearnTarget(control);
        delete control;
    });

    std::thread state([&] {
        std::minstd_rand rng(3);
        for (int i = 0; i < 10000; ++i) {
            iplug::ByteChunk chunk;
            if (rng() % 2 == 0) {
                mapper_serializer::serialize(mapper, chunk);
            } else { // a made-up block, valid or not
                const std::uint64_t keys = rng() % 4;
                chunk.Put(&keys);
                for (std::uint64_t k = 0; k < keys; ++k) {
                    const std::int32_t cc = static_cast<std::int32_t>(rng() % 140);
                    const std::uint64_t n = rng() % 3;
                    chunk.Put(&cc);
                    chunk.Put(&n);
                    const auto first = static_cast<std::int32_t>(rng() % 20) - 2;
                    for (std::uint64_t j = 0; j < n; ++j) {
                        const std::int32_t param = first + 7 * static_cast<std::int32_t>(j);
                        const double min = static_cast<double>(rng() % 14) / 10.0 - 0.1;
                        const double max = static_cast<double>(rng() % 14) / 10.0 - 0.1;
                        chunk.Put(&param);
                        chunk.Put(&cc);
                        chunk.Put(&min);
                        chunk.Put(&max);
                    }
                }
                chunk.Resize(chunk.Size() - static_cast<int>(rng() % 8)); // sometimes cut short
            }
            mapper_serializer::unserialize(mapper, chunk, 0);
        }
    });

    editor.join();
    state.join();
    // one more learn with nothing else changing the mapper, so at least one completes whatever the
    // interleaving above gave
    ClosingControl last(&badCalls);
    mapper.setListeningParam(0);
    mapper.setLearningForParam(0, &last);
    for (int i = 0; i < 10'000'000 && last.told == 0; ++i) {
        mapper.applyCompletedLearn();
        std::this_thread::yield();
    }
    mapper.forgetLearnTarget(&last);
    stop.store(true, std::memory_order_release);
    audio.join();

    // once every thread is done, the audio thread drives exactly the map the control side holds
    const Mapper::CCMap map = mapper.ccMap();
    for (int cc = 0; cc <= Mapper::kMaxCC; ++cc) {
        std::vector<MappedValue> expected;
        if (const auto it = map.find(cc); it != map.end())
            for (const Mapping& m : it->second)
                expected.push_back({m.param, std::clamp((m.max - m.min) * 1.0 + m.min, 0.0, 1.0)});
        EXPECT_EQ(mapper.valuesForCC(cc, 1.0), expected) << "cc " << cc;
    }
    EXPECT_EQ(doubled.load(), 0);
    EXPECT_EQ(outOfRange.load(), 0);
    EXPECT_EQ(badCalls.load(), 0);
    EXPECT_GT(driven.load(), 0);
    EXPECT_GT(ClosingControl::toldTotal.load(), 0)
        << "learns completed on the audio thread reached their targets";
    EXPECT_TRUE(validMap(mapper.ccMap()));
    EXPECT_GT(sink.records.load(), 0);
    logger.editAppenders([&](std::vector<plog::IAppender*>& sinks) { std::erase(sinks, &sink); });
}

// One controller on the audio thread while the control thread arms learns, moves the listening
// parameter as the learn completes and folds it: every learn binds exactly the parameter the audio
// thread drove when it completed it, drives from that message on and reaches its target once.
TEST(MapperThreads, EachLearnTheAudioThreadCompletesBindsWhatItDrove) {
    constexpr int kCC = 5;
    constexpr int kRounds = 4000;
    Mapper mapper;
    std::atomic<bool> stop{false};
    std::atomic<int> epoch{0};      // raised by the control thread before an arming clears a binding
    std::atomic<int> completed{-1}; // the parameter the completing message drove
    std::atomic<long> messages{0};
    std::atomic<int> wrongCount{0};

    std::thread audio([&] {
        int boundEpoch = -1; // the epoch in which this thread completed the learn still bound
        while (!stop.load(std::memory_order_acquire)) {
            const int before = epoch.load(std::memory_order_acquire);
            const bool completes = mapper.isLearning(); // only this thread ends a learn
            int count = 0;
            int param = -1;
            mapper.forEachValueForCC(kCC, 1.0, [&](const MappedValue& v) {
                ++count;
                param = v.param;
            });
            const bool unchanged = epoch.load(std::memory_order_acquire) == before;
            // the map holds nothing but the learned binding until the next arming removes it
            if ((completes || (boundEpoch == before && unchanged)) && count != 1) wrongCount.fetch_add(1);
            if (completes) {
                boundEpoch = before;
                completed.store(param, std::memory_order_release);
            }
            messages.fetch_add(1, std::memory_order_acq_rel);
        }
    });

    struct Target : IControllable {
        int told = 0;
        int cc = -1;
        void setMappedCC(int n) override {
            ++told;
            cc = n;
        }
        void setMappedRange(double, double) override {}
    };
    int mismatches = 0;
    int p = 0;
    for (int k = 0; k < kRounds && mismatches == 0; ++k) {
        const int q = (p + 7) % kParams;
        Target target;
        completed.store(-1, std::memory_order_relaxed);
        epoch.fetch_add(1, std::memory_order_acq_rel);
        mapper.setLearningForParam(p, &target); // removes the binding of the round before
        mapper.setListeningParam(q);            // before or after the audio thread completes the learn
        while (mapper.isLearning()) std::this_thread::yield();
        // the completing message is over once two more have started; it is known unless the learn
        // was armed between its isLearning and its controller
        const long seen = messages.load(std::memory_order_acquire);
        while (messages.load(std::memory_order_acquire) < seen + 2) std::this_thread::yield();
        int driven = completed.load(std::memory_order_acquire);
        if (driven < 0) driven = mapper.ccMap()[kCC].at(0).param;
        if (mapper.listeningParam() != q) ++mismatches;
        mapper.applyCompletedLearn();
        if (target.told != 1 || target.cc != kCC) ++mismatches;
        if (mapper.ccMap() != Mapper::CCMap{{kCC, {{driven, kCC, 0.0, 1.0}}}}) ++mismatches;
        p = driven;
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(wrongCount.load(), 0);
}

} // namespace
} // namespace plimo::midi_cc
