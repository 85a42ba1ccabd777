/*
 * Sends plug-ins' standard output to a log while keeping a stream to the original standard output
 * for the host's report. The constructor opens the log, duplicates fd 1 into report_, then points
 * fd 1 at the log. The destructor flushes both streams and restores fd 1.
 */
#include "host/PluginLog.h"

#include "host/HostError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace veskhost {

PluginLog::PluginLog(const std::string& destination) {
    // Text already buffered in stdout is flushed first, so it reaches the original output and not
    // the log.
    std::fflush(stdout);
    const int log = destination == "-"
                        ? dup(STDERR_FILENO)
                        : open(destination.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (log < 0) throw HostError("cannot open log file " + destination + ": " + std::strerror(errno));
    // The copy is placed at fd 3 or above, away from 0–2, and is closed on exec.
    savedStdout_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    report_ = savedStdout_ >= 0 ? fdopen(savedStdout_, "w") : nullptr;
    if (!report_ || dup2(log, STDOUT_FILENO) < 0) {
        const int error = errno;
        close(log);
        if (report_) std::fclose(report_);
        throw HostError(std::string("cannot set up the plug-in log: ") + std::strerror(error));
    }
    // After dup2, fd 1 holds the log, so this descriptor is no longer needed.
    close(log);
}

PluginLog::~PluginLog() {
    std::fflush(stdout);
    std::fflush(report_);
    dup2(savedStdout_, STDOUT_FILENO);
    std::fclose(report_);
}

std::string PluginLog::defaultDestination() {
    namespace fs = std::filesystem;
    fs::path folder;
    // Only absolute values are accepted; a relative XDG_STATE_HOME or HOME is ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        folder = state;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        folder = fs::path(home) / ".local" / "state";
    else
        return "-";
    folder /= "vesk-host";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A folder that cannot be created or written falls back to standard error.
    if (ec || access(folder.c_str(), W_OK) != 0) return "-";
    return (folder / "plugin.log").string();
}

} // namespace veskhost
