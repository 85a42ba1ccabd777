// The events of one block for the plug-in's event bus (and the list it may write to).
#pragma once

#include "host/vst3/HostUnknown.h"

#include <pluginterfaces/vst/ivstevents.h>

#include <vector>

namespace veskhost::vst3 {

class EventList final : public Steinberg::Vst::IEventList {
public:
    EventList() { events_.reserve(64); }
    void clear() { events_.clear(); }

    Steinberg::int32 PLUGIN_API getEventCount() override {
        return static_cast<Steinberg::int32>(events_.size());
    }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refs_.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return refs_.release(); }

private:
    std::vector<Steinberg::Vst::Event> events_;
    HostUnknown refs_;
};

} // namespace veskhost::vst3
