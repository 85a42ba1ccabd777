/*
 * Packs program and bank chunks for the host and restores them. Both kinds start with the magic
 * and version written by writeHeader. readChunk uses a caller-supplied StateReader both to find
 * where each state chunk ends and to apply it, and slice keeps a copy of the bytes it read. When a
 * bank is restored, each slot is applied as it is read, and the current slot is applied again at
 * the end if a later slot was applied after it.
 */
#include "framework/vst2/ProgramChunks.h"

namespace iplug::vst2chunks {

namespace {

// Eight bytes: the int32 magic, then the int32 version.
void writeHeader(ByteChunk& out) {
    out.Put(&kMagic);
    out.Put(&kVersion);
}

// The bytes from..to of chunk as a chunk of their own.
ByteChunk slice(const ByteChunk& chunk, int from, int to) {
    // The caller must keep from and to inside the chunk with from <= to; nothing here checks them.
    ByteChunk part;
    part.PutBytes(chunk.GetData() + from, to - from);
    return part;
}

// The reader both applies the state and reports where it ended. An end before pos counts as
// failure, and slot is then left untouched.
int readState(const ByteChunk& chunk, int pos, PresetSlot* slot, const StateReader& reader) {
    const int end = reader(chunk, pos);
    if (end < pos) return -1;
    if (slot) {
        slot->chunk = slice(chunk, pos, end);
        slot->initialized = true;
    }
    return end;
}

} // namespace

void writeProgramChunk(const ByteChunk& state, ByteChunk& out) {
    writeHeader(out);
    out.PutChunk(state);
}

void writeBankChunk(const std::vector<PresetSlot>& slots, ByteChunk& out) {
    writeHeader(out);
    for (const PresetSlot& slot : slots) {
        out.PutStr(slot.name);
        const std::uint8_t flag = slot.initialized ? 1 : 0;
        out.Put(&flag);
        if (slot.initialized) out.PutChunk(slot.chunk);
    }
}

int readChunk(const ByteChunk& chunk, bool isBank, std::vector<PresetSlot>& slots, int currentSlot,
              const StateReader& reader) {
    std::int32_t magic = 0;
    std::int32_t version = 0;
    int pos = 0;
    // A chunk too short for the magic, or with other first bytes, keeps pos 0 and is read as a
    // bare state. A matching magic moves pos behind the version, so reading starts after the
    // header.
    if (chunk.Get(&magic, 0) >= 0 && magic == kMagic) pos = chunk.Get(&version, 4);
    if (pos < 0) return -1;

    PresetSlot* current =
        currentSlot >= 0 && currentSlot < static_cast<int>(slots.size()) ? &slots[currentSlot] : nullptr;
    // A bank with an older header version falls back to a single program read into the current
    // slot.
    if (!isBank || magic != kMagic || version < kVersion) return readState(chunk, pos, current, reader);

    int lastRead = -1;
    // Each slot's name and flag are committed only after its state chunk was read whole. A failure
    // partway through still leaves the earlier slots changed, along with the state the reader
    // already applied.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        PresetSlot& slot = slots[i];
        std::string name;
        std::uint8_t flag = 0;
        pos = chunk.GetStr(name, pos);
        pos = chunk.Get(&flag, pos);
        if (pos < 0) return -1;
        if (flag != 0) {
            PresetSlot read;
            // The read goes into a temporary, so a failed read leaves this slot's old chunk in
            // place.
            pos = readState(chunk, pos, &read, reader);
            if (pos < 0) return -1;
            slot.chunk = std::move(read.chunk);
            lastRead = static_cast<int>(i);
        } else {
            slot.chunk.Clear();
        }
        slot.name = std::move(name);
        slot.initialized = flag != 0;
    }
    // the instance ends in the state of its current program
    if (current && current->initialized && lastRead != currentSlot && reader(current->chunk, 0) < 0)
        return -1;
    return pos;
}

} // namespace iplug::vst2chunks
