// vesk-snapshot writes a PNG of the editor at the asked scale and refuses bad arguments.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int run(const std::string& args) {
    const std::string cmd = std::string(VESK_SNAPSHOT_EXE) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Image {
    explicit Image(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Image() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    cairo_surface_t* s;
};

TEST(VeskSnapshot, WritesThePngAtTheScale) {
    for (const auto& [scale, w, h] : {std::tuple{"1", 620, 170}, std::tuple{"2", 1240, 340}, std::tuple{"1.5", 930, 255}}) {
        const std::string png = ::testing::TempDir() + "/vesk_snapshot_" + scale + ".png";
        ASSERT_EQ(run(std::string("--scale ") + scale + " --set order=3 --out " + png), 0);
        Image img(png);
        ASSERT_TRUE(img.ok());
        EXPECT_EQ(img.width(), w);
        EXPECT_EQ(img.height(), h);
        std::filesystem::remove(png);
    }
}

TEST(VeskSnapshot, RefusesBadArguments) {
    const std::string png = ::testing::TempDir() + "/vesk_snapshot_bad.png";
    for (const char* args : {"--scale 9", "--scale x", "--set nothing=1", "--set order=abc", "--frobnicate 1",
                             "--out"})
        EXPECT_EQ(run(std::string(args) + " --out " + png), 2) << args;
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_EQ(run("--out /nonexistent/dir/x.png"), 1);
}

} // namespace
