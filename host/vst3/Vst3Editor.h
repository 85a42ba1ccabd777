// A VST3 editor view embedded as a DAW embeds it: createView("editor") with a plug-in frame that grants
// resizes through the host window and offers the host's run loop.
#pragma once

#include "host/PluginEditor.h"
#include "host/vst3/HostUnknown.h"
#include "host/vst3/LinuxRunLoop.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace veskhost::vst3 {

class Vst3Editor final : public PluginEditor {
public:
    // Takes the view's reference; the view, controller and run loop outlive nothing of this editor.
    Vst3Editor(Steinberg::IPlugView* view, LinuxRunLoop& runLoop, ResizeRequest onResize);
    ~Vst3Editor() override;

    Size size() override;
    void open(uint32_t parent) override;
    void close() override;

private:
    class Frame final : public Steinberg::IPlugFrame {
    public:
        explicit Frame(Vst3Editor& editor) : editor_(editor) {}
        Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                                 Steinberg::ViewRect* rect) override;
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return refs_.addRef(); }
        Steinberg::uint32 PLUGIN_API release() override { return refs_.release(); }

    private:
        Vst3Editor& editor_;
        HostUnknown refs_;
    };

    Steinberg::IPlugView* view_;
    LinuxRunLoop& runLoop_;
    ResizeRequest onResize_;
    Frame frame_{*this};
    bool attached_ = false;
};

} // namespace veskhost::vst3
