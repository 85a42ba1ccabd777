// CLAP wrapper: the instance's CLAP plug-in record and the extensions it offers the host.
#pragma once

#include "framework/core/IPlugAPIBase.h"
#include "framework/core/IPlugProcessor.h"
#include "framework/core/InstanceInfo.h"
#include "framework/core/SPSCQueue.h"

#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"
#include "clap/plugin.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace iplug {

struct IPlugCLAPCalls;

class IPlugCLAP : public IPlugAPIBase, public IPlugProcessor {
public:
    static constexpr std::uint32_t kIdleIntervalMs = 20;
    // Largest block handed to the plug-in in one call; longer host blocks are processed in pieces.
    static constexpr std::uint32_t kMaxBufferFrames = 65536;

    // info.descriptor: the module's clap_plugin_descriptor; info.host: the host's clap_host (may be
    // null: the instance then runs without host extensions). Main thread.
    IPlugCLAP(const InstanceInfo& info, const Config& config);
    ~IPlugCLAP() override;

    // The record the entry hands to the host; its plugin_data is this object.
    const clap_plugin* GetClapPlugin() const { return &mPlugin; }

    // Inside a process or params flush call: straight to that call's output events. Elsewhere (the
    // editor, main thread): queued for the next process or flush call, and a flush is requested.
    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;

protected:
    // Logs what the audio thread had to ignore since the last tick. Idle-tick thread.
    void DrainProcessorToEditorQueues() override;

private:
    friend struct IPlugCLAPCalls;

    enum class EditKind : std::uint8_t { Begin, Value, End };
    struct EditEvent {
        EditKind kind = EditKind::Value;
        std::uint32_t id = 0;
        double plain = 0.0;
    };

    // clap_plugin
    bool init();
    void destroy();
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process(const clap_process* process);
    const void* getExtension(const char* id) const;
    void onMainThread();

    // params
    bool paramInfo(std::uint32_t index, clap_param_info* info) const;
    bool paramValue(clap_id id, double* value) const;
    bool paramValueToText(clap_id id, double value, char* display, std::uint32_t size) const;
    bool paramTextToValue(clap_id id, const char* display, double* value) const;
    void paramsFlush(const clap_input_events* in, const clap_output_events* out);

    // state
    bool stateSave(const clap_ostream* stream);
    bool stateLoad(const clap_istream* stream);

    void onTimer(clap_id timerId);

    // Events of one call: parameter values and MIDI, applied before the audio of the block.
    void applyEvents(const clap_input_events* in, std::uint32_t frames, bool inProcess);
    // The block: input copies, chunks no longer than the prepared buffers, 32/64-bit staging.
    void processAudio(const clap_process& process);
    void processChunk(const clap_process& process, std::uint32_t offset, int frames);
    void setTime(const clap_event_transport& transport);

    void queueEdit(const EditEvent& edit);
    void sendEdit(const EditEvent& edit);
    void drainEdits();
    bool isMainThread() const;

    template <typename T> const T* hostExtension(const char* id) const;

    clap_plugin mPlugin{};
    const clap_host* mHost = nullptr;
    const clap_host_params* mHostParams = nullptr;
    const clap_host_thread_check* mHostThreadCheck = nullptr;
    const clap_host_timer_support* mHostTimer = nullptr;
    const clap_host_state* mHostState = nullptr;
    bool mTimerRegistered = false;
    clap_id mTimerId = 0;

    std::atomic<bool> mActive{false};
    std::atomic<bool> mProcessing{false};

    // processing storage: the chain runs in place in the input copies
    std::uint32_t mBufferFrames = 0; // allocated
    std::uint32_t mMaxFrames = 0;    // the activated maximum: the longest piece handed on
    std::vector<sample> mInputCopy[kMaxChannels];
    std::vector<sample> mOutputScratch[kMaxChannels];

    // event ordering of one call, sized at construction: first appearance of each parameter or
    // controller number, and the last value of each parameter
    std::vector<int> mKeyOrder;
    std::vector<std::uint8_t> mKeySeen;
    std::vector<double> mLastValue;
    std::vector<int> mLastOffset;

    // the output events of the process or flush call running on this instance
    const clap_output_events* mCallOut = nullptr;
    // edits made outside a call, for the next process or flush
    SPSCQueue<EditEvent, 1024> mEdits;
    std::atomic<std::uint32_t> mIgnoredEvents{0};
    std::atomic<std::uint32_t> mDroppedEdits{0};
};

} // namespace iplug
