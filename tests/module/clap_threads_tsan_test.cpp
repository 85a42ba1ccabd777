// Vesk.clap instances created from several threads at once, each then run on its own thread.
#include "clap/entry.h"
#include "clap/plugin-factory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <set>
#include <thread>
#include <vector>

namespace {

// Loads the module with dlopen, initializes its entry and takes its plugin factory, then four
// threads each create three instances with no host record. Each thread inits, activates, processes
// one 64-frame mono block and deactivates its own instances, recording each one's plugin_data. A
// shared atomic counter holds every thread until all have finished creating, so all instances live
// at once before each thread destroys its own. After the joins, every recorded pointer must be
// non-null and distinct, and only then are deinit and dlclose called.
TEST(ClapThreads, InstancesCreatedFromSeveralThreads) {
    void* handle = dlopen(VESK_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(VESK_CLAP_MODULE));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);

    constexpr int kThreads = 4;
    constexpr int kEach = 3;
    // each instance lives on the thread that made it, its main thread
    std::vector<const void*> made(kThreads * kEach, nullptr);
    std::vector<std::thread> threads;
    std::atomic<int> finished{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<const clap_plugin*> mine;
            for (int i = 0; i < kEach; ++i) {
                const clap_plugin* p = factory->create_plugin(factory, nullptr, "io.PlimoAudio.Vesk");
                // If init or activate fails, the instance is still recorded and destroyed later,
                // but no audio runs through it.
                if (p && p->init(p) && p->activate(p, 48000.0, 1, 64)) {
                    float buffer[64] = {};
                    float* channels[1] = {buffer};
                    // Input and output share one buffer, so the block is processed in place.
                    clap_audio_buffer in{channels, nullptr, 1, 0, 0};
                    clap_audio_buffer out{channels, nullptr, 1, 0, 0};
                    clap_process process{};
                    process.frames_count = 64;
                    process.audio_inputs = &in;
                    process.audio_outputs = &out;
                    process.audio_inputs_count = process.audio_outputs_count = 1;
                    p->start_processing(p);
                    p->process(p, &process);
                    p->stop_processing(p);
                    p->deactivate(p);
                }
                // Each thread writes only its own slots, t * kEach + i (thread 2, instance 1 gives
                // slot 7), so the vector needs no lock.
                made[static_cast<size_t>(t * kEach + i)] = p ? p->plugin_data : nullptr;
                if (p) mine.push_back(p);
            }
            // all instances live at once, then each thread destroys its own
            ++finished;
            while (finished.load() < kThreads) std::this_thread::yield();
            for (const clap_plugin* p : mine) p->destroy(p);
        });
    for (auto& t : threads) t.join();

    std::set<const void*> distinct;
    for (const void* data : made) {
        ASSERT_NE(data, nullptr);
        distinct.insert(data);
    }
    // Equal sizes mean no two instances share plugin_data.
    EXPECT_EQ(distinct.size(), made.size());
    entry->deinit();
    dlclose(handle);
}

} // namespace
