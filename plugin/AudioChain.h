// The audio chain of one instance: companders, differentiator or integrator, filter insert, dry/wet mix
// and output clipper, with its ramps, memories and buffers.
#pragma once

#include "framework/core/IPlugConstants.h"
#include "plimo/AudioBuffer.h"
#include "plimo/DcBlocker.h"
#include "plimo/SoftClipper.h"
#include "plimo/StateVariableFilter.h"
#include "plugin/AudioKernels.h"
#include "plugin/ParamEnums.h"
#include "plugin/ParamIndex.h"
#include "plugin/Ramp.h"

#include <array>
#include <atomic>
#include <cstdint>

// Threads: the audio thread owns the targets, ramps, memories, filters, DC blocker and buffers. A restart
// (requestRestart) and larger buffers (prepareScratch, freeRetiredScratch) come from other threads and
// are taken over at the start of the next block.
class AudioChain {
public:
    static constexpr int kMaxOrder = 15;
    static constexpr int kNumChans = 2;
    static constexpr std::uint64_t kScratchFrames = 1024;
    // The most frames the buffers are grown to, the wrappers' block cap; a longer block runs in pieces.
    static constexpr std::uint64_t kMaxScratchFrames = iplug::kMaxBlockFrames;

    using ParamValues = std::array<double, ParamCount>;
    // What one block works with besides the ramps, from the parameter values read at its start.
    struct BlockSettings {
        int order = 1;
        bool compStagesX2 = false;
        double debrick = 0.0;
        double polarity = 1.0;
        int filterPosition = static_cast<int>(FilterPosition::PostDelta);
        SvfMode filterMode = SvfMode::LowPass;
        double cutoff = 22000.0;
        double resonance = 0.5;
    };

    // Throws std::bad_alloc when the buffers cannot be made.
    AudioChain();
    ~AudioChain();
    AudioChain(const AudioChain&) = delete;
    AudioChain& operator=(const AudioChain&) = delete;

    // The compander mapping: 40000 (0.1 + 0.9 x)^log10(40000); 0 gives 1, 1 gives 40000.
    static double compressionAmountToA(double x);

    // --- any thread
    // A processing restart at these values and rate, carried out at the start of the next block.
    void requestRestart(const ParamValues& values, double sampleRate);
    // Off the audio thread: buffers for blocks of the announced size, when it is larger than the last one.
    void prepareScratch(int announcedFrames);
    void freeRetiredScratch();

    // --- audio thread, once per block in this order
    // The restart handed over, if any.
    void takeRestart();
    // This block's parameter values and what their changes do to the filters and the DC blocker.
    void readSettings(const ParamValues& values);
    void takePreparedScratch();
    // Blocks up to this many frames run in one piece; 0 when there are no buffers.
    int pieceFrames() const;
    // Runs n frames of nch channels from the inputs into the outputs (which may be the same memory), in
    // pieces the buffers hold.
    void process(double* const* inputs, double* const* outputs, int nch, int n);

    // --- what the chain holds, read between blocks on the thread that runs them
    enum class RampId : int { APre, APost, AExtra, DryGain, WetGain, FilterMix };
    const Ramp& ramp(RampId id) const;
    const BlockSettings& blockSettings() const { return settings; }
    double workingSampleRate() const { return sampleRate; }
    double stageMemoryAt(int channel, int stage) const { return stageMemory[channel][stage]; }
    bool isDeclickPending() const { return declickPending; }
    using ChannelFilters = StateVariableFilter[kNumChans];
    const ChannelFilters& channelFilters() const { return filters; }
    const DcBlocker& highPass() const { return dcBlocker; }
    const SoftClipper& clipper() const { return outputClipper; }
    // The buffers: work copy, ramp and second ramp; the wet copy; the filter insert's work buffers.
    using ScratchBuffers = plimo::AudioBuffer[3];
    const ScratchBuffers& scratch() const { return scratchBuffers; }
    const plimo::AudioBuffer& wetCopy() const { return wetBuffer; }
    const plimo::AudioBuffer& filterWork() const { return filterScratch; }

private:
    // --- buffers
    enum FilterScratchChannel : int { kSecondWorkCopy = 0, kCoefG, kCoefK, kCoefH, kFilterScratchChannels };
    // The buffers of one block size, made off the audio thread and swapped in by it.
    struct ScratchSet {
        explicit ScratchSet(std::uint64_t frames);
        plimo::AudioBuffer scratch[3];
        plimo::AudioBuffer wet;
        plimo::AudioBuffer filter;
    };
    // Throws std::bad_alloc when the buffers cannot get frames frames.
    static void shapeScratch(plimo::AudioBuffer (&scratch)[3], plimo::AudioBuffer& wet,
                             plimo::AudioBuffer& filter, std::uint64_t frames);

    // --- audio thread, in the order of one block
    void restart();
    // Targets and settings of the values that differ from the last ones read.
    void readParamValues(const ParamValues& values);
    void applyFilterChanges(const BlockSettings& before);
    void processPiece(const BlockSettings& s, double* const* inputs, double* const* outputs, int nch, int n);
    void processChannels(const BlockSettings& s, double* const* X, int nch, int n);
    void differentiate(const BlockSettings& s, int j, double* X, int n, double sampleRateGain);
    void integrate(int j, double* X, int n);
    void declickFront(int ord, double* X, int n);
    void silenceDeclick(int ord, double* X, int j, int n);
    void mixWetAndDry(const BlockSettings& s, double* const* dry, double* const* wet, int nch, int n);
    // The filter insert where the settings place it, and its coefficient smoothing, over the nch
    // channels of a block together.
    void applyFilterAtStage(const BlockSettings& s, FilterPosition stage, double* const* X, int nch, int n);
    void filterWithSmoothing(const BlockSettings& s, double* const* samples, int nch, int n);
    void finishRamps();
    void forgetNonFiniteMemories();

    // A processing restart: the parameter values and sample rate of its moment, then the flag.
    std::array<std::atomic<double>, ParamCount> restartValues{};
    std::atomic<double> restartSampleRate{48000.0};
    std::atomic<bool> restartPending{false};

    // audio thread
    const VectorKernels& kernels = VectorKernels::forThisProcessor();
    ParamValues paramValues{};
    BlockSettings settings;
    double sampleRate = 48000.0;
    Ramp aPre{1.0}, aPost{1.0}, aExtra{1.0}; // the three companders' A
    Ramp dryGain{0.5}, wetGain{0.5};
    Ramp filterMix{1.0};
    double stageMemory[kNumChans][kMaxOrder]{};
    double lastOutput[kNumChans]{};
    bool declickPending = true;
    StateVariableFilter filters[kNumChans];
    DcBlocker dcBlocker;
    SoftClipper outputClipper;
    plimo::AudioBuffer scratchBuffers[3];
    // Work copy of the input channels: the chain never writes into the host's inputs.
    plimo::AudioBuffer wetBuffer;
    // The filter insert's second work copy and per-sample coefficients (channels above).
    plimo::AudioBuffer filterScratch;

    // Blocks up to this many frames run in one piece once the audio thread has taken prepared buffers.
    std::atomic<std::uint64_t> scratchFramesPrepared{kScratchFrames};
    std::atomic<ScratchSet*> preparedScratch{nullptr};
    std::atomic<ScratchSet*> retiredScratch{nullptr};
};
