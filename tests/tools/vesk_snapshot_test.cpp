// vesk-snapshot writes a PNG of the editor at the asked scale and refuses bad arguments.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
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
    for (const auto& [scale, w, h] :
         {std::tuple{"1", 620, 170}, std::tuple{"2", 1240, 340}, std::tuple{"1.5", 930, 255}}) {
        const std::string png = ::testing::TempDir() + "/vesk_snapshot_" + scale + ".png";
        ASSERT_EQ(run(std::string("--scale ") + scale + " --set order=3 --out " + png), 0);
        Image img(png);
        ASSERT_TRUE(img.ok());
        EXPECT_EQ(img.width(), w);
        EXPECT_EQ(img.height(), h);
        std::filesystem::remove(png);
    }
}

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

Pixel pixelAt(cairo_surface_t* s, float x, float y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + static_cast<int>(y) * cairo_image_surface_get_stride(s);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[static_cast<int>(x)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

TEST(VeskSnapshot, TheEditorsColoursAndTextAtScaleOneAndTwo) {
    for (int scale : {1, 2}) {
        const std::string png = ::testing::TempDir() + "/vesk_snapshot_px.png";
        ASSERT_EQ(run("--scale " + std::to_string(scale) + " --out " + png), 0);
        Image img(png);
        ASSERT_TRUE(img.ok());
        auto at = [&](float x, float y) { return pixelAt(img.s, x * scale, y * scale); };
        EXPECT_EQ(at(350, 160), (Pixel{60, 60, 60})) << "background at scale " << scale;
        // the comp knob (0.3): its value arc covers the left of the ring, its track the right
        const float cx = 241.875f, cy = 75.f + 0.0732233f * 66.f, r = 33.f - 19.3f * 0.5f;
        EXPECT_EQ(at(cx - r, cy), (Pixel{240, 240, 240})) << "value arc at scale " << scale;
        EXPECT_NE(at(cx + r, cy), (Pixel{240, 240, 240}));
        // white glyph pixels of the "comp" label
        int white = 0;
        for (float y = 22; y < 42; y += 0.5f)
            for (float x = 197; x < 286; x += 0.5f) white += at(x, y) == Pixel{255, 255, 255};
        EXPECT_GT(white, 20) << "label text at scale " << scale;
        std::filesystem::remove(png);
    }
}

TEST(VeskSnapshot, RefusesBadArguments) {
    const std::string png = ::testing::TempDir() + "/vesk_snapshot_bad.png";
    for (const char* args :
         {"--scale 9", "--scale x", "--set nothing=1", "--set order=abc", "--frobnicate 1", "--out"})
        EXPECT_EQ(run(std::string(args) + " --out " + png), 2) << args;
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_EQ(run("--out /nonexistent/dir/x.png"), 1);
}

} // namespace
