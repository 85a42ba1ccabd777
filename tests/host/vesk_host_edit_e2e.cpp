// `vesk-host edit` under an Xvfb of the test's own, for each module format: the editor embedded in the
// host's window at its size and scale, a knob drag that the host reads back, the about box, a corner
// drag whose scale the saved state carries, ten openings that leave nothing behind, and the errors.
// The screenshots stay in the build tree (edit-shots/) for a person to look at.
#include "host/EditCommand.h"
#include "tests/support/XvfbServer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace vesk_test;

namespace {

struct Module {
    const char* format;
    const char* path;
};

std::string shellQuote(const std::string& s) { return "'" + s + "'"; }

struct HostRun {
    int exitCode = -1;
    std::string out, err;
};

// A PNG's pixels as 0xRRGGBB.
class Png {
public:
    explicit Png(const std::string& path) : s_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(s_); }
    bool ok() const { return cairo_surface_status(s_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s_); }
    int height() const { return cairo_image_surface_get_height(s_); }
    uint32_t at(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(s_) + y * cairo_image_surface_get_stride(s_);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
    }

private:
    cairo_surface_t* s_;
};

// Pixels on a 10-pixel grid (at the scale) where two pictures differ, outside `skip`.
int differingPixels(const Png& a, const Png& b, int scale, bool (*skip)(int x, int y) = nullptr) {
    int n = 0;
    for (int y = 5; y < 170; y += 10)
        for (int x = 5; x < 620; x += 10)
            if ((!skip || !skip(x, y)) && a.at(x * scale, y * scale) != b.at(x * scale, y * scale)) ++n;
    return n;
}

class VeskHostEdit : public ::testing::TestWithParam<Module> {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        x_ = std::make_unique<XServer>();
        ASSERT_TRUE(x_->Up());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        shots_ = fs::path(VESK_SHOTS);
        fs::create_directories(shots_);
        name_ = info->name();
        name_ = std::regex_replace(name_, std::regex("[^A-Za-z0-9_]"), "_");
    }

    // Whether the module offers an editor: the formats whose editor has not landed yet say they have none.
    bool noEditorYet() {
        const HostRun r = edit({"--seconds", "0.1"});
        return r.exitCode == 1 && r.err.find("the plug-in has no editor") != std::string::npos;
    }

    fs::path file(const std::string& suffix) const { return shots_ / (name_ + suffix); }

    // Starts `vesk-host edit MODULE args`, waits for the editor to open, runs `during` with the
    // window's id, and waits for the host to end.
    HostRun edit(const std::vector<std::string>& args,
                 const std::function<void(const std::string&)>& during = {}) {
        std::string cmd = "DISPLAY=" + std::string(x_->Display()) + " " + shellQuote(VESK_HOST_EXE) +
                          " edit " + shellQuote(GetParam().path) + " --log " +
                          shellQuote(file(".log").string());
        for (const auto& a : args) cmd += " " + shellQuote(a);
        cmd += " 2>" + shellQuote(file(".err").string());
        FILE* out = popen(cmd.c_str(), "r");
        HostRun r;
        char line[512];
        while (std::fgets(line, sizeof line, out)) {
            r.out += line;
            std::smatch m;
            const std::string l = line;
            if (during && std::regex_search(l, m, std::regex("editor open: window (0x[0-9a-f]+)")))
                during(m[1]);
        }
        const int status = pclose(out);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(file(".err"));
        r.err.assign(std::istreambuf_iterator<char>(err), {});
        return r;
    }

    int xdo(const std::string& commands) { return x_->Run("xdotool " + commands); }

    // Writes what the window shows, its children's content included, as a PNG; false when it cannot.
    bool grab(const std::string& window, const std::string& path) const {
        xcb_connection_t* c = xcb_connect(x_->Display(), nullptr);
        const auto id = static_cast<xcb_window_t>(std::stoul(window, nullptr, 16));
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        xcb_get_image_reply_t* image =
            g ? xcb_get_image_reply(
                    c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, g->width, g->height, ~0u),
                    nullptr)
              : nullptr;
        bool ok = false;
        if (image && image->depth == 24) {
            const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, g->width);
            cairo_surface_t* s = cairo_image_surface_create_for_data(
                xcb_get_image_data(image), CAIRO_FORMAT_RGB24, g->width, g->height, stride);
            ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(s);
        }
        free(image);
        free(g);
        xcb_disconnect(c);
        return ok;
    }

    // The override-redirect windows on the screen (popup menus), oldest first: x, y of each.
    std::vector<std::pair<int, int>> popups() const {
        std::vector<std::pair<int, int>> found;
        xcb_connection_t* c = xcb_connect(x_->Display(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        const int n = tree ? xcb_query_tree_children_length(tree) : 0;
        for (int i = 0; i < n; ++i) {
            const xcb_window_t w = xcb_query_tree_children(tree)[i];
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            if (a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE)
                found.emplace_back(g->x, g->y);
            free(a);
            free(g);
        }
        free(tree);
        xcb_disconnect(c);
        return found;
    }

    // Waits up to ten seconds for `n` popup levels on the screen; the levels found then.
    std::vector<std::pair<int, int>> waitForPopups(size_t n) {
        std::vector<std::pair<int, int>> levels = popups();
        for (int i = 0; i < 100 && levels.size() != n; ++i) {
            usleep(100000);
            levels = popups();
        }
        return levels;
    }

    // The delete request a window manager sends when the user closes a window.
    void closeAsAWindowManagerDoes(const std::string& window) const {
        xcb_connection_t* c = xcb_connect(x_->Display(), nullptr);
        auto atom = [c](const char* name) {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
            free(r);
            return a;
        };
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = static_cast<xcb_window_t>(std::stoul(window, nullptr, 16));
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        // a round trip: the server has taken the event before the connection closes
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }

    // The normalised value in the host's closing report of the parameter whose title starts with
    // `title` (VST 2.4 cuts titles to seven characters).
    static double reported(const HostRun& r, const std::string& title) {
        std::smatch m;
        if (!std::regex_search(r.out, m,
                               std::regex("parameter " + title + "[^=\\n]* = [^\\n]* \\(([0-9.]+)\\)")))
            return -1.0;
        return std::stod(m[1]);
    }

    std::string snapshot(const std::string& suffix, const std::vector<std::string>& args) {
        const fs::path out = file(suffix);
        std::string cmd = shellQuote(VESK_SNAPSHOT_EXE) + " --out " + shellQuote(out.string());
        for (const auto& a : args) cmd += " " + a;
        EXPECT_EQ(std::system((cmd + " >/dev/null").c_str()), 0);
        return out.string();
    }

    std::unique_ptr<XServer> x_;
    fs::path shots_;
    std::string name_;
};

TEST_P(VeskHostEdit, OpensAtDesignSizeAndAtScaleTwo) {
    if (noEditorYet()) GTEST_SKIP() << GetParam().format << " module offers no editor yet";
    for (const int scale : {1, 2}) {
        const std::string shot = file("_x" + std::to_string(scale) + ".png").string();
        std::vector<std::string> args = {"--seconds", "0.8", "--screenshot", shot};
        if (scale == 2) args.insert(args.end(), {"--scale", "2"});
        const HostRun r = edit(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string size = std::to_string(620 * scale) + "x" + std::to_string(170 * scale);
        // the host's window takes the size the editor told before opening, and keeps it
        EXPECT_NE(r.out.find("editor " + size + ", window " + size + ", told " + size + " before opening"),
                  std::string::npos)
            << r.out;
        const Png screen(shot);
        ASSERT_TRUE(screen.ok());
        ASSERT_EQ(screen.width(), 620 * scale);
        ASSERT_EQ(screen.height(), 170 * scale);
        // what the window shows is the editor of a new instance, drawn offscreen
        const Png drawn(
            snapshot("_x" + std::to_string(scale) + "_offscreen.png", {"--scale", std::to_string(scale)}));
        EXPECT_EQ(differingPixels(screen, drawn, scale), 0) << shot;
        std::set<uint32_t> colours;
        for (int y = 5; y < 170; y += 20)
            for (int x = 5; x < 620; x += 20) colours.insert(screen.at(x * scale, y * scale));
        EXPECT_GE(colours.size(), 4u) << "a blank window";
    }
}

TEST_P(VeskHostEdit, VerticalDragOnCompKnobChangesWhatTheHostReads) {
    if (noEditorYet()) GTEST_SKIP() << GetParam().format << " module offers no editor yet";
    const HostRun before = edit({"--seconds", "0.3"});
    const HostRun r = edit({"--seconds", "1.5"}, [this](const std::string&) {
        EXPECT_EQ(xdo("mousemove 242 85 sleep 0.1 mousedown 1 sleep 0.1 mousemove 242 65 sleep 0.1 mousemove "
                      "242 45 "
                      "sleep 0.1 mouseup 1"),
                  0);
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const double was = reported(before, "compres"), now = reported(r, "compres");
    ASSERT_GE(was, 0.0) << before.out;
    EXPECT_GT(now, was + 0.02) << r.out;
}

TEST_P(VeskHostEdit, InfoButtonOpensTheAboutBoxAndEscapeClosesIt) {
    if (noEditorYet()) GTEST_SKIP() << GetParam().format << " module offers no editor yet";
    const std::string about = file("_about.png").string(), closed = file("_about_closed.png").string();
    // the summary row names the live host's rate and block size, the offscreen one has none; the
    // offscreen box names another format than the module's
    const Png box(snapshot("_about_offscreen.png", {"--about"})), plain(snapshot("_offscreen.png", {}));
    auto summaryRow = [](int x, int y) {
        return x >= 160 && ((y >= 110 && y < 140) || (x >= 280 && y >= 55 && y < 75));
    };
    // Grabs the window until it shows `expected` (outside the summary row), for up to ten seconds: the
    // button's splash and the box's fade take their time.
    auto grabUntil = [&](const std::string& window, const std::string& shot, const Png& expected) {
        for (int i = 0; i < 100; ++i) {
            if (!grab(window, shot)) return -1;
            const Png grabbed(shot);
            const int differing = differingPixels(grabbed, expected, 1, summaryRow);
            if (differing == 0) return 0;
            usleep(100000);
        }
        return differingPixels(Png(shot), expected, 1, summaryRow);
    };
    // no --seconds: open until the window is closed
    const HostRun r = edit({}, [&](const std::string& window) {
        EXPECT_EQ(xdo("mousemove 15 155 click 1"), 0);
        EXPECT_EQ(grabUntil(window, about, box), 0);
        EXPECT_EQ(xdo("mousemove 300 100 key Escape"), 0);
        EXPECT_EQ(grabUntil(window, closed, plain), 0);
        closeAsAWindowManagerDoes(window);
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(differingPixels(Png(about), plain, 1), 100);
}

TEST_P(VeskHostEdit, RightClickLearnsControlChange74ForTheCutoff) {
    if (noEditorYet()) GTEST_SKIP() << GetParam().format << " module offers no editor yet";
    // rows of the menu: a title and a separator, then "MIDI CC"; in its submenu "Learn" comes first
    constexpr int kPad = 3, kRow = 20, kSeparator = 7;
    const int midiCcY = kPad + kRow + kSeparator + kRow / 2, learnY = kPad + kRow / 2;
    std::vector<std::pair<int, int>> levels;
    const HostRun r = edit({"--seconds", "14", "--cc", "12:74:100"}, [&](const std::string&) {
        // the cutoff slider's middle
        EXPECT_EQ(xdo("mousemove 427 60 sleep 0.2 click 3"), 0);
        levels = waitForPopups(1);
        ASSERT_EQ(levels.size(), 1u) << "no context menu";
        const auto [mx, my] = levels[0];
        EXPECT_EQ(xdo("mousemove " + std::to_string(mx + 30) + " " + std::to_string(my + midiCcY) +
                      " sleep 0.2 mousemove_relative 1 0"),
                  0);
        levels = waitForPopups(2);
        ASSERT_EQ(levels.size(), 2u) << "no \"MIDI CC\" submenu";
        const auto [sx, sy] = levels[1];
        EXPECT_EQ(xdo("mousemove " + std::to_string(sx + 30) + " " + std::to_string(sy + learnY) +
                      " sleep 0.2 mousemove_relative 1 0 sleep 0.2 click 1 sleep 0.1 mousemove 300 160"),
                  0);
        EXPECT_TRUE(waitForPopups(0).empty()) << "the menu stayed open";
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // CLAP has plain values only: the host reads the cutoff over its range, where the knob's curve is
    // x^3.5 (1 Hz to 22 kHz)
    const double normalized = 100.0 / 127.0;
    const bool plain = std::string(GetParam().format) == "CLAP";
    EXPECT_NEAR(reported(r, "flt hz"), plain ? std::pow(normalized, 3.5) : normalized, 1e-5) << r.out;
}

TEST_P(VeskHostEdit, CornerDragGrowsTheWindowAndTheStateKeepsTheScale) {
    if (noEditorYet()) GTEST_SKIP() << GetParam().format << " module offers no editor yet";
    const std::string state = file(".state").string();
    const HostRun r = edit(
        {"--seconds", "2", "--save-state", state, "--screenshot", file("_grown.png").string()},
        [this](const std::string&) {
            EXPECT_EQ(xdo("mousemove 617 167 sleep 0.1 mousedown 1 sleep 0.1 mousemove 900 260 sleep 0.1 "
                          "mousemove 1237 337 sleep 0.2 mouseup 1"),
                      0);
        });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("at closing: editor (\\d+)x(\\d+), window (\\d+)x(\\d+)")))
        << r.out;
    EXPECT_NEAR(std::stoi(m[1]), 1240, 8);
    EXPECT_EQ(m[1], m[3]);
    EXPECT_EQ(m[2], m[4]);
    std::ifstream in(state, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    const auto scale = veskhost::editorScaleInState(bytes, GetParam().format);
    ASSERT_TRUE(scale.has_value());
    EXPECT_NEAR(*scale, std::stoi(m[1]) / 620.0, 0.01);
}

TEST_P(VeskHostEdit, TenOpeningsLeaveNothingBehind) {
    if (noEditorYet()) GTEST_SKIP() << GetParam().format << " module offers no editor yet";
    const HostRun r = edit({"--cycles", "10", "--seconds", "0.2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(
        r.out.find("after 10 editor openings: 0 windows, +0 timers, +0 descriptor watches, +0 descriptors"),
        std::string::npos)
        << r.out;
}

TEST_P(VeskHostEdit, NoDisplayIsAClearError) {
    for (const std::string display : {"unset", ":4093"}) {
        const std::string env = display == "unset" ? "env -u DISPLAY " : "DISPLAY=" + display + " ";
        const std::string cmd = env + shellQuote(VESK_HOST_EXE) + " edit " + shellQuote(GetParam().path) +
                                " --seconds 1 2>&1 >/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string err;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) err += buf;
        const int status = pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(err.find(display == "unset" ? "no X display reachable (DISPLAY is not set)"
                                              : "no X display reachable at DISPLAY=:4093"),
                  std::string::npos)
            << err;
    }
}

std::vector<Module> modules() {
    std::vector<Module> m = {{"VST3", VESK_VST3_BUNDLE}};
#ifdef VESK_CLAP_MODULE
    m.push_back({"CLAP", VESK_CLAP_MODULE});
#endif
#ifdef VESK_VST2_MODULE
    m.push_back({"VST2", VESK_VST2_MODULE});
#endif
    return m;
}

INSTANTIATE_TEST_SUITE_P(Formats, VeskHostEdit, ::testing::ValuesIn(modules()),
                         [](const auto& info) { return std::string(info.param.format); });

// `vesk-host edit` on a fixture module; its standard output and error, and its exit code.
HostRun editFixture(const XServer& x, const std::string& module, const std::string& args) {
    const std::string cmd = "DISPLAY=" + std::string(x.Display()) + " " + shellQuote(VESK_HOST_EXE) +
                            " edit " + shellQuote(std::string(VESK_FIXTURES) + "/" + module) + " --log - " +
                            args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    HostRun r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A module without an editor: the fixture gain effect.
TEST(VeskHostEditFixtures, APlugInWithoutEditorIsAClearError) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    XServer x;
    ASSERT_TRUE(x.Up());
    const HostRun r = editFixture(x, "good.so", "--seconds 1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("vesk-host: error: the plug-in has no editor"), std::string::npos) << r.out;
}

// The VST 2.4 host side on a fixture effect: the rectangle before and after opening, the idle calls
// that carry its size request, the window that follows it, and openings that leave nothing behind.
TEST(VeskHostEditFixtures, Vst2EditorGetsIdleCallsAndItsSizeRequests) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    XServer x;
    ASSERT_TRUE(x.Up());
    const HostRun r = editFixture(x, "vst2_editor.so", "--seconds 0.5 --cycles 3");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(
        r.out.find("after 3 editor openings: 0 windows, +0 timers, +0 descriptor watches, +0 descriptors"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("editor open: window 0x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("editor 300x100, window 300x100"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("at closing: editor 400x150, window 400x150"), std::string::npos) << r.out;
}

} // namespace
