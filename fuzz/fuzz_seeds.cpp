// Writes the seed corpus of the state-chunk fuzz target into the folder given as argument: saved
// chunks with and without bindings, and chunks damaged in each way the reader handles.
#include "plimo/midi_cc/CCMediator.h"
#include "plog/Logger.h"
#include "plugin/Vesk.h"
#include "tests/plugin/support/StateChunkBuilder.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using vesk_test::ChunkBuilder;

// Builds a chunk with the version, one key (20) and one mapping under it. Callers append a value
// count, the values and a scale; each damaged seed changes one of those fields.
ChunkBuilder oneBinding() { return ChunkBuilder{}.version().u64(1).i32(20).u64(1).mapping(3, 20, 0.0, 1.0); }

// Sends the select-parameter message for p, then tag; both messages carry p as their four-byte
// payload.
void menu(Vesk& v, int tag, std::int32_t p) {
    v.HandleUIMessage(plimo::midi_cc::kMsgTagMidiCCSelectParam, 0, 4, &p);
    v.HandleUIMessage(tag, 0, 4, &p);
}

// Builds a real saved chunk. Each binding b sends learn for b, then a controller change on
// controller 20 + b % 3 and an idle tick, so saved(9) uses controllers 20, 21 and 22 three times
// each.
iplug::ByteChunk saved(int bindings) {
    Vesk v(iplug::InstanceInfo{});
    v.OnParamReset(iplug::kReset);
    for (int b = 0; b < bindings; ++b) {
        menu(v, plimo::midi_cc::kMsgTagMidiCCLearn, b);
        v.HandleMidiMessage(iplug::IMidiMsg(0, 0xB0, static_cast<std::uint8_t>(20 + b % 3), 64));
        v.OnIdleTick();
    }
    // Invert is sent only when a binding exists to receive it.
    if (bindings > 0) menu(v, plimo::midi_cc::kMsgTagMidiCCInvert, 0);
    // The editor scale of 1.5 is saved too, so the chunk carries it.
    v.storeUIScale(1.5f);
    iplug::ByteChunk c;
    v.SerializeState(c);
    return c;
}

} // namespace

// Exits with 2 on wrong usage, 1 if a seed cannot be written and 0 when all are written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // NaN is used in the count, scale, value and mapping fields that the reader has to reject.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In ends-in-map, the header declares two keys, but the chunk stops right after the second
    // key. The huge-* seeds declare counts far beyond the bytes that follow. The count-* seeds
    // pair a declared value count with 15, 20 or 10 actual values. version-2 starts with a
    // different version word and an empty map.
    std::vector<std::pair<std::string, iplug::ByteChunk>> seeds = {
        {"saved-empty-map", saved(0)},
        {"saved-one-binding", saved(1)},
        {"saved-many-bindings", saved(9)},
        {"empty", {}},
        {"version-only", ChunkBuilder{}.version().chunk},
        {"ends-in-map",
         ChunkBuilder{}.version().u64(2).i32(20).u64(1).mapping(3, 20, 0.0, 1.0).i32(21).chunk},
        {"huge-key-count",
         ChunkBuilder{}.version().u64(1ull << 40).i32(20).u64(1).mapping(3, 20, 0, 1).chunk},
        {"huge-mapping-count", ChunkBuilder{}.version().u64(1).i32(20).u64(~0ull).mapping(3, 20, 0, 1).chunk},
        {"count-1025", oneBinding().f64(1025).values(15, 0.5).f64(1.0).chunk},
        {"count-minus-1", oneBinding().f64(-1).values(15, 0.5).f64(1.0).chunk},
        {"count-nan", oneBinding().f64(nan).values(15, 0.5).f64(1.0).chunk},
        {"count-beyond-values", oneBinding().f64(20).values(15, 0.5).f64(1.0).chunk},
        {"count-20", oneBinding().f64(20).values(20, 0.5).f64(1.0).chunk},
        {"count-10", oneBinding().f64(10).values(10, 0.5).f64(1.0).chunk},
        {"scale-missing", oneBinding().f64(15).values(15, 0.5).chunk},
        {"scale-25", oneBinding().f64(15).values(15, 0.5).f64(25.0).chunk},
        {"scale-nan", oneBinding().f64(15).values(15, 0.5).f64(nan).chunk},
        {"values-out-of-range", oneBinding().f64(15).values(15, 1e308).f64(1.0).chunk},
        {"values-nan", oneBinding().f64(15).values(15, nan).f64(1.0).chunk},
        {"bad-mappings", ChunkBuilder{}
                             .version()
                             .u64(2)
                             .i32(20)
                             .u64(3)
                             .mapping(15, 20, 0, 1)
                             .mapping(4, 20, 1.5, 0)
                             .mapping(5, 20, nan, 0)
                             .i32(20)
                             .u64(1)
                             .mapping(-7, 20, 0, 1)
                             .f64(15)
                             .values(15, 0.5)
                             .f64(1.0)
                             .chunk},
        {"version-2", ChunkBuilder{}.i32(0x00020000).u64(0).f64(15).values(15, 0.5).f64(2.0).chunk},
    };
    for (const auto& [name, chunk] : seeds) {
        // The folder must already exist; a failed open leaves out in a failed state, which the
        // check below reports.
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        // The empty seed writes a zero-length file.
        out.write(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
        // The check comes after the write, so both a failed open and a failed write end the run.
        if (!out) {
            std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
