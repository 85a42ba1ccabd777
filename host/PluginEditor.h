// A plug-in's editor as the host embeds it in a window of its own, independent of the module format.
#pragma once

#include <cstdint>
#include <functional>

namespace veskhost {

// Made by Plugin::createEditor; everything runs on the host's main thread, the one that serves the
// EventLoop the plug-in was loaded with. Destroying an open editor closes it.
class PluginEditor {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };
    // The plug-in asks the host window for a new size in pixels; the answer says whether it took it.
    using ResizeRequest = std::function<bool(Size)>;

    virtual ~PluginEditor() = default;

    // The editor's size in pixels (before opening: the size it will open at, as far as it says).
    virtual Size size() = 0;
    // Embeds the editor in the X11 window `parent`; throws HostError when the plug-in refuses.
    virtual void open(uint32_t parent) = 0;
    // Takes the editor out of the window; nothing when it is not open.
    virtual void close() = 0;
};

} // namespace veskhost
