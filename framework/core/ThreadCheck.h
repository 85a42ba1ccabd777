// The thread an instance's main-thread calls come on, checked where thread checks are compiled in.
#pragma once

#include <atomic>
#include <thread>

#ifndef VESK_THREAD_CHECKS
#define VESK_THREAD_CHECKS 0
#endif

// VESK_CHECK_THREAD(ok, call): where VESK_THREAD_CHECKS is on (debug builds), a call on the wrong thread
// (ok false) is reported with the entry point's name and ends the process, as a failed assert does.
// Elsewhere it compiles to nothing and ok is not evaluated.
#if VESK_THREAD_CHECKS
#define VESK_CHECK_THREAD(ok, call) ((ok) ? (void)0 : ::iplug::ThreadCheck::Fail(call, __FILE__, __LINE__))
#else
#define VESK_CHECK_THREAD(ok, call) ((void)sizeof((ok) ? 1 : 0), (void)(call))
#endif

namespace iplug {

class ThreadCheck {
public:
    static constexpr bool kEnabled = VESK_THREAD_CHECKS != 0;

    // Takes the calling thread as the owner. The owner's calls only.
    void Bind() { mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    void Unbind() { mOwner.store(std::thread::id(), std::memory_order_relaxed); }
    // True on the owner, and on any thread while none is bound. Any thread.
    bool OnOwner() const {
        const std::thread::id owner = mOwner.load(std::memory_order_relaxed);
        return owner == std::thread::id() || owner == std::this_thread::get_id();
    }

    // Reports "call on the wrong thread" on standard error and aborts.
    [[noreturn]] static void Fail(const char* call, const char* file, int line);

private:
    std::atomic<std::thread::id> mOwner{};
};

} // namespace iplug
