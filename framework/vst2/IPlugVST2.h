// VST 2.4 wrapper: the effect record a host drives, translated onto the framework's hooks.
#pragma once

#include "framework/core/ByteChunk.h"
#include "framework/core/IPlugAPIBase.h"
#include "framework/core/IPlugProcessor.h"
#include "framework/core/InstanceInfo.h"
#include "framework/core/SPSCQueue.h"
#include "framework/vst2/PresetSlot.h"
#include "framework/vst2/Vst2Interface.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace iplug {

// Threads: the constructing thread is the main thread. setParameter and getParameter may come from any
// thread. processReplacing, processDoubleReplacing and the event opcode come from the audio thread;
// MIDI events are kept (fixed capacity) until the next process call and handed over at its start.
// Host edit notifications made inside processing are kept per parameter (the latest value) until the
// main thread's next call into the wrapper, which tells the host one begin-edit, automate and end-edit
// per changed parameter; those made on the main thread reach the host at once.
class IPlugVST2 : public IPlugAPIBase, public IPlugProcessor {
public:
    static constexpr int kMaxMidiEvents = 1024;

    IPlugVST2(const InstanceInfo& info, const Config& config);
    ~IPlugVST2() override;

    // The record the entry hands to the host; the host's close request deletes this object.
    AEffect& GetAEffect() { return mAEffect; }
    // One slot per preset of the configuration, none filled at construction. Main thread.
    std::vector<PresetSlot>& GetPresetSlots() { return mPresets; }
    int GetCurrentPresetIdx() const { return mCurrentPreset; }

    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;

protected:
    // Edits queued inside processing reach the host here. Main thread.
    void DrainProcessorToEditorQueues() override;

private:
    // The latest value of a parameter edited inside processing, not yet told to the host.
    struct PendingEdit {
        std::atomic<float> value{0.0f};
        std::atomic<bool> pending{false};
    };

    static VstIntPtr dispatcherProc(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr,
                                    float opt);
    static void processProc(AEffect* effect, float** inputs, float** outputs, int frames);
    static void processReplacingProc(AEffect* effect, float** inputs, float** outputs, int frames);
    static void processDoubleReplacingProc(AEffect* effect, double** inputs, double** outputs, int frames);
    static void setParameterProc(AEffect* effect, int index, float value);
    static float getParameterProc(AEffect* effect, int index);

    VstIntPtr dispatch(int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr callHost(int opcode, int index, VstIntPtr value, void* ptr, float opt) const;
    bool onMainThread() const { return std::this_thread::get_id() == mMainThread; }
    // The idle tick, at most every kIdleTickIntervalMs, driven by the host's calls on the main thread.
    void idleFromMainThread();

    // --- parameters, programs and state (main thread)
    VstIntPtr getChunk(bool isBank, void** data);
    VstIntPtr setChunk(bool isBank, const void* data, VstIntPtr size);
    void setProgram(int index);
    bool setSpeakerArrangement(const VstSpeakerArrangement* in, const VstSpeakerArrangement* out);
    VstIntPtr processEvents(const VstEvents* events);

    // --- block adaptation (audio thread): host buffers of either precision reach ProcessBlock in
    // pieces of at most the prepared size, through 64-bit staging buffers.
    template <typename T> void processBuffers(T** inputs, T** outputs, int frames, bool accumulate);
    template <typename T> void processPiece(T** inputs, T** outputs, int offset, int frames, bool accumulate);
    void prepareBuffers(int frames);
    void beginBlock();

    AEffect mAEffect{};
    using HostCallback = VstIntPtr (*)(AEffect*, int, int, VstIntPtr, void*, float);
    HostCallback mHostCallback = nullptr;
    std::thread::id mMainThread;
    std::chrono::steady_clock::time_point mLastIdle{};

    std::vector<PresetSlot> mPresets;
    int mCurrentPreset = 0;
    ByteChunk mChunkOut; // the chunk last handed to the host; lives until the next request

    int mNumInputs = kMaxChannels;
    int mNumOutputs = kMaxChannels;
    alignas(
        VstSpeakerArrangement) unsigned char mArrangements[2][sizeof(VstSpeakerArrangement) +
                                                              kMaxChannels * sizeof(VstSpeakerProperties)]{};

    // processing storage, sized on the main thread
    int mBufferFrames = 0;
    std::vector<sample> mInputs[kMaxChannels];
    std::vector<sample> mOutputs[kMaxChannels];

    // MIDI events from the event opcode, delivered at the start of the next block
    SPSCQueue<IMidiMsg, kMaxMidiEvents> mMidiIn;
    // host edits made inside processing, for the main thread
    std::unique_ptr<PendingEdit[]> mPendingEdits;
};

} // namespace iplug
