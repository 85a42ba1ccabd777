// Vesk.clap's gui extension under Xvfb, driven by a host with timer-support, posix-fd-support and gui:
// sizes and scales, a knob drag the host reads back, resize requests, refusals, nothing left behind,
// and a display that goes away.
#include "host/EditCommand.h"
#include "host/clap/ClapStreams.h"
#include "support/ModuleLog.h"
#include "tests/support/PollRunLoop.h"
#include "tests/support/XvfbServer.h"

#include "clap/entry.h"
#include "clap/ext/gui.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/timer-support.h"
#include "clap/plugin-factory.h"
#include "framework/clap/ClapPosixFdSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vesk_test;

namespace {

// Loads and inits the module once per process through the static; the handle is never closed, so
// the module stays loaded for every test; any failure along the way gives null.
const clap_plugin_factory* factory() {
    static const clap_plugin_factory* f = [] {
        void* handle = dlopen(VESK_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
        const auto* entry =
            handle ? static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry")) : nullptr;
        if (!entry || !entry->init(VESK_CLAP_MODULE)) return static_cast<const clap_plugin_factory*>(nullptr);
        return static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    }();
    return f;
}

// A host whose timers and descriptor watches run on a PollRunLoop; it records resize requests and
// closings of the editor. Timer and descriptor support can be withheld.
class TestHost {
public:
    // All host callbacks reach this object through host_data; the plugin is created only after
    // they are set, so any extension it asks for during create or init already answers.
    TestHost(bool timers = true, bool fds = true) : mOfferTimers(timers), mOfferFds(fds) {
        mHost.host_data = this;
        // Timer and descriptor support are offered only when enabled; gui is always offered.
        mHost.get_extension = [](const clap_host* h, const char* id) -> const void* {
            TestHost& self = *static_cast<TestHost*>(h->host_data);
            if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) && self.mOfferTimers) return &self.mTimerExt;
            if (!std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) && self.mOfferFds) return &self.mFdExt;
            if (!std::strcmp(id, CLAP_EXT_GUI)) return &self.mGuiExt;
            return nullptr;
        };
        mHost.request_restart = mHost.request_process = mHost.request_callback = [](const clap_host*) {};
        // The id comes from StartTimer but the callback needs it too, so it is shared through a
        // heap int; a zero id means StartTimer failed and the registration is refused.
        mTimerExt.register_timer = [](const clap_host* h, uint32_t ms, clap_id* id) {
            TestHost& self = *static_cast<TestHost*>(h->host_data);
            auto made = std::make_shared<int>(0);
            *made = self.loop.StartTimer(static_cast<int>(ms), [&self, made] {
                self.timerSupport()->on_timer(self.plugin, static_cast<clap_id>(*made));
            });
            if (!*made) return false;
            *id = static_cast<clap_id>(*made);
            self.timers.insert(*made);
            return true;
        };
        // Answers true only for an id that was registered and not yet removed.
        mTimerExt.unregister_timer = [](const clap_host* h, clap_id id) {
            TestHost& self = *static_cast<TestHost*>(h->host_data);
            self.loop.StopTimer(static_cast<int>(id));
            return self.timers.erase(static_cast<int>(id)) == 1;
        };
        // The requested flags are ignored; the descriptor is watched for reading only, and each
        // event goes to the plugin's on_fd as a read.
        mFdExt.register_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t) {
            TestHost& self = *static_cast<TestHost*>(h->host_data);
            if (!self.loop.WatchFd(
                    fd, [&self](int f) { self.fdSupport()->on_fd(self.plugin, f, CLAP_POSIX_FD_READ); }))
                return false;
            self.fds.insert(fd);
            return true;
        };
        // Changing the flags of a watched descriptor is always refused.
        mFdExt.modify_fd = [](const clap_host*, int, clap_posix_fd_flags_t) { return false; };
        mFdExt.unregister_fd = [](const clap_host* h, int fd) {
            TestHost& self = *static_cast<TestHost*>(h->host_data);
            self.loop.UnwatchFd(fd);
            return self.fds.erase(fd) == 1;
        };
        mGuiExt.resize_hints_changed = [](const clap_host*) {};
        // Each request is recorded in order and accepted.
        mGuiExt.request_resize = [](const clap_host* h, uint32_t width, uint32_t height) {
            static_cast<TestHost*>(h->host_data)->resizes.push_back({width, height});
            return true;
        };
        // Requests to show or hide are refused.
        mGuiExt.request_show = mGuiExt.request_hide = [](const clap_host*) { return false; };
        // Records, for each closing, whether the editor was destroyed.
        mGuiExt.closed = [](const clap_host* h, bool wasDestroyed) {
            static_cast<TestHost*>(h->host_data)->closings.push_back(wasDestroyed);
        };
        plugin = factory()->create_plugin(factory(), &mHost, "io.PlimoAudio.Vesk");
        // An instance whose init fails is treated as not made, so gui and params stay null too.
        if (plugin && !plugin->init(plugin)) plugin = nullptr;
        if (plugin) {
            gui = static_cast<const clap_plugin_gui*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
            params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        }
    }
    ~TestHost() {
        if (plugin) plugin->destroy(plugin);
    }

    // The editor in parent, shown, with a few frames drawn.
    bool open(uint32_t parent) {
        clap_window window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent;
        // Short-circuits: if create fails, set_parent and show are not called; the loop still runs
        // so timers and events are served.
        const bool opened = gui->create(plugin, CLAP_WINDOW_API_X11, false) &&
                            gui->set_parent(plugin, &window) && gui->show(plugin);
        loop.RunFor(50);
        return opened;
    }
    // Gives 0 by 0 when get_size fails, which no case expects.
    std::pair<uint32_t, uint32_t> size() const {
        uint32_t w = 0, h = 0;
        return gui->get_size(plugin, &w, &h) ? std::make_pair(w, h) : std::make_pair(0u, 0u);
    }
    // An empty vector stands for a failed save.
    std::vector<uint8_t> state() const {
        veskhost::clap::OutputStream out;
        return stateExt()->save(plugin, out.stream()) ? out.bytes() : std::vector<uint8_t>{};
    }
    bool load(const std::vector<uint8_t>& bytes) const {
        veskhost::clap::InputStream in(bytes);
        return stateExt()->load(plugin, in.stream());
    }
    // Gives -1 when get_value leaves the value untouched; the call's own result is ignored.
    double value(clap_id id) const {
        double v = -1.0;
        params->get_value(plugin, id, &v);
        return v;
    }

    // Only while RunFor runs this loop do the plugin's timers and descriptor callbacks fire, so
    // tests run it after each step that needs drawing or events.
    PollRunLoop loop;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_params* params = nullptr;
    // Ids and descriptors now registered; tests compare their counts against a baseline to find
    // leaks.
    std::set<int> timers;
    std::set<int> fds;
    std::vector<std::pair<uint32_t, uint32_t>> resizes;
    std::vector<bool> closings;

private:
    // The extension is fetched anew on each call rather than kept.
    const clap_plugin_state* stateExt() const {
        return static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    }
    const clap_plugin_timer_support* timerSupport() const {
        return static_cast<const clap_plugin_timer_support*>(
            plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    }
    const clap_plugin_posix_fd_support* fdSupport() const {
        return static_cast<const clap_plugin_posix_fd_support*>(
            plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
    }

    bool mOfferTimers, mOfferFds;
    // The callbacks are null here and are all set in the constructor before the plugin is created.
    clap_host mHost{CLAP_VERSION, nullptr, "gui test", "", "", "", nullptr, nullptr, nullptr, nullptr};
    clap_host_timer_support mTimerExt{};
    clap_host_posix_fd_support mFdExt{};
    clap_host_gui mGuiExt{};
};

// The log of the module, which stays loaded once loaded.
testsupport::ModuleLog& moduleLog() {
    // The callback given to get makes and drops one TestHost, that is one plugin instance.
    return testsupport::ModuleLog::get([] { TestHost host; });
}

struct ClapGui : ::testing::Test {
    void SetUp() override {
        ASSERT_NE(factory(), nullptr);
        // take drains any earlier log text, so later searches in this test only see its own
        // warnings.
        moduleLog().take();
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->Up());
        // DISPLAY must name this server before the plugin opens its display connection.
        setenv("DISPLAY", x->Display(), 1);
    }
    // A created editor in the test's parent window, shown, with a few frames drawn.
    bool embed(TestHost& host) {
        clap_window window{CLAP_WINDOW_API_X11, {}};
        window.x11 = x->Parent();
        // Expects create to have been called already.
        const bool shown = host.gui->set_parent(host.plugin, &window) && host.gui->show(host.plugin);
        host.loop.RunFor(50);
        return shown;
    }
    std::unique_ptr<XServer> x;
};

TEST_F(ClapGui, SizesFollowTheScaleAndComeBackAtTheNextOpening) {
    TestHost host;
    ASSERT_NE(host.gui, nullptr);
    // Only embedded X11 is supported: floating windows and Wayland are refused.
    EXPECT_TRUE(host.gui->is_api_supported(host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(host.gui->is_api_supported(host.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(host.gui->is_api_supported(host.plugin, CLAP_WINDOW_API_WAYLAND, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(host.gui->get_preferred_api(host.plugin, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);

    ASSERT_TRUE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE(host.gui->can_resize(host.plugin));
    clap_gui_resize_hints hints{};
    ASSERT_TRUE(host.gui->get_resize_hints(host.plugin, &hints));
    EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    // Cross-multiplying accepts the ratio in any form, e.g. 62 by 17: 62 × 170 = 10540 = 17 × 620.
    EXPECT_EQ(hints.aspect_ratio_width * 170, hints.aspect_ratio_height * 620);
    EXPECT_EQ(host.size(), std::make_pair(620u, 170u));
    // Scale 2 before a parent exists doubles the 620 by 170 design size at once.
    ASSERT_TRUE(host.gui->set_scale(host.plugin, 2.0));
    EXPECT_EQ(host.size(), std::make_pair(1240u, 340u));

    clap_window window{CLAP_WINDOW_API_X11, {}};
    window.x11 = x->Parent();
    ASSERT_TRUE(host.gui->set_parent(host.plugin, &window));
    ASSERT_TRUE(host.gui->show(host.plugin));
    host.loop.RunFor(50);
    // The editor must add exactly one child window to the parent.
    ASSERT_EQ(x->NChildren(x->Parent()), 1);
    const uint32_t child = x->FirstChild(x->Parent());
    EXPECT_EQ(x->Size(child), std::make_pair(1240, 340));
    // a display factor that changes while open asks the host, as a corner drag does
    ASSERT_TRUE(host.gui->set_scale(host.plugin, 1.0));
    host.loop.RunFor(30);
    EXPECT_EQ(host.size(), std::make_pair(620u, 170u));
    EXPECT_EQ(x->Size(child), std::make_pair(620, 170));
    // The size change made by the scale must also be requested of the host.
    ASSERT_FALSE(host.resizes.empty());
    EXPECT_EQ(host.resizes.back(), std::make_pair(620u, 170u));
    host.resizes.clear();

    // the closest size in the design's proportions within the given one, in the scale limits
    const struct {
        uint32_t w, h, wantW, wantH;
    } cases[] = {{1240, 340, 1240, 340}, {930, 100, 365, 100},    {931, 400, 931, 255},
                 {10, 10, 310, 85},      {9000, 9000, 2480, 680}, {0, 0, 310, 85}};
    for (const auto& c : cases) {
        uint32_t w = c.w, h = c.h;
        ASSERT_TRUE(host.gui->adjust_size(host.plugin, &w, &h));
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.wantW, c.wantH)) << c.w << " x " << c.h;
    }
    // a host-made size snaps to the scale that fits
    ASSERT_TRUE(host.gui->set_size(host.plugin, 930, 400));
    host.loop.RunFor(30);
    EXPECT_EQ(host.size(), std::make_pair(930u, 255u));
    EXPECT_EQ(x->Size(child), std::make_pair(930, 255));
    EXPECT_TRUE(host.resizes.empty()) << "the host's own sizes are not requested back";

    // Destroying removes the child window, but the size set on this instance is kept for the next
    // opening.
    host.gui->destroy(host.plugin);
    host.loop.RunFor(30);
    EXPECT_EQ(x->NChildren(x->Parent()), 0);
    ASSERT_TRUE(host.open(x->Parent()));
    EXPECT_EQ(host.size(), std::make_pair(930u, 255u));
    EXPECT_EQ(x->Size(x->FirstChild(x->Parent())), std::make_pair(930, 255));
    host.gui->destroy(host.plugin);
}

// A state saved with the editor at scale 2: get_size tells the size the editor opens at; a state restored
// while it is open resizes it and asks the host, as a corner drag does.
TEST_F(ClapGui, RestoredScaleSizesTheEditorBeforeAndWhileOpen) {
    TestHost host;
    // The instance's unchanged state, which restore copies and edits before each load.
    const std::vector<uint8_t> saved = host.state();
    auto restore = [&](double scale) {
        std::vector<uint8_t> state = saved;
        ASSERT_TRUE(veskhost::setEditorScaleInState(state, "CLAP", scale));
        ASSERT_TRUE(host.load(state));
    };
    // Loaded before create, so get_size already tells the doubled size and nothing is requested of
    // the host.
    restore(2.0);
    ASSERT_TRUE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ(host.size(), std::make_pair(1240u, 340u));
    clap_window window{CLAP_WINDOW_API_X11, {}};
    window.x11 = x->Parent();
    ASSERT_TRUE(host.gui->set_parent(host.plugin, &window) && host.gui->show(host.plugin));
    host.loop.RunFor(50);
    EXPECT_EQ(x->Size(x->FirstChild(x->Parent())), std::make_pair(1240, 340));
    EXPECT_TRUE(host.resizes.empty());

    const struct {
        double scale;
        uint32_t w, h;
    } whileOpen[] = {{1.0, 620, 170}, {1.5, 930, 255}, {10.0, 2480, 680}};
    for (const auto& c : whileOpen) {
        restore(c.scale);
        host.loop.RunFor(60); // the idle tick applies it
        ASSERT_FALSE(host.resizes.empty()) << c.scale;
        EXPECT_EQ(host.resizes.back(), std::make_pair(c.w, c.h)) << c.scale;
        EXPECT_EQ(host.size(), std::make_pair(c.w, c.h)) << c.scale;
        EXPECT_EQ(x->Size(x->FirstChild(x->Parent())),
                  std::make_pair(static_cast<int>(c.w), static_cast<int>(c.h)))
            << c.scale;
        // The saved scale is the shown width over 620, so a restored 10 is saved back as 4.
        EXPECT_EQ(veskhost::editorScaleInState(host.state(), "CLAP"), c.w / 620.0) << c.scale;
    }
    host.gui->destroy(host.plugin);
}

// The host's scale is the display's, on top of the editor's own: a project saved on a 2x display
// reopens there at the same size, and the state holds the editor's own scale.
TEST_F(ClapGui, HostScaleIsNotSavedAsTheEditorsOwn) {
    const struct {
        double own;
        bool scaledWhileOpen; // the host tells its scale before set_parent, or once the window shows
    } cases[] = {{1.0, false}, {1.0, true}, {1.5, false}, {1.5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.own) + (c.scaledWhileOpen ? " scaled while open" : ""));
        // The host's factor 2 multiplies the editor's own scale: own 1.5 gives 1860 by 510.
        const auto want =
            std::make_pair(static_cast<uint32_t>(620 * c.own * 2), static_cast<uint32_t>(170 * c.own * 2));
        const auto shown = [&] {
            return x->Size(x->FirstChild(x->Parent())) ==
                   std::make_pair(static_cast<int>(want.first), static_cast<int>(want.second));
        };
        std::vector<uint8_t> saved;
        {
            TestHost host;
            std::vector<uint8_t> state = host.state();
            ASSERT_TRUE(veskhost::setEditorScaleInState(state, "CLAP", c.own));
            ASSERT_TRUE(host.load(state));
            ASSERT_TRUE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
            if (!c.scaledWhileOpen) {
                ASSERT_TRUE(host.gui->set_scale(host.plugin, 2.0));
            }
            ASSERT_TRUE(embed(host));
            if (c.scaledWhileOpen) {
                ASSERT_TRUE(host.gui->set_scale(host.plugin, 2.0));
                host.loop.RunFor(50);
                // asked as a corner drag asks
                EXPECT_EQ(host.resizes.empty() ? std::make_pair(0u, 0u) : host.resizes.back(), want);
            }
            EXPECT_EQ(host.size(), want);
            EXPECT_TRUE(shown());
            saved = host.state();
            // Only the editor's own scale is saved, never the one multiplied by the host's factor.
            EXPECT_EQ(veskhost::editorScaleInState(saved, "CLAP"), c.own);
            host.gui->destroy(host.plugin);
        }
        TestHost host;
        ASSERT_TRUE(host.load(saved));
        ASSERT_TRUE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
        // A fresh instance with the host's factor 2 must come back at the same size before it is
        // shown.
        ASSERT_TRUE(host.gui->set_scale(host.plugin, 2.0));
        EXPECT_EQ(host.size(), want);
        ASSERT_TRUE(embed(host));
        EXPECT_TRUE(shown());
        host.gui->destroy(host.plugin);
    }
}

// A host that remembers the editor's size from an earlier session sets it before set_parent, or right
// after, before the editor drew its first frame: the state saves the scale the editor shows.
TEST_F(ClapGui, SizeSetByTheHostIsTheScaleSaved) {
    for (bool beforeParent : {true, false}) {
        SCOPED_TRACE(beforeParent ? "set_size before set_parent" : "set_size before the first frame");
        std::vector<uint8_t> saved;
        {
            TestHost host;
            ASSERT_TRUE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
            ASSERT_TRUE(host.gui->set_scale(host.plugin, 2.0));
            if (beforeParent) {
                // At host factor 2, 1860 by 510 is own scale 1860 / (620 × 2) = 1.5, the value
                // expected in the state.
                ASSERT_TRUE(host.gui->set_size(host.plugin, 1860, 510));
                ASSERT_TRUE(embed(host));
            } else {
                clap_window window{CLAP_WINDOW_API_X11, {}};
                window.x11 = x->Parent();
                ASSERT_TRUE(host.gui->set_parent(host.plugin, &window));
                ASSERT_TRUE(host.gui->set_size(host.plugin, 1860, 510));
                ASSERT_TRUE(host.gui->show(host.plugin));
                host.loop.RunFor(50);
            }
            EXPECT_EQ(host.size(), std::make_pair(1860u, 510u));
            saved = host.state();
            EXPECT_EQ(veskhost::editorScaleInState(saved, "CLAP"), 1.5);
            host.gui->destroy(host.plugin);
        }
        for (const auto& [factor, want] : {std::make_pair(2.0, std::make_pair(1860u, 510u)),
                                           std::make_pair(1.0, std::make_pair(930u, 255u))}) {
            TestHost host;
            ASSERT_TRUE(host.load(saved));
            ASSERT_TRUE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
            ASSERT_TRUE(host.gui->set_scale(host.plugin, factor));
            EXPECT_EQ(host.size(), want) << "display factor " << factor;
            host.gui->destroy(host.plugin);
        }
    }
}

TEST_F(ClapGui, DragOnCompKnobChangesTheParameterTheHostReads) {
    // The parameter id the comp knob controls.
    constexpr clap_id kComp = 0;
    for (int scale : {1, 2}) {
        TestHost host;
        ASSERT_TRUE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(host.gui->set_scale(host.plugin, scale));
        clap_window window{CLAP_WINDOW_API_X11, {}};
        window.x11 = x->Parent();
        ASSERT_TRUE(host.gui->set_parent(host.plugin, &window));
        ASSERT_TRUE(host.gui->show(host.plugin));
        host.loop.RunFor(50);
        const double before = host.value(kComp);
        // the comp knob's centre in design pixels: (242, 85)
        const int cx = 242 * scale, cy = 85 * scale;
        ASSERT_EQ(x->Run("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) +
                         " mousedown 1 mousemove " + std::to_string(cx) + " " + std::to_string(cy - 40) +
                         " mouseup 1"),
                  0);
        host.loop.RunFor(100);
        EXPECT_GT(host.value(kComp), before) << "scale " << scale;
        host.gui->destroy(host.plugin);
    }
}

TEST_F(ClapGui, CornerDragAsksTheHostToResize) {
    TestHost host;
    ASSERT_TRUE(host.open(x->Parent()));
    // Grabs 3 pixels inside the bottom-right corner of the 620 by 170 editor and drags to 3 pixels
    // inside 1240 by 340.
    ASSERT_EQ(x->Run("xdotool mousemove 617 167 mousedown 1 mousemove 900 260 mousemove 1237 337 mouseup 1"),
              0);
    host.loop.RunFor(100);
    ASSERT_FALSE(host.resizes.empty());
    // The last request must match the size the editor took, near 1240 wide with the design's
    // proportions.
    EXPECT_EQ(host.resizes.back(), host.size());
    EXPECT_NEAR(host.size().first, 1240, 8);
    EXPECT_NEAR(host.size().second, host.size().first * 170.0 / 620.0, 1.0);
    EXPECT_EQ(x->Size(x->FirstChild(x->Parent())),
              std::make_pair(static_cast<int>(host.size().first), static_cast<int>(host.size().second)));
    host.gui->destroy(host.plugin);
}

TEST_F(ClapGui, RefusesWithAWarning) {
    clap_window window{CLAP_WINDOW_API_X11, {}};
    window.x11 = x->Parent();
    const struct {
        bool timers, fds;
        const char* warning;
    } hosts[] = {{false, true, "no timer-support"}, {true, false, "no posix-fd-support"}};
    for (const auto& h : hosts) {
        TestHost host(h.timers, h.fds);
        EXPECT_FALSE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_NE(moduleLog().take().find(h.warning), std::string::npos) << h.warning;
        EXPECT_FALSE(host.gui->set_parent(host.plugin, &window));
    }

    TestHost host;
    // Timers the instance holds without an editor, the baseline for the checks below.
    const size_t idleTimers = host.timers.size();
    EXPECT_FALSE(host.gui->set_parent(host.plugin, &window));
    EXPECT_NE(moduleLog().take().find("set_parent called before create"), std::string::npos);
    // A floating window and a Win32 window are both refused.
    EXPECT_FALSE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(host.gui->create(host.plugin, CLAP_WINDOW_API_WIN32, false));
    ASSERT_TRUE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    moduleLog().take();
    EXPECT_FALSE(host.gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_NE(moduleLog().take().find("create called while the editor exists"), std::string::npos);
    // set_transient is refused, as it only applies to floating windows.
    EXPECT_FALSE(host.gui->set_transient(host.plugin, &window));
    clap_window other{CLAP_WINDOW_API_WIN32, {}};
    other.x11 = x->Parent();
    // The window's api must match the created one, even with a valid X11 id.
    EXPECT_FALSE(host.gui->set_parent(host.plugin, &other));

    clap_window missing{CLAP_WINDOW_API_X11, {}};
    // A window id not expected to exist on the fresh server, so set_parent must fail.
    missing.x11 = 0x7fffff0;
    EXPECT_FALSE(host.gui->set_parent(host.plugin, &missing));
    EXPECT_NE(moduleLog().take().find("does not exist"), std::string::npos);
    EXPECT_FALSE(host.gui->show(host.plugin));
    // A refused set_parent leaves no descriptor watched and no extra timer behind.
    EXPECT_TRUE(host.fds.empty());
    EXPECT_EQ(host.timers.size(), idleTimers);
    // still good for a parent that exists
    ASSERT_TRUE(host.gui->set_parent(host.plugin, &window));
    // Once parented, exactly one descriptor is watched.
    EXPECT_EQ(host.fds.size(), 1u);
    host.gui->destroy(host.plugin);
}

TEST_F(ClapGui, TenOpeningsLeaveNothingBehind) {
    TestHost host;
    const size_t idleTimers = host.timers.size();
    // The process's open descriptors, counted again after ten openings.
    const int fds = openDescriptors();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(host.open(x->Parent()));
        EXPECT_EQ(host.fds.size(), 1u);
        // An open editor adds exactly one timer to the baseline.
        EXPECT_EQ(host.timers.size(), idleTimers + 1);
        EXPECT_EQ(x->NChildren(x->Parent()), 1);
        if (i == 0) {
            // hidden: no window and no frame clock until shown again
            ASSERT_TRUE(host.gui->hide(host.plugin));
            host.loop.RunFor(30);
            EXPECT_EQ(x->NChildren(x->Parent()), 0);
            EXPECT_EQ(host.timers.size(), idleTimers);
            ASSERT_TRUE(host.gui->show(host.plugin));
            host.loop.RunFor(30);
            EXPECT_EQ(x->NChildren(x->Parent()), 1);
        }
        host.gui->destroy(host.plugin);
    }
    host.loop.RunFor(30);
    EXPECT_EQ(x->NChildren(x->Parent()), 0);
    EXPECT_TRUE(host.fds.empty());
    EXPECT_EQ(host.timers.size(), idleTimers);
    EXPECT_EQ(openDescriptors(), fds);
}

TEST_F(ClapGui, ABrokenDisplayClosesTheEditorAndAudioGoesOn) {
    TestHost host;
    const size_t idleTimers = host.timers.size();
    // 48000 Hz with blocks of 1 to 256 frames, so audio runs while the editor is open.
    ASSERT_TRUE(host.plugin->activate(host.plugin, 48000.0, 1, 256));
    ASSERT_TRUE(host.plugin->start_processing(host.plugin));
    ASSERT_TRUE(host.open(x->Parent()));
    moduleLog().take();
    // Kills the server while the editor is shown.
    x->Kill();
    host.loop.RunFor(100);
    // The host is told once of a closing that did not destroy the editor.
    EXPECT_EQ(host.closings, std::vector<bool>{false});
    EXPECT_NE(moduleLog().take().find("display connection broke"), std::string::npos);
    EXPECT_TRUE(host.fds.empty());
    EXPECT_EQ(host.timers.size(), idleTimers);
    // With the display gone, show must fail.
    EXPECT_FALSE(host.gui->show(host.plugin));

    std::vector<float> left(256, 0.5f), right(256, 0.5f);
    float* channels[] = {left.data(), right.data()};
    clap_audio_buffer bus{};
    bus.data32 = channels;
    bus.channel_count = 2;
    const clap_input_events in{
        nullptr, [](const clap_input_events*) { return 0u; },
        [](const clap_input_events*, uint32_t) -> const clap_event_header* { return nullptr; }};
    const clap_output_events out{nullptr,
                                 [](const clap_output_events*, const clap_event_header*) { return true; }};
    clap_process process{};
    process.steady_time = -1;
    process.frames_count = 256;
    // Input and output share one stereo bus, so processing works in place on left and right.
    process.audio_inputs = process.audio_outputs = &bus;
    process.audio_inputs_count = process.audio_outputs_count = 1;
    process.in_events = &in;
    process.out_events = &out;
    // A block of 256 frames with no events must still be processed and give finite samples.
    EXPECT_EQ(host.plugin->process(host.plugin, &process), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(std::isfinite(left[255]));
    // destroy is still called after the closing.
    host.gui->destroy(host.plugin);
    host.plugin->stop_processing(host.plugin);
    host.plugin->deactivate(host.plugin);
}

} // namespace
