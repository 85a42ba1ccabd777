// Information a module entry hands to a new plug-in instance; opaque to the plug-in class.
#pragma once

namespace iplug {

// The VST3 entry passes nothing. The CLAP entry passes its plug-in descriptor and the host record, the
// VST 2.4 entry the host callback; only the format's wrapper reads them, so they are kept untyped here.
struct InstanceInfo {
    const void* descriptor = nullptr;
    const void* host = nullptr;
    // VST 2.4: the host callback (the interface's audioMasterCallback), passed on unchecked.
    using FunctionPtr = void (*)();
    FunctionPtr vst2HostCallback = nullptr;
};

} // namespace iplug
