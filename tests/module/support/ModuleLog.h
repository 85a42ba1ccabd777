// Reads the log lines a loaded module writes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace testsupport {

// A module writes its log lines to the standard output it found when its first instance was made, and
// stays loaded once loaded. The first call of get() runs makeFirstInstance with standard output
// pointing at a file, so every later line of that module lands there; take() reads what came since.
class ModuleLog {
public:
    static ModuleLog& get(const std::function<void()>& makeFirstInstance);
    std::string take();

private:
    explicit ModuleLog(const std::function<void()>& makeFirstInstance);

    int fd_ = -1;
    std::size_t read_ = 0;
};

} // namespace testsupport
