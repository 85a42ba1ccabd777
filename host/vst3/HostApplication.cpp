#include "host/vst3/HostApplication.h"

using namespace Steinberg;

namespace veskhost::vst3 {

tresult PLUGIN_API HostApplication::getName(Vst::String128 name) {
    static constexpr char kName[] = "vesk-host";
    for (size_t i = 0; i < sizeof kName; ++i) name[i] = static_cast<Vst::TChar>(kName[i]);
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj) {
    // No host messages or attribute lists: a plug-in must not rely on them in an offline render.
    if (obj) *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** obj) {
    if (sameIid(iid, INLINE_UID_OF(FUnknown)) || sameIid(iid, INLINE_UID_OF(Vst::IHostApplication))) {
        addRef();
        *obj = static_cast<Vst::IHostApplication*>(this);
        return kResultOk;
    }
    // As DAWs do on Linux, the context also offers the run loop the plug-in frame offers.
    if (runLoop_ && sameIid(iid, INLINE_UID_OF(Linux::IRunLoop))) return runLoop_->queryInterface(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}

} // namespace veskhost::vst3
