// vesk-host run on the built Vesk.vst3 bundle: info, renders with settings, automation and
// state, and the failures that must leave no output behind.
#include "host/AudioFileReader.h"
#include "host/SignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class VeskHost : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(VESK_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    fs::path path(const std::string& name) const { return dir_ / name; }

    // Runs vesk-host with the arguments (each single-quoted for the shell).
    HostRun host(const std::vector<std::string>& args) const {
        std::string cmd = std::string("'") + VESK_HOST_EXE + "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " >'" + path("stdout").string() + "' 2>'" + path("stderr").string() + "'";
        const int status = std::system(cmd.c_str());
        HostRun r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(path("stdout"));
        r.err = slurp(path("stderr"));
        return r;
    }

    // Renders half a second of noise into `out` with extra arguments; expects success.
    std::vector<std::vector<double>> render(const std::string& out, std::vector<std::string> extra) const {
        std::vector<std::string> args = {"render", VESK_VST3_BUNDLE, "--signal",        "noise", "--seconds",
                                         "0.5",    "--out",          path(out).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const HostRun r = host(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (r.exitCode != 0) return {};
        return veskhost::readAudioFile(path(out).string()).channels;
    }

    fs::path dir_;
};

TEST_F(VeskHost, InfoListsTheClassAndSixteenParameters) {
    const HostRun r = host({"info", VESK_VST3_BUNDLE});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected : {"vendor \"PlimoAudio\"", "\"Vesk\"", "category: \"Audio Module Class\"",
                                 "sub-categories: \"Fx\"", "version: \"1.1.8\"", "parameters: 16\n",
                                 "65536 \"Bypass\"", "\"flt hz\"", "audio input", "audio output"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    // The binary inside the bundle loads as well.
    EXPECT_EQ(host({"info", std::string(VESK_VST3_BUNDLE) + "/Contents/x86_64-linux/Vesk.so"}).exitCode, 0);
}

TEST_F(VeskHost, StateOutThenStateInReproducesTheRender) {
    // The saved state holds the values after the last block, automation included: loading it must
    // sound exactly like setting those values directly.
    const auto automated = render("a.wav", {"--set", "flt hz=1500", "--automate", "0.2:order=4",
                                            "--state-out", path("a.state").string()});
    const auto direct = render("b.wav", {"--set", "flt hz=1500", "--set", "order=4"});
    const auto restored =
        render("c.wav", {"--state-in", path("a.state").string(), "--state-out", path("c.state").string()});
    const auto before = render("d.wav", {"--set", "flt hz=1500"});
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_EQ(restored, direct);
    EXPECT_EQ(slurp(path("c.state")), slurp(path("a.state")));
    EXPECT_FALSE(slurp(path("a.state")).empty());

    // The automation takes effect with the block holding 0.2 s (48 kHz, blocks of 512), not before.
    ASSERT_EQ(automated.size(), 2u);
    const size_t blockStart = 9600 / 512 * 512;
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(std::equal(before[c].begin(), before[c].begin() + blockStart, automated[c].begin()));
        EXPECT_FALSE(
            std::equal(before[c].begin() + blockStart, before[c].end(), automated[c].begin() + blockStart));
    }
    EXPECT_NE(before, direct);
}

TEST_F(VeskHost, RunsMonoAt32BitsWithControllersAndBypass) {
    const auto mono = render("m.wav", {"--channels", "1", "--precision", "32", "--block", "17", "--rate",
                                       "44100", "--cc", "0.1:7:100", "0.2:1:0"});
    ASSERT_EQ(mono.size(), 1u);
    EXPECT_EQ(mono[0].size(), 22050u);
    EXPECT_TRUE(std::all_of(mono[0].begin(), mono[0].end(), [](double x) { return std::isfinite(x); }));

    // Bypass copies the input exactly.
    const auto bypassed = render("p.wav", {"--set", "Bypass=1"});
    EXPECT_EQ(bypassed, veskhost::generateSignal(veskhost::SignalKind::Noise, 48000, 24000, 2).channels);
}

// A controller bound in a restored state drives its parameter exactly like automation at the same
// time, and the saved state afterwards holds the new value.
TEST_F(VeskHost, ControllerDrivesALearnedBinding) {
    render("plain.wav", {"--state-out", path("plain.state").string()});
    const std::string plain = slurp(path("plain.state"));
    ASSERT_GT(plain.size(), 12u);
    // version, then the map block {20: [{param 3 "order", cc 20, 0.0, 1.0}]} in place of the empty one
    std::string bound = plain.substr(0, 4);
    const auto put = [&bound](const auto& v) { bound.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    put(uint64_t{1});
    put(int32_t{20});
    put(uint64_t{1});
    put(int32_t{3});
    put(int32_t{20});
    put(0.0);
    put(1.0);
    bound += plain.substr(12);
    std::ofstream(path("bound.state"), std::ios::binary) << bound;

    const auto driven = render("cc.wav", {"--state-in", path("bound.state").string(), "--cc", "0.1:20:127",
                                          "--state-out", path("after.state").string()});
    const auto automated =
        render("auto.wav", {"--state-in", path("bound.state").string(), "--automate", "0.1:order=15"});
    const auto untouched =
        render("none.wav", {"--state-in", path("bound.state").string(), "--cc", "0.1:21:127"});
    EXPECT_EQ(driven, automated);
    EXPECT_NE(driven, untouched);

    const std::string after = slurp(path("after.state"));
    ASSERT_EQ(after.size(), bound.size());
    double order = 0.0;
    std::memcpy(&order, after.data() + 4 + 44 + 8 + 3 * 8, sizeof(order));
    EXPECT_EQ(order, 15.0);
}

TEST_F(VeskHost, FailuresExitNonZeroAndWriteNothing) {
    std::ofstream(path("not-a-module.so")) << "text";
    std::ofstream(path("not-audio.wav")) << "text";
    std::ofstream(path("bad.state")) << "xy";
    std::ofstream(path("kept.wav")) << "previous";
    const std::string bundle = VESK_VST3_BUNDLE;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"render", path("missing.vst3").string(), "--signal", "sine"}, "module not found"},
        {{"render", path("not-a-module.so").string(), "--signal", "sine"}, "cannot load module"},
        {{"render", bundle, "--signal", "sine", "--set", "volume=3"}, "unknown parameter \"volume\""},
        {{"render", bundle, "--signal", "sine", "--set", "flt hz=1e9"}, "out of range"},
        {{"render", bundle, "--signal", "sine", "--automate", "0.5:Bypass=2"}, "out of range"},
        {{"render", bundle, "--in", path("missing.wav").string()}, "cannot read input"},
        {{"render", bundle, "--in", path("not-audio.wav").string()}, "cannot read input"},
        {{"render", bundle, "--signal", "sine", "--state-in", path("missing.state").string()},
         "cannot read state"},
        {{"render", bundle, "--signal", "sine", "--state-in", path("bad.state").string()},
         "rejected the state"},
        {{"render", bundle, "--signal", "sine", "--precision", "16"}, "--precision"},
    };
    for (const Case& c : cases) {
        for (const char* out : {"new.wav", "kept.wav"}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--out", path(out).string(), "--state-out", path("s.state").string()});
            const HostRun r = host(args);
            EXPECT_NE(r.exitCode, 0) << c.message;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(path("new.wav")));
            EXPECT_FALSE(fs::exists(path("s.state")));
            EXPECT_EQ(slurp(path("kept.wav")), "previous");
        }
    }
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

} // namespace
