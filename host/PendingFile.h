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

    // From now on Ctrl-C (SIGINT), SIGTERM and SIGHUP remove every uncommitted temporary and end the
    // process with 128 + the signal's number.
    static void removeTemporariesOnInterrupt();

private:
    std::string target_;
    std::string temporary_;
    int slot_ = -1; // where the signal handler finds the temporary's name
    bool committed_ = false;
};

} // namespace veskhost
