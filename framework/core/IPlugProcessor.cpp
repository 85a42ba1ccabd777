/*
 * Implements the audio side of an instance. The constructor caps each direction's channel count at
 * the width of a 32-bit mask. The default ProcessBlock passes inputs through to outputs. Every
 * host value sits in its own relaxed atomic, which the wrapper's setters write and any thread
 * reads. Connections are one bit per channel per direction, so queries and setters share one bit
 * layout. The setters reject bad rates and sizes, so readers only ever see the default or the last
 * accepted value.
 */
#include "framework/core/IPlugProcessor.h"

#include "plog/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace iplug {

namespace {

// Width of a connection mask; the constructor caps both channel counts at it so every accepted
// channel index has a bit.
constexpr int kMaskBits = 32;

// Bits idx..idx+n-1, limited to 0..maxN-1.
std::uint32_t channelMask(int idx, int n, int maxN) {
    // Clips the range to 0..min(maxN, 32)-1; e.g. idx=-1, n=2, maxN=2 gives lo=0, hi=1, so only
    // bit 0 is set; a negative n makes hi <= lo and gives 0.
    const int lo = std::max(idx, 0);
    const int hi = std::min({idx + std::max(n, 0), maxN, kMaskBits}); // one past the last
    if (hi <= lo) return 0u;
    // Built in 64 bits so a full range (lo=0, hi=32) shifts by 32 without overflow and becomes
    // 0xFFFFFFFF after the cast.
    const std::uint64_t bits = ((std::uint64_t{1} << (hi - lo)) - 1u) << lo;
    return static_cast<std::uint32_t>(bits);
}

} // namespace

IPlugProcessor::IPlugProcessor(const Config& config) : mLatency(config.latency) {
    const auto ios = Config::ParseChannelIO(config.channelIOStr);
    mMaxNInputs = std::min(Config::MaxNChannels(ios, kInput), kMaskBits);
    mMaxNOutputs = std::min(Config::MaxNChannels(ios, kOutput), kMaskBits);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames) {
    // A null output array or an empty block writes nothing.
    if (!outputs || nFrames <= 0) return;
    const auto bytes = static_cast<std::size_t>(nFrames) * sizeof(sample);
    for (int ch = 0; ch < mMaxNOutputs; ++ch) {
        if (!outputs[ch]) continue;
        // An index past the input count, or a null input array, leaves in null so that output is
        // zeroed; e.g. 1 input and 2 outputs copies input 0 to output 0 and silences output 1.
        const sample* in = inputs && ch < mMaxNInputs ? inputs[ch] : nullptr;
        if (in) {
            // memmove tolerates overlapping buffers; identical pointers already hold the input, so
            // the copy is skipped.
            if (in != outputs[ch]) std::memmove(outputs[ch], in, bytes);
        } else {
            std::memset(outputs[ch], 0, bytes);
        }
    }
}

void IPlugProcessor::HandleMidiMessage(const IMidiMsg&) {}

void IPlugProcessor::ResetProcessing() {}

void IPlugProcessor::OnActivationChange(bool) {}

ITimeInfo IPlugProcessor::GetTimeInfo() const {
    ITimeInfo info;
    // Each field is loaded on its own, so a concurrent SetTimeInfo can yield fields from two
    // different calls.
    info.mSamplePos = mSamplePos.load(std::memory_order_relaxed);
    info.mPPQPos = mPPQPos.load(std::memory_order_relaxed);
    info.mTempo = mTempo.load(std::memory_order_relaxed);
    info.mNumerator = mNumerator.load(std::memory_order_relaxed);
    info.mDenominator = mDenominator.load(std::memory_order_relaxed);
    info.mTransportIsRunning = mTransportIsRunning.load(std::memory_order_relaxed);
    info.mTransportLoopEnabled = mTransportLoopEnabled.load(std::memory_order_relaxed);
    return info;
}

bool IPlugProcessor::IsChannelConnected(ERoute route, int ch) const {
    // The range check also keeps the shift below 32, since MaxNChannels is capped at kMaskBits.
    if (ch < 0 || ch >= MaxNChannels(route)) return false;
    return (mConnected[route].load(std::memory_order_relaxed) >> ch) & 1u;
}

int IPlugProcessor::NChannelsConnected(ERoute route) const {
    // Bits are only set through channelMask, so the count never exceeds MaxNChannels(route).
    return std::popcount(mConnected[route].load(std::memory_order_relaxed));
}

void IPlugProcessor::SetSampleRate(double sampleRate) {
    // The negated comparison also rejects NaN, because NaN > 0 is false; isfinite rejects
    // infinity.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) {
        PLOGW << "ignored sample rate " << sampleRate;
        return;
    }
    mSampleRate.store(sampleRate, std::memory_order_relaxed);
}

void IPlugProcessor::SetBlockSize(int blockSize) {
    if (blockSize <= 0) {
        PLOGW << "ignored block size " << blockSize;
        return;
    }
    mBlockSize.store(blockSize, std::memory_order_relaxed);
}

void IPlugProcessor::SetChannelConnections(ERoute route, int idx, int n, bool connected) {
    // e.g. idx=1, n=3 with 2 channels gives mask 0b10: only channel 1 is inside the range.
    const std::uint32_t mask = channelMask(idx, n, MaxNChannels(route));
    if (connected) {
        // fetch_or and fetch_and change only the masked bits; clearing mask 0b110 disconnects
        // channels 1 and 2 and leaves the others as they were.
        mConnected[route].fetch_or(mask, std::memory_order_relaxed);
    } else {
        mConnected[route].fetch_and(~mask, std::memory_order_relaxed);
    }
}

void IPlugProcessor::SetTimeInfo(const ITimeInfo& timeInfo) {
    mSamplePos.store(timeInfo.mSamplePos, std::memory_order_relaxed);
    mPPQPos.store(timeInfo.mPPQPos, std::memory_order_relaxed);
    mTempo.store(timeInfo.mTempo, std::memory_order_relaxed);
    mNumerator.store(timeInfo.mNumerator, std::memory_order_relaxed);
    mDenominator.store(timeInfo.mDenominator, std::memory_order_relaxed);
    mTransportIsRunning.store(timeInfo.mTransportIsRunning, std::memory_order_relaxed);
    mTransportLoopEnabled.store(timeInfo.mTransportLoopEnabled, std::memory_order_relaxed);
}

} // namespace iplug
