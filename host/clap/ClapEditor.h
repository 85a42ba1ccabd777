// A CLAP plug-in's gui embedded as a host embeds it: create("x11", not floating), set_parent, show;
// its resize requests go to the host window.
#pragma once

#include "host/PluginEditor.h"
#include "host/clap/ClapHost.h"

#include "clap/ext/gui.h"
#include "clap/plugin.h"

namespace veskhost::clap {

class ClapEditor final : public PluginEditor {
public:
    // Creates the gui (throws HostError when the plug-in refuses); the host's resize requests go to
    // onResize until the editor is destroyed.
    ClapEditor(const clap_plugin* plugin, const clap_plugin_gui* gui, ClapHost& host, ResizeRequest onResize);
    // Hides and destroys the gui.
    ~ClapEditor() override;

    Size size() override;
    void open(uint32_t parent) override;
    void close() override;

private:
    const clap_plugin* plugin_;
    const clap_plugin_gui* gui_;
    ClapHost& host_;
    bool created_ = false;
    bool shown_ = false;
};

} // namespace veskhost::clap
