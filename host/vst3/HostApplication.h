// The host context handed to IPluginBase::initialize: the host's name, no extra objects, and the run
// loop when the host has one.
#pragma once

#include "host/vst3/HostUnknown.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

namespace veskhost::vst3 {

class HostApplication final : public Steinberg::Vst::IHostApplication {
public:
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid,
                                                 void** obj) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refs_.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return refs_.release(); }

    // Offered through queryInterface from now on (before initialize); null: none.
    void setRunLoop(Steinberg::Linux::IRunLoop* runLoop) { runLoop_ = runLoop; }

private:
    HostUnknown refs_;
    Steinberg::Linux::IRunLoop* runLoop_ = nullptr;
};

} // namespace veskhost::vst3
