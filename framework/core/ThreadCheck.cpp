/*
 * Fail reports a wrong-thread call on standard error, flushes it so the message is written, then
 * aborts.
 */
#include "framework/core/ThreadCheck.h"

#include <cstdio>
#include <cstdlib>

namespace iplug {

void ThreadCheck::Fail(const char* call, const char* file, int line) {
    std::fprintf(stderr, "thread check failed: %s called on the wrong thread (%s:%d)\n", call, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace iplug
