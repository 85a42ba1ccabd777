// The VST 2.4 module's editor under Xvfb, driven as a host drives it: the editor flag, the rectangle,
// effEditOpen with the X11 parent, effEditIdle serving the window, the size-window callback, refusals,
// a broken display and nothing left behind.
#include "framework/graphics/EditorSession.h"
#include "host/SharedLibrary.h"
#include "plugin/Vesk.h"
#include "support/ModuleLog.h"
#include "tests/support/XvfbServer.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vesk_test;

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

// The host side: what the plug-in asked to size its window to, and the answer it gets.
struct FakeHost {
    std::vector<std::pair<int, int>> sizeWindow;
    VstIntPtr sizeWindowAnswer = 1;
    bool closeOnSizeWindow = false; // a host that dismisses the editor from inside the callback
    VstTimeInfo time{};
} host;

VstIntPtr hostCallback(AEffect* effect, int opcode, int index, VstIntPtr value, void*, float) {
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&host.time);
    case audioMasterSizeWindow:
        host.sizeWindow.emplace_back(index, static_cast<int>(value));
        if (host.closeOnSizeWindow) effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.f);
        return host.sizeWindowAnswer;
    default: return 0;
    }
}

veskhost::SharedLibrary& library() {
    static veskhost::SharedLibrary* lib = new veskhost::SharedLibrary(VESK_VST2_MODULE); // stays loaded
    return *lib;
}
Entry entry() { return reinterpret_cast<Entry>(library().symbol("VSTPluginMain")); }

VstIntPtr call(AEffect* e, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
    return e->dispatcher(e, opcode, index, value, ptr, 0.f);
}

testsupport::ModuleLog& moduleLog() {
    return testsupport::ModuleLog::get([] { call(entry()(hostCallback), effClose); });
}

// The comp knob's centre in design pixels, read off the layout of an editor drawn offscreen.
std::pair<int, int> compKnobCentre() {
    Vesk v{iplug::InstanceInfo{}};
    iplug::igraphics::EditorSession session{v, kEditorWidth, kEditorHeight};
    const iplug::igraphics::IRECT r =
        session.Open()->GetControlWithParamIdx(Vesk::ParamCompressionAmnt)->GetRECT();
    session.Close();
    return {static_cast<int>(r.MW()), static_cast<int>(r.MH())};
}

struct Vst2Editor : ::testing::Test {
    void SetUp() override {
        moduleLog();
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->Up());
        setenv("DISPLAY", x->Display(), 1);
        host = FakeHost{};
        newInstance();
    }
    void TearDown() override {
        if (e) call(e, effClose);
    }
    void newInstance() {
        if (e) call(e, effClose);
        e = entry()(hostCallback);
        ASSERT_NE(e, nullptr);
        call(e, effOpen);
        moduleLog().take();
        lastRect = nullptr;
    }

    VstIntPtr open(uint32_t parent) {
        return call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{parent}));
    }
    // The host's idle calls at 50 Hz for ms milliseconds: a count of calls, as many on a busy machine.
    void idle(int ms) {
        for (int i = 0; i < (ms + 19) / 20; ++i) {
            call(e, effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::pair<int, int> rect() {
        ERect* r = nullptr;
        EXPECT_EQ(call(e, effEditGetRect, 0, 0, &r), 1);
        if (!r) return {-1, -1};
        if (lastRect) {
            EXPECT_EQ(r, lastRect) << "the rectangle moved";
        }
        lastRect = r;
        return {r->right - r->left, r->bottom - r->top};
    }
    std::pair<int, int> shown() {
        return x->NChildren(x->Parent()) == 1 ? x->Size(x->FirstChild(x->Parent())) : std::make_pair(-1, -1);
    }
    void setScaleInState(double scale) {
        void* data = nullptr;
        const VstIntPtr n = call(e, effGetChunk, 1, 0, &data);
        ASSERT_GT(n, 8);
        std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
        double saved = 0.0;
        std::memcpy(&saved, program.data() + n - 8, 8); // the state ends with the editor's scale
        ASSERT_EQ(saved, 1.0);
        std::memcpy(program.data() + n - 8, &scale, 8);
        ASSERT_EQ(call(e, effSetChunk, 1, n, program.data()), 1);
    }
    bool logHas(const std::string& text) {
        log += moduleLog().take();
        return log.find(text) != std::string::npos;
    }

    std::unique_ptr<XServer> x;
    AEffect* e = nullptr;
    ERect* lastRect = nullptr;
    std::string log;
};

TEST_F(Vst2Editor, FlagAndRectangleAtScaleOneAndTwo) {
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    EXPECT_EQ(rect(), std::make_pair(620, 170));
    ASSERT_EQ(open(x->Parent()), 1);
    idle(60);
    EXPECT_EQ(shown(), std::make_pair(620, 170));
    EXPECT_EQ(rect(), std::make_pair(620, 170));

    setScaleInState(2.0);
    idle(100);
    EXPECT_EQ(shown(), std::make_pair(1240, 340));
    EXPECT_EQ(rect(), std::make_pair(1240, 340));
    EXPECT_EQ(call(e, effEditClose), 1);
    // closed, and opened again at the scale it had
    EXPECT_EQ(rect(), std::make_pair(1240, 340));
    ASSERT_EQ(open(x->Parent()), 1);
    idle(60);
    EXPECT_EQ(shown(), std::make_pair(1240, 340));
    EXPECT_EQ(call(e, effEditClose), 1);
}

// A program chunk saved with the editor at scale 2: effEditGetRect before effEditOpen tells the size the
// editor opens at; a chunk restored while it is open resizes it and asks the host to size its window, as a
// corner drag does; a host that refuses keeps the editor at its window's size.
TEST_F(Vst2Editor, RestoredScaleSizesTheRectangleBeforeAndWhileOpen) {
    void* data = nullptr;
    const VstIntPtr n = call(e, effGetChunk, 1, 0, &data);
    ASSERT_GT(n, 8);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    // the state ends with the editor's scale
    auto restore = [&](double scale) {
        std::vector<uint8_t> program = saved;
        std::memcpy(program.data() + n - 8, &scale, 8);
        ASSERT_EQ(call(e, effSetChunk, 1, n, program.data()), 1);
    };
    auto savedScale = [&] {
        void* now = nullptr;
        const VstIntPtr size = call(e, effGetChunk, 1, 0, &now);
        double scale = 0.0;
        if (size >= 8) std::memcpy(&scale, static_cast<uint8_t*>(now) + size - 8, 8);
        return scale;
    };
    restore(2.0);
    EXPECT_EQ(rect(), std::make_pair(1240, 340));
    ASSERT_EQ(open(x->Parent()), 1);
    idle(60);
    EXPECT_EQ(shown(), std::make_pair(1240, 340));
    EXPECT_TRUE(host.sizeWindow.empty());

    const struct {
        double scale;
        VstIntPtr answer;
        std::pair<int, int> size;
    } whileOpen[] = {
        {1.0, 1, {620, 170}}, {1.5, 1, {930, 255}}, {10.0, 1, {2480, 680}}, {2.0, 0, {2480, 680}}};
    for (const auto& c : whileOpen) {
        host.sizeWindow.clear();
        host.sizeWindowAnswer = c.answer;
        restore(c.scale);
        idle(150);
        ASSERT_FALSE(host.sizeWindow.empty()) << c.scale;
        EXPECT_EQ(host.sizeWindow.front(), c.answer ? c.size : std::make_pair(1240, 340)) << c.scale;
        EXPECT_EQ(shown(), c.size) << c.scale;
        EXPECT_EQ(rect(), c.size) << c.scale;
        EXPECT_EQ(savedScale(), c.size.first / 620.0) << c.scale;
    }
    EXPECT_EQ(call(e, effEditClose), 1);
}

TEST_F(Vst2Editor, VerticalDragOnCompKnobBetweenIdleCallsChangesTheParameter) {
    const auto [cx, cy] = compKnobCentre();
    ASSERT_EQ(open(x->Parent()), 1);
    idle(60);
    const float before = e->getParameter(e, Vesk::ParamCompressionAmnt);
    // the events wait in the X connection until the host's next idle call
    ASSERT_EQ(x->Run("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) +
                     " mousedown 1 mousemove " + std::to_string(cx) + " " + std::to_string(cy - 40) +
                     " mouseup 1"),
              0);
    idle(150);
    EXPECT_GT(e->getParameter(e, Vesk::ParamCompressionAmnt), before);
    call(e, effEditClose);
}

TEST_F(Vst2Editor, CornerDragAsksTheHostToSizeItsWindow) {
    for (VstIntPtr answer : {1, 0}) {
        newInstance();
        host.sizeWindow.clear();
        host.sizeWindowAnswer = answer;
        ASSERT_EQ(open(x->Parent()), 1);
        idle(60);
        ASSERT_EQ(
            x->Run("xdotool mousemove 617 167 mousedown 1 mousemove 900 260 mousemove 1237 337 mouseup 1"),
            0);
        idle(150);
        ASSERT_FALSE(host.sizeWindow.empty()) << answer;
        EXPECT_NEAR(host.sizeWindow.back().first, 1240, 8) << answer;
        EXPECT_NEAR(host.sizeWindow.back().second, host.sizeWindow.back().first * 170.0 / 620.0, 1.0)
            << answer;
        if (answer) {
            EXPECT_EQ(rect(), host.sizeWindow.back());
        } else {
            // the editor keeps the size of the host's window
            EXPECT_TRUE(logHas("the host did not resize its window"));
            EXPECT_EQ(rect(), std::make_pair(620, 170));
        }
        EXPECT_EQ(shown(), rect()) << answer;
        EXPECT_EQ(call(e, effEditClose), 1);
    }
}

TEST_F(Vst2Editor, AHostClosingTheEditorInsideItsCallbackClosesItAfterTheEvent) {
    host.closeOnSizeWindow = true;
    ASSERT_EQ(open(x->Parent()), 1);
    idle(60);
    ASSERT_EQ(x->Run("xdotool mousemove 617 167 mousedown 1 mousemove 900 260 mouseup 1"), 0);
    idle(100);
    ASSERT_FALSE(host.sizeWindow.empty());
    EXPECT_EQ(x->NChildren(x->Parent()), 0);
    EXPECT_EQ(call(e, effEditClose), 0);
    ASSERT_EQ(open(x->Parent()), 1);
    EXPECT_EQ(call(e, effEditClose), 1);
}

TEST_F(Vst2Editor, RefusalsLeaveAWarning) {
    EXPECT_EQ(call(e, effEditClose), 0);
    EXPECT_TRUE(logHas("editor: closed while not open"));
    EXPECT_EQ(open(0x7fffff0), 0);
    EXPECT_TRUE(logHas("does not exist"));
    idle(30);
    EXPECT_EQ(x->NChildren(x->Parent()), 0);

    ASSERT_EQ(open(x->Parent()), 1);
    EXPECT_EQ(open(x->Parent()), 0);
    EXPECT_TRUE(logHas("editor: already open"));
    idle(30);
    EXPECT_EQ(x->NChildren(x->Parent()), 1);
    EXPECT_EQ(call(e, effEditClose), 1);
    EXPECT_EQ(call(e, effEditClose), 0);
}

TEST_F(Vst2Editor, TenOpeningsLeaveNothingBehind) {
    const int fds = openDescriptors();
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(open(x->Parent()), 1);
        idle(40);
        EXPECT_EQ(x->NChildren(x->Parent()), 1);
        EXPECT_EQ(call(e, effEditClose), 1);
    }
    idle(30);
    EXPECT_EQ(x->NChildren(x->Parent()), 0);
    EXPECT_EQ(openDescriptors(), fds);
}

TEST_F(Vst2Editor, ABrokenDisplayClosesTheEditorAndAudioGoesOn) {
    const int fds = openDescriptors();
    ASSERT_EQ(open(x->Parent()), 1);
    idle(60);
    x->Kill();
    idle(100);
    EXPECT_TRUE(logHas("the X connection broke"));
    EXPECT_EQ(openDescriptors(), fds);
    // the host's close finds nothing left to close
    EXPECT_EQ(call(e, effEditClose), 0);

    float in[2][64], out[2][64] = {};
    for (int i = 0; i < 64; ++i) in[0][i] = in[1][i] = 0.5f * static_cast<float>((i % 16) - 8) / 8.f;
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    call(e, effMainsChanged, 0, 1);
    e->processReplacing(e, ins, outs, 64);
    float energy = 0.f;
    for (int i = 0; i < 64; ++i) energy += out[0][i] * out[0][i];
    EXPECT_GT(energy, 0.f);
    call(e, effMainsChanged, 0, 0);
}

} // namespace
