// The Vesk plug-in: configuration, parameters, parameter changes and the audio path of one instance.
#pragma once

#include "framework/core/InstanceInfo.h"
#include "framework/PluginBase.h"
#include "plimo/AudioBuffer.h"
#include "plimo/DcBlocker.h"
#include "plimo/HostInfoModel.h"
#include "plimo/SoftClipper.h"
#include "plimo/StateVariableFilter.h"
#include "plimo/StatefulLogger.h"
#include "plimo/midi_cc/CCMediator.h"
#include "plugin/HostInfoDisplay.h"
#include "plugin/ParamEnums.h"
#include "plugin/PendingChanges.h"
#include "plugin/RelaxedAtomic.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

// Instances constructed in this module so far; the next instance's number.
extern std::atomic<std::uint64_t> instanceCounter;

inline constexpr int kEditorWidth = 620;
inline constexpr int kEditorHeight = 170;

// Threads: OnParamChange and ResetProcessing may run on any thread, also at the same time as each other
// and as ProcessBlock. They change only atomics (targets and settings) and raise requests; the audio
// thread alone owns the current values, memories, filters and DC blocker, and carries out the requests
// (filter clears and re-initialisations, processing restarts) at the start of the next block. The
// parameter side (value cache and the values behind the targets) is applied by one thread at a time
// through PendingChanges, so no caller waits.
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

    explicit Vesk(const iplug::InstanceInfo& info);
    ~Vesk() override;

    // Any thread; must not allocate (the unknown-index record aside).
    void OnParamChange(int paramIdx, iplug::ParamChangeSource source, int sampleOffset = -1) override;
    // Idle-timer thread.
    void PollUIRefresh() override;

    // Audio thread: runs the chain over nFrames frames of min(inputs, outputs, 2) connected channels.
    void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
    // Any thread; what touches the audio path takes effect at the start of the next block.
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
    // Parameter count and values at pos; every parameter is reported with "Preset" unless the count is
    // invalid. Returns the position behind the values read, or -1.
    int unserializeParams(const iplug::ByteChunk& chunk, int pos);
    // The editor scale at pos (1.0 when missing or garbage), made pending. Returns the position behind it, or
    // -1.
    int unserializeUIScale(const iplug::ByteChunk& chunk, int pos);

    // Trigger of hostInfo: asks the editor to refresh. Any thread, one atomic store.
    void requestUIRefresh();
    // --- editor (VeskEditor.cpp); editor thread unless said otherwise
    // The make-graphics callable: a new 620 x 170 context at a restored scale once (limited to
    // 0.5 .. 4.0, which then becomes uiScale), else at 1.0; the caller owns it.
    iplug::igraphics::IGraphics* createEditorGraphics();
    // Applies a restored scale to an open editor; a closed editor leaves it pending.
    void setPendingUIScale();
    // Disables the debrick control for orders below 1; false without an editor.
    bool updateLayoutForOrder(int order);
    // Writes changed sample rate and block size into the about box and lowers the host-information
    // flags; false (flags left raised) without an editor.
    bool updateHostInfoUI();

    // The compander mapping: 40000 (0.1 + 0.9 x)^log10(40000); 0 gives 1, 1 gives 40000.
    double compressionAmountToA(double x) const;

    // --- members, in construction order
    std::uint64_t instanceNumber;
    std::atomic<std::uint64_t> blockCounter{0};
    plimo::StatefulLogger logger;
    std::array<double, ParamCount> paramValueCache; // parameter side only
    std::atomic<bool> uiRefreshPending{false};
    // written by a state restore, read by the editor: uiScale is stored before uiScalePending is raised
    std::atomic<bool> uiScalePending{false};
    std::atomic<float> uiScale{1.0f};
    plimo::HostInfoModel<Vesk> hostInfo;
    HostInfoDisplay hostInfoDisplay{this};
    plimo::midi_cc::CCMediator<Vesk> ccMediator;
    SoftClipper outputClipper;
    double dspSampleRate = 48000.0; // audio side
    RelaxedAtomic<double> compressionAmount{0.0};
    RelaxedAtomic<double> softness{1.0};
    RelaxedAtomic<bool> softnessInverted{false};
    double aPre = 1.0; // audio side
    RelaxedAtomic<double> aPreTarget{1.0};
    double aPost = 1.0; // audio side
    RelaxedAtomic<double> aPostTarget{1.0};
    double aExtra = 1.0; // audio side
    RelaxedAtomic<double> aExtraTarget{1.0};
    RelaxedAtomic<bool> compStagesX2{false};
    RelaxedAtomic<double> debrick{0.0};
    RelaxedAtomic<int> mixMode{static_cast<int>(MixMode::Joint)};
    RelaxedAtomic<double> mixValue{0.5};
    RelaxedAtomic<double> dryValue{0.5};
    RelaxedAtomic<double> wetValue{0.5};
    double dryGain = 0.5; // audio side
    RelaxedAtomic<double> dryGainTarget{0.5};
    double wetGain = 0.5; // audio side
    RelaxedAtomic<double> wetGainTarget{0.5};
    RelaxedAtomic<int> wetPolarity{static_cast<int>(WetPolarity::Auto)};
    RelaxedAtomic<double> polarityFactor{1.0};
    const double compAmntMaxA;     // 40000
    const double compAmntExponent; // log10(40000)
    const double compAmntFloor;    // 0.1
    RelaxedAtomic<int> order{1};
    double stageMemory[kNumChans][kMaxOrder]; // audio side
    bool declickPending = true;               // audio side
    double lastOutput[kNumChans];             // audio side
    StateVariableFilter filters[kNumChans];   // audio side
    RelaxedAtomic<int> filterPosition{static_cast<int>(FilterPosition::PostDelta)};
    RelaxedAtomic<double> cutoffTarget{22000.0};
    RelaxedAtomic<double> resonanceTarget{0.5};
    RelaxedAtomic<int> svfMode{static_cast<int>(SvfMode::LowPass)};
    RelaxedAtomic<double> filterMix{1.0}; // written by the audio side, read by the parameter side
    RelaxedAtomic<double> filterMixTarget{1.0};
    DcBlocker dcBlocker; // audio side
    plimo::AudioBuffer scratchBuffers[3];
    // Work copy of the input channels: the chain never writes into the host's inputs.
    plimo::AudioBuffer wetBuffer;
    // The filter insert's second work copy and per-sample coefficients (channels below).
    plimo::AudioBuffer filterScratch;

protected:
    // Idle tick, editor thread: the wrapper's queues, then completed learns and requested menu refreshes.
    void DrainProcessorToEditorQueues() override;

private:
    // Requests to the audio thread, carried out at the start of the next block in this order.
    enum Request : std::uint32_t {
        kRequestReset = 1u << 0,        // ResetProcessing steps 4 to 10 with resetValues
        kRequestFilterReinit = 1u << 1, // flt mix rose from 0: re-initialise with reinitValues
        kRequestFilterMode = 1u << 2,   // flt pass type changed: setMode(svfMode)
        kRequestFilterClear = 1u << 3,  // flt position became post delta
        kRequestDcClear = 1u << 4,      // order fell below 0
    };
    // Bit of PendingChanges beside the 15 parameter bits.
    static constexpr std::uint32_t kCacheResetBit = 1u << ParamCount;

    // The values a processing restart takes, as they were when it was asked for.
    struct ResetValues {
        RelaxedAtomic<double> sampleRate{48000.0};
        RelaxedAtomic<double> cutoff{22000.0};
        RelaxedAtomic<double> resonance{0.5};
        RelaxedAtomic<double> dryGain{0.5};
        RelaxedAtomic<double> wetGain{0.5};
        RelaxedAtomic<double> aPre{1.0};
        RelaxedAtomic<double> aPost{1.0};
        RelaxedAtomic<double> aExtra{1.0};
        RelaxedAtomic<double> filterMix{1.0};
    };
    struct ReinitValues {
        RelaxedAtomic<double> cutoff{22000.0};
        RelaxedAtomic<double> resonance{0.5};
    };

    // What one block works with, read once at its start.
    struct BlockSettings {
        int ord;
        double aPreTarget, aPostTarget, aExtraTarget;
        bool compStagesX2;
        double debrick;
        double dryGainTarget, wetGainTarget, polarityFactor;
        int filterPosition;
        double cutoffTarget, resonanceTarget;
        double filterMix, filterMixTarget;
    };

    void initializeParams();
    void resetParamValueCache();
    void applyParamChanges(std::uint32_t bits);
    void applyParamChange(int paramIdx);
    void updateSplitCompanderTargets();
    void updateExtraCompanderTarget();
    void updateGainTargets();
    void updatePolarityFactor();
    void raiseRequest(std::uint32_t request);

    friend void buildEditorLayout(Vesk* plug, iplug::igraphics::IGraphics* ui);
    void initializeLayout();
    // The editor refresh: pending scale, order, mix mode, host information. Off the editor thread it
    // leaves the work to the editor thread's next idle tick.
    void refreshUI();
    bool updateLayoutForMixMode(MixMode mode);

    // audio thread
    void carryOutRequests();
    enum FilterScratchChannel : int { kSecondWorkCopy = 0, kCoefG, kCoefK, kCoefH, kFilterScratchChannels };
    void processChannels(double* const* X, int nch, int n, double debrickGain, double sampleRateGain);
    void differentiate(int j, double* X, int n, double sampleRateGain);
    void integrate(int j, double* X, int n);
    // The filter insert and its coefficient smoothing over the nch channels of a block together.
    void applyFilterAtStage(int stage, double* const* X, int nch, int n);
    void filterWithSmoothing(double* const* samples, int nch, int count);
    void declickFront(double* X, int n);
    void silenceDeclick(double* X, int j, int n);
    void applyGain(double* const* chans, int nch, int n, double from, double to, double sign);
    void forgetNonFiniteMemories();

    // the constructing thread, which runs the idle tick and the editor
    const std::thread::id editorThread = std::this_thread::get_id();
    std::atomic<bool> editorRefreshDeferred{false};
    PendingChanges pendingParams;
    std::atomic<std::uint32_t> requests{0};
    ResetValues resetValues;
    ReinitValues reinitValues;
    BlockSettings block{};
};
