// Reads and writes a state through a host stream that may take or give fewer bytes than asked.
#pragma once

#include "framework/core/ByteChunk.h"

#include <cstdint>

namespace iplug {

class StateStream {
public:
    // Largest state read from a host stream.
    static constexpr int kMaxStateBytes = 16 * 1024 * 1024;

    // Writes the whole chunk: write(const std::uint8_t* data, int size) answers the bytes it took,
    // which may be fewer than size; 0 or less is a failure. False when the host failed. Main thread.
    template <class Write> static bool WriteAll(const ByteChunk& chunk, Write&& write) {
        int done = 0;
        while (done < chunk.Size()) {
            const int wrote = write(chunk.GetData() + done, chunk.Size() - done);
            if (wrote <= 0 || wrote > chunk.Size() - done) return false;
            done += wrote;
        }
        return true;
    }

    // Appends what the stream gives until its end: read(std::uint8_t* data, int size) answers the bytes
    // it gave, which may be fewer than size; 0 ends the stream, less than 0 is a failure. False on a
    // failure or a state above kMaxStateBytes. Main thread.
    template <class Read> static bool ReadAll(ByteChunk& chunk, Read&& read) {
        std::uint8_t buffer[4096];
        for (;;) {
            const int got = read(buffer, static_cast<int>(sizeof(buffer)));
            if (got == 0) return true;
            if (got < 0 || got > static_cast<int>(sizeof(buffer))) return false;
            if (chunk.Size() + got > kMaxStateBytes) return false;
            chunk.PutBytes(buffer, got);
        }
    }
};

} // namespace iplug
