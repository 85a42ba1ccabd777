// Writes and reads the controller map block of the state chunk.
#pragma once

#include "framework/core/ByteChunk.h"
#include "plimo/midi_cc/Mapper.h"

namespace plimo::midi_cc::mapper_serializer {

// Size of one stored mapping: param, cc (int32 each), min, max (double each).
inline constexpr int kMappingBytes = 24;

// Appends the map: uint64 key count, then per key (ascending) the int32 key, the uint64 list length
// and the list's mappings. Control thread.
void serialize(const Mapper& mapper, iplug::ByteChunk& chunk);

// Reads a block written by serialize at pos and replaces the mapper's whole map with what it read,
// also when the block ends early. Mappings with a parameter the mapper does not have or a bound
// outside 0..1 are dropped. Returns the position behind the block, or -1. Control thread.
int unserialize(Mapper& mapper, const iplug::ByteChunk& chunk, int pos);

} // namespace plimo::midi_cc::mapper_serializer
