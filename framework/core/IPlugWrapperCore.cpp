/*
 * Sorts host edits by thread. A thread-local pointer, set by AudioThreadScope, tells which
 * instance's process call runs on the current thread. Edits made inside that scope go to the block
 * output and the hand-over, which DrainProcessorToEditorQueues sends on the idle tick; edits on
 * other threads go to SendHostEdit at once. Host parameter changes end in ApplyHostParamValue,
 * which sets the parameter, notifies the plug-in and forwards the stored value to the editor.
 * Restore reads the plug-in state, then an optional trailing bypass flag. The run loop owns the
 * idle timer, which is started on attach and stopped on detach.
 */
#include "framework/core/IPlugWrapperCore.h"

#include "plog/Log.h"

#include <algorithm>
#include <cmath>

namespace iplug {

namespace {

// The instance whose process call runs on this thread, if any.
thread_local const IPlugWrapperCore* processingInstance = nullptr;

} // namespace

// Keeps the previous pointer so a scope opened for another instance on the same thread restores it
// on exit.
IPlugWrapperCore::AudioThreadScope::AudioThreadScope(const IPlugWrapperCore& core)
    : mCore(core), mPrevious(processingInstance) {
    processingInstance = &core;
    if constexpr (ThreadCheck::kEnabled) {
        std::thread::id inside;
        // Claims the instance when no thread holds it; on failure, inside receives the holder, and
        // the check passes only when that holder is this thread (a nested scope), with mEntered
        // left false.
        mEntered = core.mProcessCaller.compare_exchange_strong(inside, std::this_thread::get_id());
        VESK_CHECK_THREAD(mEntered || inside == std::this_thread::get_id(),
                          "process (while another thread processes the instance)");
    }
}

IPlugWrapperCore::AudioThreadScope::~AudioThreadScope() {
    // Only the scope that claimed the instance releases it, so a nested scope does not clear the
    // outer scope's claim.
    if (mEntered) mCore.mProcessCaller.store(std::thread::id());
    processingInstance = mPrevious;
}

IPlugWrapperCore::IPlugWrapperCore(const Config& config, const char* formatWord)
    : IPlugAPIBase(config), IPlugProcessor(config), mHostEdits(config.nParams), mBlocks(kDefaultBlockFrames) {
    // The format word is module-wide, so the last constructed wrapper sets it for every instance.
    SetAPIStr(formatWord);
    // connected until the first block says otherwise
    SetChannelConnections(kInput, 0, kMaxChannels, true);
    SetChannelConnections(kOutput, 0, kMaxChannels, true);
}

IPlugWrapperCore::~IPlugWrapperCore() { DetachRunLoop(); }

// True only on the thread that opened a scope, and only for this instance.
bool IPlugWrapperCore::InAudioThread() const { return processingInstance == this; }

void IPlugWrapperCore::AddHostEditToBlock(int, double) {}

void IPlugWrapperCore::hostEdit(HostEditKind kind, int paramIdx, double normalizedValue) {
    if (!InAudioThread()) {
        SendHostEdit(kind, paramIdx, normalizedValue);
        return;
    }
    switch (kind) {
    case HostEditKind::Begin: mHostEdits.Begin(paramIdx); break;
    case HostEditKind::Value:
        // The value goes both into the block output and into the hand-over, so the idle tick also
        // reports it to the host.
        AddHostEditToBlock(paramIdx, normalizedValue);
        mHostEdits.Value(paramIdx, normalizedValue);
        break;
    case HostEditKind::End: mHostEdits.End(paramIdx); break;
    }
}

void IPlugWrapperCore::BeginInformHostOfParamChange(int paramIdx) {
    hostEdit(HostEditKind::Begin, paramIdx, 0.0);
}

void IPlugWrapperCore::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    hostEdit(HostEditKind::Value, paramIdx, normalizedValue);
}

void IPlugWrapperCore::EndInformHostOfParamChange(int paramIdx) {
    hostEdit(HostEditKind::End, paramIdx, 0.0);
}

void IPlugWrapperCore::DrainProcessorToEditorQueues() {
    mHostEdits.Drain(
        [this](HostEditKind kind, int paramIdx, double value) { SendHostEdit(kind, paramIdx, value); });
}

bool IPlugWrapperCore::ApplyHostParamChange(int paramIdx, double normalized, int sampleOffset) {
    const IParam* param = GetParam(paramIdx);
    // A null parameter (bad index) or NaN/infinity is refused before clamping; out-of-range values
    // clamp, e.g. 1.2 becomes 1.0.
    if (!param || !std::isfinite(normalized)) return false;
    return ApplyHostParamValue(paramIdx, param->FromNormalized(std::clamp(normalized, 0.0, 1.0)),
                               sampleOffset);
}

bool IPlugWrapperCore::ApplyHostParamValue(int paramIdx, double plain, int sampleOffset) {
    IParam* param = GetParam(paramIdx);
    if (!param || !std::isfinite(plain)) return false;
    param->Set(plain);
    OnParamChange(paramIdx, kHost, sampleOffset);
    // the open editor shows it from the next idle tick, on its own thread
    SendParameterValueFromAPI(paramIdx, param->GetNormalized());
    return true;
}

bool IPlugWrapperCore::SetParamFromHost(int paramIdx, double normalized) {
    // An offset of -1 marks a set with no position inside a block.
    if (!ApplyHostParamChange(paramIdx, normalized, -1)) return false;
    OnParamChangeUI(paramIdx, kHost);
    return true;
}

bool IPlugWrapperCore::PrepareProcessing(int maxFrames) {
    if (maxFrames <= 0) return false;
    // e.g. a host announcing 100000 frames gets buffers of 65536, and longer blocks run in pieces.
    const int frames = std::min(maxFrames, kMaxBlockFrames);
    // The block size changes only after the buffers are ready, so a failure leaves both as they
    // were.
    if (!mBlocks.Prepare(frames)) return false;
    SetBlockSize(frames);
    return true;
}

bool IPlugWrapperCore::restoreState(const ByteChunk& chunk, bool withBypass) {
    const int pos = UnserializeState(chunk, 0);
    // a state that does not fit still sets what it holds before the fault
    SendAllParameterValuesFromAPI();
    // The parameters read before a fault are already set and sent by this point, even though false
    // is returned.
    if (pos < 0) return false;
    if (!withBypass) return true;
    // A state that ends with the plug-in's chunk was saved by a format without the flag (CLAP).
    if (pos == chunk.Size()) {
        SetBypassed(false);
        return true;
    }
    std::int32_t bypass = 0;
    // A flag cut short fails the restore, although the parameters were already applied.
    if (chunk.Get(&bypass, pos) < 0) return false;
    SetBypassed(bypass != 0);
    return true;
}

void IPlugWrapperCore::AttachRunLoop(std::unique_ptr<HostRunLoop> runLoop) {
    // Detaching first stops the old timer on its own loop before that loop is replaced.
    DetachRunLoop();
    if (!runLoop) return;
    mRunLoop = std::move(runLoop);
    mIdleTimer = mRunLoop->StartTimer(kIdleTickIntervalMs, [this] { OnIdleTick(); });
    // A timer id of 0 means the loop refused it; HasIdleTimer then reports false.
    if (mIdleTimer == 0) PLOGW << "the host's run loop refused the idle timer";
}

void IPlugWrapperCore::DetachRunLoop() {
    // The timer is stopped before the loop is released, because the id belongs to that loop.
    if (mRunLoop && mIdleTimer != 0) mRunLoop->StopTimer(mIdleTimer);
    mIdleTimer = 0;
    mRunLoop.reset();
}

} // namespace iplug
