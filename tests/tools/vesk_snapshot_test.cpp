// vesk-snapshot writes a PNG of the editor at the asked scale and refuses bad arguments.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The plug-in's log goes to a state folder of the tests' own.
const std::string kState = ::testing::TempDir() + "/vesk_snapshot_state";

// Returns the tool's exit code, or -1 when it did not exit normally; XDG_STATE_HOME sends the
// default log into kState.
int run(const std::string& args, const std::string& redirect = ">/dev/null 2>&1") {
    const std::string cmd =
        "XDG_STATE_HOME=" + kState + " " + VESK_SNAPSHOT_EXE + " " + args + " " + redirect;
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Image {
    // A missing or unreadable file gives a cairo error surface rather than null, so ok() is false
    // and destroying it stays valid.
    explicit Image(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Image() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    cairo_surface_t* s;
};

TEST(VeskSnapshot, WritesThePngAtTheScale) {
    // Each size is 620 x 170 times the scale: 1.5 gives 930 x 255.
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

// Reads a native-endian 32-bit cairo pixel with red in bits 16 to 23; coordinates are truncated to
// whole pixels and alpha is dropped.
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
        // Converts design coordinates to device pixels of the PNG.
        auto at = [&](float x, float y) { return pixelAt(img.s, x * scale, y * scale); };
        EXPECT_EQ(at(350, 160), (Pixel{60, 60, 60})) << "background at scale " << scale;
        // the comp knob (0.3; widget 89.75 x 86 under a 20-pixel label band): its value arc covers the
        // left of the ring, its track the right
        const float cx = 241.875f, cy = 85.f + 0.0732233f * 86.f, r = 43.f - 19.3f * 0.5f;
        // cx - r is the leftmost point of the ring at the centre's height.
        EXPECT_EQ(at(cx - r, cy), (Pixel{240, 240, 240})) << "value arc at scale " << scale;
        EXPECT_NE(at(cx + r, cy), (Pixel{240, 240, 240}));
        // white glyph pixels of the "comp" label
        int white = 0;
        // Half-pixel steps: at scale 1 each pixel is sampled up to four times, at scale 2 each
        // sample is its own pixel.
        for (float y = 22; y < 42; y += 0.5f)
            for (float x = 197; x < 286; x += 0.5f) white += at(x, y) == Pixel{255, 255, 255};
        EXPECT_GT(white, 20) << "label text at scale " << scale;
        std::filesystem::remove(png);
    }
}

// Pixels of the given colour in a design rectangle, sampled every half pixel.
int countColour(cairo_surface_t* s, int scale, float l, float t, float r, float b, const Pixel& colour) {
    int n = 0;
    // Same weighting as above: at scale 1 one pixel adds up to four to the count.
    for (float y = t; y < b; y += 0.5f)
        for (float x = l; x < r; x += 0.5f) n += pixelAt(s, x * scale, y * scale) == colour;
    return n;
}

TEST(VeskSnapshot, MixModeOrderAndAboutBox) {
    const Pixel white{255, 255, 255}, light{240, 240, 240};
    for (int scale : {1, 2}) {
        const std::string png = ::testing::TempDir() + "/vesk_snapshot_case.png";
        // Each shot overwrites the same PNG; the returned image, a temporary, is destroyed at the
        // end of its full expression.
        auto shoot = [&](const std::string& args) {
            EXPECT_EQ(run(args + " --scale " + std::to_string(scale) + " --out " + png), 0);
            return std::make_unique<Image>(png);
        };
        // the dry knob's label shows in the separate mode only
        EXPECT_GT(countColour(shoot("--set \"mix mode=sep\"")->s, scale, 508.25f, 66, 553.125f, 86, white),
                  10);
        EXPECT_EQ(countColour(shoot("--set \"mix mode=joint\"")->s, scale, 508.25f, 66, 553.125f, 86, white),
                  0);
        // the debrick knob's label is white while enabled and greyed at order -1
        EXPECT_GT(countColour(shoot("--set order=1")->s, scale, 293.75f, 90, 345.625f, 110, white), 10);
        EXPECT_EQ(countColour(shoot("--set order=-1")->s, scale, 293.75f, 90, 345.625f, 110, white), 0);
        // the about box covers the knobs and shows its product line in light grey
        auto about = shoot("--about");
        // The band where the about box's product line is drawn, checked for light grey text.
        EXPECT_GT(countColour(about->s, scale, 170, 56.2f, 450, 75.4f, light), 20);
        // The comp label's area, which the box covers, so none of its white glyphs show.
        EXPECT_EQ(countColour(about->s, scale, 197, 22, 286, 42, white), 0);
        std::filesystem::remove(png);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Three cases: the default log under kState, "-" for standard error, and a named file; in each,
// standard output must hold only the report line.
TEST(VeskSnapshot, KeepsThePluginsLogOffStandardOutput) {
    const std::string dir = ::testing::TempDir() + "/vesk_snapshot_log";
    std::filesystem::remove_all(dir);
    // Cleared so the default log case reads a log made by this run alone.
    std::filesystem::remove_all(kState);
    std::filesystem::create_directories(dir);
    const std::string png = dir + "/e.png", out = dir + "/out", err = dir + "/err",
                      given = dir + "/given.log";
    struct Case {
        std::string args, logIn;
    } cases[] = {{"", kState + "/vesk-host/plugin.log"}, {"--log -", err}, {"--log " + given, given}};
    for (const Case& c : cases) {
        // Standard output and standard error go to separate files, overwritten for each case.
        ASSERT_EQ(run("--out " + png + " " + c.args, ">" + out + " 2>" + err), 0) << c.args;
        EXPECT_EQ(readFile(out), "wrote " + png + " (620 x 170 at scale 1)\n") << c.args;
        EXPECT_NE(readFile(c.logIn).find("PLUG_PRODUCT"), std::string::npos) << c.args;
    }
    std::filesystem::remove_all(dir);
}

TEST(VeskSnapshot, RefusesBadArguments) {
    const std::string png = ::testing::TempDir() + "/vesk_snapshot_bad.png";
    for (const char* args :
         {"--scale 9", "--scale x", "--set nothing=1", "--set order=abc", "--frobnicate 1", "--out"})
        EXPECT_EQ(run(std::string(args) + " --out " + png), 2) << args;
    EXPECT_FALSE(std::filesystem::exists(png));
    // An unwritable path passes argument checks and fails at writing, with exit code 1.
    EXPECT_EQ(run("--out /nonexistent/dir/x.png"), 1);
}

} // namespace
