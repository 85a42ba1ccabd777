// Builds state chunks field by field, little-endian, for the state tests and the fuzz seeds.
#pragma once

#include "framework/core/ByteChunk.h"
#include "plugin/StateChunkFormat.h"

#include <cstdint>
#include <vector>

namespace vesk_test {

struct ChunkBuilder {
    iplug::ByteChunk chunk;
    // The format version the plug-in writes.
    ChunkBuilder& version() { return i32(StateChunkFormat::kVersion); }
    ChunkBuilder& i32(std::int32_t v) {
        chunk.Put(&v);
        return *this;
    }
    ChunkBuilder& u64(std::uint64_t v) {
        chunk.Put(&v);
        return *this;
    }
    ChunkBuilder& f64(double v) {
        chunk.Put(&v);
        return *this;
    }
    ChunkBuilder& mapping(std::int32_t param, std::int32_t cc, double min, double max) {
        return i32(param).i32(cc).f64(min).f64(max);
    }
    ChunkBuilder& values(const std::vector<double>& vs) {
        for (double v : vs) f64(v);
        return *this;
    }
    ChunkBuilder& values(int n, double v) {
        return values(std::vector<double>(static_cast<std::size_t>(n), v));
    }
};

} // namespace vesk_test
