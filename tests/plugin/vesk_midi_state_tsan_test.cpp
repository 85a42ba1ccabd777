// Controllers on the audio thread, menu commands and idle ticks on the editor thread and whole-state
// restores on a third thread, all at once: no data race, and no parameter or binding leaves its range.
#include "support/MidiStateFixture.h"
#include "support/VeskFixture.h"

#include "plog/Logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace vesk_test;
using namespace plimo::midi_cc;

namespace {

// Fails on a missing parameter or a value outside its bounds. Because the range test is negated,
// it also fails on NaN, which compares false against both bounds.
bool paramsInRange(const Vesk& v) {
    for (int i = 0; i < Vesk::ParamCount; ++i) {
        const iplug::IParam* p = v.GetParam(i);
        if (!p) return false;
        const double x = p->Value();
        if (!(x >= p->GetMin() && x <= p->GetMax())) return false;
    }
    return true;
}

// Chunks the state thread restores: saved ones with different maps and values, and damaged ones.
std::vector<iplug::ByteChunk> makeChunks() {
    std::vector<iplug::ByteChunk> chunks;
    for (int k = 0; k < 3; ++k) {
        RecordingVesk src;
        // Chunk k binds every third parameter starting at k to controllers 10..13, moves each one
        // a quarter of its range per k, and inverts the binding of parameter k.
        for (int p = k; p < Vesk::ParamCount; p += 3) {
            src.learn(p, 10 + p % 4);
            setParam(src, p, src.GetParam(p)->GetMin() + 0.25 * k * src.GetParam(p)->GetRange());
        }
        src.menu(kMsgTagMidiCCInvert, k);
        src.storeUIScale(1.0f + static_cast<float>(k));
        iplug::ByteChunk c;
        src.SerializeState(c);
        chunks.push_back(c);
    }
    // A copy of the first chunk cut to half its length, so restoring it runs out of data early.
    iplug::ByteChunk cut = chunks[0];
    cut.Resize(cut.Size() / 2);
    chunks.push_back(cut);
    // A hand-built chunk whose mapping entries hold values outside the ranges checked at the end:
    // 99 is past the last parameter, and 7.0 lies above 1.
    chunks.push_back(ChunkBuilder{}
                         .version()
                         .u64(1)
                         .i32(11)
                         .u64(2)
                         .mapping(99, 11, 0.0, 1.0)
                         .mapping(4, 11, 0.0, 7.0)
                         .f64(1e9)
                         .chunk);
    return chunks;
}

TEST(VeskMidiStateConcurrency, ControllersMenusIdleTicksAndRestoresAtOnce) {
    const std::vector<iplug::ByteChunk> chunks = makeChunks();
    auto owned = makeReadyVesk();
    Vesk& v = *owned;
    plog::get<0>()->setMaxSeverity(plog::error); // the menu commands' debug lines only slow the run
    std::atomic<bool> editorDone{false};
    std::atomic<bool> outOfRange{false};
    std::atomic<long> blocks{0}, restores{0};

    std::thread audio([&] {
        std::vector<double> in[2], out[2];
        double* ins[2];
        double* outs[2];
        for (int c = 0; c < 2; ++c) {
            in[c].assign(128, 0.25);
            out[c].assign(128, 0.0);
            ins[c] = in[c].data();
            outs[c] = out[c].data();
        }
        // Runs until the editor loop has finished and at least 2000 blocks have passed, so the
        // threads overlap for the whole editor loop.
        for (unsigned b = 0; !editorDone.load() || blocks.load() < 2000; ++b) {
            // Four controller messages go out per block, on channels 1 to 4 and controllers 10 to
            // 14. Values run up to 129, so some carry an invalid value byte.
            for (unsigned m = 0; m < 4; ++m)
                v.HandleMidiMessage(iplug::IMidiMsg(0, static_cast<std::uint8_t>(0xB0 | (m & 15)),
                                                    static_cast<std::uint8_t>(10 + (b + m) % 5),
                                                    static_cast<std::uint8_t>((b * 37 + m * 11) % 130)));
            v.ProcessBlock(ins, outs, 128);
            if (!paramsInRange(v)) outOfRange = true;
            ++blocks;
        }
    });

    std::thread state([&] {
        // Cycles through every chunk, damaged ones included. Every seventh restore is followed by
        // a save, so saving also races the other threads.
        for (std::size_t i = 0; !editorDone.load() || restores.load() < 200; ++i) {
            v.UnserializeState(chunks[i % chunks.size()], 0);
            if (i % 7 == 0) {
                iplug::ByteChunk saved;
                v.SerializeState(saved);
            }
            ++restores;
        }
    });

    // editor thread: this one. The editor opens and closes while menus are used and ticks run.
    auto editor = std::make_unique<TestEditor>(v);
    unsigned seed = 11;
    for (int i = 0; i < 150000; ++i) {
        // A fixed-seed linear congruential step, so every run sends the same sequence of
        // parameters and tags.
        seed = seed * 1664525u + 1013904223u;
        const int param = static_cast<int>((seed >> 8) % Vesk::ParamCount);
        // Picks one of the five tags from the learn tag upward.
        const int tag = kMsgTagMidiCCLearn + static_cast<int>((seed >> 16) % 5);
        std::int32_t p = param;
        v.HandleUIMessage(kMsgTagMidiCCSelectParam, 0, 4, &p);
        v.HandleUIMessage(tag, 0, 4, &p);
        if (i % 3 == 0) v.OnIdleTick();
        if (i % 500 == 499) editor = std::make_unique<TestEditor>(v); // the old one closes first
        if (i % 1000 == 999) editor.reset();
        // After the close at i % 1000 == 999 the editor stays closed until i % 1000 == 5, so menus
        // and ticks also run with no editor open.
        if (!editor && i % 1000 == 5) editor = std::make_unique<TestEditor>(v);
    }
    editorDone = true;
    audio.join();
    state.join();
    // A last idle tick runs after the other threads have stopped and before the editor closes.
    v.OnIdleTick();
    editor.reset();
    plog::get<0>()->setMaxSeverity(plog::debug);

    EXPECT_FALSE(outOfRange.load());
    EXPECT_TRUE(paramsInRange(v));
    // Whatever was restored or learned, every stored binding must name a controller in 0..127 and
    // an existing parameter, with min and max within 0..1.
    for (const auto& [cc, list] : v.ccMediator.mapper.ccMap()) {
        EXPECT_GE(cc, 0);
        EXPECT_LE(cc, 127);
        for (const Mapping& m : list) {
            EXPECT_GE(m.param, 0);
            EXPECT_LT(m.param, Vesk::ParamCount);
            EXPECT_TRUE(m.min >= 0.0 && m.min <= 1.0 && m.max >= 0.0 && m.max <= 1.0);
        }
    }
}

} // namespace
