// The program and bank chunks of the VST 2.4 module: a "tffp" header, then the plug-in's state chunk
// (program) or every preset slot with its name, flag and state chunk (bank).
#pragma once

#include "framework/core/ByteChunk.h"
#include "framework/vst2/PresetSlot.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace iplug::vst2chunks {

// The int32 0x70666674: the bytes "tffp" in memory.
inline constexpr std::int32_t kMagic = 0x70666674;
inline constexpr std::int32_t kVersion = 0x00010000;
inline constexpr int kHeaderSize = 8;

// Reads one state chunk at a position: the position behind it, or -1 (the plug-in's UnserializeState).
using StateReader = std::function<int(const ByteChunk& chunk, int pos)>;

// Header, then the state chunk's bytes.
void writeProgramChunk(const ByteChunk& state, ByteChunk& out);

// Header, then per slot: int32 name length, the name's bytes without terminator, a uint8 initialised
// flag and, when it is set, the slot's state chunk without a length.
void writeBankChunk(const std::vector<PresetSlot>& slots, ByteChunk& out);

// Restores a chunk the host hands back. A chunk that begins with the magic is read from behind the
// header, any other from position 0 (a bare state chunk). A bank with a header version of at least
// kVersion is read slot by slot through readState, each slot getting its name, flag and the bytes of
// its state chunk; anything else is one state chunk, which becomes the current slot's state.
// The plug-in state follows the slots read as the reading goes and is never rolled back; slots are
// only changed when their part of the chunk was read whole. Gives the position behind what was read,
// or -1 when the chunk does not fit (a bad length, a short or damaged state chunk).
int readChunk(const ByteChunk& chunk, bool isBank, std::vector<PresetSlot>& slots, int currentSlot,
              const StateReader& readState);

} // namespace iplug::vst2chunks
