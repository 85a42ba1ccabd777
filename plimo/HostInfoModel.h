// The host's sample rate, block size, connected channels and sample position as the audio thread last
// saw them, with change flags that the editor side lowers.
#pragma once

#include "framework/core/IPlugConstants.h"
#include "plog/Log.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace plimo {

// Owner provides GetSampleRate(), GetSamplePos(), MaxNChannels(iplug::ERoute) and
// IsChannelConnected(iplug::ERoute, int). Values are stored before their flag is raised (release);
// takeChanges() lowers the flags before it reads the values (acquire), so a change that lands in
// between leaves its flag raised for the next refresh.
template <typename Owner> class HostInfoModel {
public:
    using Trigger = void (Owner::*)();

    // What the editor side takes: the flags as they were when lowered, and the values after that.
    struct Changes {
        bool hostTimeChanged;
        bool sampleRateChanged;
        bool bufSizeChanged;
        bool chansChanged;
        std::uint64_t sampleRate;
        std::uint64_t bufSize;
        std::uint64_t inputChans;
        std::uint64_t outputChans;
        float lastSamplePosition;
    };

    HostInfoModel(Owner* owner, Trigger uiUpdateTrigger) : owner(owner), uiUpdateTrigger(uiUpdateTrigger) {
        if (!uiUpdateTrigger) {
            PLOGD << "HostInfo "
                  << "UI update trigger not set!";
        }
    }
    HostInfoModel(const HostInfoModel&) = delete;
    HostInfoModel& operator=(const HostInfoModel&) = delete;

    // Audio thread, once per block: block size, channels, sample position, sample rate, then the trigger
    // while any flag is raised. Logs only what changed.
    void updateBufSize(std::uint64_t n) {
        if (n != bufSize.load(std::memory_order_relaxed)) {
            PLOGD << "HostInfo "
                  << "buf size: " << n;
            bufSize.store(n, std::memory_order_relaxed);
            bufSizeChanged.store(true, std::memory_order_release);
        }
        updateChans();
        updateHostTime();
        updateSampleRate();
        if (uiUpdateTrigger && anyFlagRaised()) (owner->*uiUpdateTrigger)();
    }

    // Audio thread.
    void updateChans() {
        const int in = countConnectedChans(iplug::kInput);
        const int out = countConnectedChans(iplug::kOutput);
        if (static_cast<std::uint64_t>(in) == inputChans.load(std::memory_order_relaxed) &&
            static_cast<std::uint64_t>(out) == outputChans.load(std::memory_order_relaxed)) {
            return;
        }
        PLOGD << "HostInfo "
              << "chans: " << in << "-" << out;
        inputChans.store(static_cast<std::uint64_t>(in), std::memory_order_relaxed);
        outputChans.store(static_cast<std::uint64_t>(out), std::memory_order_relaxed);
        chansChanged.store(true, std::memory_order_release);
    }

    // Audio thread, or the thread that resets processing. Compared at float precision; NaN always counts
    // as a change.
    void updateHostTime() {
        const float p = static_cast<float>(owner->GetSamplePos());
        if (p == lastSamplePosition.load(std::memory_order_relaxed)) return;
        lastSamplePosition.store(p, std::memory_order_relaxed);
        hostTimeChanged.store(true, std::memory_order_release);
    }

    // Audio thread, or the thread that resets processing. The rate is truncated to whole hertz.
    void updateSampleRate() {
        const std::uint64_t sr = wholeHertz(owner->GetSampleRate());
        if (sr == sampleRate.load(std::memory_order_relaxed)) return;
        PLOGD << "HostInfo "
              << "sr: " << sr;
        sampleRate.store(sr, std::memory_order_relaxed);
        sampleRateChanged.store(true, std::memory_order_release);
    }

    // Connected channels of one direction (0 input, 1 output); any other direction has none.
    int countConnectedChans(int direction) const {
        if (direction != iplug::kInput && direction != iplug::kOutput) return 0;
        const auto route = static_cast<iplug::ERoute>(direction);
        const int n = owner->MaxNChannels(route);
        int connected = 0;
        for (int ch = 0; ch < n; ++ch) {
            if (owner->IsChannelConnected(route, ch)) ++connected;
        }
        return connected;
    }

    // Any thread.
    std::uint64_t getSampleRate() const { return sampleRate.load(std::memory_order_acquire); }
    std::uint64_t getBufSize() const { return bufSize.load(std::memory_order_acquire); }
    std::uint64_t getInputChans() const { return inputChans.load(std::memory_order_acquire); }
    std::uint64_t getOutputChans() const { return outputChans.load(std::memory_order_acquire); }
    float getLastSamplePosition() const { return lastSamplePosition.load(std::memory_order_acquire); }
    bool isHostTimeChanged() const { return hostTimeChanged.load(std::memory_order_acquire); }
    bool isSampleRateChanged() const { return sampleRateChanged.load(std::memory_order_acquire); }
    bool isBufSizeChanged() const { return bufSizeChanged.load(std::memory_order_acquire); }
    bool isChansChanged() const { return chansChanged.load(std::memory_order_acquire); }
    bool anyFlagRaised() const {
        return isHostTimeChanged() || isSampleRateChanged() || isBufSizeChanged() || isChansChanged();
    }

    // Raising a flag asks for a refresh at the next block (the reset raises three).
    void raiseHostTimeChanged() { hostTimeChanged.store(true, std::memory_order_release); }
    void raiseSampleRateChanged() { sampleRateChanged.store(true, std::memory_order_release); }
    void raiseBufSizeChanged() { bufSizeChanged.store(true, std::memory_order_release); }
    void raiseChansChanged() { chansChanged.store(true, std::memory_order_release); }

    // Editor side: lowers all four flags and returns them with the current values.
    Changes takeChanges() {
        Changes c{};
        c.hostTimeChanged = hostTimeChanged.exchange(false, std::memory_order_acq_rel);
        c.sampleRateChanged = sampleRateChanged.exchange(false, std::memory_order_acq_rel);
        c.bufSizeChanged = bufSizeChanged.exchange(false, std::memory_order_acq_rel);
        c.chansChanged = chansChanged.exchange(false, std::memory_order_acq_rel);
        c.sampleRate = getSampleRate();
        c.bufSize = getBufSize();
        c.inputChans = getInputChans();
        c.outputChans = getOutputChans();
        c.lastSamplePosition = getLastSamplePosition();
        return c;
    }
    void clearFlags() { takeChanges(); }

private:
    // Towards zero; NaN and negative rates give 0, rates beyond the range the largest value.
    static std::uint64_t wholeHertz(double rate) {
        if (!(rate >= 1.0)) return 0;
        if (rate >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(rate);
    }

    Owner* owner;
    Trigger uiUpdateTrigger;
    std::atomic<float> lastSamplePosition{0.0f};
    std::atomic<std::uint64_t> sampleRate{0};
    std::atomic<std::uint64_t> inputChans{0};
    std::atomic<std::uint64_t> outputChans{0};
    std::atomic<std::uint64_t> bufSize{0};
    std::atomic<bool> hostTimeChanged{true};
    std::atomic<bool> sampleRateChanged{true};
    std::atomic<bool> bufSizeChanged{true};
    std::atomic<bool> chansChanged{true};
};

} // namespace plimo
