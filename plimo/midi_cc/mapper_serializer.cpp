/*
 * Writes the mapper's bindings into a byte chunk and reads them back. The layout is a 64-bit key
 * count, then for each key an int32 controller and a 64-bit count, followed by that many records
 * of param, cc, min and max. unserialize stops at the first failed read and keeps only records
 * with a valid parameter and range. It always replaces the mapper's map with whatever it gathered,
 * then returns the position after the block, or a negative one on failure.
 */
#include "plimo/midi_cc/mapper_serializer.h"

#include "plog/Log.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace plimo::midi_cc::mapper_serializer {

namespace {
bool validBound(double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; }
} // namespace

void serialize(const Mapper& mapper, iplug::ByteChunk& chunk) {
    // ccMap() includes a learn the audio thread completed but nobody folded yet, so saved state
    // holds it.
    const Mapper::CCMap map = mapper.ccMap();
    const std::uint64_t keyCount = map.size();
    PLOGD << "CCMapperSerializer: "
          << "serializing. map size: " << keyCount;
    chunk.Put(&keyCount);
    for (const auto& [cc, list] : map) {
        const std::int32_t key = cc;
        const std::uint64_t count = list.size();
        chunk.Put(&key);
        chunk.Put(&count);
        for (const Mapping& m : list) {
            chunk.Put(&m.param);
            chunk.Put(&m.cc);
            chunk.Put(&m.min);
            chunk.Put(&m.max);
        }
    }
}

int unserialize(Mapper& mapper, const iplug::ByteChunk& chunk, int pos) {
    std::uint64_t keyCount = 0;
    pos = chunk.Get(&keyCount, pos);
    PLOGD << "CCMapperSerializer: "
          << "unserializing. map size: " << keyCount;

    Mapper::CCMap map;
    for (std::uint64_t k = 0; k < keyCount && pos >= 0; ++k) {
        std::int32_t cc = 0;
        std::uint64_t count = 0;
        pos = chunk.Get(&cc, pos);
        pos = chunk.Get(&count, pos);
        if (pos < 0) break;
        // a count the rest of the chunk cannot hold is a damaged block, not an allocation request
        const auto room = static_cast<std::uint64_t>(chunk.Size() - pos) / kMappingBytes;
        if (count > room) {
            pos = -1;
            break;
        }
        std::vector<Mapping> list;
        list.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count && pos >= 0; ++i) {
            Mapping m;
            pos = chunk.Get(&m.param, pos);
            pos = chunk.Get(&m.cc, pos);
            pos = chunk.Get(&m.min, pos);
            pos = chunk.Get(&m.max, pos);
            // A refused record's bytes are still consumed, so the records after it stay aligned.
            if (pos >= 0 && m.param >= 0 && m.param < mapper.paramCount() && validBound(m.min) &&
                validBound(m.max))
                list.push_back(m);
        }
        if (pos < 0) break;
        // A repeated key replaces the earlier key's list.
        map[cc] = std::move(list);
    }
    // Keys read before a failure are still installed.
    mapper.replaceMap(std::move(map));
    return pos;
}

} // namespace plimo::midi_cc::mapper_serializer
