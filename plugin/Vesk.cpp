#include "plugin/Vesk.h"

#include "framework/core/ScopedFlushToZero.h"
#include "plimo/BuildInfo.h"
#include "plimo/midi_cc/mapper_serializer.h"
#include "plog/Log.h"
#include "plugin/AudioKernels.h"
#include "plugin/VeskIdentity.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::atomic<std::uint64_t> instanceCounter{0};

namespace {

iplug::Config makeConfig() {
    iplug::Config c;
    c.nParams = Vesk::ParamCount;
    c.nPresets = 1;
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
    c.plugMinWidth = 206;
    c.plugMaxWidth = 1860;
    c.plugMinHeight = 56;
    c.plugMaxHeight = 510;
    c.plugHostResize = false;
    c.bundleID = "";
    c.appGroupID = "";
    return c;
}

constexpr double kEmptyCacheValue = std::numeric_limits<double>::max();
constexpr double kReferenceRate = 48000.0;

// The rate the processing can work at: the framework's when it is a positive finite number, else the
// one it worked at so far (a zero or negative rate would divide by zero in the filters and the
// integrator and make every later sample NaN).
double usableSampleRate(double fromFramework, double current) {
    return std::isfinite(fromFramework) && fromFramework > 0.0 ? fromFramework : current;
}

double clampSample(double v, double lo, double hi) {
    // a NaN passes through
    if (v > hi) return hi;
    if (v < lo) return lo;
    return v;
}

} // namespace

Vesk::Vesk(const iplug::InstanceInfo& info)
    : iplug::PluginBase(info, makeConfig()),
      instanceNumber(instanceCounter.load()),
      logger([this] { return instanceNumber; }, [this] { return blockCounter.load(); }),
      hostInfo(this, &Vesk::requestUIRefresh),
      ccMediator(this),
      compAmntMaxA(40000.0),
      compAmntExponent(std::log10(40000.0)),
      compAmntFloor(0.1),
      stageMemory{},
      lastOutput{} {
    ++instanceCounter;
    setPlugProduct(GetAPIStr());
    logBuildInfo();
    for (auto& b : scratchBuffers) {
        b.setNumChannels(1);
        b.setNumFrames(kScratchFrames);
    }
    wetBuffer.setNumFrames(kScratchFrames);
    filterScratch.setNumChannels(kFilterScratchChannels);
    filterScratch.setNumFrames(kScratchFrames);
    resetParamValueCache();
    initializeParams();
    mMakeGraphicsFunc = [this] { return createEditorGraphics(); };
    initializeLayout();
    outputClipper.setCeilingDb(12.0);
    outputClipper.setKneeDb(12.0);
    dcBlocker.setMode(SvfMode::HighPass);
    dcBlocker.setCutoff(20.0);
}

Vesk::~Vesk() = default;

void Vesk::initializeParams() {
    using iplug::IParam;
    GetParam(ParamCompressionAmnt)
        ->InitDouble("compression amnt", 0.3, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapeLinear());
    GetParam(ParamSoftness)->InitDouble("softness", 1.0, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapeLinear());
    GetParam(ParamOrder)
        ->InitInt("order", 1, -1, kMaxOrder, "", IParam::kFlagStepped, "", IParam::ShapePowCurve(1.7));
    GetParam(ParamDebrick)
        ->InitDouble("debrick", 0.0, 0.0, 1.0, 0.0001, "", 0, "", IParam::ShapePowCurve(0.125));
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

// ---------------------------------------------------------------- parameter side

double Vesk::compressionAmountToA(double x) const {
    return compAmntMaxA * std::pow(compAmntFloor + (1.0 - compAmntFloor) * x, compAmntExponent);
}

void Vesk::resetParamValueCache() { paramValueCache.fill(kEmptyCacheValue); }

void Vesk::OnParamChange(int paramIdx, iplug::ParamChangeSource, int) {
    if (paramIdx < 0 || paramIdx >= ParamCount) {
        PLOGD << "unknown param idx: " << paramIdx;
        return;
    }
    pendingParams.post(1u << paramIdx);
    pendingParams.drain([this](std::uint32_t bits) { applyParamChanges(bits); });
}

void Vesk::applyParamChanges(std::uint32_t bits) {
    if (bits & kCacheResetBit) resetParamValueCache();
    for (int i = 0; i < ParamCount; ++i) {
        if (bits & (1u << i)) applyParamChange(i);
    }
}

void Vesk::applyParamChange(int paramIdx) {
    const double v = GetParam(paramIdx)->Value();
    if (v == paramValueCache[paramIdx]) return;
    paramValueCache[paramIdx] = v;

    switch (paramIdx) {
    case ParamCompressionAmnt:
        compressionAmount = v;
        updateSplitCompanderTargets();
        updateExtraCompanderTarget();
        break;
    case ParamCompStages:
        compStagesX2 = (v != 0.0);
        updateExtraCompanderTarget();
        break;
    case ParamSoftness:
        softness = v;
        updateSplitCompanderTargets();
        break;
    case ParamOrder:
        if (order >= 0 && v < 0.0) raiseRequest(kRequestDcClear);
        softnessInverted = (v <= 0.0);
        updateSplitCompanderTargets();
        order = static_cast<int>(v);
        updatePolarityFactor();
        uiRefreshPending.store(true);
        break;
    case ParamMixMode: {
        const int m = static_cast<int>(v);
        if (m != mixMode) {
            mixMode = m;
            updateGainTargets();
        }
        uiRefreshPending.store(true);
        break;
    }
    case ParamMix:
        mixValue = v;
        updateGainTargets();
        break;
    case ParamDry:
        dryValue = v;
        updateGainTargets();
        break;
    case ParamWet:
        wetValue = v;
        updateGainTargets();
        break;
    case ParamWetPolarity:
        wetPolarity = static_cast<int>(v);
        updatePolarityFactor();
        break;
    case ParamDebrick: debrick = v; break;
    case ParamFltHz: cutoffTarget = v; break;
    case ParamFltRes: resonanceTarget = v * 0.99; break;
    case ParamFltPassType:
        svfMode = static_cast<int>(v == 0.0   ? SvfMode::LowPass
                                   : v == 1.0 ? SvfMode::BandPass
                                              : SvfMode::HighPass);
        if (!(filterMix == 0.0 && filterMixTarget == 0.0)) raiseRequest(kRequestFilterMode);
        break;
    case ParamFltPosition:
        filterPosition = static_cast<int>(v);
        if (filterPosition == static_cast<int>(FilterPosition::PostDelta)) raiseRequest(kRequestFilterClear);
        break;
    case ParamFltMix:
        if (filterMix == 0.0 && v > 0.0) {
            reinitValues.cutoff = cutoffTarget.load();
            reinitValues.resonance = resonanceTarget.load();
            raiseRequest(kRequestFilterReinit);
        }
        filterMixTarget = v;
        break;
    default: break;
    }
}

void Vesk::updateSplitCompanderTargets() {
    const double w = softnessInverted ? 1.0 - softness : softness.load();
    aPostTarget = compressionAmountToA(compressionAmount * w);
    aPreTarget = compressionAmountToA(compressionAmount * (1.0 - w));
}

void Vesk::updateExtraCompanderTarget() {
    aExtraTarget = compStagesX2 ? compressionAmountToA(compressionAmount) : 1.0;
}

void Vesk::updateGainTargets() {
    if (mixMode == static_cast<int>(MixMode::Joint)) {
        dryGainTarget = 1.0 - mixValue;
        wetGainTarget = mixValue.load();
    } else {
        dryGainTarget = dryValue.load();
        wetGainTarget = wetValue.load();
    }
}

void Vesk::updatePolarityFactor() {
    switch (static_cast<WetPolarity>(wetPolarity.load())) {
    case WetPolarity::Auto: polarityFactor = order < 2 ? 1.0 : -1.0; break;
    case WetPolarity::Minus: polarityFactor = -1.0; break;
    default: polarityFactor = 1.0; break;
    }
}

void Vesk::raiseRequest(std::uint32_t request) { requests.fetch_or(request, std::memory_order_release); }

// ---------------------------------------------------------------- lifecycle

void Vesk::ResetProcessing() {
    pendingParams.post(kCacheResetBit);
    pendingParams.drain([this](std::uint32_t bits) { applyParamChanges(bits); });

    hostInfo.updateHostTime();
    hostInfo.updateSampleRate();
    hostInfo.raiseHostTimeChanged();
    hostInfo.raiseSampleRateChanged();
    hostInfo.raiseBufSizeChanged();

    const double fromFramework = GetSampleRate();
    if (!(std::isfinite(fromFramework) && fromFramework > 0.0)) {
        PLOGW << "ResetProcessing: unusable sample rate " << fromFramework << ", keeping the last one";
    }
    resetValues.sampleRate = fromFramework;
    resetValues.cutoff = cutoffTarget.load();
    resetValues.resonance = resonanceTarget.load();
    resetValues.dryGain = dryGainTarget.load();
    resetValues.wetGain = wetGainTarget.load();
    resetValues.aPre = aPreTarget.load();
    resetValues.aPost = aPostTarget.load();
    resetValues.aExtra = aExtraTarget.load();
    resetValues.filterMix = filterMixTarget.load();
    // the parameter side reads the filter mix (flt pass type, flt mix), so it snaps here already; the
    // audio thread snaps it again when it carries out the restart, after any block that ran meanwhile
    filterMix = filterMixTarget.load();
    // a restart replaces every filter request made before it
    requests.store(kRequestReset, std::memory_order_release);

    uiRefreshPending.store(true);
}

void Vesk::PollUIRefresh() {
    const bool deferred = editorRefreshDeferred.exchange(false, std::memory_order_acq_rel);
    if (uiRefreshPending.exchange(false) || deferred) refreshUI();
}

void Vesk::OnActivationChange(bool) { PollUIRefresh(); }

void Vesk::requestUIRefresh() { uiRefreshPending.store(true); }


// ---------------------------------------------------------------- audio thread

void Vesk::carryOutRequests() {
    const std::uint32_t r = requests.exchange(0, std::memory_order_acquire);
    if (r == 0) return;
    if (r & kRequestReset) {
        dspSampleRate = usableSampleRate(resetValues.sampleRate, dspSampleRate);
        dryGain = resetValues.dryGain;
        wetGain = resetValues.wetGain;
        for (auto& ch : stageMemory) std::fill(std::begin(ch), std::end(ch), 0.0);
        std::fill(std::begin(lastOutput), std::end(lastOutput), 0.0);
        aPre = resetValues.aPre;
        aPost = resetValues.aPost;
        aExtra = resetValues.aExtra;
        filterMix = resetValues.filterMix.load();
        declickPending = true;
        for (auto& f : filters) {
            f.setSampleRate(dspSampleRate);
            f.setCutoff(resetValues.cutoff);
            f.setResonance(resetValues.resonance);
            f.setMode(static_cast<SvfMode>(svfMode.load()));
            f.clearState();
        }
        dcBlocker.clearState();
        dcBlocker.setSampleRate(dspSampleRate);
    }
    if (r & kRequestFilterReinit) {
        for (auto& f : filters) {
            f.setCutoff(reinitValues.cutoff);
            f.setResonance(reinitValues.resonance);
            f.setMode(static_cast<SvfMode>(svfMode.load()));
            f.clearState();
        }
    }
    if (r & kRequestFilterMode) {
        for (auto& f : filters) f.setMode(static_cast<SvfMode>(svfMode.load()));
    }
    if (r & kRequestFilterClear) {
        for (auto& f : filters) f.clearState();
    }
    if (r & kRequestDcClear) dcBlocker.clearState();
}

void Vesk::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) {
    // First the requests of other threads and one reading of every setting; then the chain, stage by
    // stage over the channels, in a work copy of the inputs; then gains, dry mix, post-mix filter and
    // clipper; the outputs are written last, so inputs that share memory with outputs stay intact until then.
    iplug::ScopedFlushToZero flushToZero;
    const int n = std::max(nFrames, 0);
    const auto frames = static_cast<std::uint64_t>(n);

    carryOutRequests();
    block.ord = std::clamp(order.load(), -1, kMaxOrder);
    block.aPreTarget = aPreTarget;
    block.aPostTarget = aPostTarget;
    block.aExtraTarget = aExtraTarget;
    block.compStagesX2 = compStagesX2;
    block.debrick = debrick;
    block.dryGainTarget = dryGainTarget;
    block.wetGainTarget = wetGainTarget;
    block.polarityFactor = polarityFactor;
    block.filterPosition = filterPosition;
    block.cutoffTarget = cutoffTarget;
    block.resonanceTarget = resonanceTarget;
    block.filterMix = filterMix.load();
    block.filterMixTarget = filterMixTarget;
    const int ord = block.ord;

    blockCounter.fetch_add(1);
    hostInfo.updateBufSize(frames);
    int nch = static_cast<int>(
        std::min<std::uint64_t>({hostInfo.getInputChans(), hostInfo.getOutputChans(), kNumChans}));
    // channels without memory are not processed
    if (!inputs || !outputs) nch = 0;
    for (int c = 0; c < nch; ++c) {
        if (n > 0 && (!inputs[c] || !outputs[c])) nch = c;
    }

    // growing allocates; only a block longer than any before does it
    if (scratchBuffers[0].getNumFrames() < frames) {
        for (auto& b : scratchBuffers) b.setNumFrames(frames);
    }
    if (wetBuffer.getNumFrames() < frames) wetBuffer.setNumFrames(frames);
    if (filterScratch.getNumFrames() < frames) filterScratch.setNumFrames(frames);

    if (declickPending) PLOGD << "declickFront";

    double* wet[kNumChans] = {wetBuffer.getChanPtr(0), wetBuffer.getChanPtr(1)};
    for (int c = 0; c < nch; ++c) std::copy_n(inputs[c], n, wet[c]);

    const double debrickGain = (ord >= 1 && block.debrick > 0.0)
                                   ? block.debrick / std::ldexp(1.0, ord) + (1.0 - block.debrick)
                                   : 1.0;
    const double sampleRateGain =
        dspSampleRate == kReferenceRate ? 1.0 : std::pow(dspSampleRate / kReferenceRate, ord);

    processChannels(wet, nch, n, debrickGain, sampleRateGain);

    declickPending = false;
    aPre = block.aPreTarget;
    aPost = block.aPostTarget;
    aExtra = block.aExtraTarget;

    const double p = block.polarityFactor;
    double* ramp = scratchBuffers[1].getChanPtr(0);
    if (wetGain == block.wetGainTarget) {
        const double g = p * wetGain;
        for (int c = 0; c < nch; ++c) {
            for (int i = 0; i < n; ++i) wet[c][i] *= g;
        }
    } else {
        const double from = p * wetGain;
        const double d = p * block.wetGainTarget - p * wetGain;
        for (int i = 0; i < n; ++i) ramp[i] = from + (static_cast<double>(i + 1) * d) / n;
        for (int c = 0; c < nch; ++c) {
            for (int i = 0; i < n; ++i) wet[c][i] *= ramp[i];
        }
        wetGain = block.wetGainTarget;
    }
    // the dry copy is the untouched input, scaled as it is added
    if (dryGain == block.dryGainTarget) {
        const double g = dryGain;
        for (int c = 0; c < nch; ++c) {
            const double* dry = inputs[c];
            for (int i = 0; i < n; ++i) wet[c][i] += dry[i] * g;
        }
    } else {
        const double d = block.dryGainTarget - dryGain;
        for (int i = 0; i < n; ++i) ramp[i] = dryGain + (static_cast<double>(i + 1) * d) / n;
        for (int c = 0; c < nch; ++c) {
            const double* dry = inputs[c];
            for (int i = 0; i < n; ++i) wet[c][i] += dry[i] * ramp[i];
        }
        dryGain = block.dryGainTarget;
    }

    applyFilterAtStage(static_cast<int>(FilterPosition::PostMix), wet, nch, n);
    filterMix = block.filterMixTarget;

    // the output clipper writes the outputs
    for (int c = 0; c < nch; ++c) softClipInto(outputClipper, wet[c], outputs[c], frames);

    forgetNonFiniteMemories();
}

void Vesk::processChannels(double* const* X, int nch, int n, double debrickGain, double sampleRateGain) {
    // Stage by stage over the channels, each channel exactly as if it ran alone: the filter inserts then
    // run both channels' recursions in one loop.
    const int ord = block.ord;
    const auto count = static_cast<std::size_t>(n);
    for (int j = 0; j < nch; ++j) {
        aLawCompressRamped(X[j], count, aPre, block.aPreTarget);
        if (ord >= 1) {
            differentiate(j, X[j], n, sampleRateGain);
        } else if (ord == 0) {
            if (n > 0) stageMemory[j][0] = X[j][n - 1];
        } else {
            integrate(j, X[j], n);
        }
        if (n > 0) lastOutput[j] = X[j][n - 1];
        if (debrickGain < 1.0) {
            for (int i = 0; i < n; ++i) X[j][i] *= debrickGain;
        }
    }
    applyFilterAtStage(static_cast<int>(FilterPosition::PostDelta), X, nch, n);
    for (int j = 0; j < nch; ++j) aLawCompressRampedVector(X[j], count, aPost, block.aPostTarget);
    applyFilterAtStage(static_cast<int>(FilterPosition::PostComp), X, nch, n);
    for (int j = 0; j < nch; ++j) {
        if (block.compStagesX2) {
            aLawCompressRampedVector(X[j], count, aExtra, block.aExtraTarget);
        } else {
            aLawCompressVector(X[j], aExtra, count);
        }
    }
    applyFilterAtStage(static_cast<int>(FilterPosition::PostWet), X, nch, n);
}

void Vesk::differentiate(int j, double* X, int n, double sampleRateGain) {
    const int ord = block.ord;
    // a NaN memory counts as not 0
    const bool silent = n > 0 && X[0] == 0.0 && X[n - 1] == 0.0 && !(stageMemory[j][0] == 0.0);
    differenceStages(X, static_cast<std::size_t>(n), stageMemory[j], ord);
    if (sampleRateGain != 1.0) {
        for (int i = 0; i < n; ++i) X[i] *= sampleRateGain;
    }
    if (declickPending) declickFront(X, n);
    if (silent) silenceDeclick(X, j, n);
}

void Vesk::integrate(int j, double* X, int n) {
    if (n == 0) return;
    X[0] = X[0] + stageMemory[j][0];
    for (int i = 1; i < n; ++i) X[i] = X[i] + X[i - 1];
    stageMemory[j][0] = X[n - 1];
    const double scale = 400.0 / dspSampleRate;
    for (int i = 0; i < n; ++i) X[i] *= scale;
    dcBlocker.process(X, static_cast<std::size_t>(n), j);
}

void Vesk::declickFront(double* X, int n) {
    const int L = std::min(n - 1, block.ord);
    if (L < 0) {
        PLOGE << "declickFront len < 0!";
        return;
    }
    const double c = std::fabs(X[L]);
    for (int i = 0; i < L; ++i) X[i] = (static_cast<double>(i) / L) * clampSample(X[i], -c, c);
}

void Vesk::silenceDeclick(double* X, int j, int n) {
    const double w = std::fabs(lastOutput[j]);
    const int L = std::min(n, block.ord);
    for (int i = 0; i < L; ++i) X[i] = (1.0 - static_cast<double>(i) / L) * clampSample(X[i], -w, w);
}

void Vesk::applyFilterAtStage(int stage, double* const* X, int nch, int n) {
    const double mix = block.filterMix;
    const double mixTarget = block.filterMixTarget;
    if (mix == 0.0 && mixTarget == 0.0) return;
    if (block.filterPosition != stage) return;
    const auto count = static_cast<std::size_t>(n);
    double* ramp = scratchBuffers[1].getChanPtr(0);
    if (declickPending) {
        fillSmootherstep(ramp, count, 0.0, 1.0);
        for (int j = 0; j < nch; ++j) {
            for (int i = 0; i < n; ++i) X[j][i] *= ramp[i];
        }
    }
    if (mix == 1.0 && mixTarget == 1.0) {
        filterWithSmoothing(X, nch, n);
        return;
    }
    double* work[kNumChans] = {scratchBuffers[0].getChanPtr(0), filterScratch.getChanPtr(kSecondWorkCopy)};
    for (int j = 0; j < nch; ++j) std::copy_n(X[j], n, work[j]);
    filterWithSmoothing(work, nch, n);
    if (mix == mixTarget) {
        const double keep = 1.0 - mix;
        for (int j = 0; j < nch; ++j) {
            for (int i = 0; i < n; ++i) work[j][i] *= mix;
            for (int i = 0; i < n; ++i) X[j][i] *= keep;
        }
    } else {
        fillSmootherstep(ramp, count, mix, mixTarget);
        for (int j = 0; j < nch; ++j) {
            for (int i = 0; i < n; ++i) work[j][i] *= ramp[i];
        }
        for (int i = 0; i < n; ++i) ramp[i] = 1.0 - ramp[i];
        for (int j = 0; j < nch; ++j) {
            for (int i = 0; i < n; ++i) X[j][i] *= ramp[i];
        }
    }
    for (int j = 0; j < nch; ++j) {
        for (int i = 0; i < n; ++i) X[j][i] += work[j][i];
    }
}

void Vesk::filterWithSmoothing(double* const* samples, int nch, int count) {
    const double cutTarget = block.cutoffTarget;
    const double resTarget = block.resonanceTarget;
    const auto m = static_cast<std::size_t>(count);
    auto still = [&](const StateVariableFilter& F) { return F.fc == cutTarget && F.res == resTarget; };
    if (nch == 2 && still(filters[0]) && still(filters[1])) {
        StateVariableFilter::processPair(filters[0], samples[0], filters[1], samples[1], m);
        return;
    }
    // Two filters that start from the same cutoff, resonance and rate move through the same coefficients:
    // they are computed once and the channels run in one loop.
    const bool shared = nch == 2 && filters[0].fc == filters[1].fc && filters[0].res == filters[1].res &&
                        filters[0].fs == filters[1].fs;
    for (int j = 0; j < nch; ++j) {
        StateVariableFilter& F = filters[j];
        if (still(F)) {
            F.process(samples[j], m);
            continue;
        }
        if (m == 0) continue;
        double* g = filterScratch.getChanPtr(kCoefG);
        double* k = filterScratch.getChanPtr(kCoefK);
        double* h = filterScratch.getChanPtr(kCoefH);
        // the cutoffs go into g and the resonances into k; svfCoefficients turns them into coefficients
        if (F.fc == cutTarget) {
            std::fill_n(g, m, F.fc);
        } else {
            fillSmootherstep(g, m, F.fc, cutTarget);
        }
        if (F.res == resTarget) {
            std::fill_n(k, m, F.res);
        } else {
            fillSmootherstep(k, m, F.res, resTarget);
        }
        const double lastCutoff = g[m - 1];
        const double lastResonance = k[m - 1];
        svfCoefficients(g, k, h, m, F.fs);
        StateVariableFilter* other = shared && j == 0 ? &filters[1] : nullptr;
        StateVariableFilter::processMoving(F, samples[j], other, other ? samples[1] : nullptr, m, g, k, h);
        for (StateVariableFilter* f : {&F, other}) {
            if (!f) continue;
            f->res = lastResonance;
            f->k = k[m - 1];
            f->fc = lastCutoff;
            f->g = g[m - 1];
            f->h = h[m - 1];
        }
        if (other) break;
    }
}

// Non-finite input leaves NaN or infinity in the memories, which would spoil every later block; such a
// memory starts again from 0. Finite input never leaves one there.
void Vesk::forgetNonFiniteMemories() {
    for (int j = 0; j < kNumChans; ++j) {
        for (double& m : stageMemory[j]) {
            if (!std::isfinite(m)) m = 0.0;
        }
        if (!std::isfinite(lastOutput[j])) lastOutput[j] = 0.0;
        if (!std::isfinite(filters[j].s1) || !std::isfinite(filters[j].s2)) filters[j].clearState();
        if (!std::isfinite(dcBlocker.s1[j]) || !std::isfinite(dcBlocker.s2[j])) {
            dcBlocker.s1[j] = 0.0;
            dcBlocker.s2[j] = 0.0;
        }
    }
}

// ---------------------------------------------------------------- MIDI, editor messages and state

void Vesk::HandleMidiMessage(const iplug::IMidiMsg& msg) {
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
    if (!ui || !param) return;
    const double v = normalized ? value : param->ToNormalized(value);
    ui->ForControlWithParam(
        paramIdx, [v](iplug::igraphics::IControl& c, int valIdx) { c.SetValueFromDelegate(v, valIdx); });
}

void Vesk::OnUIClose() { ccMediator.OnEditorClose(); }

void Vesk::DrainProcessorToEditorQueues() {
    iplug::PluginBase::DrainProcessorToEditorQueues();
    ccMediator.OnEditorIdle();
}

namespace {
constexpr std::int32_t kStateVersion = VeskIdentity::kVersion;
constexpr double kStateParamCount = 15.0;
constexpr int kMaxStateParamCount = 1024;
} // namespace

bool Vesk::SerializeState(iplug::ByteChunk& chunk) const {
    PLOGD << "Serializing state";
    chunk.Put(&kStateVersion);
    PLOGD << "version " << VeskIdentity::kVersionMajor << "." << VeskIdentity::kVersionMinor << "."
          << VeskIdentity::kVersionPatch;
    plimo::midi_cc::mapper_serializer::serialize(ccMediator.mapper, chunk);
    bool ok = chunk.Put(&kStateParamCount) > 0;
    for (int i = 0; i < ParamCount && ok; ++i) {
        const double v = GetParam(i)->Value();
        ok = chunk.Put(&v) > 0;
    }
    // uiScale follows the open editor's draw scale (every resize is stored), and unlike the editor it
    // may be read from the thread that saves
    const double scale = uiScale.load();
    if (chunk.Put(&scale) <= 0) ok = false;
    return ok;
}

int Vesk::UnserializeState(const iplug::ByteChunk& chunk, int startPos) {
    PLOGD << "Unserializing state";
    std::int32_t version = 0;
    int pos = chunk.Get(&version, startPos);
    const auto v = static_cast<std::uint32_t>(version);
    PLOGD << "version " << (v >> 16) << "." << ((v >> 8) & 0xFF) << "." << (v & 0xFF);
    if (pos >= 0) {
        pos = plimo::midi_cc::mapper_serializer::unserialize(ccMediator.mapper, chunk, pos);
        // the controls belong to the editor thread: they show the new map at its next idle tick
        ccMediator.RequestMidiControllableUIUpdate();
    }
    pos = unserializeParams(chunk, pos);
    return unserializeUIScale(chunk, pos);
}

int Vesk::unserializeParams(const iplug::ByteChunk& chunk, int pos) {
    double count = 0.0;
    pos = chunk.Get(&count, pos);
    // the range test comes first: converting NaN or a value outside int32 is undefined
    const bool fitsInt = count > -2147483649.0 && count < 2147483648.0;
    const int n = fitsInt ? static_cast<int>(count) : -1;
    if (n < 0 || n > kMaxStateParamCount) {
        PLOGE << "unserializeParams: invalid param count in chunk: " << count;
        return -1;
    }
    for (int j = 0; j < n && pos >= 0 && chunk.Size() - pos >= static_cast<int>(sizeof(double)); ++j) {
        double value = 0.0;
        pos = chunk.Get(&value, pos);
        if (j < ParamCount) {
            if (std::isfinite(value)) GetParam(j)->Set(value);
        } else {
            PLOGD << "skipping param " << j;
        }
    }
    for (int i = 0; i < ParamCount; ++i) {
        OnParamChange(i, iplug::kPresetRecall, -1);
        OnParamChangeUI(i, iplug::kPresetRecall);
    }
    return pos;
}

int Vesk::unserializeUIScale(const iplug::ByteChunk& chunk, int pos) {
    double scale = 1.0;
    const int result = chunk.Get(&scale, pos);
    if (!(scale >= 0.0 && scale <= 20.0)) {
        PLOGE << "UI scale is garbage!";
        scale = 1.0;
    }
    uiScale.store(static_cast<float>(scale));
    uiScalePending.store(true);
    uiRefreshPending.store(true);
    return result;
}
