/*
 * Starts an external program with an address as its single argument, without a shell. The child is
 * reaped on a detached thread so the caller never waits. A rejected address or a failed spawn
 * gives a warning record and -1.
 */
#include "framework/graphics/UrlOpener.h"

#include "plog/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace iplug::igraphics {

pid_t UrlOpener::Open(const std::string& url) const {
    // Any byte below 0x20, and 0x7F, counts as a control character; bytes above 0x7F pass.
    const bool control = std::any_of(
        url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (url.empty() || url.front() == '-' || control) {
        PLOGW << "not opening the address \"" << url << "\"";
        return -1;
    }
    // The copies give posix_spawnp the writable strings its argv needs.
    std::string program = mProgram;
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        PLOGW << "could not start " << program << ": " << std::strerror(err);
        return -1;
    }
    // reap the child without holding up the editor
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

} // namespace iplug::igraphics
