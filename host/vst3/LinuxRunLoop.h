// The host's EventLoop as the VST3 Linux run loop a plug-in registers its descriptors and timers with.
#pragma once

#include "host/EventLoop.h"
#include "host/vst3/HostUnknown.h"

#include <pluginterfaces/gui/iplugview.h>

#include <utility>
#include <vector>

namespace veskhost::vst3 {

// Holds a reference to every registered handler until it is unregistered; what a plug-in leaves
// registered is dropped when the run loop goes. Main thread.
class LinuxRunLoop final : public Steinberg::Linux::IRunLoop {
public:
    explicit LinuxRunLoop(EventLoop& loop) : loop_(loop) {}
    ~LinuxRunLoop();
    LinuxRunLoop(const LinuxRunLoop&) = delete;
    LinuxRunLoop& operator=(const LinuxRunLoop&) = delete;

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refs_.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return refs_.release(); }

    // Registrations held now.
    int handlers() const { return static_cast<int>(watches_.size()); }
    int timers() const { return static_cast<int>(timers_.size()); }

private:
    EventLoop& loop_;
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> watches_; // handler, descriptor
    std::vector<std::pair<Steinberg::Linux::ITimerHandler*, int>> timers_;  // handler, timer id
    HostUnknown refs_;
};

} // namespace veskhost::vst3
