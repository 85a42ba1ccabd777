// The parsed vesk-host command line: `info PLUGIN`, `render PLUGIN ...`, `validate PLUGIN` or
// `edit PLUGIN ...` with options.
#pragma once

#include "host/SignalGenerator.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veskhost {

struct CommandLine {
    enum class Command { Help, Info, Render, Validate, Edit };
    struct Setting {
        std::string name;
        double plain = 0.0;
    };
    struct Automation {
        double seconds = 0.0;
        std::string name;
        double plain = 0.0;
    };
    struct Controller {
        double seconds = 0.0;
        int controller = 0;
        int value = 0;
    };

    Command command = Command::Help;
    std::string plugin;
    std::string inputPath;
    std::optional<SignalKind> signal;
    std::optional<double> seconds; // render: signal length, default 2; edit: how long the editor stays open
    std::optional<int> channels;   // signal channels, default 2
    std::string outputPath;
    std::optional<int> rate; // default 48000 for a signal, the file's rate for --in
    int block = 512;
    int precision = 64;
    std::vector<Setting> settings;
    std::vector<Automation> automation;
    std::vector<Controller> controllers;
    std::string stateIn;
    std::string stateOut;
    bool quick = false; // validate: the short run
    // edit
    std::string screenshotPath;
    std::optional<double> scale;
    std::string saveStatePath;
    int cycles = 0; // editor openings and closings before the one that stays, with a report of what they left
    std::string logPath; // where the plug-in's log lines go ("-": standard error); empty: the default

    // args excludes the program name; throws UsageError.
    static CommandLine parse(std::span<const std::string> args);
    static std::string usage();
};

} // namespace veskhost
