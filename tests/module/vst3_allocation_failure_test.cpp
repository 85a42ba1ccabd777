// Creating instances through the module's factory while memory runs out: each creation fails whole (null
// and the no-interface result) or gives an instance that works, and the creation lock is always left.
#include "support/Vst3Render.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>

using namespace Steinberg;
using namespace module_test;

namespace {

constexpr unsigned char kClassIdBytes[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                             'P',  'l',  'm',  'A',  'V',  'e',  's',  'k'};

TEST(Vst3AllocationFailure, CreationFailsWholeAndLeavesTheLock) {
    LoadedModule module;
    ASSERT_NE(module.factory(), nullptr);
    long refused = 0;
    bool created = false;
    for (long succeed = 0; !created; ++succeed) {
        void* obj = nullptr;
        tresult result = kResultFalse;
        long failed = 0;
        {
            test_support::FailingAllocations failing(succeed, 1);
            result = module.factory()->createInstance(reinterpret_cast<const char*>(kClassIdBytes),
                                                      Vst::IComponent::iid, &obj);
            failed = failing.failed();
        }
        if (result != kResultOk) {
            EXPECT_EQ(obj, nullptr) << succeed;
            EXPECT_EQ(failed, 1) << succeed;
            ++refused;
        } else {
            ASSERT_NE(obj, nullptr) << succeed;
            created = failed == 0;
            // an instance made while an allocation failed (only a log line lost) works: cutoff and filter
            // mix move in its blocks, one of them longer than announced
            ModuleRender render(static_cast<Vst::IComponent*>(obj), 48000.0, 2, Vst::kSample64, 512);
            for (int frames : {512, 4096}) {
                for (const auto& ch : render.block(makeSignal(2, frames, 1), {{10, 0, 0.2}, {14, 0, 0.6}})) {
                    for (double s : ch) ASSERT_TRUE(std::isfinite(s)) << succeed;
                }
            }
        }
        // another thread can create an instance: the lock was left
        auto other = std::async(std::launch::async, [&] {
            ModuleRender render(module, 48000.0, 2, Vst::kSample64, 512);
            render.block(makeSignal(2, 512, 3), {{10, 0, 0.3}, {14, 0, 0.6}});
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready) << succeed;
    }
    EXPECT_GT(refused, 0) << "the module's allocations go through the test's allocator";
}

} // namespace
