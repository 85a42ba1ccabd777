// Opens a plug-in module by path (bundle directory or binary) and creates one instance of it.
#pragma once

#include "host/EventLoop.h"
#include "host/Plugin.h"

#include <memory>
#include <string>

namespace veskhost {

// The binary inside a VST3 bundle directory (Contents/<arch>-linux/<name>.so), or the path itself.
std::string resolveModulePath(const std::string& path); // throws HostError

// Loads the module and creates an instance of its first audio effect: a file named *.clap is a CLAP
// module, anything else is recognised by its exported entry; throws HostError. The host's run loop,
// when given, serves the plug-in's timers and descriptors (an editor needs it).
std::unique_ptr<Plugin> loadPlugin(const std::string& path, EventLoop* runLoop = nullptr);

} // namespace veskhost
