// The editor of each module opened through the format's own call (VST3 IPlugView::attached, CLAP gui
// set_parent, VST 2.4 effEditOpen) and driven as a host and a user drive it (host changes, clicks, a
// hover, corner drags, covering): after each step its window shows, pixel for pixel, what vesk-snapshot
// draws of a new instance at the same parameter values and scale.
#include "support/ModuleEditorFixture.h"

#include "host/EditCommand.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace vesk_test;
using namespace std::chrono_literals;

namespace {

// An editor's pixels: size and colours (0xRRGGBB), row by row.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    bool operator==(const Picture&) const = default;
};

Picture readPng(const std::string& path) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        p.w = cairo_image_surface_get_width(s);
        p.h = cairo_image_surface_get_height(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s));
            for (int x = 0; x < p.w; ++x) p.px.push_back(row[x] & 0xffffffu);
        }
    }
    cairo_surface_destroy(s);
    return p;
}

void writePng(const Picture& p, const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(p.w, 1), std::max(p.h, 1));
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.h; ++y)
        std::copy_n(p.px.begin() + y * p.w, p.w,
                    reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s)));
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

// Where two pictures differ over the area either covers: a pixel only one has differs too.
struct Difference {
    long count = 0;
    int l = 0, t = 0, r = 0, b = 0; // bounding box, right and bottom exclusive
};

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    const auto at = [](const Picture& p, int x, int y) {
        return x < p.w && y < p.h ? static_cast<int64_t>(p.px[static_cast<std::size_t>(y * p.w + x)]) : -1;
    };
    for (int y = 0; y < std::max(a.h, b.h); ++y)
        for (int x = 0; x < std::max(a.w, b.w); ++x) {
            if (at(a, x, y) == at(b, x, y)) continue;
            if (d.count++ == 0) d = {1, x, y, x + 1, y + 1};
            d.l = std::min(d.l, x);
            d.t = std::min(d.t, y);
            d.r = std::max(d.r, x + 1);
            d.b = std::max(d.b, y + 1);
        }
    return d;
}

// The window's pixels with the differing ones in red, for a person to look at.
Picture marked(const Picture& window, const Picture& reference) {
    Picture m{std::max(window.w, reference.w), std::max(window.h, reference.h), {}};
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const bool inW = x < window.w && y < window.h, inR = x < reference.w && y < reference.h;
            const uint32_t w = inW ? window.px[static_cast<std::size_t>(y * window.w + x)] : 0;
            const bool same = inW && inR && w == reference.px[static_cast<std::size_t>(y * reference.w + x)];
            m.px.push_back(same ? (w >> 1) & 0x7f7f7fu : 0xff0000u);
        }
    return m;
}

struct Point {
    int x, y;
};

std::string pos(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Outside the editor at scale 1 and 2, inside the host's window.
const Point kAway{1390, 790};

struct EditorRedraw;
using Action = std::function<void(EditorRedraw&)>;

// One step of a path; after it the editor is at `scale` and, when param >= 0, param at value.
struct Step {
    const char* name;
    Action act;
    double scale = 1.0;
    int param = -1;
    double value = 0.0;
};

struct Path {
    const char* name;
    std::vector<Step> steps;
};

struct EditorRedraw : ModuleEditor, ::testing::WithParamInterface<std::tuple<int, int>> {
    // A poll runs the loop for longer than one frame of the editor (XcbWindow::kFrameIntervalMs).
    static constexpr auto kPoll = 20ms;
    static constexpr int kQuietPolls = 10;

    uint32_t window() { return x->FirstChild(x->Parent()); }
    Picture grab() {
        Picture p;
        if (const uint32_t w = window()) {
            std::tie(p.w, p.h) = x->Size(w);
            p.px = x->Pixels(w, 0, 0, p.w, p.h);
        }
        return p;
    }
    // Serves the editor until done() holds; false when it never does.
    bool waitFor(const std::function<bool()>& done) {
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (done()) return true;
            loop.runFor(kPoll);
        }
        return done();
    }
    // Serves the editor until its window's size and pixels stayed the same over kQuietPolls polls and
    // at least `quiet`; the picture then.
    Picture settle(std::chrono::milliseconds quiet = 0ms) {
        Picture last = grab();
        auto since = std::chrono::steady_clock::now();
        int same = 0;
        const bool settled = waitFor([&] {
            // the loop has served the timers due before this
            const auto polled = std::chrono::steady_clock::now();
            Picture now = grab();
            if (now == last) return ++same >= kQuietPolls && polled - since >= quiet;
            last = std::move(now);
            same = 0;
            since = polled;
            return false;
        });
        EXPECT_TRUE(settled) << "the editor's window never stopped changing";
        return last;
    }
    void xdotool(const std::string& command) { ASSERT_EQ(x->Run("xdotool " + command), 0) << command; }
    Picture pointer(const std::string& command) {
        xdotool(command);
        return settle();
    }
    // The same, then the pointer rests: a tooltip that is to show has shown.
    Picture rest(const std::string& command) {
        xdotool(command);
        return settle(
            std::chrono::milliseconds(static_cast<int>(iplug::igraphics::IGraphics::kTooltipDelayMs)) +
            200ms);
    }
    Picture leave() { return pointer("mousemove " + pos(kAway)); }

    void show() {
        editor->open(x->Parent());
        EXPECT_TRUE(waitFor([&] { return window() && x->Viewable(window()); })) << "no editor window shows";
    }
    void reopen() {
        editor->close();
        EXPECT_TRUE(waitFor([&] { return x->NChildren(x->Parent()) == 0; }));
        show();
    }
    // A press at from, a stop at each point, the release at the last, then the pointer leaves.
    void drag(Point from, const std::vector<Point>& to) {
        pointer("mousemove " + pos(from));
        pointer("mousedown 1");
        for (Point p : to) pointer("mousemove " + pos(p));
        pointer("mouseup 1");
        leave();
    }
    // Another top-level window over the editor, then gone.
    void cover() {
        const uint32_t over = x->MakeParent(x->RootDepth(), x->RootVisual());
        ASSERT_NE(over, 0u);
        const auto [w, h] = x->Size(window());
        EXPECT_TRUE(waitFor([&, w = w, h = h] {
            const std::vector<uint32_t> seen = x->Pixels(x->Root(), 0, 0, w, h);
            return std::all_of(seen.begin(), seen.end(), [](uint32_t p) { return p == 0xffffffu; });
        })) << "the covering window does not show";
        x->Destroy(over);
    }
    // The host's window unmapped and mapped again.
    void hideAndShow() {
        const std::string parent = std::to_string(x->Parent());
        xdotool("windowunmap --sync " + parent);
        EXPECT_TRUE(waitFor([&] { return !x->Viewable(window()); }));
        xdotool("windowmap --sync " + parent);
    }

    // What vesk-snapshot draws of a new instance at the values the host reads and the editor's scale.
    Picture reference(double scale) {
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", scale);
        std::string args = std::string("--scale ") + text;
        // the values that are not the defaults, by the plug-in's names (ids are indices)
        static const std::vector<std::string> names = [] {
            Vesk v{iplug::InstanceInfo{}};
            std::vector<std::string> n;
            for (int i = 0; i < v.NParams(); ++i) n.emplace_back(v.GetParam(i)->GetName());
            return n;
        }();
        for (const veskhost::ParameterInfo& p : plugin->parameters()) {
            const double value = plugin->parameterValue(p.id);
            if (p.id >= names.size() || std::abs(value - p.defaultNormalized) < 1e-9) continue;
            std::snprintf(text, sizeof text, "%.17g", plugin->normalizedToPlain(p.id, value));
            args += " --set \"" + names[p.id] + "=" + text + "\"";
        }
        if (auto cached = references.find(args); cached != references.end()) return cached->second;
        const std::string dir = ::testing::TempDir() + "/editor_redraw_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        const std::string png = dir + "/reference.png";
        const std::string command = std::string(VESK_SNAPSHOT_EXE) + " " + args + " --out " + png +
                                    " --log " + dir + "/snapshot.log >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        Picture p = readPng(png);
        std::filesystem::remove_all(dir);
        EXPECT_GT(p.w, 0) << "vesk-snapshot wrote no picture: " << command;
        if (p.w > 0) references[args] = p;
        return p;
    }

    // On a difference the window's picture, the reference and the window with the differing pixels
    // marked go under the build tree.
    void expectSame(const Picture& shown, const Picture& expected, const std::string& name) {
        std::string file = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        file = file.substr(file.rfind('/') + 1) + "_" + name;
        std::replace_if(
            file.begin(), file.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        file = std::string(VESK_TEST_OUTPUT_DIR) + "/" + file;
        for (const char* kind : {"_window.png", "_reference.png", "_marked.png"})
            std::filesystem::remove(file + kind);
        EXPECT_EQ(std::make_pair(shown.w, shown.h), std::make_pair(expected.w, expected.h))
            << "the window's size and vesk-snapshot's";
        const Difference d = compare(shown, expected);
        EXPECT_EQ(d.count, 0) << d.count << " pixels differ in x " << d.l << ".." << d.r - 1 << ", y " << d.t
                              << ".." << d.b - 1 << "; see " << file << "_{window,reference,marked}.png";
        if (d.count == 0) return;
        std::filesystem::create_directories(VESK_TEST_OUTPUT_DIR);
        writePng(shown, file + "_window.png");
        writePng(expected, file + "_reference.png");
        writePng(marked(shown, expected), file + "_marked.png");
    }

    std::map<std::string, Picture> references;
};

// The host's set outside processing, then its next block (a running CLAP instance takes it there).
Action hostSets(int param, double value) {
    return [=](EditorRedraw& t) {
        t.plugin->setParameter(static_cast<uint32_t>(param), value);
        t.process(t.config.maxBlock);
    };
}
// A parameter point in a block on the audio thread.
Action blockSets(int param, double value) {
    return [=](EditorRedraw& t) { t.process(t.config.maxBlock, {ModuleEditor::change(param, value)}); };
}
// A click on the mix-mode switch, the pointer resting there, then leaving the editor.
void clickMixMode(EditorRedraw& t) {
    t.rest(at(layout().mixModeSwitch) + " click 1");
    t.leave();
}
// The pointer resting on the mix knob, which redraws it, then leaving the editor.
void hoverMix(EditorRedraw& t) {
    t.rest(at(layout().mixKnob));
    t.leave();
}
Action dragCorner(Point from, std::vector<Point> to) {
    return [=](EditorRedraw& t) { t.drag(from, to); };
}

// A running host: a block before the editor opens, the pointer away from it.
const Step kOpen{"opened", [](EditorRedraw& t) {
                     t.process(t.config.maxBlock);
                     t.leave();
                     t.show();
                 }};

const Path kPaths[] = {
    {"OpenAndReopen", {kOpen, {"closed and reopened", &EditorRedraw::reopen}}},
    {"HostSetsMix",
     {kOpen, {"mix set by the host", hostSets(Vesk::ParamMix, 0.8), 1.0, Vesk::ParamMix, 0.8}}},
    {"BlockSetsComp",
     {kOpen,
      {"comp in a block", blockSets(Vesk::ParamCompressionAmnt, 0.9), 1.0, Vesk::ParamCompressionAmnt, 0.9}}},
    {"MixModeFromHost",
     {kOpen,
      {"separate set by the host", hostSets(Vesk::ParamMixMode, 1.0), 1.0, Vesk::ParamMixMode, 1.0},
      {"joint set by the host", hostSets(Vesk::ParamMixMode, 0.0), 1.0, Vesk::ParamMixMode, 0.0}}},
    {"MixModeByClick",
     {kOpen,
      {"switch clicked to separate", clickMixMode, 1.0, Vesk::ParamMixMode, 1.0},
      {"switch clicked to joint", clickMixMode, 1.0, Vesk::ParamMixMode, 0.0}}},
    {"HoverOnMix", {kOpen, {"mix knob hovered, then left", hoverMix}}},
    // the corner follows the pointer: the scale is the larger of x / 620 and y / 170
    {"CornerDrag",
     {kOpen,
      {"dragged to 2 and released", dragCorner({617, 167}, {{900, 260}, {1240, 340}}), 2.0},
      {"covered and uncovered at 2", &EditorRedraw::cover, 2.0},
      {"reopened at 2", &EditorRedraw::reopen, 2.0},
      {"dragged back to 1", dragCorner({1237, 337}, {{900, 260}, {620, 170}}), 1.0},
      {"dragged to 1237 x 337", dragCorner({617, 167}, {{900, 260}, {1237, 337}}), 1237.0 / 620.0}}},
    {"Expose",
     {kOpen,
      {"covered and uncovered", &EditorRedraw::cover},
      {"host window hidden and shown", &EditorRedraw::hideAndShow}}},
};

TEST_P(EditorRedraw, ShowsWhatAFreshDrawingShowsAfterEachStep) {
    load(kModules[std::get<0>(GetParam())], true);
    const std::vector<Step>& steps = kPaths[std::get<1>(GetParam())].steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.name);
        step.act(*this);
        if (HasFatalFailure()) return;
        const Picture shown = settle();
        if (step.param >= 0) {
            EXPECT_NEAR(plugin->parameterValue(static_cast<uint32_t>(step.param)), step.value, 1e-6);
        }
        const std::optional<double> scale =
            veskhost::editorScaleInState(plugin->state(), plugin->info().format);
        ASSERT_TRUE(scale.has_value());
        EXPECT_FLOAT_EQ(static_cast<float>(*scale), static_cast<float>(step.scale));
        SCOPED_TRACE("scale " + std::to_string(*scale));
        expectSame(shown, reference(*scale), std::to_string(i) + "_" + step.name);
    }
}

INSTANTIATE_TEST_SUITE_P(FormatsAndPaths, EditorRedraw,
                         ::testing::Combine(::testing::Range(0, 3),
                                            ::testing::Range(0, static_cast<int>(std::size(kPaths)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(kModules[std::get<0>(info.param)].name) + "_" +
                                    kPaths[std::get<1>(info.param)].name;
                         });

} // namespace
