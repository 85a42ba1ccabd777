// The host sides of the editor, driven by fake plug-ins through the format interfaces only: the VST3
// plug-in frame and run loop, the CLAP gui, timer and descriptor support, and the host's EventLoop.
#include "host/EventLoop.h"
#include "host/HostError.h"
#include "host/clap/ClapEditor.h"
#include "host/clap/ClapHost.h"
#include "host/vst3/LinuxRunLoop.h"
#include "host/vst3/Vst3Editor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace veskhost;
using namespace std::chrono_literals;

namespace {

// Runs the loop in short slices until done() holds, for at most 10 s: a busy machine serves timers late.
template <typename F> void runUntil(EventLoop& loop, F done) {
    // The deadline is fixed once; done() is checked between 5 ms slices, and on timeout the
    // function just returns, leaving the expectations that follow to report the failure.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < end) loop.runFor(5ms);
}

// Counts its references and calls; refuses attached() when told to.
class FakeView : public IPlugView {
public:
    // Only the X11 embed-window platform type is accepted, so the editor must ask for that one.
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
        return std::string(type) == kPlatformTypeX11EmbedWindowID ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API attached(void* parent, FIDString) override {
        // The parent is recorded in decimal: open(0x1234) shows up as "attached 4660".
        calls.push_back("attached " + std::to_string(reinterpret_cast<uintptr_t>(parent)));
        // Returning kResultFalse when refuse is set lets a test check that the editor treats a
        // failed attach as an error.
        return refuse ? kResultFalse : kResultOk;
    }
    tresult PLUGIN_API removed() override {
        calls.push_back("removed");
        return kResultOk;
    }
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    // Reports the current size, 620 by 170 until onSize changes it; the editor's size() returns
    // this width.
    tresult PLUGIN_API getSize(ViewRect* r) override {
        *r = size;
        return kResultTrue;
    }
    // Stores the rect so later getSize calls return it, and records only the width for the call
    // log.
    tresult PLUGIN_API onSize(ViewRect* r) override {
        size = *r;
        calls.push_back("onSize " + std::to_string(r->getWidth()));
        return kResultTrue;
    }
    tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
    // The frame is kept so tests can call resizeView through it; the tests expect it to be
    // non-null after the editor is built and null after it is destroyed.
    tresult PLUGIN_API setFrame(IPlugFrame* f) override {
        frame = f;
        return kResultTrue;
    }
    tresult PLUGIN_API canResize() override { return kResultTrue; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultTrue; }
    // Refuses every interface, so the editor can rely only on the IPlugView methods.
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    // The count starts at 1 for the reference handed to the editor; when the editor releases it
    // the count reaches 0, and the object, which lives on the stack, is never deleted.
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }

    int refs = 1;
    bool refuse = false;
    ViewRect size{0, 0, 620, 170};
    IPlugFrame* frame = nullptr;
    std::vector<std::string> calls;
};

class Handler : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
    // Counts only, so tests can wait for at least one descriptor callback and several timer ticks.
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { ++fdCalls; }
    void PLUGIN_API onTimer() override { ++timerCalls; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    int refs = 1, fdCalls = 0, timerCalls = 0;
};

TEST(Vst3EditorHost, FrameOffersTheRunLoopAndFollowsResizeRequests) {
    EventLoop loop;
    vst3::LinuxRunLoop runLoop(loop);
    FakeView view;
    std::vector<PluginEditor::Size> asked;
    bool grant = true;
    {
        // The callback records each requested size and grants it only while grant is true; the
        // frame's resizeView goes through it.
        vst3::Vst3Editor editor(&view, runLoop, [&](PluginEditor::Size s) {
            asked.push_back(s);
            return grant;
        });
        ASSERT_NE(view.frame, nullptr);
        void* obj = nullptr;
        // The frame answers an IRunLoop query with the very LinuxRunLoop given to the editor.
        ASSERT_EQ(view.frame->queryInterface(INLINE_UID_OF(Linux::IRunLoop), &obj), kResultOk);
        EXPECT_EQ(obj, static_cast<Linux::IRunLoop*>(&runLoop));
        EXPECT_EQ(editor.size().width, 620);
        editor.open(0x1234);

        ViewRect bigger(0, 0, 1240, 340);
        // Granted: the frame calls the view's onSize with 1240 and returns kResultTrue, so
        // editor.size() follows.
        EXPECT_EQ(view.frame->resizeView(&view, &bigger), kResultTrue);
        grant = false;
        ViewRect refused(0, 0, 930, 255);
        // Refused: the callback still sees the request, but there is no onSize and the size stays
        // 1240.
        EXPECT_EQ(view.frame->resizeView(&view, &refused), kResultFalse);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].width, 1240);
        EXPECT_EQ(asked[0].height, 340);
        EXPECT_EQ(editor.size().width, 1240); // onSize only for the granted one
    }
    // Leaving the scope destroys the editor, which calls removed because attach succeeded.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"attached 4660", "onSize 1240", "removed"}));
    EXPECT_EQ(view.frame, nullptr);
    EXPECT_EQ(view.refs, 0); // the editor released the view it was given
}

TEST(Vst3EditorHost, RefusedAttachIsAnError) {
    EventLoop loop;
    vst3::LinuxRunLoop runLoop(loop);
    FakeView view;
    view.refuse = true;
    // Raises the count to 2, so the editor's one release leaves 1.
    view.addRef();
    {
        vst3::Vst3Editor editor(&view, runLoop, {});
        // open throws because attached returned kResultFalse.
        EXPECT_THROW(editor.open(1), HostError);
    }
    EXPECT_EQ(view.calls, (std::vector<std::string>{"attached 1"})); // never removed: never attached
}

TEST(Vst3EditorHost, RunLoopServesHandlersAndTimersUntilUnregistered) {
    EventLoop loop;
    Handler h;
    // fds[0] is the read end; the byte written to fds[1] later makes it readable for the run loop.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        vst3::LinuxRunLoop runLoop(loop);
        ASSERT_EQ(runLoop.registerEventHandler(&h, fds[0]), kResultTrue);
        // The first registration for a descriptor wins; the same descriptor again is refused.
        EXPECT_EQ(runLoop.registerEventHandler(&h, fds[0]), kResultFalse); // the descriptor is taken
        ASSERT_EQ(runLoop.registerTimer(&h, 5), kResultTrue);
        // Three references: the handler's own, plus one for the descriptor registration and one
        // for the timer registration.
        EXPECT_EQ(h.refs, 3);
        ASSERT_EQ(write(fds[1], "x", 1), 1);
        // Waits for at least three 5 ms timer ticks and one descriptor callback.
        runUntil(loop, [&h] { return h.fdCalls >= 1 && h.timerCalls >= 3; });
        EXPECT_GE(h.fdCalls, 1);
        EXPECT_GE(h.timerCalls, 3);
        EXPECT_EQ(runLoop.unregisterTimer(&h), kResultTrue);
        // Unregistering a timer that is already gone returns kResultFalse instead of failing
        // silently.
        EXPECT_EQ(runLoop.unregisterTimer(&h), kResultFalse);
        EXPECT_EQ(loop.timers(), 0);
        // Removing the timer released its reference; the descriptor registration still holds one.
        EXPECT_EQ(h.refs, 2);
        // left registered: dropped with the run loop
    }
    // Destroying the run loop dropped the descriptor registration, its reference and its watch on
    // the loop.
    EXPECT_EQ(h.refs, 1);
    EXPECT_EQ(loop.watches(), 0);
    // The pipe is closed only once the loop no longer watches it.
    close(fds[0]);
    close(fds[1]);
}

// A CLAP plug-in with a gui extension that records its calls and asks for a resize on show.
struct FakeClap {
    // plugin_data points at this object so the static callbacks below reach it through self; the
    // object therefore must not be copied or moved after construction.
    clap_plugin plugin{};
    clap_plugin_gui gui{};
    clap_plugin_timer_support timer{};
    clap_plugin_posix_fd_support fd{};
    const clap_host* host = nullptr;
    std::vector<std::string> calls;
    bool resizeGranted = false;
    std::vector<clap_id> timerCalls;
    std::vector<int> fdCalls;

    static FakeClap& self(const clap_plugin* p) { return *static_cast<FakeClap*>(p->plugin_data); }

    FakeClap() {
        plugin.plugin_data = this;
        // Hands out the gui, timer and descriptor tables; any other extension id gets nullptr.
        plugin.get_extension = [](const clap_plugin* p, const char* id) -> const void* {
            const std::string ext = id;
            if (ext == CLAP_EXT_GUI) return &self(p).gui;
            if (ext == CLAP_EXT_TIMER_SUPPORT) return &self(p).timer;
            if (ext == CLAP_EXT_POSIX_FD_SUPPORT) return &self(p).fd;
            return nullptr;
        };
        // Only the embedded X11 window API is accepted, not floating windows.
        gui.is_api_supported = [](const clap_plugin*, const char* api, bool floating) {
            return std::string(api) == CLAP_WINDOW_API_X11 && !floating;
        };
        gui.create = [](const clap_plugin* p, const char* api, bool) {
            self(p).calls.push_back(std::string("create ") + api);
            return true;
        };
        gui.destroy = [](const clap_plugin* p) { self(p).calls.push_back("destroy"); };
        gui.get_size = [](const clap_plugin*, uint32_t* w, uint32_t* h) {
            *w = 620;
            *h = 170;
            return true;
        };
        gui.set_parent = [](const clap_plugin* p, const clap_window* w) {
            self(p).calls.push_back("set_parent " + std::to_string(w->x11));
            return true;
        };
        // During show the fake asks the host for 1240 by 340 through the host's gui extension, so
        // the test sees the request reach the editor's callback while the editor is opening.
        gui.show = [](const clap_plugin* p) {
            FakeClap& s = self(p);
            s.calls.push_back("show");
            const auto* hostGui =
                static_cast<const clap_host_gui*>(s.host->get_extension(s.host, CLAP_EXT_GUI));
            // A host with no gui extension counts as a refused resize.
            s.resizeGranted = hostGui && hostGui->request_resize(s.host, 1240, 340);
            return true;
        };
        gui.hide = [](const clap_plugin* p) {
            self(p).calls.push_back("hide");
            return true;
        };
        timer.on_timer = [](const clap_plugin* p, clap_id id) { self(p).timerCalls.push_back(id); };
        fd.on_fd = [](const clap_plugin* p, int f, clap_posix_fd_flags_t) { self(p).fdCalls.push_back(f); };
    }
};

TEST(ClapEditorHost, CreatesShowsAndForwardsResizeRequests) {
    EventLoop loop;
    clap::ClapHost host(&loop);
    FakeClap fake;
    // fake.host must be set before open, because show calls back into the host through it.
    fake.host = host.record();
    host.setPlugin(&fake.plugin);
    std::vector<PluginEditor::Size> asked;
    {
        clap::ClapEditor editor(&fake.plugin, &fake.gui, host, [&](PluginEditor::Size s) {
            asked.push_back(s);
            return true;
        });
        EXPECT_EQ(editor.size().width, 620);
        // open performs create, set_parent and show in that order, and the resize asked for in
        // show reaches the callback exactly once.
        editor.open(77);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].width, 1240);
        EXPECT_TRUE(fake.resizeGranted);
    }
    // Destroying the editor hides the gui and then destroys it.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"create x11", "set_parent 77", "show", "hide", "destroy"}));
    // after the editor is gone, resize requests are refused
    const auto* hostGui =
        static_cast<const clap_host_gui*>(host.record()->get_extension(host.record(), CLAP_EXT_GUI));
    // The host still exists, but with no editor its request_resize returns false.
    EXPECT_FALSE(hostGui->request_resize(host.record(), 10, 10));
}

TEST(ClapEditorHost, TimersAndDescriptorsRunOnTheLoop) {
    EventLoop loop;
    FakeClap fake;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        // The host is built inside the scope so that its destruction can be checked against the
        // loop below; fake outlives it.
        clap::ClapHost host(&loop);
        fake.host = host.record();
        host.setPlugin(&fake.plugin);
        const auto* timers = static_cast<const clap_host_timer_support*>(
            host.record()->get_extension(host.record(), CLAP_EXT_TIMER_SUPPORT));
        const auto* fdSupport = static_cast<const clap_host_posix_fd_support*>(
            host.record()->get_extension(host.record(), CLAP_EXT_POSIX_FD_SUPPORT));
        clap_id a = 0, b = 0;
        // Each registration writes a fresh id for a 5 ms timer.
        ASSERT_TRUE(timers->register_timer(host.record(), 5, &a));
        ASSERT_TRUE(timers->register_timer(host.record(), 5, &b)); // an editor's beside the idle timer
        EXPECT_NE(a, b);
        ASSERT_TRUE(fdSupport->register_fd(host.record(), fds[0], CLAP_POSIX_FD_READ));
        // A descriptor that is already registered is refused.
        EXPECT_FALSE(fdSupport->register_fd(host.record(), fds[0], CLAP_POSIX_FD_READ));
        ASSERT_EQ(write(fds[1], "x", 1), 1);
        auto called = [&fake](clap_id id) {
            return std::find(fake.timerCalls.begin(), fake.timerCalls.end(), id) != fake.timerCalls.end();
        };
        // Waits until both timers have fired and the descriptor has been reported.
        runUntil(loop, [&] { return called(a) && called(b) && !fake.fdCalls.empty(); });
        EXPECT_NE(std::find(fake.timerCalls.begin(), fake.timerCalls.end(), a), fake.timerCalls.end());
        EXPECT_NE(std::find(fake.timerCalls.begin(), fake.timerCalls.end(), b), fake.timerCalls.end());
        ASSERT_FALSE(fake.fdCalls.empty());
        EXPECT_EQ(fake.fdCalls[0], fds[0]);
        EXPECT_TRUE(timers->unregister_timer(host.record(), a));
        EXPECT_FALSE(timers->unregister_timer(host.record(), a));
        // Only timer b is left on the loop, and the host counts it too.
        EXPECT_EQ(loop.timers(), 1);
        EXPECT_EQ(host.loopTimers(), 1);
        // b and the descriptor are left registered: they go with the host
    }
    // Destroying the host removed timer b and the descriptor watch from the loop.
    EXPECT_EQ(loop.timers(), 0);
    EXPECT_EQ(loop.watches(), 0);
    close(fds[0]);
    close(fds[1]);
}

TEST(EventLoop, CallbacksMayStopTheirOwnTimerAndTheLoop) {
    EventLoop loop;
    int ticks = 0, other = 0;
    int id = 0;
    // id is captured by reference; the timer fires only inside runFor, after startTimer has
    // returned and id holds its value.
    id = loop.startTimer(1, [&] {
        // A timer may stop itself from inside its own callback; it then fires no more.
        if (++ticks == 3) loop.stopTimer(id);
    });
    loop.startTimer(2, [&] {
        // stop() called from a callback ends runFor long before its 5 s are up.
        if (++other == 5) loop.stop();
    });
    loop.runFor(5s);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(other, 5); // stop() ended the run: the 2 ms timer fired no more in its 5 s
    // stop() ends the run but keeps the 2 ms timer registered, so one timer remains.
    EXPECT_EQ(loop.timers(), 1);
}

} // namespace
