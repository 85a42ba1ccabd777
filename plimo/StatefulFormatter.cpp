/*
 * Turns a plog record into one text line: the local clock time, then this instance's counter, then
 * product and instance tags, then severity and message. Both sources are read again for every
 * record.
 */
#include "plimo/StatefulFormatter.h"

#include "plimo/BuildInfo.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

namespace plimo {

namespace {
constexpr const char* kProductWord = "Vesk";
} // namespace

StatefulFormatter::StatefulFormatter(Source instanceSource, Source counterSource)
    : instanceSource(std::move(instanceSource)), counterSource(std::move(counterSource)) {}

std::string StatefulFormatter::formatRecord(const plog::Record& record) const {
    const plog::RecordTime& time = record.getTime();
    std::tm local{};
    // The POSIX reentrant call writes into the local struct and not into shared static storage.
    localtime_r(&time.time, &local);

    std::ostringstream line;
    // The classic locale keeps digit grouping out of the numbers, so a counter of 12345 prints as
    // "12345".
    line.imbue(std::locale::classic());
    line << std::setfill('0') << std::setw(2) << local.tm_hour << ':' << std::setw(2) << local.tm_min << ':'
         << std::setw(2) << local.tm_sec << '.' << std::setw(3) << time.millitm;
    // The counter is right-aligned in six columns, so 42 prints as four spaces and then "42".
    line << std::setfill(' ') << "  | " << std::right << std::setw(6) << counterSource() << " | ";
    // Width applies only to the next item, so only the four-letter word is padded, to "Vesk ".
    line << std::left << std::setw(5) << kProductWord << '_' << plugProduct() << '_' << instanceSource()
         << ' ';
    line << std::setw(5) << plog::severityToString(record.getSeverity()) << "  ";
    line << record.getMessage() << '\n';
    return std::move(line).str();
}

std::string StatefulFormatter::format(const plog::Record&) {
    return "WARN  Veskyou are using it the wrong way";
}

} // namespace plimo
