/*
 * Turns the arguments after the program name into a CommandLine. The first argument picks the
 * command, then one pass over the rest sends each option to the branch for that command and stores
 * its checked value. A last step checks the combinations that can only be judged once everything
 * is read. The helpers parse whole-text numbers, ranged integers, non-negative times, NAME=VALUE
 * settings and SECONDS:CC:VALUE controllers, and each throws UsageError naming the option.
 */
#include "host/CommandLine.h"

#include "host/UsageError.h"

#include <charconv>
#include <cmath>

namespace veskhost {

namespace {

// Only text that std::from_chars consumes whole as a finite double passes. "1.5" passes; "1.5s"
// fails because ptr stops before the end; "inf" and "nan" parse but fail isfinite. from_chars
// skips no whitespace and takes no leading '+', so " 2" and "+2" are refused too.
double parseNumber(const std::string& text, const std::string& what) {
    double v = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v))
        throw UsageError(what + ": not a number: \"" + text + "\"");
    return v;
}

// Same whole-text rule, then an inclusive range check. With lo 0 and hi 127, "128" gets the
// outside-0..127 message and "12x" gets the not-an-integer one. A value beyond int's range makes
// from_chars report an error, so it gets the first message.
int parseInt(const std::string& text, const std::string& what, int lo, int hi) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw UsageError(what + ": not an integer: \"" + text + "\"");
    if (v < lo || v > hi)
        throw UsageError(what + ": " + text + " is outside " + std::to_string(lo) + ".." +
                         std::to_string(hi));
    return v;
}

double parseTime(const std::string& text, const std::string& what) {
    const double t = parseNumber(text, what);
    if (t < 0.0) throw UsageError(what + ": time must not be negative: " + text);
    return t;
}

// NAME=PLAIN; the name may itself contain '=' (the value is after the last one).
CommandLine::Setting parseSetting(const std::string& text, const std::string& what) {
    // Splits at the last '=', so "Mix=Dry=0.5" gives the name "Mix=Dry" and 0.5. A missing '=' or
    // an empty name is refused, and an empty value fails parseNumber's empty check.
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError(what + ": expected NAME=VALUE, got \"" + text + "\"");
    return {text.substr(0, eq), parseNumber(text.substr(eq + 1), what + " " + text.substr(0, eq))};
}

// SECONDS:CC:VALUE
CommandLine::Controller parseController(const std::string& v) {
    // c2 is searched only after a first colon exists, so zero or one colon leaves it npos and the
    // value is refused. For "0.5:7:100", c1 is 3 and c2 is 5, giving time 0.5, controller 7 and
    // value 100. Extra colons stay in the last field and fail parseInt.
    const size_t c1 = v.find(':');
    const size_t c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
    if (c2 == std::string::npos) throw UsageError("--cc: expected SECONDS:CC:VALUE, got \"" + v + "\"");
    return {parseTime(v.substr(0, c1), "--cc"),
            parseInt(v.substr(c1 + 1, c2 - c1 - 1), "--cc controller", 0, 127),
            parseInt(v.substr(c2 + 1), "--cc value", 0, 127)};
}

} // namespace

CommandLine CommandLine::parse(std::span<const std::string> args) {
    CommandLine cl;
    // Only a help word as the first argument returns a CommandLine still set to Help, and it
    // returns before the plug-in check at the end.
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") return cl;
    if (command == "info")
        cl.command = Command::Info;
    else if (command == "render")
        cl.command = Command::Render;
    else if (command == "validate")
        cl.command = Command::Validate;
    else if (command == "edit")
        cl.command = Command::Edit;
    else
        throw UsageError("unknown command \"" + command + "\"");

    // i is shared with both lambdas: value() moves it onto the option's argument, so the loop's
    // ++i lands on the next option.
    size_t i = 1;
    auto value = [&](const std::string& option) -> const std::string& {
        if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
        return args[++i];
    };
    // Repeatable options take one value each and any following values of the same shape.
    auto more = [&](char marker) {
        // A following argument continues a repeatable option only if it exists, doesn't start with
        // '-' and contains the marker. After "--set A=1", "B=2" is taken as another setting, while
        // a plug-in path without '=' isn't.
        return i + 1 < args.size() && !args[i + 1].starts_with("-") &&
               args[i + 1].find(marker) != std::string::npos;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Order matters: --log serves every command, --quick only validate, and for edit every
        // "--" argument goes to the inner chain, so render's options are refused there.
        if (a == "--log") {
            cl.logPath = value(a);
        } else if (cl.command == Command::Validate && a == "--quick") {
            cl.quick = true;
        } else if (cl.command == Command::Edit && a.starts_with("--")) {
            if (a == "--seconds") {
                cl.seconds = parseNumber(value(a), a);
                if (*cl.seconds <= 0.0 || *cl.seconds > 86400.0)
                    throw UsageError("--seconds must be above 0 and at most 86400");
            } else if (a == "--screenshot") {
                cl.screenshotPath = value(a);
            } else if (a == "--scale") {
                cl.scale = parseNumber(value(a), a);
                if (*cl.scale < 0.5 || *cl.scale > 4.0) throw UsageError("--scale must be within 0.5..4");
            } else if (a == "--save-state") {
                cl.saveStatePath = value(a);
            } else if (a == "--cc") {
                do cl.controllers.push_back(parseController(value(a)));
                while (more(':'));
            } else if (a == "--cycles") {
                cl.cycles = parseInt(value(a), a, 0, 1000);
            } else {
                throw UsageError("edit takes no option " + a);
            }
        } else if (cl.command != Command::Render || !a.starts_with("--")) {
            // Reached for every argument of info and validate and for non-option arguments of
            // render and edit. The one such argument is the plug-in, and a second is refused. An
            // option reaching here can only belong to info or validate, hence the message.
            if (a.starts_with("--"))
                throw UsageError(std::string(cl.command == Command::Info ? "info" : "validate") +
                                 " takes no option " + a);
            if (!cl.plugin.empty()) throw UsageError("unexpected argument \"" + a + "\"");
            cl.plugin = a;
        } else if (a == "--in") {
            cl.inputPath = value(a);
        } else if (a == "--signal") {
            const std::string& name = value(a);
            cl.signal = signalKindFromName(name);
            if (!cl.signal)
                throw UsageError("--signal: unknown signal \"" + name + "\" (sine, noise, impulse, sweep)");
        } else if (a == "--seconds") {
            cl.seconds = parseNumber(value(a), a);
            if (*cl.seconds <= 0.0 || *cl.seconds > 3600.0)
                throw UsageError("--seconds must be above 0 and at most 3600");
        } else if (a == "--channels") {
            cl.channels = parseInt(value(a), a, 1, 2);
        } else if (a == "--out") {
            cl.outputPath = value(a);
        } else if (a == "--rate") {
            cl.rate = parseInt(value(a), a, 1000, 768000);
        } else if (a == "--block") {
            cl.block = parseInt(value(a), a, 1, 65536);
        } else if (a == "--precision") {
            // The range check refuses non-integers and values outside 32..64; this one keeps only
            // the two ends, so "48" passes the first and fails here.
            cl.precision = parseInt(value(a), a, 32, 64);
            if (cl.precision != 32 && cl.precision != 64) throw UsageError("--precision must be 32 or 64");
        } else if (a == "--set") {
            // The loop reads args[++i] directly because more() has already checked that it exists.
            cl.settings.push_back(parseSetting(value(a), a));
            while (more('=')) cl.settings.push_back(parseSetting(args[++i], a));
        } else if (a == "--automate") {
            do {
                const std::string& v = value(a);
                // The value splits at the first ':', so the time can't hold one but the name may.
                // Continuing needs both ':' and '=', where --cc needs only ':'.
                const size_t colon = v.find(':');
                if (colon == std::string::npos)
                    throw UsageError("--automate: expected SECONDS:NAME=VALUE, got \"" + v + "\"");
                const Setting s = parseSetting(v.substr(colon + 1), a);
                cl.automation.push_back({parseTime(v.substr(0, colon), a), s.name, s.plain});
            } while (more(':') && (args[i + 1].find('=') != std::string::npos));
        } else if (a == "--cc") {
            do cl.controllers.push_back(parseController(value(a)));
            while (more(':'));
        } else if (a == "--state-in") {
            cl.stateIn = value(a);
        } else if (a == "--state-out") {
            cl.stateOut = value(a);
        } else {
            throw UsageError("unknown option " + a);
        }
    }

    if (cl.plugin.empty()) throw UsageError("no plug-in given");
    if (cl.command == Command::Render) {
        // Comparing the two tests catches both faults: neither source (true == true) and both
        // (false == false) throw, and only exactly one makes them differ.
        if (cl.inputPath.empty() == !cl.signal)
            throw UsageError("render needs exactly one of --in FILE and --signal KIND");
        // Both are optional, so giving either with --in is refused even when it equals the
        // default.
        if (!cl.inputPath.empty() && (cl.seconds || cl.channels))
            throw UsageError("--seconds and --channels go with --signal, not --in");
        if (cl.outputPath.empty()) throw UsageError("render needs --out FILE");
    }
    return cl;
}

std::string CommandLine::usage() {
    return "usage:\n"
           "  vesk-host info PLUGIN [--log FILE]\n"
           "  vesk-host validate PLUGIN [--quick] [--log FILE]\n"
           "  vesk-host render PLUGIN (--in IN.wav | --signal sine|noise|impulse|sweep [--seconds S] "
           "[--channels 1|2])\n"
           "                   --out OUT.wav [--rate HZ] [--block N] [--precision 32|64]\n"
           "                   [--set NAME=PLAIN ...] [--automate SECONDS:NAME=PLAIN ...] [--cc "
           "SECONDS:CC:VALUE ...]\n"
           "                   [--state-in FILE] [--state-out FILE] [--log FILE]\n"
           "  vesk-host edit PLUGIN [--seconds S] [--screenshot FILE.png] [--scale S] [--save-state FILE]\n"
           "                 [--cc SECONDS:CC:VALUE ...] [--cycles N] [--log FILE]\n"
           "PLUGIN is a VST3 bundle directory (Vesk.vst3), the module binary inside it, a CLAP module\n"
           "(a file named *.clap, Vesk.clap), or a VST 2.4 module (a shared object that exports\n"
           "VSTPluginMain, vst2/Vesk.so).\n"
           "NAME is a parameter's title as `info` lists it; PLAIN is in the parameter's own units.\n"
           "Defaults: --seconds 2 --channels 2 --rate 48000 (or the input's) --block 512 --precision 64.\n"
           "The output is a 64-bit float WAV file, complete or not there at all.\n"
           "validate runs the conformance checks and prints one line per check; it exits with 0 only when\n"
           "all pass (--quick: fewer rates, block sizes and repeats).\n"
           "edit shows the plug-in's editor in a window on $DISPLAY while a sine plays through it, until\n"
           "the window is closed or for --seconds; then it prints the parameter values the host reads.\n"
           "--scale sets the editor scale in the state before opening; --screenshot writes the window\n"
           "before closing; --save-state writes the state after closing; --cc sends MIDI controllers that\n"
           "many seconds after the audio starts; --cycles opens and closes the\n"
           "editor N times first and reports what the closings left behind.\n"
           "The plug-in's log lines are appended to --log FILE (\"-\": standard error; default\n"
           "$XDG_STATE_HOME/vesk-host/plugin.log, else ~/.local/state/vesk-host/plugin.log).\n";
}

} // namespace veskhost
