// The module runs on an x86-64 processor without AVX2: vesk-host renders through it under user-mode
// emulation of such a processor (qemu-x86_64 -cpu Westmere), and the output is finite and matches the
// native render. Skipped where qemu-x86_64 is not installed (scripts/setup installs it).
#include "host/AudioFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Renders a sweep through every vectorised kernel: the companders ramp, the filter's cutoff moves, the
// differences run and the clipper limits.
int render(const std::string& runner, const fs::path& out) {
    std::string cmd = runner + quoted(VESK_HOST_EXE) + " render " + quoted(VESK_VST3_BUNDLE) +
                      " --signal sweep --seconds 0.5 --block 500 --out " + quoted(out.string());
    for (const char* setting : {"order=3", "comp stages=1", "flt mix=0.7",
                                "flt position=1", "wet=1"}) {
        cmd += " --set " + quoted(setting);
    }
    cmd += " --automate " + quoted("0.2:flt hz=300");
    cmd += " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VeskHostCpu, RendersWithoutAvx2AsNatively) {
    if (std::system("command -v qemu-x86_64 >/dev/null 2>&1") != 0) GTEST_SKIP() << "qemu-x86_64 not installed";
    const fs::path dir = fs::path(VESK_TEST_TMP) / "cpu";
    fs::create_directories(dir);
    ASSERT_EQ(render("", dir / "native.wav"), 0);
    ASSERT_EQ(render("qemu-x86_64 -cpu Westmere ", dir / "westmere.wav"), 0);

    const auto native = veskhost::readAudioFile((dir / "native.wav").string()).channels;
    const auto emulated = veskhost::readAudioFile((dir / "westmere.wav").string()).channels;
    ASSERT_EQ(native.size(), 2u);
    ASSERT_EQ(emulated.size(), native.size());
    double worst = 0.0;
    for (std::size_t c = 0; c < native.size(); ++c) {
        ASSERT_EQ(emulated[c].size(), native[c].size());
        ASSERT_GT(native[c].size(), 0u);
        for (std::size_t i = 0; i < native[c].size(); ++i) {
            ASSERT_TRUE(std::isfinite(emulated[c][i])) << c << " " << i;
            worst = std::max(worst, std::fabs(emulated[c][i] - native[c][i]));
        }
    }
    EXPECT_LE(worst, 1e-9);
}

} // namespace
