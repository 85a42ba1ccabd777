// Opens a plug-in module by path (bundle directory or binary) and creates one instance of it.
#pragma once

#include "host/Plugin.h"

#include <memory>
#include <string>

namespace veskhost {

// The binary inside a VST3 bundle directory (Contents/<arch>-linux/<name>.so), or the path itself.
std::string resolveModulePath(const std::string& path); // throws HostError

// Loads the module, recognises its format by its exported entry and creates an instance of its
// first audio effect class; throws HostError.
std::unique_ptr<Plugin> loadPlugin(const std::string& path);

} // namespace veskhost
