// A VST 2.4 effect's editor embedded as a host embeds it: effEditGetRect, effEditOpen with the X11
// window id, effEditIdle about 30 times a second on the host's run loop, effEditClose.
#pragma once

#include "host/EventLoop.h"
#include "host/PluginEditor.h"

#include <pluginterfaces/fst/aeffectx.h>

namespace veskhost::vst2 {

class Vst2Plugin;

class Vst2Editor final : public PluginEditor {
public:
    static constexpr int kIdleIntervalMs = 33;

    // The effect's audioMasterSizeWindow calls go to onResize until the editor is destroyed.
    Vst2Editor(Vst2Plugin& plugin, EventLoop& loop, ResizeRequest onResize);
    ~Vst2Editor() override;

    Size size() override;
    void open(uint32_t parent) override;
    void close() override;

private:
    Vst2Plugin& plugin_;
    EventLoop& loop_;
    int idleTimer_ = 0;
    bool open_ = false;
};

} // namespace veskhost::vst2
