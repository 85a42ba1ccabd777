// An output written under a temporary name beside its target and renamed into place on commit.
#pragma once

#include <string>

namespace veskhost {

// Until commit() the target path is untouched; an uncommitted temporary is removed.
class PendingFile {
public:
    explicit PendingFile(std::string target); // throws HostError when the directory is not writable
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& temporaryPath() const { return temporary_; }
    void commit(); // throws HostError

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

} // namespace veskhost
