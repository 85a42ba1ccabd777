/*
 * Writes an output under a temporary name next to its target and renames it into place on commit.
 * A fixed table of eight slots holds the names of uncommitted temporaries, so the signal handler
 * can unlink them without allocating. The constructor creates the file and claims a slot. commit()
 * renames the file and frees the slot. The destructor removes a temporary that was never committed
 * and frees its slot.
 */
#include "host/PendingFile.h"

#include "host/HostError.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veskhost {

namespace {
// The names of uncommitted temporaries, readable from a signal handler: fixed storage, and a slot's
// flag is set only after its name is complete.
struct Slot {
    // taken claims the slot for one owner; used tells the handler the name is complete and may be
    // read.
    std::atomic<bool> taken{false};
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
Slot slots[8];

int takeSlot(const std::string& path) {
    // The path and its terminating zero must fit in the fixed buffer.
    if (path.size() >= PATH_MAX) return -1;
    for (size_t i = 0; i < std::size(slots); ++i) {
        // exchange returns the previous value, so only one caller can claim a free slot, even
        // across threads.
        if (slots[i].taken.exchange(true)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        // used is set only after the name is fully copied, so the handler never reads a
        // half-written path.
        slots[i].used.store(true);
        return static_cast<int>(i);
    }
    // When all eight slots are taken, the temporary gets no slot; the handler will not remove it,
    // though the destructor still will.
    return -1;
}

void releaseSlot(int slot) {
    if (slot < 0) return;
    slots[slot].used.store(false); // the handler skips it before its name changes
    slots[slot].taken.store(false);
}

extern "C" void removeTemporariesAndExit(int signal) {
    // Only unlink, write and _exit are called here, and all three may be used inside a signal
    // handler.
    for (Slot& s : slots)
        if (s.used.load()) unlink(s.path);
    static const char message[] = "vesk-host: interrupted; nothing written\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    // For example, SIGINT (2) exits with status 130.
    _exit(128 + signal);
}
} // namespace

void PendingFile::removeTemporariesOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndExit;
    sigemptyset(&action.sa_mask);
    // Each of the three signals is blocked while the handler runs, so a second one cannot
    // interrupt the cleanup.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {
    // mkstemp replaces the six X's with a unique suffix and creates the file.
    std::string pattern = target_ + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) throw HostError("cannot write " + target_ + ": " + std::strerror(errno));
    // umask can only be read by setting it, so it is set to 0 and then put straight back.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask); // as an ordinary new file, not mkstemp's 0600
    close(fd);
    temporary_ = name.data();
    slot_ = takeSlot(temporary_);
}

PendingFile::~PendingFile() {
    // The guard matters: after a rename the temporary name no longer exists, and removing it is
    // skipped.
    if (!committed_) std::remove(temporary_.c_str());
    releaseSlot(slot_);
}

void PendingFile::commit() {
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw HostError("cannot write " + target_ + ": " + std::strerror(errno));
    committed_ = true;
    releaseSlot(slot_);
    // slot_ becomes -1 so the destructor's releaseSlot does nothing.
    slot_ = -1;
}

} // namespace veskhost
