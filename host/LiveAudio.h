// Audio processing on a thread of its own, in real time, from a built-in signal: the editor of a
// plug-in in `vesk-host edit` shows a live instance.
#pragma once

#include "host/Plugin.h"
#include "host/ProcessConfig.h"
#include "host/SignalGenerator.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace veskhost {

// start() starts the plug-in (Plugin::start) and the thread; stop() ends the thread, then stops the
// plug-in. Blocks follow the clock (one block of config.maxBlock frames per block duration); the main
// thread may use the plug-in meanwhile as Plugin allows. The output is dropped.
class LiveAudio {
public:
    // An event at a frame counted from the start.
    struct TimedEvent {
        int64_t frame = 0;
        HostEvent event;
    };

    // events: sorted by frame.
    LiveAudio(Plugin& plugin, const ProcessConfig& config, SignalKind signal,
              std::vector<TimedEvent> events = {});
    ~LiveAudio(); // stops
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    void start(); // throws HostError
    void stop();
    // Blocks processed so far; any thread.
    int64_t blocks() const { return blocks_.load(std::memory_order_relaxed); }
    // The audio thread's failure, once it stopped on one; read after stop().
    const std::string& failure() const { return failure_; }

private:
    void run();

    Plugin& plugin_;
    ProcessConfig config_;
    SignalGenerator signal_;
    std::vector<std::vector<double>> in_, out_;
    std::vector<double*> inPointers_, outPointers_;
    std::vector<TimedEvent> events_;
    std::vector<HostEvent> blockEvents_; // reserved for all events: the audio thread never allocates
    std::atomic<bool> running_{false};
    std::atomic<int64_t> blocks_{0};
    std::string failure_;
    std::thread thread_;
    bool started_ = false;
};

} // namespace veskhost
