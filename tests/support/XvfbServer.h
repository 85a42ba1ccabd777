// An Xvfb server of a test's own with a window standing in for the host's, and the process's
// descriptor count.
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
    // server gives no 24-bit image.
    std::vector<uint32_t> Pixels(uint32_t window, int x, int y, int w, int h) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            mConn,
            xcb_get_image(mConn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
            nullptr);
        std::vector<uint32_t> pixels;
        // 24-bit colour comes as 32 bits per pixel
        if (image && image->depth == 24 && xcb_get_image_data_length(image) >= w * h * 4) {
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
