// Record severities and their names as a log line shows them.
#pragma once

namespace plog {

// A fixed underlying type: a record may carry any value, shown as "NONE" when unknown.
enum Severity : int { none = 0, fatal = 1, error = 2, warning = 3, info = 4, debug = 5, verbose = 6 };

inline const char* severityToString(int severity) {
    switch (severity) {
    case fatal: return "FATAL";
    case error: return "ERROR";
    case warning: return "WARN";
    case info: return "INFO";
    case debug: return "DEBUG";
    case verbose: return "VERB";
    default: return "NONE";
    }
}

} // namespace plog
