// One log record: time, severity, thread, function, line and a message built from pieces.
#pragma once

#include "plog/Severity.h"

#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>

namespace plog {

struct RecordTime {
    std::time_t time;       // seconds since the epoch
    unsigned short millitm; // milliseconds
};

class Record {
public:
    // Stamped with the current time.
    Record(Severity severity, const char* func, std::size_t line);
    // Stamped with a given time (a replayed or reconstructed record).
    Record(Severity severity, const char* func, std::size_t line, RecordTime time);

    Record& ref() { return *this; }

    // Message pieces; text is UTF-8, integers in decimal, doubles in the stream's default notation.
    template <typename T> Record& operator<<(const T& piece) {
        message_ << piece;
        return *this;
    }
    Record& operator<<(std::nullptr_t) { return *this << "(null)"; }
    Record& operator<<(const char* text) {
        message_ << (text ? text : "(null)");
        return *this;
    }
    Record& operator<<(char* text) { return *this << static_cast<const char*>(text); }

    const RecordTime& getTime() const { return time_; }
    Severity getSeverity() const { return severity_; }
    std::uint64_t getTid() const { return tid_; }
    std::size_t getLine() const { return line_; }
    // Qualified function name, without return type and parameters.
    std::string getFunc() const;
    std::string getMessage() const { return message_.str(); }

private:
    RecordTime time_{};
    Severity severity_;
    std::uint64_t tid_;
    const char* func_;
    std::size_t line_;
    std::ostringstream message_;
};

// Strips the return type and the parameter list from a compiler's pretty function name.
std::string processFuncName(std::string_view prettyName);

} // namespace plog
