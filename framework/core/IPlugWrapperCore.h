// What every format wrapper needs, once: host parameter changes, bypass, host edits, state streams,
// block adaptation and the idle tick on the host's run loop. A format wrapper derives from it and only
// translates its interface.
#pragma once

#include "framework/core/BlockAdapter.h"
#include "framework/core/HostEditHandOver.h"
#include "framework/core/HostRunLoop.h"
#include "framework/core/IPlugAPIBase.h"
#include "framework/core/IPlugProcessor.h"
#include "framework/core/StateStream.h"
#include "framework/core/ThreadCheck.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace iplug {

// Use from a format wrapper (class IPlugFMT : public IPlugWrapperCore):
// - construct with the configuration and the format word ("VST3", "CLAP", "VST2"); the word reaches
//   GetAPIStr() and the log lines at run time;
// - implement SendHostEdit (tell the host one edit now, main thread); override AddHostEditToBlock to put
//   a value edited on the audio thread into the block's output (VST3 output parameter changes, CLAP
//   output events);
// - in the format's process call: open an AudioThreadScope first, then ApplyHostParamChange for every
//   host parameter point and HandleMidiMessage for MIDI, then ProcessHostBlock with the host buffers;
// - outside a block: SetParamFromHost (a host's main-thread set), SetBypassed / IsBypassed;
// - at setup: PrepareProcessing(maxFrames) on the main thread (buffers are never grown while processing);
// - save / restore: WriteState / ReadState with the host stream's write / read as a callable;
// - run loop: AttachRunLoop with the format's HostRunLoop adapter when the host offers one (the idle
//   tick runs on it, one timer at most), DetachRunLoop when the host withdraws it; GetRunLoop for the
//   editor. Without a run loop the format drives OnIdleTick itself (or not at all).
// Host edits made inside an AudioThreadScope go to AddHostEditToBlock and are coalesced per parameter in
// a HostEditHandOver that the idle tick (DrainProcessorToEditorQueues) delivers through SendHostEdit;
// edits on other threads go to SendHostEdit at once.
class IPlugWrapperCore : public IPlugAPIBase, public IPlugProcessor {
public:
    using HostEditKind = HostEditHandOver::Kind;

    // Frames the block buffers hold until PrepareProcessing.
    static constexpr int kDefaultBlockFrames = kDefaultBlockSize;

    // Main thread; throws std::bad_alloc when memory runs out.
    IPlugWrapperCore(const Config& config, const char* formatWord);
    ~IPlugWrapperCore() override;

    // Host edit notifications (see above). Thread of the edit; must not allocate.
    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;

    // Any thread.
    bool IsBypassed() const { return mBypassed.load(std::memory_order_relaxed); }

    // The run loop attached by the format, or null. Main thread.
    HostRunLoop* GetRunLoop() const { return mRunLoop.get(); }
    bool HasIdleTimer() const { return mIdleTimer != 0; }

protected:
    // Marks the current thread as inside this instance's process call for its lifetime. Where thread
    // checks are compiled in, a second thread entering while one is inside fails the check: no host runs
    // two process (or flush) calls of one instance at once.
    class AudioThreadScope {
    public:
        explicit AudioThreadScope(const IPlugWrapperCore& core);
        ~AudioThreadScope();
        AudioThreadScope(const AudioThreadScope&) = delete;
        AudioThreadScope& operator=(const AudioThreadScope&) = delete;

    private:
        const IPlugWrapperCore& mCore;
        const IPlugWrapperCore* mPrevious;
        bool mEntered = false;
    };

    // True inside an AudioThreadScope of this instance on the calling thread.
    bool InAudioThread() const;
    // Thread check of a call no host makes from inside the instance's own process call (a main-thread
    // call reached through a host callback made while processing). call names the entry point.
    void CheckOutsideProcess(const char* call) const { VESK_CHECK_THREAD(!InAudioThread(), call); }

    // --- format hooks

    // Tells the host one edit now. Main thread (idle tick, or an edit made there). normalizedValue is
    // meaningful for HostEditKind::Value only.
    virtual void SendHostEdit(HostEditKind kind, int paramIdx, double normalizedValue) = 0;
    // A value edited inside the current block, for the block's output. Audio thread, must not
    // allocate. Default: nothing.
    virtual void AddHostEditToBlock(int paramIdx, double normalizedValue);

    // Drains the coalesced audio-thread edits into SendHostEdit. Idle-tick thread.
    void DrainProcessorToEditorQueues() override;

    // --- for the format wrapper

    // A host parameter point inside a block: sets the parameter (clamped to 0..1), calls
    // OnParamChange(paramIdx, kHost, sampleOffset) and hands the value to the editor
    // (SendParameterValueFromAPI: the open editor shows it from the next idle tick). False for a bad
    // index or a non-finite value. Audio thread, must not allocate.
    bool ApplyHostParamChange(int paramIdx, double normalized, int sampleOffset);
    // The same with the parameter's plain value (clamped and stepped by the parameter), for formats whose
    // hosts send plain values (CLAP). Audio thread, must not allocate.
    bool ApplyHostParamValue(int paramIdx, double plain, int sampleOffset);
    // A host's set outside a block: as ApplyHostParamChange without a sample offset, then
    // OnParamChangeUI(paramIdx, kHost). Main thread.
    bool SetParamFromHost(int paramIdx, double normalized);
    // Any thread.
    void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }

    // Sets the block size and sizes the block buffers for maxFrames, at most kMaxBlockFrames (a longer
    // host block runs in pieces); false (nothing changed) for a non-positive size or when memory runs
    // out. Main thread, while not processing.
    bool PrepareProcessing(int maxFrames);
    // Runs one host block (see BlockAdapter). Audio thread, no allocation.
    void ProcessHostBlock(const BlockAdapter::HostBlock& block) {
        mBlocks.Process(*this, block, IsBypassed());
    }
    int PreparedFrames() const { return mBlocks.PreparedFrames(); }

    // Save: SerializeState, then (withBypass) an int32 bypass flag, written through write (see
    // StateStream::WriteAll). Main thread.
    template <class Write> bool WriteState(Write&& write, bool withBypass) const {
        ByteChunk chunk;
        if (!SerializeState(chunk)) return false;
        if (withBypass) {
            const std::int32_t bypass = IsBypassed() ? 1 : 0;
            chunk.Put(&bypass);
        }
        return StateStream::WriteAll(chunk, write);
    }
    // Restore: reads the stream to its end (see StateStream::ReadAll), then UnserializeState and
    // (withBypass) the bypass flag; a state that ends with the chunk (saved by a format that keeps no
    // flag) restores with bypass off. The open editor shows the values from the next idle tick. False
    // when the stream failed or the state does not fit. Main thread.
    template <class Read> bool ReadState(Read&& read, bool withBypass) {
        ByteChunk chunk;
        if (!StateStream::ReadAll(chunk, read)) return false;
        return restoreState(chunk, withBypass);
    }

    // Takes the run loop and starts the idle tick on it (an earlier run loop is detached first).
    // Main thread.
    void AttachRunLoop(std::unique_ptr<HostRunLoop> runLoop);
    // Stops the idle tick and releases the run loop. Main thread.
    void DetachRunLoop();

    HostEditHandOver& HostEdits() { return mHostEdits; }

private:
    void hostEdit(HostEditKind kind, int paramIdx, double normalizedValue);
    bool restoreState(const ByteChunk& chunk, bool withBypass);

    std::atomic<bool> mBypassed{false};
    HostEditHandOver mHostEdits;
    BlockAdapter mBlocks;
    std::unique_ptr<HostRunLoop> mRunLoop;
    int mIdleTimer = 0;
    mutable std::atomic<std::thread::id> mProcessCaller{}; // inside an AudioThreadScope (thread checks)
};

} // namespace iplug
