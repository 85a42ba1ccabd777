// Sets flush-to-zero and denormals-are-zero for a scope, so denormal samples cannot slow processing.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VESK_HAS_MXCSR 1
#endif

namespace iplug {

class ScopedFlushToZero {
public:
#ifdef VESK_HAS_MXCSR
    ScopedFlushToZero() noexcept : saved(_mm_getcsr()) {
        _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
    }
    ~ScopedFlushToZero() { _mm_setcsr(saved); }
#else
    ScopedFlushToZero() noexcept = default;
#endif
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
#ifdef VESK_HAS_MXCSR
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved;
#endif
};

} // namespace iplug
