/*
 * Tests the VST2 program and bank chunk code: writeProgramChunk puts kHeader before one state,
 * writeBankChunk puts kHeader before every slot's name, flag byte and state, and readChunk parses
 * a program, a bank or a bare state back into PresetSlot entries. readChunk hands each state to a
 * StateReader callback, which returns the position after the state or -1. FakeState plays the
 * plug-in's side with a one-byte-length format and records every state it accepts. The damaged
 * cases require readChunk to return -1 and leave a failed slot's old name and chunk in place.
 */
#include "framework/vst2/ProgramChunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace iplug;
using namespace iplug::vst2chunks;

namespace {

// Copies the chunk's bytes so whole chunks can be compared with EXPECT_EQ.
std::vector<std::uint8_t> bytesOf(const ByteChunk& c) { return {c.GetData(), c.GetData() + c.Size()}; }

ByteChunk chunkOf(const std::vector<std::uint8_t>& bytes) {
    ByteChunk c;
    c.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    return c;
}

// A stand-in state chunk: a uint8 length n, then n bytes. The reader records what it applied.
struct FakeState {
    std::vector<std::vector<std::uint8_t>> applied;
    int calls = 0;
    // Reads the length byte at pos, then that many bytes, and returns the end position; if either
    // read fails it returns -1 and records nothing. calls counts failed calls too.
    StateReader reader() {
        return [this](const ByteChunk& c, int pos) {
            ++calls;
            std::uint8_t n = 0;
            const int body = c.Get(&n, pos);
            std::vector<std::uint8_t> data(n);
            const int end = body < 0 ? -1 : c.GetBytes(data.data(), n, body);
            if (end >= 0) applied.push_back(data);
            return end;
        };
    }
};

// Prefixes the length, so {9, 8} becomes {2, 9, 8}; a body longer than 255 bytes would not fit the
// one-byte length.
ByteChunk state(std::vector<std::uint8_t> body) {
    body.insert(body.begin(), static_cast<std::uint8_t>(body.size()));
    return chunkOf(body);
}

// Slot 0 is initialized with the name "Empty" and state bytes {3, 1, 2, 3}; slot 1 is
// uninitialized with an empty name and chunk.
std::vector<PresetSlot> twoSlots() {
    std::vector<PresetSlot> slots(2);
    slots[0] = {true, "Empty", state({1, 2, 3})};
    slots[1] = {false, "", {}};
    return slots;
}

// The eight bytes the writers put before any program or bank body.
const std::vector<std::uint8_t> kHeader = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};

} // namespace

TEST(ProgramChunks, ProgramIsHeaderAndState) {
    ByteChunk out;
    writeProgramChunk(state({9, 8}), out);
    std::vector<std::uint8_t> expected = kHeader;
    // The state bytes follow the header unchanged: length 2, then 9 and 8.
    expected.insert(expected.end(), {2, 9, 8});
    EXPECT_EQ(bytesOf(out), expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), 4), "tffp");
}

TEST(ProgramChunks, BankHoldsEverySlot) {
    ByteChunk out;
    writeBankChunk(twoSlots(), out);
    std::vector<std::uint8_t> expected = kHeader;
    // After the header each slot has a four-byte name length, the name, and a byte that is 1 for
    // the initialized slot 0 and 0 for slot 1, followed by the state only when that byte is 1.
    expected.insert(expected.end(), {5, 0, 0, 0, 'E', 'm', 'p', 't', 'y', 1, 3, 1, 2, 3, // slot 0
                                     0, 0, 0, 0, 0});                                    // slot 1: no state
    EXPECT_EQ(bytesOf(out), expected);
}

TEST(ProgramChunks, BankRestoresSlotsAndEndsInTheCurrentProgram) {
    std::vector<PresetSlot> saved = twoSlots();
    saved[1] = {true, "Second", state({7})};
    ByteChunk bank;
    writeBankChunk(saved, bank);

    std::vector<PresetSlot> slots(2);
    FakeState fake;
    // The return value is the count of bytes consumed, here all of them.
    EXPECT_EQ(readChunk(bank, true, slots, 0, fake.reader()), bank.Size());
    EXPECT_EQ(slots[0].name, "Empty");
    EXPECT_EQ(slots[1].name, "Second");
    EXPECT_TRUE(slots[0].initialized && slots[1].initialized);
    EXPECT_EQ(slots[0].chunk, saved[0].chunk);
    EXPECT_EQ(slots[1].chunk, saved[1].chunk);
    // both slots read in order, then the current program (0) applied again
    ASSERT_EQ(fake.applied.size(), 3u);
    EXPECT_EQ(fake.applied.back(), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ProgramChunks, ProgramAndBareStateGoToTheCurrentSlot) {
    struct Case {
        const char* name;
        ByteChunk chunk;
        bool isBank;
    };
    ByteChunk program;
    writeProgramChunk(state({4, 5}), program);
    ByteChunk oldBank = program; // a bank header of a lower version holds one state
    const std::int32_t lowVersion = 0x0000FFFF;
    // Overwrites bytes 4 to 7 of the program's header with a lower version; read as a bank, it is
    // then taken as holding one state.
    std::memcpy(oldBank.GetData() + 4, &lowVersion, 4);
    const Case cases[] = {{"program", program, false},
                          {"bare state as program", state({4, 5}), false},
                          {"bare state as bank", state({4, 5}), true},
                          {"bank of an older version", oldBank, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PresetSlot> slots = twoSlots();
        FakeState fake;
        // Every form lands in slot 1, the current program, and slot 0 keeps its {1, 2, 3}.
        EXPECT_EQ(readChunk(c.chunk, c.isBank, slots, 1, fake.reader()), c.chunk.Size());
        EXPECT_EQ(slots[1].chunk, state({4, 5}));
        EXPECT_TRUE(slots[1].initialized);
        EXPECT_EQ(slots[0].chunk, state({1, 2, 3}));
    }
}

TEST(ProgramChunks, DamagedChunksFailWithoutReadingPastThem) {
    ByteChunk good;
    writeBankChunk(twoSlots(), good);
    auto withNameLength = [&](std::int32_t n) {
        ByteChunk c = good;
        // Bytes 8 to 11 hold slot 0's name length, just after the header.
        std::memcpy(c.GetData() + 8, &n, 4);
        return c;
    };
    struct Case {
        const char* name;
        ByteChunk chunk;
    };
    ByteChunk badMagic = good;
    badMagic.GetData()[0] = 'x';
    ByteChunk badState = good;
    // Offset 18 is header 8 + name length 4 + "Empty" 5 + flag 1, which is slot 0's state length
    // byte; 200 is far more than the 3 bytes that follow.
    badState.GetData()[8 + 4 + 5 + 1] = 200; // the state claims more bytes than there are
    std::vector<Case> cases = {{"negative name length", withNameLength(-1)},
                               {"name length beyond the chunk", withNameLength(1000)},
                               {"name length near the int limit", withNameLength(0x7FFFFFFF)},
                               {"bad magic", badMagic},
                               {"damaged state", badState}};
    // Every cut from an empty chunk up to one byte short must fail.
    for (int n = 0; n < good.Size(); ++n) {
        ByteChunk cut;
        cut.PutBytes(good.GetData(), n);
        cases.push_back({"truncated", cut});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" (") + std::to_string(c.chunk.Size()) + " bytes)");
        std::vector<PresetSlot> slots = twoSlots();
        slots[0].name = "Mine";
        FakeState fake;
        EXPECT_EQ(readChunk(c.chunk, true, slots, 0, fake.reader()), -1);
    }
}

TEST(ProgramChunks, FailedSlotKeepsItsOldContents) {
    ByteChunk good;
    writeBankChunk(twoSlots(), good);
    ByteChunk cut;
    // The bank is 8 + 14 + 5 = 27 bytes; dropping 6 removes slot 1's 5 bytes and the last byte of
    // slot 0's state.
    cut.PutBytes(good.GetData(), good.Size() - 6); // inside slot 0's state
    std::vector<PresetSlot> slots(2);
    slots[0] = {true, "Mine", state({6})};
    FakeState fake;
    EXPECT_EQ(readChunk(cut, true, slots, 0, fake.reader()), -1);
    EXPECT_EQ(slots[0].name, "Mine");
    EXPECT_EQ(slots[0].chunk, state({6}));
}
