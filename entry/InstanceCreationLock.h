// The module-wide lock under which a module entry constructs one plug-in instance at a time.
#pragma once

#include <mutex>

namespace entry {

// Created on first use (thread-safe); lives until the module is unloaded.
inline std::mutex& instanceCreationLock() {
    static std::mutex lock;
    return lock;
}

} // namespace entry
