// Exports of Vesk.vst3: the plug-in factory and the module functions Linux hosts call.
#include "entry/InstanceCreationLock.h"
#include "entry/vst3/PluginFactory.h"
#include "plugin/Vesk.h"
#include "plugin/VeskIdentity.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstring>
#include <mutex>
#include <new>

#define VESK_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Steinberg;

namespace {

constexpr TUID kVeskClassId = INLINE_UID(VeskIdentity::kVst3ClassId[0], VeskIdentity::kVst3ClassId[1],
                                         VeskIdentity::kVst3ClassId[2], VeskIdentity::kVst3ClassId[3]);

// Module load count and the handle the host loaded us with.
int loadCount = 0;
void* moduleHandle = nullptr;
void* pendingModuleHandle = nullptr;

// The module's factory while someone holds a reference to it.
std::mutex factoryLock;
entry::PluginFactory* factory = nullptr;

const PClassInfo2& classInfo() {
    static const PClassInfo2 info(kVeskClassId, PClassInfo::kManyInstances, "Audio Module Class",
                                  VeskIdentity::kName, 2 /* simple mode supported */,
                                  VeskIdentity::kVst3Category, "", VeskIdentity::kVersionString,
                                  "VST 3.7.14");
    return info;
}

FUnknown* newPluginInstance(void*) {
    Vesk* instance = nullptr;
    {
        std::lock_guard lock(entry::instanceCreationLock());
        try {
            instance = new Vesk(iplug::InstanceInfo{});
        } catch (...) {
            return nullptr;
        }
    }
    return static_cast<Vst::IAudioProcessor*>(instance);
}

// The module's factory: forgotten by the module under factoryLock when its last reference goes,
// so GetPluginFactory never hands out a factory that is being destroyed.
struct ModuleFactory : entry::PluginFactory {
    using entry::PluginFactory::PluginFactory;
    uint32 PLUGIN_API release() override {
        uint32 left = 0;
        {
            std::lock_guard lock(factoryLock);
            left = --refCount_;
            if (left == 0 && factory == this) factory = nullptr;
        }
        if (left == 0) delete this;
        return left;
    }
};

} // namespace

VESK_EXPORT IPluginFactory* PLUGIN_API GetPluginFactory() {
    std::lock_guard lock(factoryLock);
    if (factory) {
        factory->addRef();
        return factory;
    }
    const PFactoryInfo info(VeskIdentity::kVendor, VeskIdentity::kUrl, VeskIdentity::kEmail,
                            PFactoryInfo::kUnicode);
    auto* created = new (std::nothrow) ModuleFactory(info);
    if (!created) return nullptr;
    created->registerClass(classInfo(), &newPluginInstance, nullptr);
    factory = created;
    return factory;
}

VESK_EXPORT bool InitDll() {
    if (++loadCount == 1) moduleHandle = pendingModuleHandle;
    return true;
}

VESK_EXPORT bool ExitDll() {
    if (--loadCount < 0) {
        loadCount = 0;
        return false;
    }
    return true;
}

VESK_EXPORT bool ModuleEntry(void* sharedLibraryHandle) {
    pendingModuleHandle = sharedLibraryHandle;
    return InitDll();
}

VESK_EXPORT bool ModuleExit() { return ExitDll(); }
