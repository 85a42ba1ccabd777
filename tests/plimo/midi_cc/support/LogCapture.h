// Test helper: collects the records written through the process-wide logger while it lives.
#pragma once

#include "plog/IAppender.h"

#include <mutex>
#include <string>
#include <vector>

namespace plimo::midi_cc::test {

class LogCapture : public plog::IAppender {
public:
    LogCapture();
    ~LogCapture() override;

    // Each record as "SEVERITY function | message".
    void write(const plog::Record& record) override;
    std::vector<std::string> lines() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace plimo::midi_cc::test
