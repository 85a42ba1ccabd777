// Growable byte buffer for state: little-endian appends and bounds-checked reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace iplug {

class ByteChunk {
public:
    ByteChunk() = default;

    // Appends the raw bytes of a trivially copyable value (little-endian on this platform);
    // returns the new size.
    template <typename T> int Put(const T* value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return PutBytes(value, static_cast<int>(sizeof(T)));
    }

    int PutBytes(const void* data, int size) {
        if (size <= 0) return Size();
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        return Size();
    }

    int PutStr(const std::string& text) {
        const auto n = static_cast<std::int32_t>(text.size());
        Put(&n);
        return PutBytes(text.data(), n);
    }

    int PutChunk(const ByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

    // Reads sizeof(T) bytes at startPos into *value: gives the position behind them, or -1
    // (and leaves *value untouched) when they do not fit; a start of -1 fails too.
    template <typename T> int Get(T* value, int startPos) const {
        static_assert(std::is_trivially_copyable_v<T>);
        return GetBytes(value, static_cast<int>(sizeof(T)), startPos);
    }

    int GetBytes(void* out, int size, int startPos) const {
        if (startPos < 0 || size < 0) return -1;
        const auto end = static_cast<std::int64_t>(startPos) + size;
        if (end > Size()) return -1;
        if (size > 0) std::memcpy(out, bytes_.data() + startPos, static_cast<std::size_t>(size));
        return static_cast<int>(end);
    }

    int GetStr(std::string& text, int startPos) const {
        std::int32_t n = 0;
        const int pos = Get(&n, startPos);
        if (pos < 0 || n < 0 || static_cast<std::int64_t>(pos) + n > Size()) return -1;
        text.assign(reinterpret_cast<const char*>(bytes_.data()) + pos, static_cast<std::size_t>(n));
        return pos + n;
    }

    int Size() const { return static_cast<int>(bytes_.size()); }
    void Clear() { bytes_.clear(); }
    // Resizes to n bytes (new bytes are zero); returns the new size.
    int Resize(int n) {
        bytes_.resize(n > 0 ? static_cast<std::size_t>(n) : 0u);
        return Size();
    }
    const std::uint8_t* GetData() const { return bytes_.data(); }
    std::uint8_t* GetData() { return bytes_.data(); }

    bool operator==(const ByteChunk& other) const { return bytes_ == other.bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace iplug
