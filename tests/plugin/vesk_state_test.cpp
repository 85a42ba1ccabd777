// The state chunk: exact bytes, round trips and every way a damaged chunk is read.
#include "support/MidiStateFixture.h"
#include "support/VeskFixture.h"

#include "plimo/midi_cc/mapper_serializer.h"
#include "plugin/StateChunkFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vesk_test;
using namespace plimo::midi_cc;

namespace {

// Parameter defaults in index order (compression amnt .. flt mix).
const std::vector<double> kDefaults = {0.3, 0, 1.0, 1, 0, 0.5, 0.5, 0.5, 0, 0, 22000, 0.5, 0, 0, 1.0};
// Other valid values, all differing from the defaults.
const std::vector<double> kOthers = {0.7, 1, 0.25, 4, 1, 0.1, 0.2, 0.9, 2, 0.5, 440, 0.75, 2, 3, 0.3};
// Quiet NaN used for counts, values and scales that are not numbers.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the chunk's whole contents so chunks can be compared with EXPECT_EQ.
std::vector<std::uint8_t> bytes(const iplug::ByteChunk& c) { return {c.GetData(), c.GetData() + c.Size()}; }

// Current plain values of all parameters, in index order.
std::vector<double> values(const Vesk& v) {
    std::vector<double> out;
    for (int i = 0; i < Vesk::ParamCount; ++i) out.push_back(v.GetParam(i)->Value());
    return out;
}

// vs must hold at least ParamCount values.
void setAll(Vesk& v, const std::vector<double>& vs) {
    for (int i = 0; i < Vesk::ParamCount; ++i) setParam(v, i, vs[static_cast<std::size_t>(i)]);
}

// Without bindings, the chunk is 20 header bytes (version, map key count and value count), the 15
// defaults at 8 bytes each, then an 8-byte scale: 20 + 120 + 8 = 148.
TEST(VeskState, EmptyMapChunkIs148BytesInTheDocumentedLayout) {
    RecordingVesk v;
    iplug::ByteChunk chunk;
    ASSERT_TRUE(v.SerializeState(chunk));
    ASSERT_EQ(chunk.Size(), 148);
    const std::vector<std::uint8_t> b = bytes(chunk);
    const std::vector<std::uint8_t> head = {0x08, 0x01, 0x01, 0x00, 0, 0, 0, 0, 0,    0,
                                            0,    0,    0,    0,    0, 0, 0, 0, 0x2E, 0x40};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 20), head);
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 8, b.end()),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    // The 120 bytes between header and scale must match the defaults alone.
    const ChunkBuilder values = ChunkBuilder{}.values(kDefaults);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 20, b.end() - 8), bytes(values.chunk));
}

// The 36 bytes beyond 148 are the controller key, its list length and one mapping; the key count
// stays in its existing 8-byte field.
TEST(VeskState, OneBindingAdds36Bytes) {
    RecordingVesk v;
    v.learn(Vesk::ParamOrder, 20);
    setParam(v, Vesk::ParamOrder, 1); // the learn's controller moved it
    iplug::ByteChunk chunk;
    ASSERT_TRUE(v.SerializeState(chunk));
    ASSERT_EQ(chunk.Size(), 184);
    // One key: controller 20 with a single mapping to parameter 3 over 0..1, followed by count 15,
    // the defaults and scale 1.
    const ChunkBuilder expected = ChunkBuilder{}
                                      .version()
                                      .u64(1)
                                      .i32(20)
                                      .u64(1)
                                      .mapping(3, 20, 0.0, 1.0)
                                      .f64(15.0)
                                      .values(kDefaults)
                                      .f64(1.0);
    EXPECT_EQ(bytes(chunk), bytes(expected.chunk));
}

// The count field says how many values follow it: the values run from behind it to the scale, the
// chunk's last field, whatever the map holds.
TEST(VeskState, CountFieldEqualsTheValuesWritten) {
    // With 0, 1 and 3 bindings the map block changes length, but the count must still match the
    // values between it and the scale.
    for (int bindings : {0, 1, 3}) {
        SCOPED_TRACE(bindings);
        RecordingVesk v;
        for (int b = 0; b < bindings; ++b) v.learn(b, 20 + b);
        iplug::ByteChunk chunk;
        ASSERT_TRUE(v.SerializeState(chunk));
        std::int32_t version = 0;
        int pos = chunk.Get(&version, 0);
        EXPECT_EQ(version, StateChunkFormat::kVersion);
        // The map is read back through the serializer only to find where the count field starts.
        pos = mapper_serializer::unserialize(v.ccMediator.mapper, chunk, pos);
        double count = 0.0;
        pos = chunk.Get(&count, pos);
        ASSERT_GT(pos, 0);
        // Everything after the count except the final 8-byte scale is values.
        const int valuesWritten = (chunk.Size() - pos - static_cast<int>(sizeof(double))) / sizeof(double);
        EXPECT_EQ(count, valuesWritten);
        EXPECT_EQ(count, v.NParams());
    }
}

TEST(VeskState, RoundTripFromAnyStartRestoresEverythingAndSavesTheSameBytes) {
    RecordingVesk v;
    v.learn(Vesk::ParamMix, 7);
    v.learn(Vesk::ParamDry, 7);
    v.learn(Vesk::ParamFltHz, 100);
    v.menu(kMsgTagMidiCCInvert, Vesk::ParamFltHz);
    setAll(v, kOthers);
    v.storeUIScale(2.0f);
    iplug::ByteChunk saved;
    // Four bytes in front check that reading starts at the given offset and returns the offset of
    // the chunk's end.
    const std::int32_t prefix = 0x12345678; // what the container put in front
    saved.Put(&prefix);
    ASSERT_TRUE(v.SerializeState(saved));

    RecordingVesk fresh;
    EXPECT_EQ(fresh.UnserializeState(saved, 4), saved.Size());
    EXPECT_EQ(values(fresh), kOthers);
    EXPECT_EQ(fresh.ccMediator.mapper.ccMap(), v.ccMediator.mapper.ccMap());
    EXPECT_EQ(fresh.getUIScale(), 2.0f);
    // A restore leaves both a UI scale change and a refresh pending.
    EXPECT_TRUE(fresh.isUIScalePending());
    EXPECT_TRUE(fresh.isUIRefreshPending());
    // All 15 parameters are reported as a preset recall.
    EXPECT_EQ(fresh.reports(iplug::kPresetRecall), 15);

    iplug::ByteChunk again;
    again.Put(&prefix);
    ASSERT_TRUE(fresh.SerializeState(again));
    // Saving the restored instance gives back the same bytes.
    EXPECT_EQ(bytes(again), bytes(saved));
    // the restored bindings drive their parameters
    fresh.cc(100, 127);
    // With its inverted binding, controller 100 at its top value drives the cutoff to 1, the lower
    // bound the clamping case below reaches.
    EXPECT_EQ(fresh.GetParam(Vesk::ParamFltHz)->Value(), 1.0);
}

// One damaged or unusual chunk, read into an instance whose parameters hold kOthers and whose map
// holds {60: [{1, 60, 0, 1}]}.
struct Case {
    std::string name;
    std::function<ChunkBuilder()> chunk;
    std::function<int(const iplug::ByteChunk&)> result; // expected result for the chunk
    Mapper::CCMap map;                                  // expected map afterwards
    std::vector<double> values;                         // expected parameter values afterwards
    int reports;                                        // parameters reported with "Preset"
    float scale;
    std::vector<std::string> records; // messages that must be logged once each
};

// The binding each damaged-chunk read starts from.
const Mapper::CCMap kOldMap = {{60, {{1, 60, 0.0, 1.0}}}};
// The map that head() writes by default, so a read that gets through the map block leaves this
// map.
const Mapper::CCMap kOneMap = {{20, {{3, 20, 0.0, 1.0}}}};

// Writes the version and a map block in the serializer's layout: the key count, then for each
// controller its number, list length and mappings.
ChunkBuilder head(const Mapper::CCMap& map = kOneMap) {
    ChunkBuilder b;
    b.version().u64(map.size());
    for (const auto& [cc, list] : map) {
        b.i32(cc).u64(list.size());
        for (const Mapping& m : list) b.mapping(m.param, m.cc, m.min, m.max);
    }
    return b;
}

// Expected result of a read that fails.
int failed(const iplug::ByteChunk&) { return -1; }
// Expected result of a full read: the offset just past the chunk's last byte.
int atEnd(const iplug::ByteChunk& c) { return c.Size(); }

// Parameters from index n on keep their kOthers values, as when a chunk holds fewer values than
// there are parameters.
std::vector<double> firstOf(std::vector<double> taken, std::size_t n) {
    std::vector<double> out = kOthers;
    for (std::size_t i = 0; i < n; ++i) out[i] = taken[i];
    return out;
}

// Twenty values: the 15 defaults plus five for parameters that do not exist.
std::vector<double> twenty() {
    std::vector<double> vs = kDefaults;
    for (int i = 0; i < 5; ++i) vs.push_back(123.0);
    return vs;
}

const std::vector<Case>& cases() {
    // Together the cases trace the read order. A failure before or within the map block leaves the
    // map as far as it got, and a bad count leaves every value unchanged and reports none. Each
    // failing case expects scale 1 rather than the 3.5 set beforehand.
    static const std::vector<Case> all = {
        {"empty chunk", [] { return ChunkBuilder{}; }, failed, kOldMap, kOthers, 15, 1.0f, {"version 0.0.0"}},
        {"only the version", [] { return ChunkBuilder{}.version(); }, failed, {}, kOthers, 15, 1.0f, {}},
        {"ends inside the map block",
         [] {
             // The second key's mapping is cut off after its first field; the first key survives,
             // as kOneMap shows.
             return ChunkBuilder{}
                 .version()
                 .u64(2)
                 .i32(20)
                 .u64(1)
                 .mapping(3, 20, 0.0, 1.0)
                 .i32(21)
                 .u64(1)
                 .i32(4);
         },
         failed,
         kOneMap,
         kOthers,
         15,
         1.0f,
         {}},
        {"key count 2^40 in a short chunk",
         [] { return ChunkBuilder{}.version().u64(1ull << 40).i32(20).u64(1).mapping(3, 20, 0.0, 1.0); },
         failed,
         kOneMap,
         kOthers,
         15,
         1.0f,
         {}},
        {"mapping count beyond the chunk",
         [] { return ChunkBuilder{}.version().u64(1).i32(20).u64(1000).mapping(3, 20, 0.0, 1.0); },
         failed,
         {},
         kOthers,
         15,
         1.0f,
         {}},
        {"count 1025",
         [] { return head().f64(1025).values(kDefaults).f64(2.0); },
         failed,
         kOneMap,
         kOthers,
         0,
         1.0f,
         {"unserializeParams: invalid param count in chunk: 1025"}},
        {"count -1",
         [] { return head().f64(-1).values(kDefaults).f64(2.0); },
         failed,
         kOneMap,
         kOthers,
         0,
         1.0f,
         {"unserializeParams: invalid param count in chunk: -1"}},
        {"count NaN",
         [] { return head().f64(kNaN).values(kDefaults).f64(2.0); },
         failed,
         kOneMap,
         kOthers,
         0,
         1.0f,
         {}},
        {"count 1e300",
         [] { return head().f64(1e300).values(kDefaults).f64(2.0); },
         failed,
         kOneMap,
         kOthers,
         0,
         1.0f,
         {"unserializeParams: invalid param count in chunk: 1e+300"}},
        {"count larger than the values",
         [] { return head().f64(20).values(kDefaults).f64(2.0); },
         failed,
         kOneMap,
         kDefaults,
         15,
         1.0f,
         {"skipping param 15"}},
        {"scale missing",
         [] { return head().f64(15).values(kDefaults); },
         failed,
         kOneMap,
         kDefaults,
         15,
         1.0f,
         {}},
        {"scale 25",
         [] { return head().f64(15).values(kDefaults).f64(25.0); },
         atEnd,
         kOneMap,
         kDefaults,
         15,
         1.0f,
         {"UI scale is garbage!"}},
        {"scale -0.5",
         [] { return head().f64(15).values(kDefaults).f64(-0.5); },
         atEnd,
         kOneMap,
         kDefaults,
         15,
         1.0f,
         {"UI scale is garbage!"}},
        {"scale NaN",
         [] { return head().f64(15).values(kDefaults).f64(kNaN); },
         atEnd,
         kOneMap,
         kDefaults,
         15,
         1.0f,
         {"UI scale is garbage!"}},
        {"scale 0 and 20 are accepted (0)",
         [] { return head().f64(15).values(kDefaults).f64(0.0); },
         atEnd,
         kOneMap,
         kDefaults,
         15,
         0.0f,
         {}},
        {"scale 0 and 20 are accepted (20)",
         [] { return head().f64(15).values(kDefaults).f64(20.0); },
         atEnd,
         kOneMap,
         kDefaults,
         15,
         20.0f,
         {}},
        {"bad mappings dropped, neighbours kept",
         [] {
             // Four mappings under controller 20. Only the one for parameter 3 over 0..1 is kept;
             // those for parameter 15, for parameter -1, and one with a minimum above its maximum
             // are dropped.
             return ChunkBuilder{}
                 .version()
                 .u64(1)
                 .i32(20)
                 .u64(4)
                 .mapping(3, 20, 0.0, 1.0)
                 .mapping(15, 20, 0.0, 1.0)
                 .mapping(5, 20, 1.5, 0.0)
                 .mapping(-1, 20, 0.0, 1.0)
                 .f64(15)
                 .values(kDefaults)
                 .f64(1.0);
         },
         atEnd,
         kOneMap,
         kDefaults,
         15,
         1.0f,
         {}},
        {"a controller twice: the second list replaces the first",
         [] {
             // Controller 20 appears twice; only the second list, mapping parameter 3, remains.
             return ChunkBuilder{}
                 .version()
                 .u64(2)
                 .i32(20)
                 .u64(1)
                 .mapping(7, 20, 0.0, 1.0)
                 .i32(20)
                 .u64(1)
                 .mapping(3, 20, 0.0, 1.0)
                 .f64(15)
                 .values(kDefaults)
                 .f64(1.0);
         },
         atEnd,
         kOneMap,
         kDefaults,
         15,
         1.0f,
         {}},
        {"count 20 with 20 values",
         [] { return head().f64(20).values(twenty()).f64(3.0); },
         atEnd,
         kOneMap,
         kDefaults,
         15,
         3.0f,
         {"skipping param 15", "skipping param 19"}},
        {"count 10 with 10 values",
         [] {
             // Ten values set the first ten parameters, and firstOf keeps kOthers for the rest.
             return head()
                 .f64(10)
                 .values(std::vector<double>(kDefaults.begin(), kDefaults.begin() + 10))
                 .f64(3.0);
         },
         atEnd,
         kOneMap,
         firstOf(kDefaults, 10),
         15,
         3.0f,
         {}},
        {"count 0", [] { return head().f64(0).f64(3.0); }, atEnd, kOneMap, kOthers, 15, 3.0f, {}},
        {"version 2.0.0 is read like any other",
         [] { return ChunkBuilder{}.i32(0x00020000).u64(0).f64(15).values(kDefaults).f64(1.5); },
         atEnd,
         {},
         kDefaults,
         15,
         1.5f,
         {"version 2.0.0"}},
        {"values that are not numbers keep their parameters",
         [] {
             // A NaN for the first parameter and infinity for the cutoff leave their kOthers
             // values in place.
             std::vector<double> vs = kDefaults;
             vs[0] = kNaN;
             vs[10] = std::numeric_limits<double>::infinity();
             return head().f64(15).values(vs).f64(1.0);
         },
         atEnd,
         kOneMap,
         [] {
             std::vector<double> vs = kDefaults;
             vs[0] = kOthers[0];
             vs[10] = kOthers[10];
             return vs;
         }(),
         15,
         1.0f,
         {}},
        {"values outside their ranges are clamped",
         [] {
             // An order of 99 and a cutoff of -5 land on 15 and 1, the ends of those ranges.
             std::vector<double> vs = kDefaults;
             vs[3] = 99;
             vs[10] = -5;
             return head().f64(15).values(vs).f64(1.0);
         },
         atEnd,
         kOneMap,
         [] {
             std::vector<double> vs = kDefaults;
             vs[3] = 15;
             vs[10] = 1;
             return vs;
         }(),
         15,
         1.0f,
         {}},
    };
    return all;
}

TEST(VeskState, DamagedAndUnusualChunks) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        RecordingVesk v;
        setAll(v, kOthers);
        // Controller 60 bound to parameter 1 gives the kOldMap that early failures keep.
        v.learn(1, 60);
        // Learning moves the parameter, so it is set back to its kOthers value.
        setParam(v, 1, kOthers[1]);
        v.storeUIScale(3.5f);
        // Polling clears the pending flags, and clearing events drops the setup's reports, so the
        // checks below see only the effects of the read.
        v.PollUIRefresh();
        v.events.clear();
        const ChunkBuilder b = c.chunk();
        // The capture starts after the chunk is built, so only messages from the read are counted.
        LogCapture log;
        // The expected result is computed from the built chunk, so atEnd compares against its
        // size.
        EXPECT_EQ(v.UnserializeState(b.chunk, 0), c.result(b.chunk));
        EXPECT_EQ(v.ccMediator.mapper.ccMap(), c.map);
        EXPECT_EQ(values(v), c.values);
        EXPECT_EQ(v.reports(iplug::kPresetRecall), c.reports);
        EXPECT_EQ(v.getUIScale(), c.scale);
        EXPECT_TRUE(v.isUIScalePending());
        EXPECT_TRUE(v.isUIRefreshPending());
        for (const std::string& r : c.records) EXPECT_EQ(log.count(r), 1) << r;
    }
}

} // namespace
