/*
 * Counts allocations on the calling thread while an AudioThreadAllocations is alive. The
 * constructor zeroes a thread-local counter and sets a thread-local flag, and the replacement
 * malloc, calloc, realloc and memalign add one only while that flag is set. The destructor clears
 * the flag. Because both values are thread_local, other threads never touch this count. In
 * sanitizer builds the replacements are left out, available() returns false and count() returns 0.
 */
#include "host/AudioThreadAllocations.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtimes supply their own malloc, which these definitions would collide with.
#define VESK_HOST_COUNTS_ALLOCATIONS 0
#else
#define VESK_HOST_COUNTS_ALLOCATIONS 1
#endif

namespace {
// Each thread has its own flag and counter.
thread_local bool counting = false;
thread_local long allocations = 0;
} // namespace

#if VESK_HOST_COUNTS_ALLOCATIONS
// glibc's own allocator under its exported second names; these definitions replace malloc and its
// relatives for the process (glibc supports replacing them) and only count before passing on.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

__attribute__((visibility("default"))) void* malloc(size_t size) {
    if (counting) ++allocations;
    return __libc_malloc(size);
}
__attribute__((visibility("default"))) void* calloc(size_t n, size_t size) {
    if (counting) ++allocations;
    return __libc_calloc(n, size);
}
__attribute__((visibility("default"))) void* realloc(void* p, size_t size) {
    if (counting) ++allocations;
    return __libc_realloc(p, size);
}
// free is not counted; only allocations are.
__attribute__((visibility("default"))) void free(void* p) { __libc_free(p); }
__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size) {
    if (counting) ++allocations;
    return __libc_memalign(alignment, size);
}
// Routing through memalign counts an aligned_alloc exactly once.
__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}
__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size) {
    // The alignment must be a power of two and at least pointer size; on a 64-bit build, 8 and 16
    // pass, while 4 and 24 return EINVAL.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22; // EINVAL
    void* p = memalign(alignment, size);
    // A zero size may yield null without an error; on failure, *out is left untouched.
    if (!p && size) return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace veskhost {

bool AudioThreadAllocations::available() { return VESK_HOST_COUNTS_ALLOCATIONS; }

AudioThreadAllocations::AudioThreadAllocations() {
    // The counter is zeroed before counting starts, so each scope counts from 0.
    allocations = 0;
    counting = true;
}

AudioThreadAllocations::~AudioThreadAllocations() { counting = false; }

long AudioThreadAllocations::count() const { return allocations; }

} // namespace veskhost
