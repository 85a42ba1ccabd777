#include "plugin/Vesk.h"

#include "framework/core/ScopedFlushToZero.h"
#include "plimo/BuildInfo.h"
#include "plimo/midi_cc/mapper_serializer.h"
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
      instanceNumber(instanceCounter.fetch_add(1)),
      logger([this] { return instanceNumber; }, [this] { return blockCounter.load(); }),
      hostInfo(this, &Vesk::requestUIRefresh),
      ccMediator(this) {
    setPlugProduct(GetAPIStr());
    logBuildInfo();
    shapeScratch(scratchBuffers, wetBuffer, filterScratch, kScratchFrames);
    // every value differs from the first values read
    paramValues.fill(std::numeric_limits<double>::quiet_NaN());
    initializeParams();
    for (int i = 0; i < ParamCount; ++i) params[i] = GetParam(i);
    mMakeGraphicsFunc = [this] { return createEditorGraphics(); };
    initializeLayout();
    outputClipper.setCeilingDb(12.0);
    outputClipper.setKneeDb(12.0);
    dcBlocker.setMode(SvfMode::HighPass);
    dcBlocker.setCutoff(20.0);
}

Vesk::~Vesk() {
    delete preparedScratch.exchange(nullptr);
    delete retiredScratch.exchange(nullptr);
}

void Vesk::shapeScratch(plimo::AudioBuffer (&scratch)[3], plimo::AudioBuffer& wet, plimo::AudioBuffer& filter,
                        std::uint64_t frames) {
    for (auto& b : scratch) {
        b.setNumChannels(1);
        b.setNumFrames(frames);
    }
    wet.setNumFrames(frames);
    filter.setNumChannels(kFilterScratchChannels);
    filter.setNumFrames(frames);
}

Vesk::ScratchSet::ScratchSet(std::uint64_t frames) { shapeScratch(scratch, wet, filter, frames); }

void Vesk::prepareScratch() {
    const int announced = GetBlockSize();
    if (announced <= 0) return;
    const std::uint64_t frames =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(announced), kMaxScratchFrames);
    // a restart on the audio thread between blocks never gets here: only a new announcement does
    if (frames <= scratchFramesPrepared.load()) return;
    freeRetiredScratch();
    try {
        delete preparedScratch.exchange(new ScratchSet(frames), std::memory_order_acq_rel);
        scratchFramesPrepared.store(frames);
    } catch (const std::bad_alloc&) {
        PLOGE << "no memory for blocks of " << frames << " frames: longer blocks run in pieces of "
              << scratchFramesPrepared.load();
    }
}

void Vesk::freeRetiredScratch() { delete retiredScratch.exchange(nullptr, std::memory_order_acquire); }

void Vesk::takePreparedScratch() {
    // the buffers it replaces wait to be freed off the audio thread; until they are, it waits too
    if (retiredScratch.load(std::memory_order_acquire)) return;
    ScratchSet* prepared = preparedScratch.exchange(nullptr, std::memory_order_acq_rel);
    if (!prepared) return;
    for (int i = 0; i < 3; ++i) std::swap(scratchBuffers[i], prepared->scratch[i]);
    std::swap(wetBuffer, prepared->wet);
    std::swap(filterScratch, prepared->filter);
    retiredScratch.store(prepared, std::memory_order_release);
}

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

// ---------------------------------------------------------------- parameters

double Vesk::compressionAmountToA(double x) {
    const double exponent = std::log10(40000.0);
    return 40000.0 * std::pow(0.1 + (1.0 - 0.1) * x, exponent);
}

void Vesk::OnParamChange(int paramIdx, iplug::ParamChangeSource, int) {
    if (paramIdx < 0 || paramIdx >= ParamCount) {
        PLOGD << "unknown param idx: " << paramIdx;
        return;
    }
    if (paramIdx != ParamOrder && paramIdx != ParamMixMode) return;
    std::atomic<double>& reported = paramIdx == ParamOrder ? reportedOrder : reportedMixMode;
    const double v = GetParam(paramIdx)->Value();
    if (reported.exchange(v) != v) uiRefreshPending.store(true);
}

// ---------------------------------------------------------------- lifecycle

void Vesk::ResetProcessing() {
    // the host announces its largest block before the restart (processing setup, activation)
    prepareScratch();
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
    const ParamValues values = currentParamValues();
    for (int i = 0; i < ParamCount; ++i) restartValues[i].store(values[i], std::memory_order_relaxed);
    restartSampleRate.store(rate, std::memory_order_relaxed);
    restartPending.store(true, std::memory_order_release);

    uiRefreshPending.store(true);
}

void Vesk::PollUIRefresh() {
    freeRetiredScratch();
    if (auto* processLogger = plog::get<0>()) processLogger->deliverHandedOver();
    const bool deferred = editorRefreshDeferred.exchange(false, std::memory_order_acq_rel);
    if (uiRefreshPending.exchange(false) || deferred) refreshUI();
}

void Vesk::OnActivationChange(bool) { PollUIRefresh(); }

void Vesk::requestUIRefresh() { uiRefreshPending.store(true); }

// ---------------------------------------------------------------- audio thread

void Vesk::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) {
    // One block: settingsForBlock carries out a restart handed over, reads the parameter values once and
    // applies what their changes do to the filters; takePreparedScratch takes larger buffers; then the
    // block runs in pieces the buffers hold, each through processPiece with the same settings: a work copy
    // of the inputs, processChannels (the chain stage by stage over the channels), mixWetAndDry, the
    // post-mix filter, the clipper into the outputs (written last, so inputs that share memory with them
    // stay intact until then), finishRamps and forgetNonFiniteMemories.
    iplug::ScopedFlushToZero flushToZero;
    plog::AudioThreadScope audioThread(instanceNumber, &blockCounter);
    const int n = std::max(nFrames, 0);
    const BlockSettings& s = settingsForBlock();
    blockCounter.fetch_add(1);
    hostInfo.updateBufSize(static_cast<std::uint64_t>(n));
    takePreparedScratch();
    const int piece = static_cast<int>(
        std::min({scratchBuffers[0].getNumFrames(), wetBuffer.getNumFrames(), filterScratch.getNumFrames()}));
    const int nch = piece == 0 ? 0 : connectedChannels(inputs, outputs, n);
    int done = 0;
    do {
        const int m = std::min(n - done, piece);
        double* in[kNumChans] = {};
        double* out[kNumChans] = {};
        for (int c = 0; c < nch; ++c) {
            in[c] = inputs[c] + done;
            out[c] = outputs[c] + done;
        }
        processPiece(s, in, out, nch, m);
        done += m;
    } while (done < n && piece > 0);
}

const Vesk::BlockSettings& Vesk::settingsForBlock() {
    // a plain look first: the exchange, a locked instruction, only when a restart waits
    if (restartPending.load(std::memory_order_relaxed) &&
        restartPending.exchange(false, std::memory_order_acquire))
        restart();
    const ParamValues values = currentParamValues();
    if (values == paramValues) return settings;
    const BlockSettings before = settings;
    readParamValues(values);
    applyFilterChanges(before);
    return settings;
}

Vesk::ParamValues Vesk::currentParamValues() const {
    ParamValues values;
    for (int i = 0; i < ParamCount; ++i) values[i] = params[i]->Value();
    return values;
}

void Vesk::restart() {
    ParamValues values;
    for (int i = 0; i < ParamCount; ++i) values[i] = restartValues[i].load(std::memory_order_relaxed);
    readParamValues(values);
    sampleRate = usableSampleRate(restartSampleRate.load(std::memory_order_relaxed), sampleRate);
    for (Ramp* r : {&aPre, &aPost, &aExtra, &dryGain, &wetGain, &filterMix}) r->jumpTo(r->to());
    for (auto& ch : stageMemory) std::fill(std::begin(ch), std::end(ch), 0.0);
    std::fill(std::begin(lastOutput), std::end(lastOutput), 0.0);
    declickPending = true;
    for (auto& f : filters) {
        f.setSampleRate(sampleRate);
        f.setCutoff(settings.cutoff);
        f.setResonance(settings.resonance);
        f.setMode(settings.filterMode);
        f.clearState();
    }
    dcBlocker.clearState();
    dcBlocker.setSampleRate(sampleRate);
}

void Vesk::readParamValues(const ParamValues& v) {
    auto changed = [&](std::initializer_list<int> indexes) {
        for (int i : indexes) {
            if (v[i] != paramValues[i]) return true;
        }
        return false;
    };
    // the compander targets take a power each: new ones only when what they are made of changed
    if (changed({ParamCompressionAmnt, ParamCompStages, ParamSoftness, ParamOrder})) {
        const double comp = v[ParamCompressionAmnt];
        const double w = v[ParamOrder] <= 0.0 ? 1.0 - v[ParamSoftness] : v[ParamSoftness];
        aPost.setTarget(compressionAmountToA(comp * w));
        aPre.setTarget(compressionAmountToA(comp * (1.0 - w)));
        aExtra.setTarget(v[ParamCompStages] != 0.0 ? compressionAmountToA(comp) : 1.0);
    }
    paramValues = v;

    BlockSettings& s = settings;
    s.order = std::clamp(static_cast<int>(v[ParamOrder]), -1, kMaxOrder);
    s.compStagesX2 = v[ParamCompStages] != 0.0;
    s.debrick = v[ParamDebrick];
    if (static_cast<MixMode>(static_cast<int>(v[ParamMixMode])) == MixMode::Joint) {
        dryGain.setTarget(1.0 - v[ParamMix]);
        wetGain.setTarget(v[ParamMix]);
    } else {
        dryGain.setTarget(v[ParamDry]);
        wetGain.setTarget(v[ParamWet]);
    }
    switch (static_cast<WetPolarity>(static_cast<int>(v[ParamWetPolarity]))) {
    case WetPolarity::Auto: s.polarity = s.order < 2 ? 1.0 : -1.0; break;
    case WetPolarity::Minus: s.polarity = -1.0; break;
    default: s.polarity = 1.0; break;
    }
    s.filterPosition = static_cast<int>(v[ParamFltPosition]);
    const double passType = v[ParamFltPassType];
    s.filterMode = passType == 0.0   ? SvfMode::LowPass
                   : passType == 1.0 ? SvfMode::BandPass
                                     : SvfMode::HighPass;
    s.cutoff = v[ParamFltHz];
    s.resonance = v[ParamFltRes] * 0.99;
    filterMix.setTarget(v[ParamFltMix]);
}

void Vesk::applyFilterChanges(const BlockSettings& before) {
    const BlockSettings& s = settings;
    if (before.order >= 0 && s.order < 0) dcBlocker.clearState();
    const auto postDelta = static_cast<int>(FilterPosition::PostDelta);
    const bool toPostDelta = before.filterPosition != postDelta && s.filterPosition == postDelta;
    // a filter resting at mix 0 keeps its mode; the filter mix rising from 0 starts it afresh at its targets
    const bool resting = filterMix.from() == 0.0 && filterMix.to() == 0.0;
    const bool reinit = filterMix.from() == 0.0 && filterMix.to() > 0.0;
    for (auto& f : filters) {
        if (!resting) f.setMode(s.filterMode);
        if (reinit) {
            f.setCutoff(s.cutoff);
            f.setResonance(s.resonance);
        }
        if (reinit || toPostDelta) f.clearState();
    }
}

int Vesk::connectedChannels(iplug::sample** inputs, iplug::sample** outputs, int n) const {
    if (!inputs || !outputs) return 0;
    const int nch = static_cast<int>(
        std::min<std::uint64_t>({hostInfo.getInputChans(), hostInfo.getOutputChans(), kNumChans}));
    // channels without memory are not processed
    for (int c = 0; c < nch; ++c) {
        if (n > 0 && (!inputs[c] || !outputs[c])) return c;
    }
    return nch;
}

void Vesk::processPiece(const BlockSettings& s, double* const* inputs, double* const* outputs, int nch,
                        int n) {
    if (declickPending) PLOGD << "declickFront";
    double* wet[kNumChans] = {wetBuffer.getChanPtr(0), wetBuffer.getChanPtr(1)};
    for (int c = 0; c < nch; ++c) std::copy_n(inputs[c], n, wet[c]);
    processChannels(s, wet, nch, n);
    declickPending = false;
    mixWetAndDry(s, inputs, wet, nch, n);
    applyFilterAtStage(s, FilterPosition::PostMix, wet, nch, n);
    // the output clipper writes the outputs
    for (int c = 0; c < nch; ++c)
        kernels.softClip(outputClipper, wet[c], outputs[c], static_cast<std::size_t>(n));
    finishRamps();
    forgetNonFiniteMemories();
}

void Vesk::processChannels(const BlockSettings& s, double* const* X, int nch, int n) {
    // Stage by stage over the channels, each channel exactly as if it ran alone: the filter inserts then
    // run both channels' recursions in one loop.
    const int ord = s.order;
    const auto count = static_cast<std::size_t>(n);
    const double debrickGain =
        (ord >= 1 && s.debrick > 0.0) ? s.debrick / std::ldexp(1.0, ord) + (1.0 - s.debrick) : 1.0;
    const double sampleRateGain =
        sampleRate == kReferenceRate ? 1.0 : std::pow(sampleRate / kReferenceRate, ord);
    for (int j = 0; j < nch; ++j) {
        aLawCompressRamped(X[j], count, aPre.from(), aPre.to());
        if (ord >= 1) {
            differentiate(s, j, X[j], n, sampleRateGain);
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
    applyFilterAtStage(s, FilterPosition::PostDelta, X, nch, n);
    for (int j = 0; j < nch; ++j) kernels.aLawCompressRamped(X[j], count, aPost.from(), aPost.to());
    applyFilterAtStage(s, FilterPosition::PostComp, X, nch, n);
    for (int j = 0; j < nch; ++j) {
        // x1 keeps one A for the block
        if (s.compStagesX2) {
            kernels.aLawCompressRamped(X[j], count, aExtra.from(), aExtra.to());
        } else {
            kernels.aLawCompress(X[j], aExtra.from(), count);
        }
    }
    applyFilterAtStage(s, FilterPosition::PostWet, X, nch, n);
}

void Vesk::differentiate(const BlockSettings& s, int j, double* X, int n, double sampleRateGain) {
    // a NaN memory counts as not 0
    const bool silent = n > 0 && X[0] == 0.0 && X[n - 1] == 0.0 && !(stageMemory[j][0] == 0.0);
    kernels.differenceStages(X, static_cast<std::size_t>(n), stageMemory[j], s.order);
    if (sampleRateGain != 1.0) {
        for (int i = 0; i < n; ++i) X[i] *= sampleRateGain;
    }
    if (declickPending) declickFront(s.order, X, n);
    if (silent) silenceDeclick(s.order, X, j, n);
}

void Vesk::integrate(int j, double* X, int n) {
    if (n == 0) return;
    X[0] = X[0] + stageMemory[j][0];
    for (int i = 1; i < n; ++i) X[i] = X[i] + X[i - 1];
    stageMemory[j][0] = X[n - 1];
    const double scale = 400.0 / sampleRate;
    for (int i = 0; i < n; ++i) X[i] *= scale;
    dcBlocker.process(X, static_cast<std::size_t>(n), j);
}

void Vesk::declickFront(int ord, double* X, int n) {
    const int L = std::min(n - 1, ord);
    if (L < 0) {
        PLOGE << "declickFront len < 0!";
        return;
    }
    const double c = std::fabs(X[L]);
    for (int i = 0; i < L; ++i) X[i] = (static_cast<double>(i) / L) * clampSample(X[i], -c, c);
}

void Vesk::silenceDeclick(int ord, double* X, int j, int n) {
    const double w = std::fabs(lastOutput[j]);
    const int L = std::min(n, ord);
    for (int i = 0; i < L; ++i) X[i] = (1.0 - static_cast<double>(i) / L) * clampSample(X[i], -w, w);
}

void Vesk::mixWetAndDry(const BlockSettings& s, double* const* dry, double* const* wet, int nch, int n) {
    // the wet signal takes its gain and polarity; the dry copy is the untouched input, scaled as it is added
    double* gains = scratchBuffers[1].getChanPtr(0);
    if (!wetGain.moving()) {
        const double g = s.polarity * wetGain.to();
        for (int c = 0; c < nch; ++c) {
            for (int i = 0; i < n; ++i) wet[c][i] *= g;
        }
    } else {
        wetGain.fillLinear(gains, n, s.polarity);
        for (int c = 0; c < nch; ++c) {
            for (int i = 0; i < n; ++i) wet[c][i] *= gains[i];
        }
    }
    if (!dryGain.moving()) {
        const double g = dryGain.to();
        for (int c = 0; c < nch; ++c) {
            for (int i = 0; i < n; ++i) wet[c][i] += dry[c][i] * g;
        }
    } else {
        dryGain.fillLinear(gains, n, 1.0);
        for (int c = 0; c < nch; ++c) {
            for (int i = 0; i < n; ++i) wet[c][i] += dry[c][i] * gains[i];
        }
    }
}

void Vesk::applyFilterAtStage(const BlockSettings& s, FilterPosition stage, double* const* X, int nch,
                              int n) {
    const double mix = filterMix.from();
    const double mixTarget = filterMix.to();
    if (mix == 0.0 && mixTarget == 0.0) return;
    if (s.filterPosition != static_cast<int>(stage)) return;
    const auto count = static_cast<std::size_t>(n);
    double* ramp = scratchBuffers[1].getChanPtr(0);
    if (declickPending) {
        fillSmootherstep(ramp, count, 0.0, 1.0);
        for (int j = 0; j < nch; ++j) {
            for (int i = 0; i < n; ++i) X[j][i] *= ramp[i];
        }
    }
    if (mix == 1.0 && mixTarget == 1.0) {
        filterWithSmoothing(s, X, nch, n);
        return;
    }
    double* work[kNumChans] = {scratchBuffers[0].getChanPtr(0), filterScratch.getChanPtr(kSecondWorkCopy)};
    for (int j = 0; j < nch; ++j) std::copy_n(X[j], n, work[j]);
    filterWithSmoothing(s, work, nch, n);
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

void Vesk::filterWithSmoothing(const BlockSettings& s, double* const* samples, int nch, int n) {
    const double cutTarget = s.cutoff;
    const double resTarget = s.resonance;
    const auto count = static_cast<std::size_t>(n);
    auto still = [&](const StateVariableFilter& F) { return F.fc == cutTarget && F.res == resTarget; };
    if (nch == 2 && still(filters[0]) && still(filters[1])) {
        StateVariableFilter::processPair(filters[0], samples[0], filters[1], samples[1], count);
        return;
    }
    // Two filters that start from the same cutoff, resonance and rate move through the same coefficients:
    // they are computed once and the channels run in one loop.
    const bool shared = nch == 2 && filters[0].fc == filters[1].fc && filters[0].res == filters[1].res &&
                        filters[0].fs == filters[1].fs;
    for (int j = 0; j < nch; ++j) {
        StateVariableFilter& F = filters[j];
        if (still(F)) {
            F.process(samples[j], count);
            continue;
        }
        if (count == 0) continue;
        double* g = filterScratch.getChanPtr(kCoefG);
        double* k = filterScratch.getChanPtr(kCoefK);
        double* h = filterScratch.getChanPtr(kCoefH);
        // the cutoffs go into g and the resonances into k; svfCoefficients turns them into coefficients
        if (F.fc == cutTarget) {
            std::fill_n(g, count, F.fc);
        } else {
            fillSmootherstep(g, count, F.fc, cutTarget);
        }
        if (F.res == resTarget) {
            std::fill_n(k, count, F.res);
        } else {
            fillSmootherstep(k, count, F.res, resTarget);
        }
        const double lastCutoff = g[count - 1];
        const double lastResonance = k[count - 1];
        kernels.svfCoefficients(g, k, h, count, F.fs);
        StateVariableFilter* other = shared && j == 0 ? &filters[1] : nullptr;
        StateVariableFilter::processMoving(F, samples[j], other, other ? samples[1] : nullptr, count, g, k,
                                           h);
        for (StateVariableFilter* f : {&F, other}) {
            if (!f) continue;
            f->res = lastResonance;
            f->k = k[count - 1];
            f->fc = lastCutoff;
            f->g = g[count - 1];
            f->h = h[count - 1];
        }
        if (other) break;
    }
}

void Vesk::finishRamps() {
    for (Ramp* r : {&aPre, &aPost, &aExtra, &dryGain, &wetGain, &filterMix}) r->finish();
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
    plog::AudioThreadScope audioThread(instanceNumber, &blockCounter);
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
