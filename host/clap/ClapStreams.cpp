/*
 * Adapts memory buffers to CLAP's stream records for state save and load. Each object stores
 * itself in the record's ctx, and a captureless lambda recovers it from there. The output side
 * appends what is written, capped per call. The input side hands out bytes in order, capped per
 * call, and can fail once reads reach a set byte.
 */
#include "host/clap/ClapStreams.h"

#include <algorithm>
#include <cstring>

namespace veskhost::clap {

OutputStream::OutputStream(uint64_t maxPerWrite) : maxPerWrite_(maxPerWrite) {
    stream_.ctx = this;
    stream_.write = [](const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<OutputStream*>(s->ctx);
        // With a cap of 4, a 10-byte write takes 4 and returns 4, leaving the rest for further
        // writes.
        const uint64_t n = self.maxPerWrite_ ? std::min(size, self.maxPerWrite_) : size;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        self.bytes_.insert(self.bytes_.end(), bytes, bytes + n);
        return static_cast<int64_t>(n);
    };
}

InputStream::InputStream(std::span<const uint8_t> bytes, uint64_t maxPerRead, int64_t failAt)
    : bytes_(bytes), maxPerRead_(maxPerRead), failAt_(failAt) {
    stream_.ctx = this;
    stream_.read = [](const clap_istream* s, void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<InputStream*>(s->ctx);
        // At the end, n is 0 and the read returns 0.
        uint64_t n = std::min<uint64_t>(size, self.bytes_.size() - self.pos_);
        if (self.maxPerRead_) n = std::min(n, self.maxPerRead_);
        // With failAt 10 at position 8, a 4-byte read returns -1 and copies nothing; a read ending
        // exactly at 10 still succeeds.
        if (self.failAt_ >= 0 && self.pos_ + n > static_cast<uint64_t>(self.failAt_)) return -1;
        // After reaching failAt, even an empty read fails.
        if (self.failAt_ >= 0 && n == 0 && self.pos_ >= static_cast<uint64_t>(self.failAt_)) return -1;
        std::memcpy(buffer, self.bytes_.data() + self.pos_, n);
        self.pos_ += n;
        return static_cast<int64_t>(n);
    };
}

} // namespace veskhost::clap
