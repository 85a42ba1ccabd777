// The module's VST3 plug-in factory: factory information and one registered audio-effect class.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace entry {

// Implements the three factory interface levels in one object; GetPluginFactory constructs it,
// registers the module's one class on it and hands it to the host.
class PluginFactory : public Steinberg::IPluginFactory3 {
public:
    using CreateFunc = Steinberg::FUnknown* (*)(void* context);

    explicit PluginFactory(const Steinberg::PFactoryInfo& info);
    virtual ~PluginFactory() = default;

    // Registers one class (information in 8-bit text; a UTF-16 copy is kept as well).
    bool registerClass(const Steinberg::PClassInfo2& info, CreateFunc createFunc, void* context);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index,
                                                Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                      Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

protected:
    // Starts at 1 for the creator's reference, which GetPluginFactory returns to the host without
    // an addRef. It is protected so a subclass can override release and decide, under its own
    // lock, when to forget and delete the object, as ModuleFactory does.
    std::atomic<Steinberg::uint32> refCount_{1};

private:
    // One registered class: its information in both 8-bit and UTF-16 form, plus the function that
    // makes an instance and the context that function is called with.
    struct ClassEntry {
        Steinberg::PClassInfo2 info;
        Steinberg::PClassInfoW infoW;
        // newPluginInstance, the function registered here, returns null when construction of the
        // plug-in throws.
        CreateFunc createFunc;
        void* context;
    };

    Steinberg::PFactoryInfo factoryInfo_;
    std::vector<ClassEntry> classes_;
};

} // namespace entry
