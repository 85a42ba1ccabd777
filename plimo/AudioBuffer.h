// Buffer of 64-bit samples with up to 16 channels that owns its samples or wraps someone else's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plimo {

class AudioBuffer {
public:
    static constexpr std::uint64_t kMaxChans = 16;

    // An owning buffer of 2 channels and 512 frames, all 0.
    AudioBuffer();
    // Always an owning buffer of the other's shape and samples, also when the other is a wrapper.
    AudioBuffer(const AudioBuffer& other);
    // Takes over the other's samples or wrapped channels; the other is left owning nothing, 0 x 0.
    AudioBuffer(AudioBuffer&& other) noexcept;
    AudioBuffer& operator=(AudioBuffer&& other) noexcept;
    // Copy into an existing buffer with copyContentFrom; assignment would hide an allocation.
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    ~AudioBuffer() = default;

    // Wrappers; none allocates. A wrapper is valid while the samples it points at are.
    static AudioBuffer wrap(double* const* chanPtrs, std::uint64_t numChans, std::uint64_t numFrames);
    // The first numFrames frames of every channel; 0 means all, more than the buffer holds means all.
    AudioBuffer view(std::uint64_t numFrames = 0);
    // One channel; a non-existent index gives channel 0, or no channel at all when there is none.
    AudioBuffer getChan(std::uint64_t chanIdx);

    // Shape changes of owning buffers; wrappers refuse them. Growing past the capacity allocates,
    // shrinking never frees. Channel pointers, views and channels taken earlier become invalid. A failed
    // allocation throws std::bad_alloc and leaves the buffer's shape and samples as they were.
    void resize();
    void setNumFrames(std::uint64_t frames);
    void setNumChannels(std::uint64_t chans);
    // Off the audio thread: grows the capacity so later shape changes up to chans x frames do not allocate.
    void reserve(std::uint64_t chans, std::uint64_t frames);

    // Copying and arithmetic over the common shape; a differing shape is logged as a warning.
    void copyContentFrom(const AudioBuffer& other);
    void copyTo(double* const* destChans, std::uint64_t destNumChans, std::uint64_t destNumFrames) const;
    AudioBuffer& operator+=(const AudioBuffer& other);
    AudioBuffer& operator*=(const AudioBuffer& other);
    AudioBuffer& operator*=(double gain);

    bool isWrapping() const { return isWrapper; }
    std::uint64_t getNumChans() const { return numChans; }
    std::uint64_t getNumFrames() const { return numFrames; }
    // Null for a channel that does not exist.
    double* getChanPtr(std::uint64_t chanIdx) const { return chanIdx < kMaxChans ? chans[chanIdx] : nullptr; }
    // All 16 slots; those from getNumChans() on are null.
    double* const* getChanPtrs() const { return chans.data(); }
    // Samples an owning buffer can hold without allocating.
    std::uint64_t getCapacity() const { return storage.capacity(); }

private:
    struct WrapperTag {};
    explicit AudioBuffer(WrapperTag) noexcept;

    void reshape(std::uint64_t chans, std::uint64_t frames);
    // chans x frames, or std::bad_array_new_length when no storage can hold that many samples.
    std::size_t samplesFor(std::uint64_t chans, std::uint64_t frames) const;
    void pointChansIntoStorage() noexcept;

    bool isWrapper;
    std::vector<double> storage;
    std::array<double*, kMaxChans> chans;
    std::uint64_t numChans;
    std::uint64_t numFrames;
};

} // namespace plimo
