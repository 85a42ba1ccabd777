// Vesk.clap instances created from several threads at once, each then run on its own thread.
#include "clap/entry.h"
#include "clap/plugin-factory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <set>
#include <thread>
#include <vector>

namespace {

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
    std::vector<const clap_plugin*> made(kThreads * kEach, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const clap_plugin* p = factory->create_plugin(factory, nullptr, "io.PlimoAudio.Vesk");
                if (p && p->init(p) && p->activate(p, 48000.0, 1, 64)) {
                    float buffer[64] = {};
                    float* channels[1] = {buffer};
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
                made[static_cast<size_t>(t * kEach + i)] = p;
            }
        });
    for (auto& t : threads) t.join();

    std::set<const void*> distinct;
    for (const clap_plugin* p : made) {
        ASSERT_NE(p, nullptr);
        distinct.insert(p->plugin_data);
    }
    EXPECT_EQ(distinct.size(), made.size());
    for (const clap_plugin* p : made) p->destroy(p);
    entry->deinit();
    dlclose(handle);
}

} // namespace
