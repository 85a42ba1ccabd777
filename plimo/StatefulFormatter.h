// Formats a record as one log line stamped with its instance's number and block counter.
#pragma once

#include "plog/Record.h"

#include <cstdint>
#include <functional>
#include <string>

namespace plimo {

class StatefulFormatter {
public:
    // Both sources are read on any thread that logs, so each must be safe to call from any
    // thread (an atomic load of the instance's field).
    using Source = std::function<std::uint64_t()>;

    StatefulFormatter(Source instanceSource, Source counterSource);

    // "hh:mm:ss.mmm  | counter | Vesk _FORMAT_instance SEVER  message\n", local time, UTF-8.
    std::string formatRecord(const plog::Record& record) const;

    // Required of a formatter by plog::ConsoleAppender; plimo::ConsoleAppender never calls it.
    static std::string format(const plog::Record& record);

private:
    Source instanceSource;
    Source counterSource;
};

} // namespace plimo
