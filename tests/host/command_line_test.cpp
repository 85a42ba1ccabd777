/*
 * Tests CommandLine::parse by turning each test string into an argument vector and checking the
 * fields it fills for the info, help, validate, render and edit commands, and that malformed lines
 * throw UsageError. The helper split breaks a line into words at whitespace, and parse passes
 * those words to CommandLine::parse. The tests cover explicit options, the defaults left when
 * options are absent, and options placed before or after the plug-in path. A table of bad lines
 * covers missing or doubled inputs, options used with the wrong command, and out-of-range numbers.
 */
#include "host/CommandLine.h"
#include "host/UsageError.h"

#include <gtest/gtest.h>

#include <sstream>

using veskhost::CommandLine;

namespace {
// An empty line gives an empty vector, which the first bad case relies on to test a line with no
// command at all.
std::vector<std::string> split(const std::string& line) {
    // Words separated by blanks; '|' stands for a blank inside a word.
    std::vector<std::string> out;
    std::istringstream in(line);
    // operator>> skips leading whitespace and stops at the next blank, so runs of spaces never
    // make empty words; the loop ends when extraction fails at the end of the stream.
    for (std::string w; in >> w;) {
        // The swap happens after extraction, so the blank it makes can no longer split the word:
        // "flt|hz=1200" arrives as the single argument "flt hz=1200".
        for (char& c : w)
            if (c == '|') c = ' ';
        out.push_back(w);
    }
    return out;
}
CommandLine parse(const std::string& line) {
    // The words are held in a named local until CommandLine::parse returns.
    const auto args = split(line);
    return CommandLine::parse(args);
}
} // namespace

TEST(CommandLine, InfoAndHelp) {
    // info takes exactly one positional argument, the plug-in; "info" alone and "info a b" are
    // both rejected below.
    const CommandLine info = parse("info Vesk.vst3");
    EXPECT_EQ(info.command, CommandLine::Command::Info);
    EXPECT_EQ(info.plugin, "Vesk.vst3");
    EXPECT_EQ(parse("--help").command, CommandLine::Command::Help);
    // the help names every kind of module the host loads
    for (const char* kind : {"VST3 bundle", "CLAP module", "VST 2.4 module"})
        EXPECT_NE(CommandLine::usage().find(kind), std::string::npos) << kind;
}

TEST(CommandLine, ValidateAndTheLogOfEveryCommand) {
    // "-" is accepted as the value of --log even though it starts with a dash, and --quick may
    // follow the plug-in path.
    const CommandLine v = parse("validate --log - Vesk.vst3 --quick");
    EXPECT_EQ(v.command, CommandLine::Command::Validate);
    EXPECT_EQ(v.plugin, "Vesk.vst3");
    EXPECT_TRUE(v.quick);
    EXPECT_EQ(v.logPath, "-");
    EXPECT_FALSE(parse("validate Vesk.vst3").quick);
    EXPECT_EQ(parse("info Vesk.vst3 --log a.log").logPath, "a.log");
    EXPECT_EQ(parse("render Vesk.vst3 --signal sine --out o.wav --log b.log").logPath, "b.log");
    // --block belongs only to render and --quick only to validate; validate still needs a plug-in,
    // and --log needs a value.
    for (const char* bad : {"validate Vesk.vst3 --block 4", "info Vesk.vst3 --quick", "validate --quick",
                            "validate Vesk.vst3 --log", "render Vesk.vst3 --signal sine --out o.wav --quick"})
        EXPECT_THROW(parse(bad), veskhost::UsageError) << bad;
}

TEST(CommandLine, RenderWithEveryOption) {
    // Each --set takes every following word up to the next option, so two --set flags yield three
    // settings in command order; "mix=-3.5" shows that a value starting with a dash is not taken
    // for an option. Automation words are seconds:name=value and controller words are
    // seconds:controller:value.
    const CommandLine cl = parse(
        "render Vesk.vst3 --signal sweep --seconds 1.5 --channels 1 --out o.wav --rate 44100 --block 17 "
        "--precision 32 --set flt|hz=1200 mix=-3.5 --set Bypass=0 --automate 0.25:flt|hz=300 1:order=2 "
        "--cc 0.5:7:127 0:1:0 --state-in a.bin --state-out b.bin");
    EXPECT_EQ(cl.command, CommandLine::Command::Render);
    EXPECT_EQ(cl.plugin, "Vesk.vst3");
    EXPECT_EQ(cl.signal, veskhost::SignalKind::Sweep);
    EXPECT_EQ(cl.seconds, 1.5);
    EXPECT_EQ(cl.channels, 1);
    EXPECT_EQ(cl.outputPath, "o.wav");
    EXPECT_EQ(cl.rate, 44100);
    EXPECT_EQ(cl.block, 17);
    EXPECT_EQ(cl.precision, 32);
    ASSERT_EQ(cl.settings.size(), 3u);
    EXPECT_EQ(cl.settings[0].name, "flt hz");
    EXPECT_EQ(cl.settings[0].plain, 1200.0);
    EXPECT_EQ(cl.settings[1].name, "mix");
    EXPECT_EQ(cl.settings[1].plain, -3.5);
    EXPECT_EQ(cl.settings[2].name, "Bypass");
    ASSERT_EQ(cl.automation.size(), 2u);
    EXPECT_EQ(cl.automation[0].seconds, 0.25);
    EXPECT_EQ(cl.automation[0].name, "flt hz");
    EXPECT_EQ(cl.automation[0].plain, 300.0);
    // The time "1" parses as 1.0 seconds.
    EXPECT_EQ(cl.automation[1].seconds, 1.0);
    EXPECT_EQ(cl.automation[1].name, "order");
    ASSERT_EQ(cl.controllers.size(), 2u);
    EXPECT_EQ(cl.controllers[0].seconds, 0.5);
    EXPECT_EQ(cl.controllers[0].controller, 7);
    EXPECT_EQ(cl.controllers[0].value, 127);
    EXPECT_EQ(cl.stateIn, "a.bin");
    EXPECT_EQ(cl.stateOut, "b.bin");
}

TEST(CommandLine, RenderDefaultsAndPluginAfterOptions) {
    // The plug-in path may come after all the options.
    const CommandLine cl = parse("render --in x.wav --out y.wav Vesk.vst3");
    EXPECT_EQ(cl.plugin, "Vesk.vst3");
    EXPECT_EQ(cl.inputPath, "x.wav");
    // With --in given there is no generated signal, and no --rate leaves rate empty; block and
    // precision take their defaults of 512 and 64.
    EXPECT_FALSE(cl.signal);
    EXPECT_FALSE(cl.rate);
    EXPECT_EQ(cl.block, 512);
    EXPECT_EQ(cl.precision, 64);
}

TEST(CommandLine, EditWithEveryOption) {
    const CommandLine e =
        parse("edit Vesk.vst3 --seconds 1.5 --screenshot s.png --scale 2 --save-state st.bin "
              "--cc 1:74:100 2:74:0 --cycles 10");
    EXPECT_EQ(e.command, CommandLine::Command::Edit);
    EXPECT_EQ(e.plugin, "Vesk.vst3");
    EXPECT_EQ(e.seconds, 1.5);
    EXPECT_EQ(e.screenshotPath, "s.png");
    EXPECT_EQ(e.scale, 2.0);
    EXPECT_EQ(e.saveStatePath, "st.bin");
    ASSERT_EQ(e.controllers.size(), 2u);
    EXPECT_EQ(e.controllers[1].seconds, 2.0);
    EXPECT_EQ(e.controllers[1].controller, 74);
    EXPECT_EQ(e.cycles, 10);
    const CommandLine plain = parse("edit Vesk.clap");
    EXPECT_FALSE(plain.seconds); // until the window is closed
    EXPECT_FALSE(plain.scale);
    EXPECT_EQ(plain.cycles, 0);
}

TEST(CommandLine, RejectsBadCommandLines) {
    // The numeric limits checked here: seconds above 0, channels 1 but not 3, precision 32 or 64
    // but not 48, block above 0, rate an integer, setting values numeric and not nan, automation
    // times present and not negative, controller numbers and values up to 127 but not 128 or 200,
    // and edit scale between 0.4 and 5, both excluded.
    const char* bad[] = {
        "",
        "play Vesk.vst3",
        "info",
        "info a b",
        "info Vesk.vst3 --out x.wav",
        "render Vesk.vst3 --out o.wav",                          // no input
        "render Vesk.vst3 --in i.wav --signal sine --out o.wav", // two inputs
        "render Vesk.vst3 --signal sine",                        // no output
        "render --signal sine --out o.wav",                      // no plug-in
        "render Vesk.vst3 --signal square --out o.wav",
        "render Vesk.vst3 --in i.wav --seconds 2 --out o.wav",
        "render Vesk.vst3 --signal sine --seconds 0 --out o.wav",
        "render Vesk.vst3 --signal sine --seconds abc --out o.wav",
        "render Vesk.vst3 --signal sine --channels 3 --out o.wav",
        "render Vesk.vst3 --signal sine --precision 48 --out o.wav",
        "render Vesk.vst3 --signal sine --block 0 --out o.wav",
        "render Vesk.vst3 --signal sine --rate 44100.5 --out o.wav",
        "render Vesk.vst3 --signal sine --set mix --out o.wav",
        "render Vesk.vst3 --signal sine --set mix=loud --out o.wav",
        "render Vesk.vst3 --signal sine --set mix=nan --out o.wav",
        "render Vesk.vst3 --signal sine --automate mix=1 --out o.wav",
        "render Vesk.vst3 --signal sine --automate -1:mix=1 --out o.wav",
        "render Vesk.vst3 --signal sine --cc 1:128:0 --out o.wav",
        "render Vesk.vst3 --signal sine --cc 1:7:200 --out o.wav",
        "render Vesk.vst3 --signal sine --cc 1:7 --out o.wav",
        "render Vesk.vst3 --signal sine --out",
        "render Vesk.vst3 --signal sine --out o.wav --loud",
        "edit",
        "edit Vesk.vst3 --scale 0.4",
        "edit Vesk.vst3 --scale 5",
        "edit Vesk.vst3 --seconds 0",
        "edit Vesk.vst3 --cycles -1",
        "edit Vesk.vst3 --out o.wav",
        "render Vesk.vst3 --signal sine --out o.wav --scale 2",
    };
    // The streamed line names the failing case in the test output.
    for (const char* line : bad) EXPECT_THROW(parse(line), veskhost::UsageError) << line;
}
