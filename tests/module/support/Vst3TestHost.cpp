/*
 * Loads the Vesk.vst3 library with dlopen, enters it and takes its factory, then builds instances
 * from that factory. Each Instance initializes one component and queries its processor, controller
 * and MIDI mapping from that same object. TestHostContext answers as host application and Linux
 * run loop, holding plug-in timers on a PollDispatcher whose clock only fireTimers moves.
 * RecordingHandler logs edit calls as text. A LoadedModule must outlive every Instance made from
 * it, since its destructor calls ModuleExit and unloads the code those instances run.
 */
#include "Vst3TestHost.h"

#include "framework/vst3/Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>

using namespace Steinberg;

namespace module_test {

namespace {
// Class id handed to the factory's createInstance.
constexpr unsigned char kClassIdBytes[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                             'P',  'l',  'm',  'A',  'V',  'e',  's',  'k'};
}

LoadedModule::LoadedModule() {
    handle_ = dlopen(VESK_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        ADD_FAILURE() << dlerror();
        return;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle_, "GetPluginFactory"));
    // A failed entry leaves factory_ null, which createComponent then reports as no instance.
    if (!entry || !getFactory || !entry(handle_)) {
        ADD_FAILURE() << "module entry points missing";
        return;
    }
    factory_ = getFactory();
}

LoadedModule::~LoadedModule() {
    // The factory is released before ModuleExit and dlclose, while its code is still loaded.
    if (factory_) factory_->release();
    if (!handle_) return;
    if (auto exitProc = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"))) exitProc();
    dlclose(handle_);
}

void TestHostContext::fireTimers() {
    // every timer is due one interval after it last fired
    std::chrono::milliseconds step{0};
    // Timers of 16 and 50 ms move the clock by 50 ms, so a single ServeOnce finds both due; with
    // none registered the clock stays put.
    for (const auto& [handler, timer] : timers_) step = std::max(step, timer.interval);
    now_ += step;
    loop_.ServeOnce();
}

tresult PLUGIN_API TestHostContext::getName(Vst::String128 name) {
    iplug::vst3::utf8ToUtf16("module test", name, 128);
    return kResultOk;
}

tresult PLUGIN_API TestHostContext::createInstance(TUID, TUID, void** obj) {
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API TestHostContext::registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) {
    return kNotImplemented;
}

tresult PLUGIN_API TestHostContext::unregisterEventHandler(Linux::IEventHandler*) { return kNotImplemented; }

tresult PLUGIN_API TestHostContext::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) {
    // A handler holds at most one timer; a second registration is refused rather than replacing
    // the first.
    if (!handler || timers_.count(handler)) return kResultFalse;
    const int id = loop_.StartTimer(static_cast<int>(ms), [handler] { handler->onTimer(); });
    // A zero id means the dispatcher did not start the timer, so nothing is recorded.
    if (id == 0) return kResultFalse;
    // The id lets unregisterTimer stop it, and the interval feeds the step fireTimers takes.
    timers_[handler] = {id, std::chrono::milliseconds(static_cast<int>(ms))};
    return kResultOk;
}

tresult PLUGIN_API TestHostContext::unregisterTimer(Linux::ITimerHandler* handler) {
    const auto it = timers_.find(handler);
    if (it == timers_.end()) return kResultFalse;
    loop_.StopTimer(it->second.id);
    timers_.erase(it);
    return kResultOk;
}

tresult PLUGIN_API TestHostContext::queryInterface(const TUID iid, void** obj) {
    // No reference is added: addRef and release are fixed at 1 and the test owns this object.
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    // FUnknown resolves through IHostApplication, so the object has one identity for both.
    if (FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Vst::IHostApplication*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API RecordingHandler::beginEdit(Vst::ParamID id) {
    edits.push_back("begin " + std::to_string(id));
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
    char text[64];
    // Four decimals keep the text stable, so a value of 0.5 on param 3 records as "perform 3
    // 0.5000".
    std::snprintf(text, sizeof(text), "perform %u %.4f", static_cast<unsigned>(id), value);
    edits.emplace_back(text);
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::endEdit(Vst::ParamID id) {
    edits.push_back("end " + std::to_string(id));
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Vst::IComponentHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

namespace {
Vst::IComponent* createComponent(const LoadedModule& module) {
    void* obj = nullptr;
    // TUID is a 16-char array, so the byte table is passed as a char pointer.
    if (!module.factory() || module.factory()->createInstance(reinterpret_cast<const char*>(kClassIdBytes),
                                                              Vst::IComponent::iid, &obj) != kResultOk) {
        ADD_FAILURE() << "no instance";
        return nullptr;
    }
    return static_cast<Vst::IComponent*>(obj);
}
} // namespace

Instance::Instance(const LoadedModule& module, FUnknown* context)
    : Instance(createComponent(module), context) {}

Instance::Instance(Vst::IComponent* created, FUnknown* context) : component(created) {
    // A null component from a failed create leaves every interface pointer null, and the
    // destructor then does nothing.
    if (!component) return;
    EXPECT_EQ(component->initialize(context), kResultOk);
    void* p = nullptr;
    // Each successful queryInterface adds a reference, returned by the matching release in the
    // destructor.
    EXPECT_EQ(component->queryInterface(Vst::IAudioProcessor::iid, &p), kResultOk);
    processor = static_cast<Vst::IAudioProcessor*>(p);
    EXPECT_EQ(component->queryInterface(Vst::IEditController::iid, &p), kResultOk);
    controller = static_cast<Vst::IEditController*>(p);
    EXPECT_EQ(component->queryInterface(Vst::IMidiMapping::iid, &p), kResultOk);
    midiMapping = static_cast<Vst::IMidiMapping*>(p);
}

Instance::~Instance() {
    if (!component) return;
    // terminate runs before any release, while every interface is still held.
    component->terminate();
    midiMapping->release();
    controller->release();
    processor->release();
    // Zero means every query reference was returned and the one from createInstance was the last,
    // so the component is destroyed here.
    EXPECT_EQ(component->release(), 0u);
}

} // namespace module_test
