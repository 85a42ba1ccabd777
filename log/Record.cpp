#include "plog/Record.h"

#include <chrono>
#include <locale>
#include <sys/syscall.h>
#include <unistd.h>

namespace plog {

namespace {
std::uint64_t currentTid() {
    thread_local const std::uint64_t tid = static_cast<std::uint64_t>(::syscall(SYS_gettid));
    return tid;
}

RecordTime now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    return {static_cast<std::time_t>(ms / 1000), static_cast<unsigned short>(ms % 1000)};
}
} // namespace

Record::Record(Severity severity, const char* func, std::size_t line) : Record(severity, func, line, now()) {}

Record::Record(Severity severity, const char* func, std::size_t line, RecordTime time)
    : time_(time), severity_(severity), tid_(currentTid()), func_(func), line_(line) {
    // Numbers in the message are plain decimal whatever global locale the host has set.
    message_.imbue(std::locale::classic());
}

std::string Record::getFunc() const { return processFuncName(func_ ? func_ : ""); }

std::string processFuncName(std::string_view name) {
    // Cut the parameter list: the first '(' at template depth 0 after the name.
    int depth = 0;
    std::size_t end = name.size();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0) {
            // "operator()" keeps its own parentheses
            if (i >= 8 && name.substr(i - 8, 8) == "operator" && i + 1 < name.size() && name[i + 1] == ')') {
                ++i;
                continue;
            }
            end = i;
            break;
        } else if (c == ' ' && depth == 0) {
            begin = i + 1; // return type and qualifiers end at the last blank at depth 0
        }
    }
    if (begin > end) begin = 0;
    return std::string(name.substr(begin, end - begin));
}

} // namespace plog
