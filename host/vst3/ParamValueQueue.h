// The changes of one parameter within a block, ordered by sample offset.
#pragma once

#include "host/vst3/HostUnknown.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <vector>

namespace veskhost::vst3 {

class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue {
public:
    ParamValueQueue() { points_.reserve(16); }
    void reset(Steinberg::Vst::ParamID id) {
        id_ = id;
        points_.clear();
    }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    Steinberg::int32 PLUGIN_API getPointCount() override {
        return static_cast<Steinberg::int32>(points_.size());
    }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    // A point at an offset already present replaces it; later offsets stay after earlier ones.
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refs_.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return refs_.release(); }

private:
    struct Point {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID id_ = 0;
    std::vector<Point> points_;
    HostUnknown refs_;
};

} // namespace veskhost::vst3
