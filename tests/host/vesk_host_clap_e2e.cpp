// vesk-host run on the built Vesk.clap: the format follows the file name, and every render option
// gives the same output file as through Vesk.vst3; states cross between the two.
#include "host/AudioFileReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Reads a file whole as bytes; a missing file reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class VeskHostClap : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder named after the test, emptied first so that files from an
        // earlier run cannot satisfy a check.
        dir_ = fs::path(VESK_TEST_TMP) /
               ("clap-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    fs::path path(const std::string& name) const { return dir_ / name; }

    // Runs vesk-host; answers its exit code, with standard output in `out`.
    int host(const std::vector<std::string>& args, std::string* out = nullptr) const {
        // The executable and each argument are wrapped in single quotes so that spaces reach
        // vesk-host intact; both output streams go to files in the test folder, overwritten on
        // each call.
        std::string cmd = std::string("'") + VESK_HOST_EXE + "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " >'" + path("stdout").string() + "' 2>'" + path("stderr").string() + "'";
        const int status = std::system(cmd.c_str());
        if (out) *out = slurp(path("stdout"));
        // A run ended by a signal reports -1 rather than an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The samples of a rendered file (the files' headers carry a time stamp).
    std::vector<std::vector<double>> samples(const std::string& name) const {
        return veskhost::readAudioFile(path(name + ".wav").string()).channels;
    }

    fs::path dir_;
};

TEST_F(VeskHostClap, InfoNamesTheFormatAndTheParameters) {
    std::string out;
    ASSERT_EQ(host({"info", VESK_CLAP_MODULE}, &out), 0);
    EXPECT_NE(out.find("format: CLAP"), std::string::npos) << out;
    EXPECT_NE(out.find("id: io.PlimoAudio.Vesk"), std::string::npos);
    EXPECT_NE(out.find("parameters: 15"), std::string::npos);
    EXPECT_NE(out.find("3 \"order\": default 1"), std::string::npos);
}

TEST_F(VeskHostClap, RendersLikeVst3AndStatesCross) {
    // The options cover mono, an odd block size of 17, 32-bit processing, fixed settings, two
    // automation points and a controller event, so both formats are compared across every render
    // option at once.
    const std::vector<std::string> options = {"--signal",    "sweep",
                                              "--seconds",   "0.4",
                                              "--channels",  "1",
                                              "--block",     "17",
                                              "--precision", "32",
                                              "--set",       "order=3",
                                              "--set",       "flt position=1",
                                              "--automate",  "0.1:mix=0.25",
                                              "--automate",  "0.2:flt hz=1",
                                              "--cc",        "0.15:20:90"};
    // Output and state paths come first, then the shared options, then the per-call extras, so a
    // --state-in given as an extra follows all the settings.
    auto render = [&](const std::string& module, const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"render",      module,
                                         "--out",       path(name + ".wav").string(),
                                         "--state-out", path(name + ".state").string()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(host(args), 0) << slurp(path("stderr"));
    };
    render(VESK_CLAP_MODULE, "clap", {});
    render(VESK_VST3_BUNDLE, "vst3", {});
    EXPECT_EQ(samples("clap"), samples("vst3"));
    const std::string clapState = slurp(path("clap.state"));
    const std::string vst3State = slurp(path("vst3.state"));
    // The CLAP state must be exactly the leading bytes of the VST3 state, which carries four more
    // bytes at the end.
    ASSERT_EQ(clapState.size() + 4, vst3State.size());
    EXPECT_EQ(vst3State.substr(0, clapState.size()), clapState);

    // Each module restores the other format's state with the same options, and the two renders
    // must then match each other.
    render(VESK_CLAP_MODULE, "clap-from-vst3", {"--state-in", path("vst3.state").string()});
    render(VESK_VST3_BUNDLE, "vst3-from-clap", {"--state-in", path("clap.state").string()});
    EXPECT_EQ(samples("clap-from-vst3"), samples("vst3-from-clap"));
    EXPECT_NE(samples("clap-from-vst3"), samples("clap")); // the restored state is not the settings
    // Saving again after restoring the VST3 state in the CLAP module gives the CLAP state byte for
    // byte, so the cross-load loses nothing.
    EXPECT_EQ(slurp(path("clap-from-vst3.state")), clapState);
}

} // namespace
