// A loaded CLAP module: its entry record, initialised with the module path, and its plug-in factory.
#pragma once

#include "host/PluginInfo.h"
#include "host/SharedLibrary.h"

#include "clap/entry.h"
#include "clap/plugin-factory.h"

#include <memory>
#include <vector>

namespace veskhost::clap {

// Loads like a CLAP host: clap_entry, init(path), get_factory; the destructor calls deinit and closes
// the library. Every instance must be destroyed before the module.
class ClapModule {
public:
    explicit ClapModule(std::unique_ptr<SharedLibrary> library); // throws HostError
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    static bool isClap(const SharedLibrary& library);

    const clap_plugin_factory* factory() const { return factory_; }
    // The factory's plug-ins; chosenClass is the first audio effect (-1: none).
    const PluginInfo& description() const { return description_; }
    const clap_plugin_descriptor* descriptor(int index) const;

private:
    void describe();

    std::unique_ptr<SharedLibrary> library_;
    const clap_plugin_entry* entry_ = nullptr;
    bool initialised_ = false;
    const clap_plugin_factory* factory_ = nullptr;
    PluginInfo description_;
    std::vector<const clap_plugin_descriptor*> descriptors_; // by class index
};

} // namespace veskhost::clap
