// The editor of each module under Xvfb, opened through the host library as a DAW opens it: the
// modules, the layout's rectangles, blocks on a host's audio thread and the pixels the editor shows.
#pragma once

#include "framework/graphics/EditorSession.h"
#include "framework/graphics/IAboutBoxControl.h"
#include "framework/graphics/IVectorBase.h"
#include "host/EventLoop.h"
#include "host/PluginLoader.h"
#include "host/SharedLibrary.h"
#include "host/vst3/Vst3Module.h"
#include "host/vst3/Vst3Plugin.h"
#include "plugin/EditorLayout.h"
#include "plugin/Vesk.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vesk_test {

using iplug::igraphics::IRECT;

struct Module {
    const char* name;
    const char* path;
};
inline const Module kModules[] = {
    {"VST3", VESK_VST3_BUNDLE}, {"CLAP", VESK_CLAP_MODULE}, {"VST2", VESK_VST2_MODULE}};

// Rectangles of the layout, read off an editor drawn offscreen.
struct Layout {
    IRECT compKnob, dryKnob, mixKnob, mixModeSwitch, cutoffValue, infoButton, hostSummary;
    Layout() {
        Vesk v{iplug::InstanceInfo{}};
        iplug::igraphics::EditorSession session{v, kEditorWidth, kEditorHeight};
        iplug::igraphics::IGraphics* ui = session.Open();
        // inside its edges: along them a redraw of the knob alone and a drawing of the whole canvas
        // differ in a few antialiased pixels
        const IRECT knob = ui->GetControlWithParamIdx(Vesk::ParamCompressionAmnt)->GetRECT();
        compKnob = IRECT(knob.L + 3, knob.T + 3, knob.R - 3, knob.B - 3);
        // shown in the separate mix mode only
        dryKnob = ui->GetControlWithParamIdx(Vesk::ParamDry)->GetRECT();
        mixKnob = ui->GetControlWithParamIdx(Vesk::ParamMix)->GetRECT();
        mixModeSwitch = ui->GetControlWithParamIdx(Vesk::ParamMixMode)->GetRECT();
        cutoffValue =
            dynamic_cast<iplug::igraphics::IVectorBase&>(*ui->GetControlWithParamIdx(Vesk::ParamFltHz))
                .GetValueBounds();
        auto* about = dynamic_cast<iplug::igraphics::IAboutBoxControl*>(ui->GetControlWithTag(kCtrlTagAbout));
        hostSummary = about->GetChild(5)->GetRECT();
        // the "i" button is the control under the bottom-left corner of the canvas
        infoButton = ui->GetMouseControl(15, 155)->GetRECT();
        session.Close();
    }
};

inline const Layout& layout() {
    static const Layout l;
    return l;
}

inline std::string at(const IRECT& r) {
    return "mousemove " + std::to_string(static_cast<int>(r.MW())) + " " +
           std::to_string(static_cast<int>(r.MH()));
}

struct ModuleEditor : ::testing::Test {
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->Up());
        setenv("DISPLAY", x->Display(), 1);
    }
    void TearDown() override {
        editor.reset();
        if (plugin && started) plugin->stop();
        plugin.reset();
    }
    void load(const Module& m, bool start) { load(veskhost::loadPlugin(m.path, &loop), start); }
    // Vesk.vst3 in a host whose context offers no run loop while the plug-in frame does.
    void loadVst3WithRunLoopOnFrameOnly(bool start) {
        auto module = std::make_shared<veskhost::vst3::Vst3Module>(
            std::make_unique<veskhost::SharedLibrary>(veskhost::resolveModulePath(VESK_VST3_BUNDLE)));
        const int index = module->description().chosenClass;
        load(std::make_unique<veskhost::vst3::Vst3Plugin>(
                 std::move(module), index, &loop, veskhost::vst3::Vst3Plugin::RunLoopOffer::FrameOnly),
             start);
    }
    void load(std::unique_ptr<veskhost::Plugin> loaded, bool start) {
        plugin = std::move(loaded);
        config.maxBlock = 64;
        started = start;
        if (start) plugin->start(config);
        editor = plugin->createEditor([](veskhost::PluginEditor::Size) { return true; });
        ASSERT_NE(editor, nullptr);
    }
    void open() {
        editor->open(x->Parent());
        loop.runFor(std::chrono::milliseconds(200));
    }
    void reopen() {
        editor->close();
        open();
    }
    // One block of silence with the events, on the calling thread.
    void block(int frames, const std::vector<veskhost::HostEvent>& events = {}) {
        std::vector<double> in(static_cast<std::size_t>(config.maxBlock)),
            out(static_cast<std::size_t>(config.maxBlock));
        const double* ins[] = {in.data(), in.data()};
        double* outs[] = {out.data(), out.data()};
        plugin->process(ins, outs, frames, events);
    }
    // The same on a thread of its own, as a host's audio thread runs it.
    void process(int frames, const std::vector<veskhost::HostEvent>& events = {}) {
        std::thread([&] { block(frames, events); }).join();
    }
    static veskhost::HostEvent change(uint32_t paramId, double normalized) {
        veskhost::HostEvent e;
        e.paramId = paramId;
        e.normalized = normalized;
        return e;
    }
    std::vector<uint32_t> shown(const IRECT& r) {
        const uint32_t window = x->FirstChild(x->Parent());
        return x->Pixels(window, static_cast<int>(r.L), static_cast<int>(r.T), static_cast<int>(r.W()),
                         static_cast<int>(r.H()));
    }

    std::unique_ptr<XServer> x;
    veskhost::EventLoop loop;
    veskhost::ProcessConfig config;
    std::unique_ptr<veskhost::Plugin> plugin;
    std::unique_ptr<veskhost::PluginEditor> editor;
    bool started = false;
};

} // namespace vesk_test
