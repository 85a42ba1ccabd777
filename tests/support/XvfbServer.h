// An Xvfb server of a test's own with a window standing in for the host's (of the default visual or
// another), and the process's descriptor count.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vesk_test {

inline bool onPath(const char* program) {
    const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline int openDescriptors() {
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
    uint32_t Root() const { return screen().root; }
    uint32_t RootVisual() const { return screen().root_visual; }
    uint8_t RootDepth() const { return screen().root_depth; }

    // A TrueColor visual of depth other than the screen's default one (Xvfb offers GLX's 24-bit
    // visuals and Composite's 32-bit ARGB one); 0 when the screen has none.
    uint32_t OtherVisual(uint8_t depth) const {
        for (auto d = xcb_screen_allowed_depths_iterator(&screen()); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                    v.data->visual_id != screen().root_visual)
                    return v.data->visual_id;
        }
        return 0;
    }
    // A mapped top-level window at (0, 0) standing in for a host's, as Parent() but made with visual of
    // depth and a colormap of its own, filled white; 0 when the server refuses it.
    uint32_t MakeParent(uint8_t depth, uint32_t visual, int width = 1400, int height = 800) {
        const xcb_colormap_t colormap = xcb_generate_id(mConn);
        xcb_create_colormap(mConn, XCB_COLORMAP_ALLOC_NONE, colormap, screen().root, visual);
        const uint32_t window = xcb_generate_id(mConn);
        const uint32_t values[] = {0xffffffffu, 0, colormap};
        xcb_generic_error_t* error = xcb_request_check(
            mConn,
            xcb_create_window_checked(mConn, depth, window, screen().root, 0, 0, static_cast<uint16_t>(width),
                                      static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values));
        if (error) {
            std::free(error);
            return 0;
        }
        xcb_map_window(mConn, window);
        xcb_flush(mConn);
        return window;
    }
    // An input-only top-level window at (0, 0): no window can be drawn inside it.
    uint32_t MakeInputOnlyParent() {
        const uint32_t window = xcb_generate_id(mConn);
        xcb_create_window(mConn, 0, window, screen().root, 0, 0, 1400, 800, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(mConn, window);
        xcb_flush(mConn);
        return window;
    }
    void Destroy(uint32_t window) {
        xcb_destroy_window(mConn, window);
        xcb_flush(mConn);
    }

    std::vector<uint32_t> Children(uint32_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(mConn, xcb_query_tree(mConn, window), nullptr);
        std::vector<uint32_t> children;
        if (tree)
            children.assign(xcb_query_tree_children(tree),
                            xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
        std::free(tree);
        return children;
    }
    // Mapped, with every ancestor mapped.
    bool Viewable(uint32_t window) { return attributes(window).map_state == XCB_MAP_STATE_VIEWABLE; }
    bool OverrideRedirect(uint32_t window) { return attributes(window).override_redirect != 0; }

    int NChildren(uint32_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(mConn, xcb_query_tree(mConn, window), nullptr);
        const int n = tree ? xcb_query_tree_children_length(tree) : -1;
        std::free(tree);
        return n;
    }
    uint32_t FirstChild(uint32_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(mConn, xcb_query_tree(mConn, window), nullptr);
        const uint32_t child =
            tree && xcb_query_tree_children_length(tree) > 0 ? xcb_query_tree_children(tree)[0] : 0;
        std::free(tree);
        return child;
    }
    std::pair<int, int> Size(uint32_t window) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(mConn, xcb_get_geometry(mConn, window), nullptr);
        std::pair<int, int> size{g ? g->width : -1, g ? g->height : -1};
        std::free(g);
        return size;
    }
    // The colours (0xRRGGBB) of the w x h pixels at (x, y) of the window, row by row; empty when the
    // server gives no 24-bit or 32-bit image.
    std::vector<uint32_t> Pixels(uint32_t window, int x, int y, int w, int h) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            mConn,
            xcb_get_image(mConn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
            nullptr);
        std::vector<uint32_t> pixels;
        // 24-bit colour comes as 32 bits per pixel; a 32-bit window's alpha goes
        if (image && (image->depth == 24 || image->depth == 32) &&
            xcb_get_image_data_length(image) >= w * h * 4) {
            const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            for (int i = 0; i < w * h; ++i) pixels.push_back(data[i] & 0xffffffu);
        }
        std::free(image);
        return pixels;
    }
    // Runs a shell command against this display.
    int Run(const std::string& command) const {
        return std::system(("DISPLAY=" + mDisplay + " " + command).c_str());
    }

private:
    const xcb_screen_t& screen() const { return *xcb_setup_roots_iterator(xcb_get_setup(mConn)).data; }
    xcb_get_window_attributes_reply_t attributes(uint32_t window) {
        xcb_get_window_attributes_reply_t a{};
        if (xcb_get_window_attributes_reply_t* r =
                xcb_get_window_attributes_reply(mConn, xcb_get_window_attributes(mConn, window), nullptr)) {
            a = *r;
            std::free(r);
        }
        return a;
    }

    void start(int number) {
        mDisplay = ":";
        mDisplay += std::to_string(number);
        mPid = fork();
        if (mPid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", mDisplay.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // up to a minute for the server to answer: a busy machine starts it slowly
        for (int i = 0; i < 1200 && !Up(); ++i) {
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

} // namespace vesk_test
