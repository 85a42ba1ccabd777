/*
 * Runs the edit command. It opens the host window before loading the plug-in, rewrites the editor
 * scale in the plug-in's state if asked, and starts live sine playback that carries the requested
 * MIDI controllers. With --cycles it opens and closes the editor repeatedly and compares timers,
 * watches, descriptors and child windows. Then it keeps one editor open for --seconds or until the
 * window closes, reports sizes, and after closing writes the screenshot and state, stops audio and
 * prints parameters. The scale is found by position only: the last eight bytes, before a four-byte
 * trailer for VST3.
 */
#include "host/EditCommand.h"

#include "host/ByteFile.h"
#include "host/EventLoop.h"
#include "host/HostError.h"
#include "host/HostWindow.h"
#include "host/LiveAudio.h"
#include "host/PluginLoader.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

namespace veskhost {

namespace {

using namespace std::chrono_literals;

// How long each of the --cycles openings stays open, for its first frames.
constexpr auto kCycleOpen = 150ms;

// For a 100-byte VST3 state the offset is 100 - 4 - 8 = 88; for other formats it is 92. A state
// shorter than the double plus trailer yields SIZE_MAX, which both callers treat as too short.
size_t scaleOffset(size_t size, const std::string& format) {
    const size_t trailer = format == "VST3" ? sizeof(int32_t) : 0;
    return size >= sizeof(double) + trailer ? size - trailer - sizeof(double) : SIZE_MAX;
}

// Counts every entry of /proc/self/fd, '.' and '..' included. The count is used only as a
// difference between two moments, so such constant entries cancel. Without /proc it returns 0.
int openDescriptors() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++n;
        closedir(dir);
    }
    return n;
}

// What the host holds for an editor: the plug-in's timers and watches, its windows, descriptors.
struct Holdings {
    int timers, watches, windows, descriptors;
};

// One opening of the editor in the host window, until closeEditor.
class EditorInWindow {
public:
    // The callback lets the editor resize the host window at any time and always accepts. The
    // window takes the announced size before open, so the editor embeds into a window of its size,
    // and is resized again if opening changed it.
    EditorInWindow(Plugin& plugin, HostWindow& window) : window_(window) {
        editor_ = plugin.createEditor([this](PluginEditor::Size size) {
            window_.resize(size.width, size.height);
            return true;
        });
        if (!editor_) throw HostError("the plug-in has no editor");
        told_ = editor_->size();
        window_.resize(told_.width, told_.height);
        editor_->open(window_.id());
        // the size the editor opened at, when it differs from what it said before
        const PluginEditor::Size opened = editor_->size();
        if (opened.width != told_.width || opened.height != told_.height)
            window_.resize(opened.width, opened.height);
    }
    // Closing precedes destruction, so an instance scoped to a block closes its editor when the
    // block ends.
    ~EditorInWindow() {
        editor_->close();
        editor_.reset();
    }
    PluginEditor::Size size() const { return editor_->size(); }
    // What the editor said its size was before it opened.
    PluginEditor::Size told() const { return told_; }

private:
    HostWindow& window_;
    PluginEditor::Size told_;
    std::unique_ptr<PluginEditor> editor_;
};

// Hidden parameters are skipped; each line gives the title, the plug-in's text for the value and
// the raw value.
void printParameters(Plugin& plugin, FILE* report) {
    for (const ParameterInfo& p : plugin.parameters()) {
        if (p.hidden) continue;
        const double value = plugin.parameterValue(p.id);
        std::fprintf(report, "parameter %s = %s (%.6f)\n", p.title.c_str(),
                     plugin.displayText(p.id, value).c_str(), value);
    }
}

} // namespace

std::optional<double> editorScaleInState(const std::vector<uint8_t>& state, const std::string& format) {
    const size_t at = scaleOffset(state.size(), format);
    if (at == SIZE_MAX) return std::nullopt;
    double scale = 0.0;
    std::memcpy(&scale, state.data() + at, sizeof scale);
    return scale;
}

bool setEditorScaleInState(std::vector<uint8_t>& state, const std::string& format, double scale) {
    const size_t at = scaleOffset(state.size(), format);
    if (at == SIZE_MAX) return false;
    std::memcpy(state.data() + at, &scale, sizeof scale);
    return true;
}

int runEdit(const CommandLine& cl, FILE* report) {
    EventLoop loop;
    // the display first: without one nothing else is worth loading
    HostWindow window(loop, 620, 170, "vesk-host: " + cl.plugin);
    auto plugin = loadPlugin(cl.plugin, &loop);
    const std::string& format = plugin->info().format;
    if (cl.scale) {
        std::vector<uint8_t> state = plugin->state();
        // The stored value must already be a plausible scale of 0.5 to 4; the negated test also
        // refuses NaN.
        const std::optional<double> saved = editorScaleInState(state, format);
        // a plug-in that keeps no editor scale there would get a damaged state
        if (!saved || !(*saved >= 0.5 && *saved <= 4.0))
            throw HostError("the plug-in's state carries no editor scale; --scale cannot set it");
        setEditorScaleInState(state, format, *cl.scale);
        plugin->setState(state);
    }

    ProcessConfig config;
    config.offline = false;
    config.precision = plugin->supportsPrecision(64) ? 64 : 32;
    std::vector<LiveAudio::TimedEvent> controllers;
    for (const CommandLine::Controller& c : cl.controllers) {
        HostEvent e;
        e.kind = HostEvent::Kind::ControlChange;
        e.controller = c.controller;
        e.value = c.value;
        // Times become frame offsets from the start of playback: at 48000 frames per second, 1.5 s
        // gives frame 72000. The stable sort keeps command-line order among controllers on the
        // same frame.
        controllers.push_back({static_cast<int64_t>(std::llround(c.seconds * config.sampleRate)), e});
    }
    std::stable_sort(controllers.begin(), controllers.end(),
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
    LiveAudio audio(*plugin, config, SignalKind::Sine, std::move(controllers));
    audio.start();

    if (cl.cycles > 0) {
        // the first opening may set up what stays for the process's life (font caches)
        std::optional<Holdings> before;
        // The loop runs cycles + 1 times, and the baseline is taken after the first closing. With
        // --cycles 3 the reported changes cover the last three openings. The 30 ms after each
        // closing lets the loop serve timers and events before counting.
        for (int i = 0; i <= cl.cycles; ++i) {
            {
                EditorInWindow editor(*plugin, window);
                loop.runFor(kCycleOpen);
            }
            loop.runFor(30ms);
            if (!before)
                before = Holdings{loop.timers(), loop.watches(), window.children(), openDescriptors()};
        }
        // windows is the absolute number of children left in the host window; the others are
        // changes from the baseline.
        const Holdings after{loop.timers(), loop.watches(), window.children(), openDescriptors()};
        std::fprintf(
            report,
            "after %d editor openings: %d windows, %+d timers, %+d descriptor watches, %+d descriptors\n",
            cl.cycles, after.windows, after.timers - before->timers, after.watches - before->watches,
            after.descriptors - before->descriptors);
    }

    {
        EditorInWindow editor(*plugin, window);
        const PluginEditor::Size size = editor.size();
        std::fprintf(report,
                     "editor open: window 0x%x, editor %dx%d, window %dx%d, told %dx%d before opening\n",
                     window.id(), size.width, size.height, window.width(), window.height(),
                     editor.told().width, editor.told().height);
        std::fflush(report);
        // With --seconds the loop runs to that deadline unless a window close stops it sooner;
        // without it, the loop is re-entered until the window reports closed.
        if (cl.seconds)
            loop.runUntil(std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(*cl.seconds)));
        else
            while (!window.closed()) loop.runFor(1h);
        // Size queries and the screenshot need the window on the server; a close request alone
        // still allows them, destruction or a broken connection doesn't.
        if (!window.gone()) {
            const PluginEditor::Size last = editor.size();
            std::fprintf(report, "at closing: editor %dx%d, window %dx%d\n", last.width, last.height,
                         window.width(), window.height());
            if (!cl.screenshotPath.empty()) window.screenshot(cl.screenshotPath);
        }
    }
    // Runs once the block's editor is closed, serving what remains before the state is read.
    loop.runFor(30ms);

    if (!cl.saveStatePath.empty()) writeBytes(cl.saveStatePath, plugin->state());
    audio.stop();
    // A failure recorded on the audio side surfaces only here, after stop.
    if (!audio.failure().empty()) throw HostError("audio processing stopped: " + audio.failure());
    std::fprintf(report, "processed %lld blocks\n", static_cast<long long>(audio.blocks()));
    printParameters(*plugin, report);
    return 0;
}

} // namespace veskhost
