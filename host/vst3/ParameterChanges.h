// The parameter changes of one block: one queue per changed parameter, queues kept between blocks.
#pragma once

#include "host/vst3/HostUnknown.h"
#include "host/vst3/ParamValueQueue.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <deque>

namespace veskhost::vst3 {

class ParameterChanges final : public Steinberg::Vst::IParameterChanges {
public:
    void clear() { used_ = 0; }
    // Appends a point to the parameter's queue (creating it); offsets per parameter must not go back.
    void add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return used_; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refs_.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return refs_.release(); }

private:
    std::deque<ParamValueQueue> queues_; // deque: queue addresses stay valid while it grows
    Steinberg::int32 used_ = 0;
    HostUnknown refs_;
};

} // namespace veskhost::vst3
