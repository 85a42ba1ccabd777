/*
 * Sets up one plug-in instance and routes the host's calls to it. The constructor numbers the
 * instance, declares the parameters and caches their pointers. ResetProcessing hands the chain a
 * restart with the current values and sample rate, and ProcessBlock takes that restart at the next
 * block before it reads the parameters again. Order and mix-mode changes and restarts raise
 * uiRefreshPending, which PollUIRefresh turns into an editor refresh, together with refreshes
 * deferred from other threads. MIDI Control Change messages and the MIDI CC menu commands go to
 * ccMediator.
 */
#include "plugin/Vesk.h"

#include "framework/core/ScopedFlushToZero.h"
#include "plimo/BuildInfo.h"
#include "plog/Log.h"
#include "plugin/VeskIdentity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Instances constructed in this module so far; the next instance's number.
std::atomic<std::uint64_t> instanceCounter{0};

iplug::Config makeConfig() {
    iplug::Config c;
    c.nParams = Vesk::ParamCount;
    c.nPresets = 1;
    // Mono in to mono out, or stereo in to stereo out.
    c.channelIOStr = "1-1 2-2";
    c.pluginName = VeskIdentity::kName;
    c.productName = VeskIdentity::kName;
    c.mfrName = VeskIdentity::kVendor;
    c.vendorVersion = VeskIdentity::kVersion;
    c.uniqueID = iplug::Config::FourCC(VeskIdentity::kPluginCode);
    c.mfrID = iplug::Config::FourCC(VeskIdentity::kMfrCode);
    c.latency = 0;
    c.plugDoesMidiIn = true;
    c.plugDoesMidiOut = false;
    c.plugDoesMPE = false;
    c.plugDoesChunks = true;
    c.plugType = 0;
    c.plugHasUI = true;
    c.plugWidth = kEditorWidth;
    c.plugHeight = kEditorHeight;
    return c;
}

} // namespace

// The first instance of the module gets number 0; the logger's callables read instanceNumber and
// blockCounter, members initialised before it.
Vesk::Vesk(const iplug::InstanceInfo& info)
    : iplug::PluginBase(info, makeConfig()),
      instanceNumber(instanceCounter.fetch_add(1)),
      logger([this] { return instanceNumber; }, [this] { return blockCounter.load(); }),
      hostInfo(this, &Vesk::requestUIRefresh),
      ccMediator(this) {
    setPlugProduct(GetAPIStr());
    logBuildInfo();
    initializeParams();
    // Cached after initializeParams, so currentParamValues reads each value without a lookup.
    for (int i = 0; i < ParamCount; ++i) params[i] = GetParam(i);
    // The framework calls this to make each editor; createEditorGraphics also records the editor
    // thread.
    mMakeGraphicsFunc = [this] { return createEditorGraphics(); };
    initializeLayout();
}

Vesk::~Vesk() = default;

void Vesk::initializeParams() {
    using iplug::IParam;
    GetParam(ParamCompressionAmnt)
        ->InitDouble("compression amnt", 0.3, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapeLinear());
    GetParam(ParamSoftness)->InitDouble("softness", 1.0, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapeLinear());
    // Steps of one from -1 to kMaxOrder; orders below 1 disable the debrick control.
    GetParam(ParamOrder)
        ->InitInt("order", 1, -1, kMaxOrder, "", IParam::kFlagStepped, "", IParam::ShapePowCurve(1.7));
    GetParam(ParamDebrick)
        ->InitDouble("debrick", 0.0, 0.0, 1.0, 0.0001, "", 0, "", IParam::ShapePowCurve(0.125));
    // Each list follows the numbering of its enumeration in ParamEnums.h.
    GetParam(ParamCompStages)->InitEnum("comp stages", 0, {"x1", "x2"});
    GetParam(ParamMixMode)->InitEnum("mix mode", 0, {"joint", "sep"});
    GetParam(ParamWetPolarity)->InitEnum("wet polarity", 0, {"auto", "+", "-"});
    GetParam(ParamFltPassType)->InitEnum("flt pass type", 0, {"LP", "BP", "HP"});
    GetParam(ParamFltPosition)
        ->InitEnum("flt position", 0, {"post \xCE\x94", "post comp", "post wet", "post mix", "off"});
    GetParam(ParamFltHz)
        ->InitDouble("flt hz", 22000.0, 1.0, 22000.0, 0.01, "", 0, "", IParam::ShapePowCurve(3.5));
    GetParam(ParamFltRes)->InitDouble("flt res", 0.5, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapePowCurve(0.5));
    GetParam(ParamFltMix)
        ->InitDouble("flt mix", 1.0, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapePowCurve(0.75));
    GetParam(ParamMix)->InitDouble("mix", 0.5, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapeLinear());
    GetParam(ParamDry)->InitDouble("dry", 0.5, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapeLinear());
    GetParam(ParamWet)->InitDouble("wet", 0.5, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapeLinear());
}

// ---------------------------------------------------------------- parameters

void Vesk::OnParamChange(int paramIdx, iplug::ParamChangeSource, int) {
    if (paramIdx < 0 || paramIdx >= ParamCount) {
        PLOGD << "unknown param idx: " << paramIdx;
        return;
    }
    // Only these two change the editor's layout; the audio path reads every value itself.
    if (paramIdx != ParamOrder && paramIdx != ParamMixMode) return;
    std::atomic<double>& reported = paramIdx == ParamOrder ? reportedOrder : reportedMixMode;
    const double v = GetParam(paramIdx)->Value();
    // Raised only when the value differs from the one last reported. After construction or a
    // restart that is NaN, which equals nothing, so the first report always raises it: NaN then 1
    // raises it, a second 1 does not.
    if (reported.exchange(v) != v) uiRefreshPending.store(true);
}

// ---------------------------------------------------------------- lifecycle

void Vesk::ResetProcessing() {
    // the host announces its largest block before the restart (processing setup, activation)
    chain.prepareScratch(GetBlockSize());
    // So the first change after the restart raises the refresh again.
    reportedOrder.store(kNotReported);
    reportedMixMode.store(kNotReported);

    hostInfo.updateHostTime();
    hostInfo.updateSampleRate();
    hostInfo.raiseHostTimeChanged();
    hostInfo.raiseSampleRateChanged();
    hostInfo.raiseBufSizeChanged();

    const double rate = GetSampleRate();
    if (!(std::isfinite(rate) && rate > 0.0)) {
        PLOGW << "ResetProcessing: unusable sample rate " << rate << ", keeping the last one";
    }
    chain.requestRestart(currentParamValues(), rate);

    uiRefreshPending.store(true);
}

void Vesk::PollUIRefresh() {
    // Scratch buffers replaced by the audio thread are freed here, off the audio thread.
    chain.freeRetiredScratch();
    if (auto* processLogger = plog::get<0>()) processLogger->deliverHandedOver();
    // Taken before the || so that both flags are cleared in one poll, whichever of them was set.
    const bool deferred = editorRefreshDeferred.exchange(false, std::memory_order_acq_rel);
    if (uiRefreshPending.exchange(false) || deferred) refreshUI();
}

// Polls like the idle timer, so a refresh raised around activation is not left for the next tick.
void Vesk::OnActivationChange(bool) { PollUIRefresh(); }

void Vesk::requestUIRefresh() { uiRefreshPending.store(true); }

void Vesk::storeUIScale(float scale) { uiScale.store(scale); }

// ---------------------------------------------------------------- audio thread

void Vesk::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) {
    // One block: the audio chain carries out a restart handed over, takes this block's parameter values
    // (read once) and larger buffers, then runs the block in pieces its buffers hold: a work copy of the
    // inputs, the chain stage by stage over the channels, the dry/wet mix, the post-mix filter and the
    // clipper into the outputs (written last, so inputs that share memory with them stay intact until then).
    iplug::ScopedFlushToZero flushToZero;
    plog::AudioThreadScope audioThread(instanceNumber, &blockCounter);
    // A negative frame count runs as an empty block.
    const int n = std::max(nFrames, 0);
    chain.takeRestart();
    chain.readSettings(currentParamValues());
    // Counted before processing, so the block number the logger reads includes this block.
    blockCounter.fetch_add(1);
    hostInfo.updateBufSize(static_cast<std::uint64_t>(n));
    chain.takePreparedScratch();
    // Without piece buffers no channel is processed.
    const int nch = chain.pieceFrames() == 0 ? 0 : connectedChannels(inputs, outputs, n);
    chain.process(inputs, outputs, nch, n);
}

Vesk::ParamValues Vesk::currentParamValues() const {
    ParamValues values;
    for (int i = 0; i < ParamCount; ++i) values[i] = params[i]->Value();
    return values;
}

int Vesk::connectedChannels(iplug::sample** inputs, iplug::sample** outputs, int n) const {
    if (!inputs || !outputs) return 0;
    // The smallest of host inputs, host outputs and kNumChans: 2 in and 1 out gives 1.
    const int nch = static_cast<int>(
        std::min<std::uint64_t>({hostInfo.getInputChans(), hostInfo.getOutputChans(), kNumChans}));
    // channels without memory are not processed
    for (int c = 0; c < nch; ++c) {
        // Stops at the first channel lacking either buffer: with outputs[1] null, 2 channels
        // become 1. An empty block accepts null channel pointers.
        if (n > 0 && (!inputs[c] || !outputs[c])) return c;
    }
    return nch;
}

// ---------------------------------------------------------------- MIDI, editor messages and state

void Vesk::HandleMidiMessage(const iplug::IMidiMsg& msg) {
    plog::AudioThreadScope audioThread(instanceNumber, &blockCounter);
    // The upper nibble 0xB is Control Change; the lower one, the channel, is ignored.
    if ((msg.mStatus & 0xF0) == 0xB0) ccMediator.ApplyControlChange(msg);
}

bool Vesk::HandleUIMessage(int msgTag, int, int dataSize, const void* pData) {
    if (msgTag < plimo::midi_cc::kMsgTagMidiCCSelectParam || msgTag > plimo::midi_cc::kMsgTagMidiCCSetMax)
        return false;
    // the index is read from the data: a message too short to hold one is refused
    if (!pData || dataSize < static_cast<int>(sizeof(std::int32_t))) {
        PLOGW << "refused MIDI CC menu command " << msgTag << " with " << dataSize << " data bytes";
        return false;
    }
    return ccMediator.HandleMenuMessage(msgTag, pData);
}

void Vesk::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
    iplug::igraphics::IGraphics* ui = GetUI();
    const iplug::IParam* param = GetParam(paramIdx);
    // No editor or no such parameter: nothing to move.
    if (!ui || !param) return;
    // The controls take normalised values, so a plain value is converted with the parameter's own
    // mapping.
    const double v = normalized ? value : param->ToNormalized(value);
    ui->ForControlWithParam(
        paramIdx, [v](iplug::igraphics::IControl& c, int valIdx) { c.SetValueFromDelegate(v, valIdx); });
}

void Vesk::OnUIClose() { ccMediator.OnEditorClose(); }

void Vesk::DrainProcessorToEditorQueues() {
    iplug::PluginBase::DrainProcessorToEditorQueues();
    ccMediator.OnEditorIdle();
}
