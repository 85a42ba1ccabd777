// `vesk-host edit`: the plug-in's editor in a top-level window of the host's, on a live instance.
#pragma once

#include "host/CommandLine.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace veskhost {

// Prints the window's id and size once the editor is open, the parameter values the host reads at
// the end, and with --cycles what the closings left behind; throws HostError when no display is
// reachable, the plug-in has no editor or the editor refuses to open. Answers the exit code.
int runEdit(const CommandLine& cl, FILE* report);

// The editor scale a state of `format` ("VST3", "CLAP", "VST2") carries: the last value of the
// plug-in's chunk (VST3 appends the bypass flag to it, the VST 2.4 bank ends with it); nullopt when
// the state is too short.
std::optional<double> editorScaleInState(const std::vector<uint8_t>& state, const std::string& format);
// Writes scale there; false when the state is too short.
bool setEditorScaleInState(std::vector<uint8_t>& state, const std::string& format, double scale);

} // namespace veskhost
