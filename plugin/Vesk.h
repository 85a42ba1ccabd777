// The Vesk plug-in: configuration, parameters, parameter changes and the audio path of one instance.
#pragma once

#include "framework/PluginBase.h"
#include "framework/core/InstanceInfo.h"
#include "plimo/AudioBuffer.h"
#include "plimo/DcBlocker.h"
#include "plimo/HostInfoModel.h"
#include "plimo/SoftClipper.h"
#include "plimo/StateVariableFilter.h"
#include "plimo/StatefulLogger.h"
#include "plimo/midi_cc/CCMediator.h"
#include "plugin/AudioKernels.h"
#include "plugin/HostInfoDisplay.h"
#include "plugin/ParamEnums.h"
#include "plugin/Ramp.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

inline constexpr int kEditorWidth = 620;
inline constexpr int kEditorHeight = 170;

// Threads: OnParamChange and ResetProcessing may run on any thread, also at the same time as each other
// and as ProcessBlock. The audio thread reads the parameter values (the framework's atomics) itself at
// the start of each block and owns the targets, ramps, memories, filters and DC blocker; a processing
// restart hands it the parameter values and sample rate of its moment and a flag, and it restarts at the
// start of the next block.
// The controller path (HandleMidiMessage) runs on the audio thread and reaches the editor only through
// the framework's value hand-over; menu commands and the idle tick run on the editor thread; a state
// restore may run on any thread besides them: it replaces the controller map whole, sets parameters,
// and leaves the controls' refresh to the next idle tick.
class Vesk : public iplug::PluginBase {
public:
    enum ParamIndex : int {
        ParamCompressionAmnt = 0,
        ParamCompStages,
        ParamSoftness,
        ParamOrder,
        ParamMixMode,
        ParamMix,
        ParamDry,
        ParamWet,
        ParamWetPolarity,
        ParamDebrick,
        ParamFltHz,
        ParamFltRes,
        ParamFltPassType,
        ParamFltPosition,
        ParamFltMix,
        ParamCount
    };

    enum class MixMode : int { Joint = 0, Separate = 1 };

    static constexpr int kMaxOrder = 15;
    static constexpr int kNumChans = 2;
    static constexpr std::uint64_t kScratchFrames = 1024;
    // The most frames the buffers are grown to; a longer block runs in pieces.
    static constexpr std::uint64_t kMaxScratchFrames = 65536;

    explicit Vesk(const iplug::InstanceInfo& info);
    ~Vesk() override;

    // Any thread; raises the editor refresh for order and mix mode. The audio path reads the value itself.
    void OnParamChange(int paramIdx, iplug::ParamChangeSource source, int sampleOffset = -1) override;
    // Idle-timer thread.
    void PollUIRefresh() override;

    // Audio thread: runs the chain over nFrames frames of min(inputs, outputs, 2) connected channels.
    void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
    // Any thread; what touches the audio path takes effect at the start of the next block. When the host
    // has announced a larger block than the buffers hold, larger buffers are made here (the host announces
    // it off the audio thread, just before this restart) and taken over by the next block.
    void ResetProcessing() override;
    // Thread of the host call; ignores its argument and polls the refresh flag like PollUIRefresh.
    void OnActivationChange(bool active) override;

    // Audio thread: Control Change messages of any channel go to the controller mediator.
    void HandleMidiMessage(const iplug::IMidiMsg& msg) override;
    // Editor thread: the "MIDI CC" menu commands (tags 7777 to 7782); false for other tags.
    bool HandleUIMessage(int msgTag, int ctrlTag, int dataSize, const void* pData) override;
    // Editor thread: moves the controls bound to the parameter.
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
    // Editor thread: no control of the closing editor stays a learn target.
    void OnUIClose() override;

    // The state chunk: version, controller map, parameter count and values, editor scale. Thread of the
    // host's save / restore.
    bool SerializeState(iplug::ByteChunk& chunk) const override;
    int UnserializeState(const iplug::ByteChunk& chunk, int startPos) override;
    // Trigger of hostInfo: asks the editor to refresh. Any thread, one atomic store.
    void requestUIRefresh();

    // The compander mapping: 40000 (0.1 + 0.9 x)^log10(40000); 0 gives 1, 1 gives 40000.
    static double compressionAmountToA(double x);

protected:
    // Idle tick, editor thread: the wrapper's queues, then completed learns and requested menu refreshes.
    void DrainProcessorToEditorQueues() override;

private:
    friend struct VeskTestAccess;
    friend void buildEditorLayout(Vesk* plug, iplug::igraphics::IGraphics* ui);

    // Parameter count and values at pos; every parameter is reported with "Preset" unless the count is
    // invalid. Returns the position behind the values read, or -1.
    int unserializeParams(const iplug::ByteChunk& chunk, int pos);
    // The editor scale at pos (1.0 when missing or garbage), made pending. Returns the position behind it, or
    // -1.
    int unserializeUIScale(const iplug::ByteChunk& chunk, int pos);

    // --- editor (VeskEditor.cpp); editor thread unless said otherwise
    // The make-graphics callable: a new 620 x 170 context at a restored scale once (limited to
    // 0.5 .. 4.0, which then becomes uiScale), else at 1.0; the caller owns it.
    iplug::igraphics::IGraphics* createEditorGraphics();
    // The scale createEditorGraphics gives the next editor.
    float NextEditorScale() const override;
    // Applies a restored scale to an open editor; a closed editor leaves it pending.
    void setPendingUIScale();
    // Disables the debrick control for orders below 1; false without an editor.
    bool updateLayoutForOrder(int order);
    // Writes changed sample rate and block size into the about box and lowers the host-information
    // flags; false (flags left raised) without an editor.
    bool updateHostInfoUI();
    // The about box's summary row: the values last taken, or "no info" before the first.
    std::string hostSummaryText() const;
    void initializeLayout();
    // The editor refresh: pending scale, order, mix mode, host information. Off the editor thread it
    // leaves the work to the editor thread's next idle tick.
    void refreshUI();
    bool updateLayoutForMixMode(MixMode mode);
    void initializeParams();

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
    // Off the audio thread: buffers for the announced block size, when it is larger than the last one.
    void prepareScratch();
    void freeRetiredScratch();

    // --- audio thread, in the order of one block
    void takePreparedScratch();
    // The restart handed over, if any, then this block's parameter values and what their changes do to
    // the filters and the DC blocker.
    const BlockSettings& settingsForBlock();
    void restart();
    // The parameters' values now (the framework's atomics). Any thread.
    ParamValues currentParamValues() const;
    // Targets and settings of the values that differ from the last ones read.
    void readParamValues(const ParamValues& values);
    void applyFilterChanges(const BlockSettings& before);
    int connectedChannels(iplug::sample** inputs, iplug::sample** outputs, int n) const;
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

    // --- members, in construction order
    std::uint64_t instanceNumber;
    std::atomic<std::uint64_t> blockCounter{0};
    plimo::StatefulLogger logger;
    plimo::HostInfoModel<Vesk> hostInfo;
    HostInfoDisplay hostInfoDisplay{this};

public:
    // Shared with the editor, the controller map and state restores (thread notes above).
    std::atomic<bool> uiRefreshPending{false};
    // written by a state restore, read by the editor: uiScale is stored before uiScalePending is raised
    std::atomic<bool> uiScalePending{false};
    std::atomic<float> uiScale{1.0f};
    plimo::midi_cc::CCMediator<Vesk> ccMediator;

private:
    // the thread that opened the editor last (at first the constructing one); the idle tick runs there
    std::atomic<std::thread::id> editorThread{std::this_thread::get_id()};
    std::atomic<bool> editorRefreshDeferred{false};

    // A processing restart: the parameter values and sample rate of its moment, then the flag.
    std::array<std::atomic<double>, ParamCount> restartValues{};
    std::atomic<double> restartSampleRate{48000.0};
    std::atomic<bool> restartPending{false};
    // The order and mix mode last reported, for the editor refresh; none since construction or a restart.
    static constexpr double kNotReported = std::numeric_limits<double>::quiet_NaN();
    std::atomic<double> reportedOrder{kNotReported};
    std::atomic<double> reportedMixMode{kNotReported};

    // the framework's parameters, by index
    std::array<const iplug::IParam*, ParamCount> params{};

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
