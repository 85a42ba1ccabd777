// Console sink that formats with its own logger's formatter, so each copy of a record carries
// the numbers of the instance that owns the sink.
#pragma once

#include "plog/ConsoleAppender.h"

#include <mutex>
#include <string>

namespace plimo {

template <class Formatter> class ConsoleAppender : public plog::ConsoleAppender<Formatter> {
public:
    explicit ConsoleAppender(const Formatter* ownFormatter, int fd = plog::kStandardOutput)
        : plog::ConsoleAppender<Formatter>(fd), formatter(ownFormatter) {}
    ~ConsoleAppender() override = default;

    ConsoleAppender(const ConsoleAppender&) = delete;
    ConsoleAppender& operator=(const ConsoleAppender&) = delete;

    // Formats before taking the lock; the lock only covers the one write of the line.
    void write(const plog::Record& record) override {
        const std::string line = formatter->formatRecord(record);
        std::lock_guard lock(this->mutex_);
        this->writestr(line);
    }

private:
    const Formatter* formatter;
};

} // namespace plimo
