// The state chunk's layout version and the limits its reader holds to, apart from the product's version.
#pragma once

#include <cstdint>

struct StateChunkFormat {
    // The layout of the chunk, first written by version 1.1.8 of the product: a new product version
    // that keeps the layout keeps this number, so every saved state reads as it did.
    static constexpr std::int32_t kVersion = 0x00010108;
    // The parameter counts a reader accepts.
    static constexpr int kMaxParamCount = 1024;
};
