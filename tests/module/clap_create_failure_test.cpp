// The CLAP entry compiled into the test: a construction that runs out of memory at any allocation
// answers null, frees what it made and leaves the creation lock free.
#include "entry/InstanceCreationLock.h"

#include "clap/entry.h"
#include "clap/plugin-factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

extern "C" const clap_plugin_entry clap_entry;

namespace {
// Allocations on this thread left before the next one fails; negative: never fails.
thread_local long allocationsBeforeFailure = -1;
} // namespace

void* operator new(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(ClapCreateFailure, EveryFailingAllocationGivesNullAndFreesTheLock) {
    ASSERT_TRUE(clap_entry.init(""));
    const auto* factory =
        static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);

    int failures = 0;
    const clap_plugin* made = nullptr;
    for (long n = 0; n < 100000 && !made; ++n) {
        allocationsBeforeFailure = n;
        made = factory->create_plugin(factory, nullptr, "io.PlimoAudio.Vesk");
        allocationsBeforeFailure = -1;
        if (made) break;
        ++failures;
        ASSERT_TRUE(entry::instanceCreationLock().try_lock()) << "lock held after failure " << n;
        entry::instanceCreationLock().unlock();
    }
    ASSERT_NE(made, nullptr);
    EXPECT_GT(failures, 10);
    made->destroy(made);
    clap_entry.deinit();
}

} // namespace
