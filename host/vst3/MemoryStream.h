// A growable in-memory IBStream for component state; can hand out reads in small pieces.
#pragma once

#include "host/vst3/HostUnknown.h"

#include <pluginterfaces/base/ibstream.h>

#include <cstdint>
#include <span>
#include <vector>

namespace veskhost::vst3 {

class MemoryStream final : public Steinberg::IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::span<const uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {}

    // Largest number of bytes one read hands out (0: no limit); tests a reader's patience.
    void setReadChunk(int32_t bytes) { readChunk_ = bytes; }
    const std::vector<uint8_t>& bytes() const { return data_; }
    void rewind() { position_ = 0; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refs_.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return refs_.release(); }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
    int32_t readChunk_ = 0;
    HostUnknown refs_;
};

} // namespace veskhost::vst3
