/*
 * Implements IBStream over a byte vector with a position that may lie past the end. Reads copy
 * from the position and stop at the end. Writes grow the vector to reach the position. Seeks move
 * the position relative to the start, the current position or the end. The read-chunk limit caps
 * each read, so a caller has to loop to get everything.
 */
#include "host/vst3/MemoryStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace veskhost::vst3 {

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    // The count is zeroed first so every early return reports nothing read.
    if (numBytesRead) *numBytesRead = 0;
    if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument;
    // Clamped at 0 because a seek past the end is allowed: with size 10 and position 14 this gives
    // 0 bytes, not -4.
    const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(data_.size()) - position_);
    int64_t n = std::min<int64_t>(numBytes, available);
    // With readChunk_ 3 and 10 bytes requested and available, only 3 are copied and reported, and
    // kResultOk is still returned.
    if (readChunk_ > 0) n = std::min<int64_t>(n, readChunk_);
    if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument;
    const size_t end = static_cast<size_t>(position_) + static_cast<size_t>(numBytes);
    // After a seek past the end, resize fills the gap between the old end and the position with
    // zero bytes.
    if (end > data_.size()) data_.resize(end);
    if (numBytes > 0) std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(numBytes));
    position_ = static_cast<int64_t>(end);
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64_t base = 0;
    switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = position_; break;
    case kIBSeekEnd: base = static_cast<int64_t>(data_.size()); break;
    default: return kInvalidArgument;
    }
    // A negative target is refused and the position is left unchanged; a target past the end is
    // accepted.
    if (base + pos < 0) return kInvalidArgument;
    position_ = base + pos;
    if (result) *result = position_;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
    if (!pos) return kInvalidArgument;
    *pos = position_;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) {
    if (sameIid(iid, INLINE_UID_OF(FUnknown)) || sameIid(iid, INLINE_UID_OF(IBStream))) {
        addRef();
        *obj = static_cast<IBStream*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace veskhost::vst3
