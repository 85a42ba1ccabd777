// The editor in an X11 window under Xvfb: size and scale, a knob drag through the X server, the pixels
// on screen, nothing left behind after closing, and refusals.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/EditorSession.h"
#include "framework/graphics/XcbWindow.h"
#include "support/VeskFixture.h"
#include "tests/support/PollRunLoop.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace iplug::igraphics;
using namespace vesk_test;

namespace {

bool onPath(const char* program) {
    const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

int openDescriptors() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++n;
        closedir(dir);
    }
    return n;
}

// An Xvfb server of its own, with a top-level window standing in for the host's.
class XServer {
public:
    XServer() {
        // a display number of our own, free of other servers' lock files
        for (int n = 200 + getpid() % 500, tries = 0; tries < 20 && !Up(); ++n, ++tries) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            start(n);
        }
        if (!Up()) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConn)).data;
        mParent = xcb_generate_id(mConn);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(mConn, XCB_COPY_FROM_PARENT, mParent, screen->root, 0, 0, 1400, 800, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(mConn, mParent);
        xcb_flush(mConn);
    }
    ~XServer() {
        if (mConn) xcb_disconnect(mConn);
        mConn = nullptr;
        Kill();
    }
    void Kill() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    bool Up() const { return mConn && !xcb_connection_has_error(mConn); }
    const char* Display() const { return mDisplay.c_str(); }
    uint32_t Parent() const { return mParent; }

    int NChildren(uint32_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(mConn, xcb_query_tree(mConn, window), nullptr);
        const int n = tree ? xcb_query_tree_children_length(tree) : -1;
        std::free(tree);
        return n;
    }
    std::pair<int, int> Size(uint32_t window) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(mConn, xcb_get_geometry(mConn, window), nullptr);
        std::pair<int, int> size{g ? g->width : -1, g ? g->height : -1};
        std::free(g);
        return size;
    }
    // Runs a shell command against this display.
    int Run(const std::string& command) const {
        return std::system(("DISPLAY=" + mDisplay + " " + command).c_str());
    }

private:
    void start(int number) {
        mDisplay = ":" + std::to_string(number);
        mPid = fork();
        if (mPid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", mDisplay.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // up to ten seconds for the server to answer
        for (int i = 0; i < 200 && !Up(); ++i) {
            if (mConn) xcb_disconnect(mConn);
            mConn = nullptr;
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
                mPid = -1;
                return;
            }
            usleep(50000);
            mConn = xcb_connect(mDisplay.c_str(), nullptr);
        }
        if (!Up()) Kill();
    }

    pid_t mPid = -1;
    std::string mDisplay;
    xcb_connection_t* mConn = nullptr;
    uint32_t mParent = 0;
};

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
