// Reference counting and interface lookup for objects the host owns and hands to a plug-in.
#pragma once

#include <pluginterfaces/base/funknown.h>

#include <atomic>
#include <cstring>

namespace veskhost::vst3 {

inline bool sameIid(const Steinberg::TUID a, const Steinberg::TUID b) {
    return std::memcmp(a, b, sizeof(Steinberg::TUID)) == 0;
}

// The host owns these objects and outlives every plug-in reference, so release never deletes.
class HostUnknown {
public:
    Steinberg::uint32 addRef() { return ++refs_; }
    Steinberg::uint32 release() { return --refs_; }

private:
    std::atomic<Steinberg::uint32> refs_{1};
};

} // namespace veskhost::vst3
