// Opens an address in the user's browser: xdg-open started with posix_spawn and an argument vector.
#pragma once

#include <string>
#include <sys/types.h>

namespace iplug::igraphics {

// No shell ever sees the address: it reaches the program as one argument. Editor thread.
class UrlOpener {
public:
    explicit UrlOpener(std::string program = "xdg-open") : mProgram(std::move(program)) {}

    // Starts the program with the address; the child is reaped in the background. Returns the child's
    // process id, or -1 (with a warning record) for an empty address, one that could be taken for an
    // option or holds a control character, or when the program cannot be started.
    pid_t Open(const std::string& url) const;

    const std::string& GetProgram() const { return mProgram; }

private:
    std::string mProgram;
};

} // namespace iplug::igraphics
