// vesk-host run on the built Vesk.vst3 bundle and on the fixture modules: info, renders with
// settings, automation and state, the plug-in's log kept apart, validate, and the failures that must
// leave no output behind.
#include "host/AudioFileReader.h"
#include "host/SignalGenerator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Exit status and captured output streams of one vesk-host run; exitCode stays -1 when the process
// did not exit normally.
struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads a file whole as bytes; a missing file reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class VeskHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives each test its own folder, named after the test and emptied first. One test's files
        // and logs then never feed another's checks, and the scans for leftover temporary files
        // see only this test's runs.
        dir_ = fs::path(VESK_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    fs::path path(const std::string& name) const { return dir_ / name; }

    // Runs vesk-host with the arguments (each single-quoted for the shell); the default plug-in log
    // goes into the test's folder.
    HostRun host(const std::vector<std::string>& args) const {
        // XDG_STATE_HOME points at the test folder, so the default plug-in log lands at
        // vesk-host/plugin.log inside it, where the log test looks.
        std::string cmd = "XDG_STATE_HOME='" + dir_.string() + "' '" + VESK_HOST_EXE + "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " >'" + path("stdout").string() + "' 2>'" + path("stderr").string() + "'";
        const int status = std::system(cmd.c_str());
        HostRun r;
        // A run ended by a signal gets -1, which no expected exit code matches.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(path("stdout"));
        r.err = slurp(path("stderr"));
        return r;
    }

    // Renders half a second of noise into `out` with extra arguments; expects success.
    std::vector<std::vector<double>> render(const std::string& out, std::vector<std::string> extra,
                                            const std::string& module = VESK_VST3_BUNDLE) const {
        // Half a second of noise at the default 48 kHz is 24000 frames per channel. The generated
        // noise is repeatable, so renders with the same arguments can be compared sample for
        // sample.
        std::vector<std::string> args = {"render",    module, "--signal", "noise",
                                         "--seconds", "0.5",  "--out",    path(out).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const HostRun r = host(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // On failure an empty result is returned, so the caller's comparisons fail instead of
        // reading a file that was never written.
        if (r.exitCode != 0) return {};
        return veskhost::readAudioFile(path(out).string()).channels;
    }

    fs::path dir_;
};

TEST_F(VeskHost, InfoListsTheClassAndSixteenParameters) {
    const HostRun r = host({"info", VESK_VST3_BUNDLE});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The trailing newline keeps "parameters: 16" from matching a longer count.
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
    // The four renders cover automation with saving, the same end values set up front, restoring
    // the first render's state, and the settings before automation.
    const auto direct = render("b.wav", {"--set", "flt hz=1500", "--set", "order=4"});
    const auto restored =
        render("c.wav", {"--state-in", path("a.state").string(), "--state-out", path("c.state").string()});
    const auto before = render("d.wav", {"--set", "flt hz=1500"});
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_EQ(restored, direct);
    // The restored run saves a state equal to the one it loaded, so a load-then-save round trip is
    // exact.
    EXPECT_EQ(slurp(path("c.state")), slurp(path("a.state")));
    EXPECT_FALSE(slurp(path("a.state")).empty());

    // The automation takes effect with the block holding 0.2 s (48 kHz, blocks of 512), not before.
    ASSERT_EQ(automated.size(), 2u);
    // 0.2 s at 48 kHz is frame 9600. Integer division rounds it down to the start of its block, 18
    // × 512 = 9216, which must be where the automated render first departs from the unautomated
    // one.
    const size_t blockStart = 9600 / 512 * 512;
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(std::equal(before[c].begin(), before[c].begin() + blockStart, automated[c].begin()));
        EXPECT_FALSE(
            std::equal(before[c].begin() + blockStart, before[c].end(), automated[c].begin() + blockStart));
    }
    // Setting order=4 must change the sound; otherwise the equalities above would prove nothing.
    EXPECT_NE(before, direct);
}

#ifdef VESK_VST2_MODULE
// The VST 2.4 module through the same commands: plain settings and automation reach it through its
// text entry and sound exactly as in Vesk.vst3; the state it saves restores.
TEST_F(VeskHost, Vst2ModuleRendersAsVst3Does) {
    const HostRun r = host({"info", VESK_VST2_MODULE});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("parameters: 15\n"), std::string::npos) << r.out;
    const std::vector<std::string> settings = {
        "--set",      "flt hz=1500",       "--set", "order=4",     "--automate",  "0.2:mix=0.3",
        "--automate", "0.3:flt hz=333.33", "--cc",  "0.25:20:127", "--precision", "32"};
    const auto vst3 = render("3.wav", settings);
    std::vector<std::string> saving = settings;
    saving.insert(saving.end(), {"--state-out", path("2.state").string()});
    // The VST2 render adds a state file to the same settings, and it must match the VST3 render
    // sample for sample.
    const auto vst2 = render("2.wav", saving, VESK_VST2_MODULE);
    ASSERT_EQ(vst2.size(), 2u);
    EXPECT_EQ(vst2, vst3);

    const auto restored = render("r.wav", {"--state-in", path("2.state").string()}, VESK_VST2_MODULE);
    // A direct render with the final automation values must equal the restored one, so the saved
    // state holds those end values.
    const auto direct =
        render("d.wav", {"--set", "flt hz=333.33", "--set", "order=4", "--set", "mix=0.3"}, VESK_VST2_MODULE);
    EXPECT_EQ(restored, direct);
}
#endif

TEST_F(VeskHost, RunsMonoAt32BitsWithControllersAndBypass) {
    const auto mono = render("m.wav", {"--channels", "1", "--precision", "32", "--block", "17", "--rate",
                                       "44100", "--cc", "0.1:7:100", "0.2:1:0"});
    ASSERT_EQ(mono.size(), 1u);
    // 22050 frames is 0.5 s at 44100 Hz.
    EXPECT_EQ(mono[0].size(), 22050u);
    EXPECT_TRUE(std::all_of(mono[0].begin(), mono[0].end(), [](double x) { return std::isfinite(x); }));

    // Bypass copies the input exactly.
    const auto bypassed = render("p.wav", {"--set", "Bypass=1"});
    // With bypass on, the output equals noise generated directly: 0.5 s at 48 kHz is 24000 frames
    // in each of the two default channels.
    EXPECT_EQ(bypassed, veskhost::generateSignal(veskhost::SignalKind::Noise, 48000, 24000, 2).channels);
}

// A controller bound in a restored state drives its parameter exactly like automation at the same
// time, and the saved state afterwards holds the new value.
TEST_F(VeskHost, ControllerDrivesALearnedBinding) {
    render("plain.wav", {"--state-out", path("plain.state").string()});
    const std::string plain = slurp(path("plain.state"));
    // The plain state must be longer than the 4-byte version plus the 8-byte empty map block that
    // the splice below replaces.
    ASSERT_GT(plain.size(), 12u);
    // version, then the map block {20: [{param 3 "order", cc 20, 0.0, 1.0}]} in place of the empty one
    std::string bound = plain.substr(0, 4);
    const auto put = [&bound](const auto& v) { bound.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    // In order these are: map entry count 1, key 20, binding count 1, parameter 3, cc 20, then the
    // range 0.0 to 1.0. Together they take 8+4+8+4+4+8+8 = 44 bytes, in native byte order.
    put(uint64_t{1});
    put(int32_t{20});
    put(uint64_t{1});
    put(int32_t{3});
    put(int32_t{20});
    put(0.0);
    put(1.0);
    // The bound state is therefore 36 bytes longer than the plain one, since 44 new bytes replace
    // 8.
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
    // The saved state keeps the binding, so its size stays that of the bound state.
    ASSERT_EQ(after.size(), bound.size());
    double order = 0.0;
    // The offset skips the 4-byte version, the 44-byte map block and a further 8-byte field, then
    // reads the eight-byte value at index 3, which is parameter 3 "order".
    std::memcpy(&order, after.data() + 4 + 44 + 8 + 3 * 8, sizeof(order));
    EXPECT_EQ(order, 15.0);
}

TEST_F(VeskHost, FailuresExitNonZeroAndWriteNothing) {
    std::ofstream(path("not-a-module.so")) << "text";
    std::ofstream(path("not-audio.wav")) << "text";
    std::ofstream(path("bad.state")) << "xy";
    // kept.wav is an existing output that every failing case targets once; it must still hold
    // "previous" afterwards.
    std::ofstream(path("kept.wav")) << "previous";
    const std::string bundle = VESK_VST3_BUNDLE;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each case pairs a failing command with text that its standard error must contain. The
    // failures range from loading the module, through parameter values, input files and state, to
    // an unsupported precision.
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
        // Each case is run twice, once aimed at a new output and once at the existing kept.wav.
        for (const char* out : {"new.wav", "kept.wav"}) {
            std::vector<std::string> args = c.args;
            // Every run also asks for a state file, so a run that fails must leave no state behind
            // either.
            args.insert(args.end(), {"--out", path(out).string(), "--state-out", path("s.state").string()});
            const HostRun r = host(args);
            EXPECT_NE(r.exitCode, 0) << c.message;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(path("new.wav")));
            EXPECT_FALSE(fs::exists(path("s.state")));
            EXPECT_EQ(slurp(path("kept.wav")), "previous");
        }
    }
    // Output is written through temporary files whose names contain ".tmp-", and none may be left
    // in the folder after a failure.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

} // namespace

namespace {

// A 16-bit PCM WAV file of `frames` frames of silence; the header may lie about the rate and length.
void writePcmWav(const fs::path& p, int channels, int frames, int headerRate = 48000, size_t keepBytes = 0) {
    // data is the sample byte count at 2 bytes per sample; for example, 2 channels × 48000 frames
    // gives 192000 bytes.
    const uint32_t data = static_cast<uint32_t>(channels * 2 * frames);
    std::string b = "RIFF";
    auto u32 = [&b](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&b](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts everything after its own field: 36 bytes for the WAVE tag, the fmt
    // chunk and the data header, plus the samples.
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    // Format tag 1 means integer PCM, followed by channels, rate, byte rate, block align and 16
    // bits per sample; both rate fields derive from headerRate, so 0 gives a zero rate.
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(headerRate));
    u32(static_cast<uint32_t>(headerRate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    b += "data";
    u32(data);
    b.append(data, '\0');
    // keepBytes cuts the file short while the header still declares the full length; 0 keeps the
    // file whole.
    if (keepBytes) b.resize(keepBytes);
    std::ofstream(p, std::ios::binary) << b;
}

} // namespace

TEST_F(VeskHost, BadInputFilesAndOutputFoldersWriteNothing) {
    // truncated.wav declares 192000 data bytes but keeps only 20000 bytes of file; rate0.wav
    // declares a rate of 0, and wide.wav declares 300 channels.
    writePcmWav(path("truncated.wav"), 2, 48000, 48000, 20000);
    writePcmWav(path("rate0.wav"), 2, 100, 0);
    writePcmWav(path("wide.wav"), 300, 10);
    writePcmWav(path("good.wav"), 2, 100);
    // Opening the stream and dropping it leaves an empty file.
    std::ofstream(path("empty.wav"));
    const std::string bundle = VESK_VST3_BUNDLE;
    struct Case {
        std::string in;
        std::string out;
        const char* message;
    };
    const Case cases[] = {
        {path("absent.wav").string(), path("o.wav").string(), "cannot read input"},
        {path("empty.wav").string(), path("o.wav").string(), "cannot read input"},
        {path("truncated.wav").string(), path("o.wav").string(), "truncated"},
        {path("rate0.wav").string(), path("o.wav").string(), "no valid sample rate"},
        {path("wide.wav").string(), path("o.wav").string(), "has 300 channels; the plug-in takes 1 or 2"},
        {path("good.wav").string(), path("missing-folder/o.wav").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        const HostRun r = host({"render", bundle, "--in", c.in, "--out", c.out});
        EXPECT_NE(r.exitCode, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(c.out)) << c.message;
        // The render must not create the missing folder for its output.
        EXPECT_FALSE(fs::exists(path("missing-folder")));
    }
    // The same good input with a writable output succeeds, so the last case failed because of the
    // folder alone.
    EXPECT_EQ(
        host({"render", bundle, "--in", path("good.wav").string(), "--out", path("o.wav").string()}).exitCode,
        0);
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

// The plug-in's log lines reach the log (the default file, a named one or standard error), never the
// host's report on standard output.
TEST_F(VeskHost, PluginLogStaysOutOfTheReport) {
    const std::string bundle = VESK_VST3_BUNDLE;
    const std::vector<std::vector<std::string>> commands = {
        {"info", bundle},
        {"render", bundle, "--signal", "noise", "--seconds", "0.1", "--out", path("r.wav").string()},
        {"validate", std::string(VESK_FIXTURES) + "/good.so", "--quick"},
    };
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream s(text);
        for (std::string line; std::getline(s, line);)
            if (!line.empty()) out.push_back(line);
        return out;
    };
    for (const auto& command : commands) {
        // The default log path follows from XDG_STATE_HOME set in host(). It is removed before
        // each command so that an earlier command's lines cannot count.
        const fs::path defaultLog = dir_ / "vesk-host" / "plugin.log";
        fs::remove(defaultLog);
        // Each command runs three ways: with the default log, with --log naming a file, and with
        // --log - sending the log to standard error.
        for (const std::string log : {"default", "file", "-"}) {
            std::vector<std::string> args = command;
            if (log == "file") args.insert(args.end(), {"--log", path("named.log").string()});
            if (log == "-") args.insert(args.end(), {"--log", "-"});
            const HostRun r = host(args);
            ASSERT_EQ(r.exitCode, 0) << command[0] << " " << r.err;
            EXPECT_FALSE(r.out.empty());
            const std::string logged = log == "default" ? slurp(defaultLog)
                                       : log == "file"  ? slurp(path("named.log"))
                                                        : r.err;
            if (command[0] == "validate") continue; // the fixture does not log
            ASSERT_FALSE(logged.empty()) << command[0] << " " << log;
            for (const std::string& line : lines(logged))
                EXPECT_EQ(r.out.find(line), std::string::npos) << command[0] << ": " << line;
        }
    }
}

TEST_F(VeskHost, ValidatePassesACorrectModuleAndFailsBrokenOnesOnTheRightLine) {
    struct Case {
        const char* fixture;
        const char* failingLine; // empty: all pass
    };
    const Case cases[] = {
        {"good", ""},
        {"state_varies", "FAIL state round trip: two saves of a fresh instance differ"},
        {"nan_output",
         "FAIL processing matrix: 22050 Hz, block 1, 32-bit, mono: output not finite at frame 0"},
        {"default_out_of_range",
         "FAIL parameter metadata: parameter 0 \"gain\": default 1.5 is outside the normalised range 0..1"},
        {"takes_cut_states", "FAIL hostile states: a state cut to 5 of 20 bytes was accepted, as was one cut "
                             "to 4 bytes"},
    };
    for (const Case& c : cases) {
        // Every fixture runs with --quick. The report must hold one line per check, each starting
        // with pass, FAIL or skip, plus a result line.
        const HostRun r = host({"validate", std::string(VESK_FIXTURES) + "/" + c.fixture + ".so", "--quick"});
        const bool good = std::string(c.failingLine).empty();
        EXPECT_EQ(r.exitCode, good ? 0 : 1) << c.fixture << "\n" << r.out << r.err;
        std::istringstream lines(r.out);
        int checks = 0;
        bool found = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("result: ")) {
                // A good module's result line must start with "result: pass, 0 of 14", and a
                // faulty module's must not.
                EXPECT_EQ(line.starts_with("result: pass, 0 of 14"), good) << line;
                continue;
            }
            ASSERT_TRUE(line.starts_with("pass ") || line.starts_with("FAIL ") || line.starts_with("skip "))
                << line;
            ++checks;
            EXPECT_FALSE(good && line.starts_with("FAIL")) << c.fixture << ": " << line;
            found = found || line == c.failingLine;
        }
        // There must be exactly 14 check lines for every fixture, faulty ones included, so a fault
        // never cuts the remaining checks short.
        EXPECT_EQ(checks, 14) << r.out;
        EXPECT_TRUE(good || found) << c.fixture << "\n" << r.out;
        // Each fault fails its own checks, not the load.
        EXPECT_NE(r.out.find("pass load and unload"), std::string::npos) << r.out;
    }
    // A missing module run without --quick reports nothing on standard output and exits with 1.
    const HostRun missing = host({"validate", path("absent.so").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("module not found"), std::string::npos) << missing.err;
}

namespace {
// Runs vesk-host with `args` in a child process; returns its wait status and peak resident size.
std::pair<int, long> runMeasured(const std::vector<std::string>& args) {
    // The child replaces itself with vesk-host, discarding standard output and keeping standard
    // error in measured.err; if execv fails, it exits with 127.
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VESK_HOST_EXE));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        const int err =
            open((fs::path(VESK_TEST_TMP) / "measured.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(err, STDERR_FILENO);
        execv(VESK_HOST_EXE, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the finished child's resource use, and ru_maxrss is its peak resident set.
    wait4(child, &status, 0, &usage);
    return {status, usage.ru_maxrss}; // kB
}
} // namespace

// A render's memory does not grow with its length.
TEST_F(VeskHost, RenderMemoryDoesNotGrowWithLength) {
    long peak[2] = {};
    // The two lengths differ sixtyfold, yet the peaks may differ by at most 5 × 1024 kB.
    const char* seconds[2] = {"10", "600"};
    for (int i = 0; i < 2; ++i) {
        const auto [status, kb] =
            runMeasured({"render", VESK_VST3_BUNDLE, "--signal", "noise", "--seconds", seconds[i], "--out",
                         path("long.wav").string(), "--log", path("log").string()});
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(slurp(fs::path(VESK_TEST_TMP) / "measured.err"), ""); // no progress line off a terminal
        peak[i] = kb;
        // a complete WAV file: 112 header bytes (RIFF, format, fact, reserve), then the samples
        char magic[5] = {};
        std::ifstream(path("long.wav"), std::ios::binary).read(magic, 4);
        EXPECT_STREQ(magic, "RIFF");
        // After the 112-byte header come 16 bytes per frame, so 10 s gives 112 + 16 × 48000 × 10 =
        // 7680112 bytes.
        EXPECT_EQ(fs::file_size(path("long.wav")), 112u + 16u * 48000u * std::stoul(seconds[i]));
        fs::remove(path("long.wav"));
    }
    std::printf("peak resident size: %ld kB for 10 s, %ld kB for 600 s\n", peak[0], peak[1]);
    EXPECT_LT(std::abs(peak[1] - peak[0]), 5 * 1024)
        << "peak resident size: " << peak[0] << " kB for 10 s, " << peak[1] << " kB for 600 s";
}

// Ctrl-C during a render removes the partial output.
TEST_F(VeskHost, InterruptedRenderLeavesNothing) {
    const std::string out = path("long.wav").string();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // The child renders an hour of noise, long enough to still be running when it is
        // interrupted; if exec fails, it exits with 127.
        execl(VESK_HOST_EXE, VESK_HOST_EXE, "render", VESK_VST3_BUNDLE, "--signal", "noise", "--seconds",
              "3600", "--out", out.c_str(), "--log", path("log").string().c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until the partial file has grown (up to a minute: a busy machine starts the child slowly).
    bool growing = false;
    // 6000 polls of 10 ms make the one-minute limit; the file counts as growing once a temporary
    // file exceeds 1000000 bytes.
    for (int i = 0; i < 6000 && !growing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().string().find(".tmp-") != std::string::npos &&
                fs::file_size(entry.path()) > 1000000)
                growing = true;
    }
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(growing);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 128 + SIGINT is the conventional code for a process ended by an interrupt; on
    // Linux that is 130.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    // Only the log file may remain: no finished output and no temporary file.
    for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path().filename(), "log");
}

// On a terminal, a long render shows its progress.
TEST_F(VeskHost, LongRenderShowsProgressOnATerminal) {
    int terminal = -1;
    // forkpty gives the child a pseudo-terminal as its standard streams, so vesk-host sees a
    // terminal and writes progress, which the parent reads through terminal.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(VESK_HOST_EXE, VESK_HOST_EXE, "render", VESK_VST3_BUNDLE, "--signal", "noise", "--seconds",
              "3600", "--out", path("long.wav").c_str(), "--log", path("log").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Reading stops once " s (" appears, at the deadline, or when the terminal closes; poll waits
    // at most 100 ms, so the deadline is checked regularly.
    while (seen.find(" s (") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{terminal, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    // Each progress line starts with a carriage return, so it overwrites the previous one on the
    // terminal.
    EXPECT_NE(seen.find("\rrendering: "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" of 3600.0 s ("), std::string::npos) << seen;
    // An interrupted render must leave no output file here either.
    EXPECT_FALSE(fs::exists(path("long.wav")));
}
