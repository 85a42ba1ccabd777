// The URL opener hands the address to its program as one argument, whatever it holds.
#include "framework/graphics/UrlOpener.h"
#include "tests/plimo/midi_cc/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using iplug::igraphics::UrlOpener;

namespace {

// A stand-in for xdg-open that writes its argument count and first argument to a file.
struct FakeOpener {
    // The process id keeps separate test processes from sharing one directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("url_opener_" + std::to_string(getpid()));
    std::filesystem::path script = dir / "open";
    std::filesystem::path out = dir / "args";
    FakeOpener() {
        std::filesystem::create_directories(dir);
        // The script writes its argument count and first argument to a temporary file and then
        // moves it into place, so the waiting reader never opens a half-written file.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" << out.string()
                              << ".tmp\"\nmv \"" << out.string() << ".tmp\" \"" << out.string() << "\"\n";
        // The script must be executable for the opener to run it.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    ~FakeOpener() { std::filesystem::remove_all(dir); }
    // Polls up to 500 times at 10 ms, about five seconds, then removes the file so the next
    // address's wait cannot read the previous result.
    std::string waitForArgs() {
        for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        std::filesystem::remove(out);
        return s.str();
    }
};

TEST(UrlOpener, TheAddressArrivesAsOneArgument) {
    FakeOpener fake;
    UrlOpener opener(fake.script.string());
    const std::string urls[] = {
        "https://example.org/a b?q=\"x\"&r='y'",
        "https://example.org/$(touch pwned);`id`|cat",
    };
    for (const std::string& url : urls) {
        ASSERT_GT(opener.Open(url), 0);
        // The count of 1 and the unchanged text show that quotes, spaces, command substitution,
        // backticks and pipes all arrived as one literal argument.
        EXPECT_EQ(fake.waitForArgs(), "1\n" + url);
    }
    // If the substitution in the second address had run, this file would exist.
    EXPECT_FALSE(std::filesystem::exists(fake.dir / "pwned"));
}

TEST(UrlOpener, RefusesOptionsControlCharactersAndMissingPrograms) {
    plimo::midi_cc::test::LogCapture log;
    UrlOpener opener("/bin/true");
    EXPECT_EQ(opener.Open(""), -1);
    EXPECT_EQ(opener.Open("--help"), -1);
    EXPECT_EQ(opener.Open("https://example.org/\nx"), -1);
    EXPECT_EQ(UrlOpener("/nonexistent/opener").Open("https://example.org"), -1);
    // Each of the four refusals writes one log line.
    EXPECT_EQ(log.lines().size(), 4u);
}

} // namespace
