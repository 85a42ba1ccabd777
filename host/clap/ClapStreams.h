// Byte streams for CLAP state save and load, over memory.
#pragma once

#include "clap/stream.h"

#include <cstdint>
#include <span>
#include <vector>

namespace veskhost::clap {

// Collects what the plug-in writes; takes at most maxPerWrite bytes per call (0: all).
class OutputStream {
public:
    explicit OutputStream(uint64_t maxPerWrite = 0);
    const clap_ostream* stream() const { return &stream_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t maxPerWrite_;
    clap_ostream stream_{};
};

// Hands out the bytes, at most maxPerRead per call (0: as many as asked); a read that would reach
// byte failAt (when set) answers -1 instead.
class InputStream {
public:
    explicit InputStream(std::span<const uint8_t> bytes, uint64_t maxPerRead = 0, int64_t failAt = -1);
    const clap_istream* stream() const { return &stream_; }

private:
    std::span<const uint8_t> bytes_;
    uint64_t pos_ = 0;
    uint64_t maxPerRead_;
    int64_t failAt_;
    clap_istream stream_{};
};

} // namespace veskhost::clap
