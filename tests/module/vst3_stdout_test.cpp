// The module's log lines go to the standard output the process had when its first sink was made, never
// to a file that later takes descriptor 1. Each case runs in a child process with a fresh module.
#include "support/Vst3Render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace module_test;

namespace {

std::string tempPath(const char* name) {
    return ::testing::TempDir() + "vesk_stdout_" + std::to_string(::getpid()) + "_" + name;
}

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs body in a child process; true when it exited with 0.
bool inChild(const std::function<int()>& body) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int code = body();
        std::fflush(stdout);
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Closes descriptor 1 and opens path in its place, as a host may do; false when path did not get 1.
bool repointStandardOutput(const std::string& path) {
    ::close(STDOUT_FILENO);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return fd == STDOUT_FILENO;
}

// An instance that logs: construction, setup and two blocks of different sizes.
void runInstance(const LoadedModule& module) {
    ModuleRender render(module, 48000.0, 2, Steinberg::Vst::kSample64, 512);
    render.block(makeSignal(2, 256, 1), {});
    render.block(makeSignal(2, 128, 2), {});
}

TEST(Vst3StandardOutput, ClosedAtTheFirstInstanceStaysClosed) {
    const std::string hostFile = tempPath("host");
    EXPECT_TRUE(inChild([&] {
        ::close(STDOUT_FILENO);
        LoadedModule module;
        ModuleRender first(module, 48000.0, 2, Steinberg::Vst::kSample64, 512);
        // the host opens a file, which takes descriptor 1; the first instance logs on, a second is made
        if (!repointStandardOutput(hostFile)) return 2;
        first.block(makeSignal(2, 256, 1), {});
        first.block(makeSignal(2, 128, 2), {});
        runInstance(module);
        return ::testing::Test::HasFailure() ? 3 : 0;
    }));
    EXPECT_EQ(contents(hostFile), "");
    std::remove(hostFile.c_str());
}

TEST(Vst3StandardOutput, LaterInstancesKeepTheFirstStandardOutput) {
    const std::string logFile = tempPath("log");
    const std::string hostFile = tempPath("host2");
    EXPECT_TRUE(inChild([&] {
        if (!repointStandardOutput(logFile)) return 2;
        LoadedModule module;
        runInstance(module);
        if (!repointStandardOutput(hostFile)) return 4;
        runInstance(module);
        return ::testing::Test::HasFailure() ? 3 : 0;
    }));
    EXPECT_EQ(contents(hostFile), "");
    // both instances wrote their build information to the first standard output
    const std::string log = contents(logFile);
    EXPECT_NE(log.find("Vesk _VST3_0 DEBUG  PLUG_PRODUCT         VST3"), std::string::npos) << log;
    EXPECT_NE(log.find("Vesk _VST3_1 DEBUG  PLUG_PRODUCT         VST3"), std::string::npos) << log;
    std::remove(logFile.c_str());
    std::remove(hostFile.c_str());
}

} // namespace
