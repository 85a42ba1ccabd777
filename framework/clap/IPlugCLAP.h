// CLAP wrapper: the instance's CLAP plug-in record and the extensions it offers the host, translated
// onto the format-neutral wrapper core.
#pragma once

#include "framework/core/IPlugWrapperCore.h"
#include "framework/core/InstanceInfo.h"

#include "clap/ext/params.h"
#include "clap/ext/thread-check.h"
#include "clap/plugin.h"
#include "clap/stream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace iplug {

class ClapGui;
class ClapRunLoop;
struct ClapGuiCalls;
struct IPlugCLAPCalls;

class IPlugCLAP : public IPlugWrapperCore {
public:
    // info.descriptor: the module's clap_plugin_descriptor; info.host: the host's clap_host (may be
    // null: the instance then runs without host extensions). Main thread.
    IPlugCLAP(const InstanceInfo& info, const Config& config);
    ~IPlugCLAP() override;

    // The record the entry hands to the host; its plugin_data is this object.
    const clap_plugin* GetClapPlugin() const { return &mPlugin; }

protected:
    // An edit made outside a process or flush call (the editor): waits in the host-edit hand-over for
    // the next call, and a flush is requested. Main thread.
    void SendHostEdit(HostEditKind kind, int paramIdx, double normalizedValue) override;
    // Only process and flush calls take the host edits out (they own the host's output events); the
    // idle tick logs what the audio thread had to ignore. Idle-tick thread.
    void DrainProcessorToEditorQueues() override;

private:
    friend struct ClapGuiCalls;
    friend struct IPlugCLAPCalls;

    // Thread of each call as CLAP defines it; where thread checks are compiled in, the record's
    // functions check it (main thread: the host's thread check, else the thread of init; audio thread:
    // only where the host's thread check tells).

    // clap_plugin: init, destroy, activate, deactivate on the main thread
    bool init();
    void destroy();
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    // clap_plugin: audio thread
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process(const clap_process* process);
    // any thread
    const void* getExtension(const char* id) const;

    // params: main thread (flush: audio thread while active, else main thread); also the audio and
    // note ports, latency, timer and descriptor calls
    bool paramInfo(std::uint32_t index, clap_param_info* info) const;
    bool paramValue(clap_id id, double* value) const;
    bool paramValueToText(clap_id id, double value, char* display, std::uint32_t size) const;
    bool paramTextToValue(clap_id id, const char* display, double* value) const;
    void paramsFlush(const clap_input_events* in, const clap_output_events* out);

    // state: main thread
    bool stateSave(const clap_ostream* stream);
    bool stateLoad(const clap_istream* stream);

    // Events of one call: parameter values and MIDI, applied before the audio of the block.
    void applyEvents(const clap_input_events* in, std::uint32_t frames, bool inProcess);
    void setTime(const clap_event_transport& transport);
    // The host edits waiting in the hand-over, as output events of the current call.
    void sendHostEdits(const clap_output_events* out);
    bool pushHostEdit(const clap_output_events* out, HostEditKind kind, int paramIdx, double normalized);
    bool isMainThread() const;
    // Thread checks of the entry point named call (compiled out where thread checks are off).
    void checkMainThread(const char* call) const;
    void checkAudioThread(const char* call) const;
    void makeGui();
    const IParam* paramOf(clap_id id) const;

    clap_plugin mPlugin{};
    const clap_host* mHost = nullptr;
    const clap_host_params* mHostParams = nullptr;
    const clap_host_thread_check* mHostThreadCheck = nullptr;
    ThreadCheck mMainThread;             // the thread of init
    ClapRunLoop* mClapRunLoop = nullptr; // owned by the core once attached
    std::unique_ptr<ClapGui> mGui;       // made by init when the plug-in has an editor

    std::atomic<bool> mActive{false};

    // event ordering of one call, sized at construction: first appearance of each parameter or
    // controller number, and the last value of each parameter
    std::vector<int> mKeyOrder;
    std::vector<std::uint8_t> mKeySeen;
    std::vector<double> mLastValue;
    std::vector<int> mLastOffset;

    std::atomic<std::uint32_t> mIgnoredEvents{0};
    std::atomic<std::uint32_t> mRefusedOutputEvents{0};
    std::atomic<std::uint32_t> mRefusedBlocks{0};
};

} // namespace iplug
