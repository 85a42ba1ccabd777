// The VST3 editor view: the instance's editor in an X11 window embedded in the host's window.
#pragma once

#include "framework/vst3/Vst3RunLoop.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <atomic>
#include <memory>

namespace iplug {

class IPlugVST3;

// Made by IPlugVST3::createView; holds a reference to its instance. attached embeds the instance's editor
// on the run loop of the plug-in frame (which also runs the idle tick when the host context offers no run
// loop), removed closes it, and so does a change of frame. The host may not resize the view: a scale
// change from the editor or the host's content scale asks the frame to resize it. Host's main thread.
class IPlugVST3View final : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport {
public:
    explicit IPlugVST3View(IPlugVST3& plug);

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    // A run loop from the frame and an existing parent are required; otherwise kResultFalse with a
    // warning record.
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    // Before attached: the size the editor will open at.
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    // The host's size sets the scale that fits it.
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    // kResultFalse: the editor resizes itself (corner, content scale) through resizeView.
    Steinberg::tresult PLUGIN_API canResize() override;
    // The height follows the width, in the design proportions within the scale limits.
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
    // The display's factor, on top of the editor's own scale (which it never changes): an open editor
    // resizes and asks the frame; before attached, the editor opens at it. kInvalidArgument for a factor
    // that is not a positive number.
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    ~IPlugVST3View();
    void close();

    IPlugVST3& mPlug;
    std::atomic<Steinberg::uint32> mRefCount{1};
    Steinberg::IPlugFrame* mFrame = nullptr;
    std::unique_ptr<Vst3RunLoop> mRunLoop;
    bool mAttached = false;
};

} // namespace iplug
