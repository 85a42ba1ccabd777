// Collects change bits from any thread and applies them on one thread at a time, without waiting:
// whoever finds the applier busy leaves its bits to it.
#pragma once

#include <atomic>
#include <cstdint>

class PendingChanges {
public:
    // Any thread.
    void post(std::uint32_t bits) noexcept { pending.fetch_or(bits); }

    // Any thread: runs apply(bits) for everything posted until nothing is left, unless another thread is
    // applying already, which then also applies what was posted before this call. Never waits.
    // Sequentially consistent: a poster that sees the applier busy and an applier that then finds
    // nothing posted cannot both happen.
    template <typename F> void drain(F&& apply) {
        for (;;) {
            if (busy.exchange(true)) return;
            for (std::uint32_t bits = pending.exchange(0); bits != 0; bits = pending.exchange(0)) apply(bits);
            busy.store(false);
            if (pending.load() == 0) return;
        }
    }

private:
    std::atomic<std::uint32_t> pending{0};
    std::atomic<bool> busy{false};
};
