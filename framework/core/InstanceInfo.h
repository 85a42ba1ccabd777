// Information a module entry hands to a new plug-in instance; opaque to the plug-in class.
#pragma once

namespace iplug {

// The VST3 entry passes nothing; only the wrapper of the format that fills a field reads it.
struct InstanceInfo {
    // VST 2.4: the host callback (the interface's audioMasterCallback), passed on unchecked.
    using FunctionPtr = void (*)();
    FunctionPtr vst2HostCallback = nullptr;
};

} // namespace iplug
