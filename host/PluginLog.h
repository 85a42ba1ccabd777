// Keeps vesk-host's own report apart from a plug-in's log lines, which plug-ins write to standard
// output: fd 1 goes to the log (a file, appended, or standard error) and the report to a duplicate of
// the original standard output. Made before any module is loaded, so a module that takes its own
// copy of fd 1 takes the log.
#pragma once

#include <cstdio>
#include <string>

namespace veskhost {

class PluginLog {
public:
    // destination: a file path, or "-" for standard error. Throws HostError.
    explicit PluginLog(const std::string& destination);
    ~PluginLog(); // puts the original standard output back
    PluginLog(const PluginLog&) = delete;
    PluginLog& operator=(const PluginLog&) = delete;

    FILE* report() const { return report_; }

    // $XDG_STATE_HOME/vesk-host/plugin.log (~/.local/state when unset), its folder created; "-" when
    // there is no such place.
    static std::string defaultDestination();

private:
    int savedStdout_ = -1;
    FILE* report_ = nullptr;
};

} // namespace veskhost
