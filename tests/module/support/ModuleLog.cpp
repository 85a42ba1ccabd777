/*
 * Captures what a loaded module prints in an unlinked temporary file, set up once, and hands back
 * only what arrived since the last read.
 */
#include "ModuleLog.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace testsupport {

ModuleLog& ModuleLog::get(const std::function<void()>& makeFirstInstance) {
    static ModuleLog* log = new ModuleLog(makeFirstInstance); // the module outlives every test
    return *log;
}

ModuleLog::ModuleLog(const std::function<void()>& makeFirstInstance) {
    char name[] = "/tmp/vesk-module-log-XXXXXX";
    fd_ = mkstemp(name);
    if (fd_ < 0) std::abort();
    unlink(name);
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(fd_, 1);
    makeFirstInstance();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // Drops what the first instance printed, so a test's first take() sees only later lines.
    take();
}

std::string ModuleLog::take() {
    std::string text;
    char buf[4096];
    ssize_t n;
    // Reads at read_ with pread because writes through the redirected descriptor share fd_'s file
    // offset and leave it at the end.
    while ((n = pread(fd_, buf, sizeof buf, static_cast<off_t>(read_))) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
        read_ += static_cast<std::size_t>(n);
    }
    return text;
}

} // namespace testsupport
