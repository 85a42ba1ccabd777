// Information a module entry hands to a new plug-in instance; opaque to the plug-in class.
#pragma once

namespace iplug {

// The VST3 entry passes nothing. The CLAP entry passes its plug-in descriptor and the host record;
// only the format's wrapper reads them, so they are kept untyped here.
struct InstanceInfo {
    const void* descriptor = nullptr;
    const void* host = nullptr;
};

} // namespace iplug
