/*
 * Tests the binary save and restore of a MIDI CC mapper's controller map in an iPlug ByteChunk.
 * The block holds a 64-bit key count, then for each key a 32-bit controller and a 64-bit mapping
 * count, then for each mapping a 32-bit parameter, a 32-bit controller and two doubles.
 * BlockWriter builds such blocks by hand so damaged input is easy to express. The tests cover
 * exact bytes, round trips with data in front, every truncation, fallbacks for bad counts and
 * mappings, the debug records, and how a restore meets a learn that is armed or already completed
 * on the audio thread.
 */
#include "plimo/midi_cc/mapper_serializer.h"

#include "tests/plimo/midi_cc/support/FakeControl.h"
#include "tests/plimo/midi_cc/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace plimo::midi_cc {
namespace {

using test::FakeControl;
using test::LogCapture;
using Bytes = std::vector<std::uint8_t>;

// Copies the chunk's bytes so whole blocks compare as vectors.
Bytes bytesOf(const iplug::ByteChunk& chunk) {
    return Bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
}

// Builds a block field by field, so damaged blocks are easy to write.
struct BlockWriter {
    iplug::ByteChunk chunk;
    BlockWriter& u64(std::uint64_t v) { return put(v); }
    BlockWriter& i32(std::int32_t v) { return put(v); }
    BlockWriter& mapping(std::int32_t param, std::int32_t cc, double min, double max) {
        return i32(param).i32(cc).put(min).put(max);
    }
    // Appends the sizeof(T) raw bytes of v, so the i32 and u64 helpers fix the field widths the
    // serializer reads.
    template <typename T> BlockWriter& put(T v) {
        chunk.Put(&v);
        return *this;
    }
};

class MapperSerializerTest : public ::testing::Test {
protected:
    LogCapture log;
    Mapper mapper;
    FakeControl control;

    void setMap(const Mapper::CCMap& map) { mapper.replaceMap(map); }
};

// An empty map writes only the 8-byte key count 0, plus one debug record giving the size.
TEST_F(MapperSerializerTest, EmptyMapIsEightZeroBytes) {
    iplug::ByteChunk chunk;
    mapper_serializer::serialize(mapper, chunk);
    EXPECT_EQ(bytesOf(chunk), Bytes(8, 0));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"DEBUG plimo::midi_cc::mapper_serializer::serialize | "
                                                    "CCMapperSerializer: serializing. map size: 0"});
}

TEST_F(MapperSerializerTest, OneBindingHasItsExactBytes) {
    mapper.setLearningForParam(3, nullptr);
    // The learn armed for param 3 completes on controller 20 inside valuesForCC. serialize already
    // writes that binding, with range 0 to 1, before applyCompletedLearn runs.
    mapper.valuesForCC(20, 0.5); // learned on the audio thread, not folded in yet: still written
    iplug::ByteChunk chunk;
    mapper_serializer::serialize(mapper, chunk);
    const Bytes expected = {
        0x01, 0, 0, 0, 0, 0, 0,    0,    // one key
        0x14, 0, 0, 0,                   // controller 20
        0x01, 0, 0, 0, 0, 0, 0,    0,    // one mapping
        0x03, 0, 0, 0,                   // param 3
        0x14, 0, 0, 0,                   // cc 20
        0,    0, 0, 0, 0, 0, 0,    0,    // min 0.0
        0,    0, 0, 0, 0, 0, 0xF0, 0x3F, // max 1.0
    };
    EXPECT_EQ(bytesOf(chunk), expected);
}

TEST_F(MapperSerializerTest, RoundTripRestoresTheMapAndEndsBehindTheBlock) {
    // The keys include a negative controller, an empty list, controllers above 127, and a list
    // with a repeated parameter and a foreign cc. All of them must survive the round trip
    // unchanged.
    const Mapper::CCMap map{{-5, {{1, -5, 0.0, 1.0}}},
                            {0, {}},
                            {7, {{2, 7, 0.75, 0.25}, {9, 99, 0.0, 0.5}, {2, 7, 0.1, 0.2}}},
                            {127, {{14, 127, 1.0, 0.0}}},
                            {4000, {{0, 4000, 0.5, 0.5}}}};
    setMap(map);
    iplug::ByteChunk chunk;
    const std::int32_t prefix = 0x12345678;
    chunk.Put(&prefix); // data in front stays in front
    mapper_serializer::serialize(mapper, chunk);
    // 4 prefix bytes + 8 for the key count + 5 keys at 12 bytes each + 6 mappings at 24 bytes each
    // = 216.
    EXPECT_EQ(chunk.Size(), 4 + 8 + 5 * 12 + 6 * 24);

    Mapper restored;
    restored.setLearningForParam(6, &control);
    // Reading starts at offset 4 and returns the offset just behind the block, which here is the
    // end of the chunk.
    EXPECT_EQ(mapper_serializer::unserialize(restored, chunk, 4), chunk.Size());
    EXPECT_EQ(restored.ccMap(), map);
    // A restore replaces only the map, so the armed learn and its target remain.
    EXPECT_TRUE(restored.isLearning()) << "the learn state is not part of the block";
    EXPECT_EQ(restored.learnTarget(), &control);

    iplug::ByteChunk again;
    again.Put(&prefix);
    mapper_serializer::serialize(restored, again);
    // Serializing the restored map again gives identical bytes, so the order of keys and mappings
    // is kept.
    EXPECT_EQ(again, chunk);
}

// Every prefix shorter than the full block fails with -1. Keys read in full before the cut are
// kept, and the previous map is replaced in every case.
TEST_F(MapperSerializerTest, EveryTruncationKeepsTheKeysReadInFull) {
    const Mapper::CCMap map{{3, {{1, 3, 0.0, 1.0}}}, {8, {{2, 8, 0.2, 0.4}, {4, 8, 0.0, 1.0}}}};
    setMap(map);
    iplug::ByteChunk full;
    mapper_serializer::serialize(mapper, full);
    // The first key ends after 8 (key count) + 12 (controller 3 and its count) + 24 (its one
    // mapping) = 44 bytes, so any cut at 44 or beyond keeps key 3.
    const int firstKeyEnd = 8 + 12 + 24;

    for (int length = 0; length < full.Size(); ++length) {
        iplug::ByteChunk cut;
        cut.PutBytes(full.GetData(), length);
        Mapper target;
        // Preloaded so the test can see the old binding vanish even when nothing could be read.
        target.replaceMap({{50, {{0, 50, 0.0, 1.0}}}});
        EXPECT_EQ(mapper_serializer::unserialize(target, cut, 0), -1) << length;
        const Mapper::CCMap expected =
            length >= firstKeyEnd ? Mapper::CCMap{{3, map.at(3)}} : Mapper::CCMap{};
        EXPECT_EQ(target.ccMap(), expected) << length;
        EXPECT_TRUE(target.valuesForCC(50, 1.0).empty()) << "the old map is gone at length " << length;
    }
}

TEST_F(MapperSerializerTest, DamagedBlocksFallBackAsDocumented) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        BlockWriter block;
        bool fails;
        Mapper::CCMap expected;
    };
    // A short list fails but keeps the keys completed before it. A 2^62 mapping count fails at
    // once. A 2^40 key count reads keys until the data runs out, keeping both complete keys, the
    // empty one included. A repeated controller keeps the later list. Mappings with a parameter
    // outside 0 to 14, or a bound that is not finite or lies outside 0 to 1, are dropped one by
    // one.
    const std::vector<Case> cases = {
        {"count beyond the bytes left",
         BlockWriter{}.u64(2).i32(1).u64(1).mapping(0, 1, 0.0, 1.0).i32(2).u64(2).mapping(1, 2, 0.0, 1.0),
         true,
         {{1, {{0, 1, 0.0, 1.0}}}}},
        {"huge count", BlockWriter{}.u64(1).i32(1).u64(std::uint64_t{1} << 62), true, {}},
        {"key count 2^40 in a short chunk",
         BlockWriter{}.u64(std::uint64_t{1} << 40).i32(4).u64(0).i32(5).u64(1).mapping(3, 5, 0.0, 1.0),
         true,
         {{4, {}}, {5, {{3, 5, 0.0, 1.0}}}}},
        {"same controller twice",
         BlockWriter{}.u64(2).i32(6).u64(1).mapping(1, 6, 0.0, 1.0).i32(6).u64(1).mapping(2, 6, 0.3, 0.4),
         false,
         {{6, {{2, 6, 0.3, 0.4}}}}},
        {"bad mappings dropped, neighbours kept",
         BlockWriter{}
             .u64(1)
             .i32(9)
             .u64(9)
             .mapping(15, 9, 0.0, 1.0)
             .mapping(1, 9, 0.0, 1.0)
             .mapping(2, 9, 1.5, 0.0)
             .mapping(-1, 9, 0.0, 1.0)
             .mapping(3, 9, 0.0, nan)
             .mapping(4, 9, -0.1, 1.0)
             .mapping(5, 9, 0.0, inf)
             .mapping(std::numeric_limits<std::int32_t>::min(), 9, 0.0, 1.0)
             .mapping(14, 9, 1.0, 0.0),
         false,
         {{9, {{1, 9, 0.0, 1.0}, {14, 9, 1.0, 0.0}}}}},
        {"a list with only bad mappings stays as an empty list",
         BlockWriter{}.u64(1).i32(2).u64(1).mapping(99, 2, 0.0, 1.0),
         false,
         {{2, {}}}},
    };
    for (const Case& c : cases) {
        Mapper target;
        const int end = mapper_serializer::unserialize(target, c.block.chunk, 0);
        EXPECT_EQ(end, c.fails ? -1 : c.block.chunk.Size()) << c.name;
        EXPECT_EQ(target.ccMap(), c.expected) << c.name;
        // Besides the map equality, driving every controller from 0 to kMaxCC at full input must
        // yield only parameters below 15 and values within 0 to 1.
        for (int cc = 0; cc <= Mapper::kMaxCC; ++cc)
            for (const MappedValue& v : target.valuesForCC(cc, 1.0)) {
                EXPECT_TRUE(v.param >= 0 && v.param < 15) << c.name;
                EXPECT_TRUE(v.value >= 0.0 && v.value <= 1.0) << c.name;
            }
    }
}

TEST_F(MapperSerializerTest, AFailedKeyCountReadClearsTheMapAndLogsZero) {
    setMap({{1, {{0, 1, 0.0, 1.0}}}});
    iplug::ByteChunk chunk = BlockWriter{}.u64(3).chunk;
    log.clear();
    // From offset -1 the count cannot be read, so 0 is logged, and the map is still cleared.
    EXPECT_EQ(mapper_serializer::unserialize(mapper, chunk, -1), -1);
    EXPECT_TRUE(mapper.ccMap().empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"DEBUG plimo::midi_cc::mapper_serializer::unserialize | "
                                                    "CCMapperSerializer: unserializing. map size: 0"});
    // the count is logged as read, also when the keys behind it are missing
    log.clear();
    // From offset 0 the count 3 is read and logged before the missing keys make the read fail.
    EXPECT_EQ(mapper_serializer::unserialize(mapper, chunk, 0), -1);
    EXPECT_EQ(log.lines().at(0), "DEBUG plimo::midi_cc::mapper_serializer::unserialize | "
                                 "CCMapperSerializer: unserializing. map size: 3");
}

// A learn completed on the audio thread (controller 33) is reported to its control before
// unserialize swaps the map, and its binding does not survive the restore.
TEST_F(MapperSerializerTest, RestoreAfterALearnCompletedOnTheAudioThread) {
    mapper.setLearningForParam(2, &control);
    mapper.valuesForCC(33, 1.0);
    const iplug::ByteChunk chunk = BlockWriter{}.u64(1).i32(40).u64(1).mapping(7, 40, 0.0, 1.0).chunk;
    EXPECT_EQ(mapper_serializer::unserialize(mapper, chunk, 0), chunk.Size());
    EXPECT_EQ(control.ccs, std::vector<int>{33}) << "the learn was told before its map was replaced";
    EXPECT_EQ(mapper.ccMap(), (Mapper::CCMap{{40, {{7, 40, 0.0, 1.0}}}}));
    EXPECT_TRUE(mapper.valuesForCC(33, 1.0).empty());
    // The restored binding drives param 7 at 1.0 for full input on its 0-to-1 range.
    EXPECT_EQ(mapper.valuesForCC(40, 1.0), (std::vector<MappedValue>{{7, 1.0}}));
}

} // namespace
} // namespace plimo::midi_cc
