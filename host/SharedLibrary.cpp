/*
 * Loads a shared object with dlopen when constructed, resolving all its symbols at once and
 * keeping them local, and closes it when destroyed.
 */
#include "host/SharedLibrary.h"

#include "host/HostError.h"

#include <dlfcn.h>

namespace veskhost {

SharedLibrary::SharedLibrary(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror may return null, so the message falls back to a fixed text.
        const char* why = dlerror();
        throw HostError("cannot load module " + path + ": " + (why ? why : "unknown error"));
    }
}

SharedLibrary::~SharedLibrary() {
    if (handle_) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

} // namespace veskhost
