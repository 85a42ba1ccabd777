// The Vesk plug-in: configuration, parameters, life cycle, MIDI and state hooks of one instance.
#pragma once

#include "framework/PluginBase.h"
#include "framework/core/InstanceInfo.h"
#include "plimo/HostInfoModel.h"
#include "plimo/StatefulLogger.h"
#include "plimo/midi_cc/CCMediator.h"
#include "plugin/AudioChain.h"
#include "plugin/HostInfoDisplay.h"
#include "plugin/ParamEnums.h"
#include "plugin/ParamIndex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

inline constexpr int kEditorWidth = 620;
inline constexpr int kEditorHeight = 170;

// Threads: OnParamChange and ResetProcessing may run on any thread, also at the same time as each other
// and as ProcessBlock. The audio thread reads the parameter values (the framework's atomics) itself at
// the start of each block and hands them to the audio chain, which it owns; a processing restart hands
// the chain the parameter values and sample rate of its moment, and it restarts at the start of the next
// block.
// The controller path (HandleMidiMessage) runs on the audio thread and reaches the editor only through
// the framework's value hand-over; menu commands and the idle tick run on the editor thread; a state
// restore may run on any thread besides them: it replaces the controller map whole, sets parameters,
// and leaves the controls' refresh to the next idle tick.
class Vesk : public iplug::PluginBase {
public:
    using ParamIndex = ::ParamIndex;
    using enum ::ParamIndex;
    using MixMode = ::MixMode;

    static constexpr int kMaxOrder = AudioChain::kMaxOrder;
    static constexpr int kNumChans = AudioChain::kNumChans;
    static constexpr std::uint64_t kScratchFrames = AudioChain::kScratchFrames;
    static constexpr std::uint64_t kMaxScratchFrames = AudioChain::kMaxScratchFrames;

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
    // The resize notifier's report: the open editor's scale, saved with the state. Editor thread.
    void storeUIScale(float scale);

    // The compander mapping: 40000 (0.1 + 0.9 x)^log10(40000); 0 gives 1, 1 gives 40000.
    static double compressionAmountToA(double x) { return AudioChain::compressionAmountToA(x); }

    // --- what the instance holds; any thread unless said otherwise
    std::uint64_t getInstanceNumber() const { return instanceNumber; }
    std::uint64_t getBlockCount() const { return blockCounter.load(); }
    bool isUIRefreshPending() const { return uiRefreshPending.load(); }
    bool isUIScalePending() const { return uiScalePending.load(); }
    float getUIScale() const { return uiScale.load(); }
    // The host information as the audio thread last saw it, with its change flags.
    plimo::HostInfoModel<Vesk>& hostInformation() { return hostInfo; }
    // Read between blocks, on the thread that runs them.
    const AudioChain& audioChain() const { return chain; }

protected:
    // Idle tick, editor thread: the wrapper's queues, then completed learns and requested menu refreshes.
    void DrainProcessorToEditorQueues() override;

private:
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

    using ParamValues = AudioChain::ParamValues;
    // The parameters' values now (the framework's atomics). Any thread.
    ParamValues currentParamValues() const;
    int connectedChannels(iplug::sample** inputs, iplug::sample** outputs, int n) const;

    // --- members, in construction order
    std::uint64_t instanceNumber;
    std::atomic<std::uint64_t> blockCounter{0};
    plimo::StatefulLogger logger;
    plimo::HostInfoModel<Vesk> hostInfo;
    HostInfoDisplay hostInfoDisplay{this};

    // Shared with the editor, the controller map and state restores (thread notes above).
    std::atomic<bool> uiRefreshPending{false};
    // written by a state restore, read by the editor: uiScale is stored before uiScalePending is raised
    std::atomic<bool> uiScalePending{false};
    std::atomic<float> uiScale{1.0f};

public:
    plimo::midi_cc::CCMediator<Vesk> ccMediator;

private:
    // the thread that opened the editor last (at first the constructing one); the idle tick runs there
    std::atomic<std::thread::id> editorThread{std::this_thread::get_id()};
    std::atomic<bool> editorRefreshDeferred{false};

    // The order and mix mode last reported, for the editor refresh; none since construction or a restart.
    static constexpr double kNotReported = std::numeric_limits<double>::quiet_NaN();
    std::atomic<double> reportedOrder{kNotReported};
    std::atomic<double> reportedMixMode{kNotReported};

    // the framework's parameters, by index
    std::array<const iplug::IParam*, ParamCount> params{};

    // audio thread
    AudioChain chain;
};
