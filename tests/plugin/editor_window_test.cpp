// The editor in an X11 window under Xvfb: size and scale, a knob drag through the X server, the pixels
// on screen, nothing left behind after closing, and refusals.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/EditorSession.h"
#include "framework/graphics/XcbWindow.h"
#include "support/VeskFixture.h"
#include "tests/support/PollRunLoop.h"
#include "tests/support/XvfbServer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <set>
#include <string>

using namespace iplug::igraphics;
using namespace vesk_test;

namespace {

struct EditorWindow : ::testing::Test {
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->Up());
    }
    IGraphics* open() {
        IGraphics* ui = session.Open();
        window = XcbWindow::Open(*ui, loop, x->Parent(), x->Display());
        return ui;
    }
    void close() {
        window.reset();
        session.Close();
    }
    IControl* control(int param) { return session.Get()->GetControlWithParamIdx(param); }

    std::unique_ptr<XServer> x;
    std::unique_ptr<Vesk> v = makeReadyVesk();
    EditorSession session{*v, kEditorWidth, kEditorHeight};
    PollRunLoop loop;
    std::unique_ptr<XcbWindow> window;
};

TEST_F(EditorWindow, OpensAtDesignSizeTimesScaleAndAsksHostToFollow) {
    IGraphics* ui = open();
    ASSERT_NE(window, nullptr);
    loop.RunFor(50);
    EXPECT_EQ(x->NChildren(x->Parent()), 1);
    EXPECT_EQ(x->Size(window->WindowId()), std::make_pair(620, 170));
    std::pair<int, int> asked{0, 0};
    window->SetHostResizeHandler([&](int w, int h) {
        asked = {w, h};
        return true;
    });
    ui->Resize(kEditorWidth, kEditorHeight, 2.f);
    loop.RunFor(50);
    EXPECT_EQ(x->Size(window->WindowId()), std::make_pair(1240, 340));
    EXPECT_EQ(asked, std::make_pair(1240, 340));
    close();
}

TEST_F(EditorWindow, VerticalDragOnCompKnobChangesParameter) {
    for (float scale : {1.f, 2.f}) {
        IGraphics* ui = open();
        ASSERT_NE(window, nullptr);
        ui->Resize(kEditorWidth, kEditorHeight, scale);
        loop.RunFor(50);
        const double before = v->GetParam(Vesk::ParamCompressionAmnt)->Value();
        const IRECT r = control(Vesk::ParamCompressionAmnt)->GetRECT();
        const int cx = static_cast<int>(r.MW() * scale), cy = static_cast<int>(r.MH() * scale);
        ASSERT_EQ(x->Run("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) +
                         " mousedown 1 mousemove " + std::to_string(cx) + " " + std::to_string(cy - 40) +
                         " mouseup 1"),
                  0);
        loop.RunFor(100);
        EXPECT_GT(v->GetParam(Vesk::ParamCompressionAmnt)->Value(), before) << scale;
        close();
    }
}

TEST_F(EditorWindow, ScreenShowsWhatTheContextDraws) {
    IGraphics* ui = open();
    ASSERT_NE(window, nullptr);
    loop.RunFor(100);
    const std::string shot = ::testing::TempDir() + "editor_window_shot.png";
    ASSERT_EQ(x->Run("import -window " + std::to_string(window->WindowId()) + " png24:" + shot), 0);

    cairo_surface_t* screen = cairo_image_surface_create_from_png(shot.c_str());
    ASSERT_EQ(cairo_surface_status(screen), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(screen), 620);
    ASSERT_EQ(cairo_image_surface_get_height(screen), 170);
    cairo_surface_t* offscreen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 620, 170);
    {
        CairoBackend backend(offscreen);
        ui->DrawAll(backend);
    }
    auto pixel = [](cairo_surface_t* s, int px, int py) {
        cairo_surface_flush(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + py * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(row)[px] & 0xffffffu;
    };
    const IRECT knob = control(Vesk::ParamCompressionAmnt)->GetRECT();
    const std::pair<int, int> points[] = {{5, 5},
                                          {310, 85},
                                          {static_cast<int>(knob.MW()), static_cast<int>(knob.MH())},
                                          {static_cast<int>(knob.L) + 3, static_cast<int>(knob.MH())},
                                          {615, 165}};
    std::set<uint32_t> colours;
    for (auto [px, py] : points) {
        EXPECT_EQ(pixel(screen, px, py), pixel(offscreen, px, py)) << px << "," << py;
        colours.insert(pixel(screen, px, py));
    }
    EXPECT_GE(colours.size(), 2u) << "a blank window";
    cairo_surface_destroy(offscreen);
    cairo_surface_destroy(screen);
    close();
}

TEST_F(EditorWindow, TenOpeningsLeaveNothingBehind) {
    open();
    loop.RunFor(30);
    close();
    const int fds = openDescriptors();
    for (int i = 0; i < 10; ++i) {
        open();
        ASSERT_NE(window, nullptr);
        loop.RunFor(30);
        EXPECT_EQ(x->NChildren(x->Parent()), 1);
        close();
    }
    loop.RunFor(30);
    EXPECT_EQ(x->NChildren(x->Parent()), 0);
    EXPECT_EQ(loop.NTimers(), 0);
    EXPECT_EQ(loop.NWatches(), 0);
    EXPECT_EQ(openDescriptors(), fds);
}

TEST_F(EditorWindow, RefusesAMissingParentOrDisplay) {
    IGraphics* ui = session.Open();
    EXPECT_EQ(XcbWindow::Open(*ui, loop, 0x7fffff0, x->Display()), nullptr);
    EXPECT_EQ(XcbWindow::Open(*ui, loop, x->Parent(), ":4093"), nullptr);
    EXPECT_EQ(loop.NTimers(), 0);
    EXPECT_EQ(loop.NWatches(), 0);
    EXPECT_EQ(ui->GetPlatformWindow(), nullptr);
    session.Close();
}

TEST_F(EditorWindow, BrokenConnectionClosesTheWindow) {
    open();
    ASSERT_NE(window, nullptr);
    bool lost = false;
    window->SetLostHandler([&] {
        lost = true;
        window.reset();
    });
    loop.RunFor(30);
    const int fdsOpen = openDescriptors();
    x->Kill();
    loop.RunFor(100);
    EXPECT_TRUE(lost);
    EXPECT_EQ(loop.NTimers(), 0);
    EXPECT_EQ(loop.NWatches(), 0);
    EXPECT_EQ(openDescriptors(), fdsOpen - 1);
    session.Close();
}

} // namespace
