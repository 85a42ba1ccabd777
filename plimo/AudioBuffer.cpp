/*
 * Buffers either own their samples in one vector, with channel c starting at c x numFrames, or
 * copy channel pointers given by a caller into the same fixed array of 16 slots. Shape changes go
 * through reshape, which resizes the vector and then re-points every slot, so the slots always
 * follow the current storage. Copies and arithmetic clamp both sides to their common shape and log
 * any mismatch instead of failing.
 */
#include "plimo/AudioBuffer.h"

#include "plog/Log.h"

#include <algorithm>
#include <new>
#include <utility>

namespace plimo {

namespace {

struct Shape {
    std::uint64_t chans;
    std::uint64_t frames;
};

// The common shape of two buffers; each differing count is logged and the smaller one used.
Shape validateAndClamp(std::uint64_t ownChans, std::uint64_t ownFrames, std::uint64_t otherChans,
                       std::uint64_t otherFrames, const char* name) {
    // For own 2 x 512 against 1 x 256, both warnings are logged and the result is 1 x 256.
    if (ownChans != otherChans) {
        PLOGW << "AudioBuffer::" << name << ": own chans " << ownChans << ", other chans " << otherChans
              << ", using min";
    }
    if (ownFrames != otherFrames) {
        PLOGW << "AudioBuffer::" << name << ": own frames " << ownFrames << ", other frames " << otherFrames
              << ", using min";
    }
    return {std::min(ownChans, otherChans), std::min(ownFrames, otherFrames)};
}

std::uint64_t validateAndClamp(std::uint64_t chans, const char* name) {
    // A count of 20 gives 16 with a warning, so only 16 pointers are ever copied into the fixed
    // array.
    if (chans <= AudioBuffer::kMaxChans) return chans;
    PLOGW << "AudioBuffer::" << name << ": too many chans:  " << chans << ", using "
          << AudioBuffer::kMaxChans;
    return AudioBuffer::kMaxChans;
}

// Element loops: channel by channel, first sample to last. Null channel pointers are skipped.
template <typename Op> void forEachSample(double* const* dst, const double* const* src, Shape shape, Op op) {
    for (std::uint64_t c = 0; c < shape.chans; ++c) {
        double* d = dst[c];
        const double* s = src[c];
        if (!d || !s) continue;
        for (std::uint64_t i = 0; i < shape.frames; ++i) op(d[i], s[i]);
    }
}

} // namespace

AudioBuffer::AudioBuffer(WrapperTag) noexcept : isWrapper(true), chans{}, numChans(0), numFrames(0) {}

// The constant 2 still passes through the clamp, and storage gets 2 x 512 = 1024 zeros before the
// slots are pointed into it.
AudioBuffer::AudioBuffer()
    : isWrapper(false), chans{}, numChans(validateAndClamp(2, "AudioBuffer")), numFrames(512) {
    storage.assign(numChans * numFrames, 0.0);
    pointChansIntoStorage();
}

AudioBuffer::AudioBuffer(const AudioBuffer& other)
    : isWrapper(false),
      storage(other.numChans * other.numFrames, 0.0),
      chans{},
      numChans(other.numChans),
      numFrames(other.numFrames) {
    // Both shapes are equal here, so copyContentFrom logs nothing and copies every sample.
    pointChansIntoStorage();
    copyContentFrom(other);
}

// A moved vector keeps its block, so the channel pointers stay valid.
AudioBuffer::AudioBuffer(AudioBuffer&& other) noexcept
    : isWrapper(other.isWrapper),
      storage(std::move(other.storage)),
      chans(other.chans),
      numChans(other.numChans),
      numFrames(other.numFrames) {
    other.isWrapper = false;
    other.storage.clear();
    other.chans = {};
    other.numChans = 0;
    other.numFrames = 0;
}

AudioBuffer& AudioBuffer::operator=(AudioBuffer&& other) noexcept {
    // Without this check, the clear of other would empty this buffer's own storage.
    if (this == &other) return *this;
    isWrapper = other.isWrapper;
    storage = std::move(other.storage);
    chans = other.chans;
    numChans = other.numChans;
    numFrames = other.numFrames;
    other.isWrapper = false;
    other.storage.clear();
    other.chans = {};
    other.numChans = 0;
    other.numFrames = 0;
    return *this;
}

AudioBuffer AudioBuffer::wrap(double* const* chanPtrs, std::uint64_t numChans, std::uint64_t numFrames) {
    AudioBuffer w{WrapperTag{}};
    // A null pointer array gives a 0-channel wrapper, so copy_n reads nothing from it.
    w.numChans = chanPtrs ? validateAndClamp(numChans, "wrap") : 0;
    w.numFrames = numFrames;
    std::copy_n(chanPtrs, w.numChans, w.chans.begin());
    return w;
}

AudioBuffer AudioBuffer::view(std::uint64_t frames) {
    if (frames > numFrames) {
        PLOGW << "AudioBuffer::view: requested frames " << frames << ", using " << numFrames;
        frames = numFrames;
    }
    // The wrapper gets copies of this buffer's pointer values, not the array itself, and so keeps
    // pointing at the current storage.
    return wrap(chans.data(), numChans, frames == 0 ? numFrames : frames);
}

AudioBuffer AudioBuffer::getChan(std::uint64_t chanIdx) {
    if (chanIdx >= numChans) {
        PLOGE << "AudioBuffer::getChan: requested non-existent chan:  " << chanIdx << ", returning chan 0";
        chanIdx = 0;
        // Without channels there is no channel 0 either: an empty wrapper keeps every access in bounds.
        if (numChans == 0) return wrap(chans.data(), 0, 0);
    }
    // Only the pointer value in slot chanIdx is copied. Asking for channel 3 of a 2-channel buffer
    // logs an error and wraps channel 0.
    return wrap(&chans[chanIdx], 1, numFrames);
}

void AudioBuffer::resize() {
    if (isWrapper) {
        PLOGE << "AudioBuffer::resize: wrapper!";
        return;
    }
    reshape(numChans, numFrames);
}

void AudioBuffer::setNumFrames(std::uint64_t frames) {
    if (isWrapper) {
        PLOGE << "AudioBuffer::setNumFrames: wrapper! ignoring";
        return;
    }
    if (frames != numFrames) reshape(numChans, frames);
}

void AudioBuffer::setNumChannels(std::uint64_t chanCount) {
    if (isWrapper) {
        PLOGE << "AudioBuffer::setNumChannels: wrapper! ignoring";
        return;
    }
    const std::uint64_t clamped = validateAndClamp(chanCount, "setNumChannels");
    if (clamped != numChans) reshape(clamped, numFrames);
}

void AudioBuffer::reserve(std::uint64_t chanCount, std::uint64_t frames) {
    if (isWrapper) {
        PLOGE << "AudioBuffer::reserve: wrapper! ignoring";
        return;
    }
    chanCount = validateAndClamp(chanCount, "reserve");
    // reserve may reallocate the vector, which moves every sample, so the slots must be re-pointed
    // even though the shape is unchanged.
    storage.reserve(samplesFor(chanCount, frames));
    pointChansIntoStorage();
}

// Elements keep their place in the block: growing appends zeros, shrinking drops the tail and keeps
// the allocation. A shape that cannot be allocated throws and leaves the buffer as it was.
void AudioBuffer::reshape(std::uint64_t chanCount, std::uint64_t frames) {
    storage.resize(samplesFor(chanCount, frames), 0.0);
    numChans = chanCount;
    numFrames = frames;
    pointChansIntoStorage();
}

std::size_t AudioBuffer::samplesFor(std::uint64_t chanCount, std::uint64_t frames) const {
    // Dividing instead of multiplying keeps the test itself from overflowing. With 0 frames, any
    // channel count gives 0 samples and never throws.
    if (frames != 0 && chanCount > storage.max_size() / frames) throw std::bad_array_new_length();
    return static_cast<std::size_t>(chanCount * frames);
}

void AudioBuffer::pointChansIntoStorage() noexcept {
    // Clearing first leaves the slots from numChans on null after a channel count shrinks. For 2 x
    // 512, channel 1 starts at offset 512. After setNumFrames(1024) it starts at 1024, so the old
    // channel 1 samples now sit in channel 0's second half.
    chans = {};
    for (std::uint64_t c = 0; c < numChans; ++c) chans[c] = storage.data() + c * numFrames;
}

void AudioBuffer::copyContentFrom(const AudioBuffer& other) {
    const Shape s = validateAndClamp(numChans, numFrames, other.numChans, other.numFrames, "copyContentFrom");
    forEachSample(chans.data(), other.chans.data(), s, [](double& d, double x) { d = x; });
}

void AudioBuffer::copyTo(double* const* destChans, std::uint64_t destNumChans,
                         std::uint64_t destNumFrames) const {
    const Shape s = validateAndClamp(numChans, numFrames, destNumChans, destNumFrames, "copyTo");
    // The shape check comes before the null test, so a mismatch is logged even when nothing is
    // copied.
    if (!destChans) return;
    forEachSample(destChans, chans.data(), s, [](double& d, double x) { d = x; });
}

AudioBuffer& AudioBuffer::operator+=(const AudioBuffer& other) {
    const Shape s = validateAndClamp(numChans, numFrames, other.numChans, other.numFrames, "operator+=");
    forEachSample(chans.data(), other.chans.data(), s, [](double& d, double x) { d += x; });
    return *this;
}

AudioBuffer& AudioBuffer::operator*=(const AudioBuffer& other) {
    const Shape s = validateAndClamp(numChans, numFrames, other.numChans, other.numFrames, "operator*=");
    forEachSample(chans.data(), other.chans.data(), s, [](double& d, double x) { d *= x; });
    return *this;
}

AudioBuffer& AudioBuffer::operator*=(double gain) {
    // Only this buffer's own shape is scaled, and null slots are skipped.
    for (std::uint64_t c = 0; c < numChans; ++c) {
        double* d = chans[c];
        if (!d) continue;
        for (std::uint64_t i = 0; i < numFrames; ++i) d[i] *= gain;
    }
    return *this;
}

} // namespace plimo
