/*
 * Collects records of plog instance 0 as "SEVERITY function | message" lines in a mutex-guarded
 * list for tests to read and clear.
 */
#include "tests/plimo/midi_cc/support/LogCapture.h"

#include "plog/Logger.h"

#include <algorithm>

namespace plimo::midi_cc::test {

// plog::init on an already set-up instance adds this appender to it.
LogCapture::LogCapture() { plog::init<0>(plog::debug, this); }

LogCapture::~LogCapture() {
    // Detaches this appender so the logger never writes to a destroyed capture.
    plog::get<0>()->editAppenders([this](std::vector<plog::IAppender*>& sinks) { std::erase(sinks, this); });
}

void LogCapture::write(const plog::Record& record) {
    std::string line = std::string(plog::severityToString(record.getSeverity())) + " " + record.getFunc() +
                       " | " + record.getMessage();
    // Records may arrive from several threads, so only the list append is locked.
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace plimo::midi_cc::test
