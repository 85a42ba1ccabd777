// VST 2.4 wrapper: the effect record a host drives, translated onto the format-neutral wrapper core.
#pragma once

#include "framework/core/ByteChunk.h"
#include "framework/core/IPlugWrapperCore.h"
#include "framework/core/InstanceInfo.h"
#include "framework/core/SPSCQueue.h"
#include "framework/vst2/PresetSlot.h"
#include "framework/vst2/Vst2Interface.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace iplug {

namespace igraphics {
class EmbeddedEditor;
} // namespace igraphics
class Vst2IdleRunLoop;

// Threads: the constructing thread is the main thread. setParameter and getParameter may come from any
// thread. processReplacing, processDoubleReplacing and the event opcode come from the audio thread;
// MIDI events are kept (fixed capacity) until the next process call and handed over at its start.
// The interface offers no run loop: the idle tick (which tells the host the edits made inside
// processing) runs at the host's calls on the main thread, at most every 20 ms. The editor belongs to the
// thread that opened it (effEditOpen); while it is open the idle tick runs on that thread only, and each
// of its calls there (effEditIdle above all) also serves the editor's run loop: the X connection and the
// frame timer.
class IPlugVST2 : public IPlugWrapperCore {
public:
    static constexpr int kMaxMidiEvents = 1024;

    IPlugVST2(const InstanceInfo& info, const Config& config);
    ~IPlugVST2() override;

    // The record the entry hands to the host; the host's close request deletes this object.
    AEffect& GetAEffect() { return mAEffect; }
    // One slot per preset of the configuration, none filled at construction. Main thread.
    std::vector<PresetSlot>& GetPresetSlots() { return mPresets; }
    int GetCurrentPresetIdx() const { return mCurrentPreset; }

    // The editor of this instance, made at first use; editor thread.
    igraphics::EmbeddedEditor& GetEditor();

    // The version as VST 2.4 reports it, in decimal digits: 1.1.8 is 10108.
    static int Vst2Version(int packedVersion);

protected:
    // Main thread: begin-edit (43), automate (0) and end-edit (44).
    void SendHostEdit(HostEditKind kind, int paramIdx, double normalizedValue) override;

private:
    static VstIntPtr dispatcherProc(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr,
                                    float opt);
    static void processReplacingProc(AEffect* effect, float** inputs, float** outputs, int frames);
    static void processDoubleReplacingProc(AEffect* effect, double** inputs, double** outputs, int frames);
    static void setParameterProc(AEffect* effect, int index, float value);
    static float getParameterProc(AEffect* effect, int index);

    VstIntPtr dispatch(int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr callHost(int opcode, int index, VstIntPtr value, void* ptr, float opt) const;
    // The idle tick and the editor's run loop, on the thread that owns the editor (the main thread while
    // none is open); skipped while another thread runs them.
    void idleTick();

    // editor thread
    VstIntPtr editorRect(ERect** rect);
    VstIntPtr openEditor(void* parent);
    VstIntPtr openEditorInUse(void* parent);
    VstIntPtr closeEditor();
    // Exclusive use of the idle tick and the editor against the other host threads, for the guard's
    // life. Try gives up when another thread has it; Wait waits for it. Either way a thread already
    // inside is not taken again (Reentered) and the use stays with the outer guard. Never the audio
    // thread.
    class InUse {
    public:
        enum class Mode { Try, Wait };
        InUse(IPlugVST2& plug, Mode mode);
        ~InUse();
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;

        // This guard holds the use.
        bool Taken() const { return mTaken; }
        // This thread was inside already.
        bool Reentered() const { return mReentered; }

    private:
        IPlugVST2& mPlug;
        bool mTaken = false;
        bool mReentered = false;
    };
    // in use
    void serveEditor();
    void releaseEditor();

    // main thread
    bool parameterProperties(int index, vst2::ParameterProperties* props) const;
    VstIntPtr getChunk(bool isBank, void** data);
    VstIntPtr setChunk(bool isBank, const void* data, VstIntPtr size);
    void setProgram(int index);
    bool setSpeakerArrangement(const VstSpeakerArrangement* in, const VstSpeakerArrangement* out);
    // audio thread
    VstIntPtr processEvents(const VstEvents* events);
    void process(void* const* inputs, void* const* outputs, int frames, bool is64);

    AEffect mAEffect{};
    using HostCallback = VstIntPtr (*)(AEffect*, int, int, VstIntPtr, void*, float);
    HostCallback mHostCallback = nullptr;
    std::thread::id mMainThread;
    Vst2IdleRunLoop* mIdleRunLoop = nullptr; // owned by the core: the idle tick's timer, the editor's window
    std::atomic<std::thread::id> mIdleThread;
    std::atomic<std::thread::id> mUser; // the thread inside the idle tick or the editor's opening and closing

    // the editor (editor thread)
    std::unique_ptr<igraphics::EmbeddedEditor> mEditor;
    bool mEditorOpen = false; // embedded in the host's window, on the idle run loop
    ERect mEditorRect{};      // what effEditGetRect hands out; valid as long as the instance
    bool mEditorLost = false;
    bool mCloseRequested = false; // a close while the editor handled an event

    std::vector<PresetSlot> mPresets;
    int mCurrentPreset = 0;
    ByteChunk mChunkOut; // the chunk last handed to the host; lives until the next request

    int mNumInputs = kMaxChannels;
    int mNumOutputs = kMaxChannels;
    alignas(
        VstSpeakerArrangement) unsigned char mArrangements[2][sizeof(VstSpeakerArrangement) +
                                                              kMaxChannels * sizeof(VstSpeakerProperties)]{};

    // MIDI events from the event opcode, delivered at the start of the next block
    SPSCQueue<IMidiMsg, kMaxMidiEvents> mMidiIn;
};

} // namespace iplug
