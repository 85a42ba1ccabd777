// Receives the controller's edit and restart notifications; the offline host only counts them.
#pragma once

#include "host/vst3/HostUnknown.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>

namespace veskhost::vst3 {

// beginEdit and endEdit only accept. performEdit counts edits, and restartComponent collects
// flags. Atomics let any thread, the audio thread included, call and read them.
class ComponentHandler final : public Steinberg::Vst::IComponentHandler {
public:
    // May be called from any thread, the audio thread included.
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override {
        ++edits_;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override {
        // Flags are ORed and never reset here, so restartFlags reports every flag requested since
        // creation.
        restartFlags_ |= flags;
        return Steinberg::kResultOk;
    }

    int edits() const { return edits_; }
    Steinberg::int32 restartFlags() const { return restartFlags_; }

    // Hands out this object with an added reference for FUnknown and IComponentHandler. Any other
    // id gets a null pointer and kNoInterface.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (sameIid(iid, INLINE_UID_OF(Steinberg::FUnknown)) ||
            sameIid(iid, INLINE_UID_OF(Steinberg::Vst::IComponentHandler))) {
            addRef();
            *obj = static_cast<Steinberg::Vst::IComponentHandler*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Reference counting is delegated to the HostUnknown member.
    Steinberg::uint32 PLUGIN_API addRef() override { return refs_.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return refs_.release(); }

private:
    std::atomic<int> edits_{0};
    std::atomic<Steinberg::int32> restartFlags_{0};
    HostUnknown refs_;
};

} // namespace veskhost::vst3
