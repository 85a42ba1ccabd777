// Console sink over a formatter class: one whole line per write, under the sink's lock.
#pragma once

#include "plog/IAppender.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

namespace plog {

template <class Formatter> class ConsoleAppender : public IAppender {
public:
    ConsoleAppender() : isatty_(::isatty(STDOUT_FILENO) != 0), outputStream_(stdout) {}

    void write(const Record& record) override {
        const std::string line = Formatter::format(record);
        std::lock_guard lock(mutex_);
        writestr(line);
    }

protected:
    // Writes one line; the caller holds mutex_.
    void writestr(const std::string& line) {
        if (isatty_) {
            writeConsole(line);
        } else {
            std::fwrite(line.data(), 1, line.size(), outputStream_);
            std::fflush(outputStream_);
        }
    }

    std::mutex mutex_;
    const bool isatty_;

private:
    // One write call per line; a short write (a full pipe) continues where it stopped.
    static void writeConsole(const std::string& line) {
        const char* p = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    std::FILE* outputStream_;
};

} // namespace plog
