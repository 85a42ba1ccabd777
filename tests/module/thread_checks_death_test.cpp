// Where thread checks are compiled in (debug builds), an entry point called on a thread its format
// rules out ends the process with the entry point's name: CLAP calls against the host's thread check,
// VST3 main-thread calls from inside the instance's own process call, and two process calls at once.
#include "host/PluginLoader.h"
#include "host/clap/ClapHost.h"
#include "host/clap/ClapPlugin.h"
#include "support/Vst3Render.h"

#include "clap/ext/params.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

using namespace Steinberg;

namespace {

std::unique_ptr<veskhost::clap::ClapPlugin> loadClap() {
    auto p = veskhost::loadPlugin(VESK_CLAP_MODULE);
    return std::unique_ptr<veskhost::clap::ClapPlugin>(static_cast<veskhost::clap::ClapPlugin*>(p.release()));
}

class DeathTest : public ::testing::Test {
protected:
    // the checks fire with other threads alive: the child runs the test from its start
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DeathTest, ClapMainThreadCallsOffTheHostsMainThread) {
    EXPECT_DEATH(
        {
            auto p = loadClap();
            const clap_plugin* plugin = p->plugin();
            std::thread([&] { plugin->activate(plugin, 48000.0, 1, 512); }).join();
        },
        "thread check failed: clap_plugin.activate");
    EXPECT_DEATH(
        {
            auto p = loadClap();
            const clap_plugin* plugin = p->plugin();
            const auto* params =
                static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
            double value = 0.0;
            std::thread([&] { params->get_value(plugin, 0, &value); }).join();
        },
        "thread check failed: clap_plugin_params.get_value");
}

TEST_F(DeathTest, ClapProcessOnAThreadTheHostDoesNotMarkAsAudio) {
    EXPECT_DEATH(
        {
            auto p = loadClap();
            const clap_plugin* plugin = p->plugin();
            if (!plugin->activate(plugin, 48000.0, 1, 64)) return;
            {
                veskhost::clap::ClapHost::AudioScope audio;
                if (!plugin->start_processing(plugin)) return;
            }
            clap_process process{};
            plugin->process(plugin, &process); // on the main thread, outside the host's audio scope
        },
        "thread check failed: clap_plugin.process");
}

// Input parameter changes that run a callback when the plug-in first reads them, inside its process call.
class CallingChanges : public Vst::IParameterChanges {
public:
    explicit CallingChanges(std::function<void()> onRead) : mOnRead(std::move(onRead)) {}
    int32 PLUGIN_API getParameterCount() override {
        if (auto f = std::exchange(mOnRead, nullptr)) f();
        return 0;
    }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32) override { return nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override {
        return nullptr;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::function<void()> mOnRead;
};

TEST_F(DeathTest, Vst3MainThreadCallFromInsideProcess) {
    EXPECT_DEATH(
        {
            module_test::LoadedModule module;
            module_test::ModuleRender render(module, 48000.0, 2, Vst::kSample32, 64);
            CallingChanges changes([&] { render.instance.component->setActive(false); });
            Vst::ProcessData data{};
            data.inputParameterChanges = &changes;
            render.instance.processor->process(data);
        },
        "thread check failed: IComponent::setActive");
}

TEST_F(DeathTest, Vst3ProcessWhileAnotherThreadProcesses) {
    EXPECT_DEATH(
        {
            module_test::LoadedModule module;
            module_test::ModuleRender render(module, 48000.0, 2, Vst::kSample32, 64);
            std::atomic<bool> inside{false};
            CallingChanges holding([&] {
                inside = true;
                for (;;) std::this_thread::yield(); // the other call ends the process
            });
            std::thread([&] {
                Vst::ProcessData data{};
                data.inputParameterChanges = &holding;
                render.instance.processor->process(data);
            }).detach();
            while (!inside) std::this_thread::yield();
            Vst::ProcessData data{};
            render.instance.processor->process(data);
        },
        "thread check failed: process");
}

} // namespace
