#include "host/PendingFile.h"

#include "host/HostError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veskhost {

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {
    std::string pattern = target_ + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) throw HostError("cannot write " + target_ + ": " + std::strerror(errno));
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask); // as an ordinary new file, not mkstemp's 0600
    close(fd);
    temporary_ = name.data();
}

PendingFile::~PendingFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

void PendingFile::commit() {
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw HostError("cannot write " + target_ + ": " + std::strerror(errno));
    committed_ = true;
}

} // namespace veskhost
