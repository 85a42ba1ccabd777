// Console sink over a formatter class: one whole line per write call, under the sink's lock.
#pragma once

#include "plog/IAppender.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace plog {

// The module's own copy of standard output, taken the first time it is asked for (close-on-exec), or -1
// when descriptor 1 was not open then. A host that later closes descriptor 1 and opens a file in its
// place never gets log lines in that file.
inline int standardOutput() {
    static const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    return fd;
}

// Stands for standardOutput() where a sink takes a descriptor.
inline constexpr int kStandardOutput = -2;

template <class Formatter> class ConsoleAppender : public IAppender {
public:
    // fd is the output, the module's standard output unless a caller (a test, a host tool) picks
    // another; whether it is a console is decided once, here. Without a standard output the sink
    // stays failed and writes nothing.
    explicit ConsoleAppender(int fd = kStandardOutput)
        : fd_(fd == kStandardOutput ? standardOutput() : fd),
          isStandardOutput_(fd == kStandardOutput),
          isatty_(fd_ >= 0 && ::isatty(fd_) != 0) {}

    void write(const Record& record) override {
        const std::string line = Formatter::format(record);
        std::lock_guard lock(mutex_);
        writestr(line);
    }

    int fd() const { return fd_; }
    bool isConsole() const { return isatty_; }

protected:
    // Writes one line; the caller holds mutex_. Text is UTF-8, so both paths write the same
    // bytes. Output errors are ignored: a closed output loses the line and nothing else.
    void writestr(const std::string& line) {
        if (fd_ < 0) return;
        // The stream path keeps the order of earlier output buffered in stdout.
        if (!isatty_ && isStandardOutput_) std::fflush(stdout);
        writeAll(line);
    }

    std::mutex mutex_;

private:
    // One write call per line, so lines of sinks sharing a pipe never tear; a short write
    // continues where it stopped. A pipe whose reader has gone must not kill the host, so
    // SIGPIPE is held back during the write and the one it raised is discarded.
    void writeAll(const std::string& line) const {
        sigset_t pipeSignal, previousMask, pending;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
        sigpending(&pending);
        const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

        const char* p = line.data();
        std::size_t left = line.size();
        bool broken = false;
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                broken = n < 0 && errno == EPIPE;
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }

        if (broken && !alreadyPending) {
            const timespec noWait{0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }

    const int fd_;
    const bool isStandardOutput_;
    const bool isatty_;
};

} // namespace plog
