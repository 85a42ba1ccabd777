// A dlopen'ed shared object, closed when the object ends.
#pragma once

#include <string>

namespace veskhost {

class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& path); // throws HostError
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    void* symbol(const char* name) const; // null when the module does not export it
    void* handle() const { return handle_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    void* handle_ = nullptr;
};

} // namespace veskhost
