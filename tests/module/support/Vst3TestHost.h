// Loads Vesk.vst3 as a host does and creates instances through its factory, for the module tests.
#pragma once

#include "framework/core/PollDispatcher.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace module_test {

// The module, loaded with dlopen and entered once; unloaded when destroyed.
class LoadedModule {
public:
    LoadedModule();
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    Steinberg::IPluginFactory* factory() const { return factory_; }

private:
    void* handle_ = nullptr;
    Steinberg::IPluginFactory* factory_ = nullptr;
};

// A host context offering a run loop whose timers the test fires by hand.
class TestHostContext : public Steinberg::Vst::IHostApplication, public Steinberg::Linux::IRunLoop {
public:
    // Each registered timer fires once.
    void fireTimers();
    int timerCount() const { return loop_.NTimers(); }
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override;
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler*,
                                                       Steinberg::Linux::FileDescriptor) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler*) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Timer {
        int id;
        std::chrono::milliseconds interval;
    };
    // a clock that moves only when the test fires the timers, by the longest interval registered
    iplug::PollDispatcher::Clock::time_point now_{};
    iplug::PollDispatcher loop_{[this] { return now_; }};
    std::map<Steinberg::Linux::ITimerHandler*, Timer> timers_;
};

// Records what the plug-in tells the host about edits: "begin 3", "perform 3 0.5", "end 3".
class RecordingHandler : public Steinberg::Vst::IComponentHandler {
public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::string> edits;
};

// One instance: the component with its processor and controller interfaces (one object here).
struct Instance {
    explicit Instance(const LoadedModule& module, Steinberg::FUnknown* context = nullptr);
    // Takes over a component the factory made, with its reference.
    explicit Instance(Steinberg::Vst::IComponent* created, Steinberg::FUnknown* context = nullptr);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IMidiMapping* midiMapping = nullptr;
};

} // namespace module_test
