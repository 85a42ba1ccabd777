// A loaded VST3 module: its entry calls, its plug-in factory and the factory's class list.
#pragma once

#include "host/PluginInfo.h"
#include "host/SharedLibrary.h"
#include "host/vst3/InterfacePtr.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <memory>

namespace veskhost::vst3 {

// Loads like a Linux DAW: ModuleEntry(handle), GetPluginFactory; the destructor releases the
// factory, calls ModuleExit and closes the library.
class Vst3Module {
public:
    explicit Vst3Module(std::unique_ptr<SharedLibrary> library); // throws HostError
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    static bool isVst3(const SharedLibrary& library);

    Steinberg::IPluginFactory* factory() const { return factory_.get(); }
    // Factory fields and every class; chosenClass is the first audio effect class (-1: none).
    const PluginInfo& description() const { return description_; }
    // The class identifier of class `index`.
    const Steinberg::TUID& classId(int index) const;

private:
    void describe();
    void leave();

    std::unique_ptr<SharedLibrary> library_;
    bool entered_ = false;
    bool usedInitDll_ = false;
    InterfacePtr<Steinberg::IPluginFactory> factory_;
    PluginInfo description_;
    std::vector<Steinberg::PClassInfo> rawClasses_;
};

} // namespace veskhost::vst3
