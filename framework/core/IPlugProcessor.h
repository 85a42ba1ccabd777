// The audio side of a plug-in instance: processing hooks and the host values the wrapper hands over.
#pragma once

#include "framework/core/Config.h"
#include "framework/core/IMidiMsg.h"
#include "framework/core/IPlugConstants.h"
#include "framework/core/ITimeInfo.h"

#include <atomic>
#include <cstdint>

namespace iplug {

// The host values are atomics: the wrapper writes them (on the audio thread before a block, or on the
// main thread while processing is stopped) and the audio thread, or any other, reads them. Each value
// is read whole; no ordering between two values is promised.
class IPlugProcessor {
public:
    // Reads the channel configurations; main thread. No channel is connected until the wrapper says so.
    explicit IPlugProcessor(const Config& config);
    virtual ~IPlugProcessor();

    IPlugProcessor(const IPlugProcessor&) = delete;
    IPlugProcessor& operator=(const IPlugProcessor&) = delete;

    // --- processing hooks

    // One block. inputs holds MaxNChannels(kInput) pointers and outputs MaxNChannels(kOutput), each to
    // nFrames samples (a channel the host left unconnected points at zeroed scratch memory); an input
    // may be the same memory as the output of the same index. Audio thread, must not allocate.
    // Default: copies each input to the output of the same index and zeroes the other outputs.
    virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);

    // One incoming MIDI message, before the block it belongs to. Audio thread, must not allocate.
    // Default: nothing.
    virtual void HandleMidiMessage(const IMidiMsg& msg);

    // Processing restarts (after new sample rate / block size, or processing switched off). Thread of the
    // host call: main thread while stopped, or the audio thread between blocks; must not allocate.
    // Default: nothing.
    virtual void ResetProcessing();

    // The host activates (true) or deactivates the instance. Thread of the host call. Default: nothing.
    virtual void OnActivationChange(bool active);

    // --- host values, any thread

    // kDefaultSampleRate until the host gives one.
    double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    // The largest block the host announced, at most kMaxBlockFrames; kDefaultBlockSize until then.
    int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
    // The current block's position on the host timeline, in samples.
    double GetSamplePos() const { return mSamplePos.load(std::memory_order_relaxed); }
    // The current block's transport information, assembled from its fields.
    ITimeInfo GetTimeInfo() const;
    int GetLatency() const { return mLatency; }

    // The largest channel count of the direction among the configurations.
    int MaxNChannels(ERoute route) const { return route == kInput ? mMaxNInputs : mMaxNOutputs; }
    // False for a channel outside 0..MaxNChannels(route)-1.
    bool IsChannelConnected(ERoute route, int ch) const;
    int NChannelsConnected(ERoute route) const;

    // --- wrapper-facing setters: audio thread before a block, or main thread while stopped

    // Non-positive or non-finite rates are ignored (logged as a warning); the last valid rate stays.
    void SetSampleRate(double sampleRate);
    // Non-positive sizes are ignored (logged as a warning).
    void SetBlockSize(int blockSize);
    // Marks channels idx..idx+n-1 of the direction; the part outside 0..MaxNChannels(route)-1 is ignored.
    void SetChannelConnections(ERoute route, int idx, int n, bool connected);
    void SetTimeInfo(const ITimeInfo& timeInfo);

private:
    static_assert(std::atomic<double>::is_always_lock_free);

    int mMaxNInputs = 0;
    int mMaxNOutputs = 0;
    int mLatency = 0;

    std::atomic<double> mSampleRate{kDefaultSampleRate};
    std::atomic<int> mBlockSize{kDefaultBlockSize};
    std::atomic<std::uint32_t> mConnected[2]{0u, 0u}; // one bit per channel, by ERoute
    std::atomic<double> mSamplePos{0.0};
    std::atomic<double> mPPQPos{0.0};
    std::atomic<double> mTempo{120.0};
    std::atomic<int> mNumerator{4};
    std::atomic<int> mDenominator{4};
    std::atomic<bool> mTransportIsRunning{false};
    std::atomic<bool> mTransportLoopEnabled{false};
};

} // namespace iplug
