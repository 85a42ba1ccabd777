/*
 * Loads a VST3 module from an opened shared library: it calls the module's entry function, takes
 * the factory from GetPluginFactory and builds a PluginInfo from the factory's info and class
 * list. entered_ and usedInitDll_ record which entry function ran, so leave can call the matching
 * exit function, and leave releases the factory before that. rawClasses_ is filled in the same
 * loop as description_.classes, so an index into one is an index into the other.
 */
#include "host/vst3/Vst3Module.h"

#include "host/HostError.h"
#include "host/vst3/Vst3Strings.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>

using namespace Steinberg;

namespace veskhost::vst3 {

namespace {
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
using InitDllProc = bool (*)();
} // namespace

bool Vst3Module::isVst3(const SharedLibrary& library) {
    return library.symbol("GetPluginFactory") != nullptr;
}

Vst3Module::Vst3Module(std::unique_ptr<SharedLibrary> library) : library_(std::move(library)) {
    const auto getFactory = reinterpret_cast<GetFactoryProc>(library_->symbol("GetPluginFactory"));
    // The symbol is checked before any entry function runs, so a library without it is rejected
    // without running any of its code.
    if (!getFactory) throw HostError("not a VST3 module (no GetPluginFactory): " + library_->path());
    // Linux hosts call ModuleEntry; InitDll is the Windows-style fallback.
    if (const auto entry = reinterpret_cast<ModuleEntryProc>(library_->symbol("ModuleEntry"))) {
        // entered_ is set only after the entry function succeeds, so a failed entry is never
        // followed by an exit call.
        if (!entry(library_->handle())) throw HostError("ModuleEntry failed: " + library_->path());
        entered_ = true;
    } else if (const auto init = reinterpret_cast<InitDllProc>(library_->symbol("InitDll"))) {
        if (!init()) throw HostError("InitDll failed: " + library_->path());
        entered_ = true;
        usedInitDll_ = true;
    }
    // A module with neither entry function is still used; entered_ stays false, so no exit
    // function is called for it.
    factory_ = InterfacePtr<IPluginFactory>(getFactory());
    if (!factory_) {
        // The constructor is about to throw, so the destructor will not run; leave is called here
        // to undo the entry call.
        leave();
        throw HostError("GetPluginFactory returned no factory: " + library_->path());
    }
    describe();
}

Vst3Module::~Vst3Module() { leave(); }

void Vst3Module::leave() {
    // The factory reference is dropped before the exit function runs, and entered_ is cleared
    // first, so a second leave does nothing.
    factory_.reset();
    if (entered_) {
        entered_ = false;
        const char* exitName = usedInitDll_ ? "ExitDll" : "ModuleExit";
        if (const auto exit = reinterpret_cast<ModuleExitProc>(library_->symbol(exitName))) exit();
    }
}

// at throws std::out_of_range for an index outside the listed classes.
const TUID& Vst3Module::classId(int index) const { return rawClasses_.at(static_cast<size_t>(index)).cid; }

void Vst3Module::describe() {
    PluginInfo& d = description_;
    d.format = "VST3";
    d.bypassFlag = true;
    d.modulePath = library_->path();
    PFactoryInfo fi{};
    if (factory_->getFactoryInfo(&fi) == kResultOk) {
        d.vendor = fixedText(fi.vendor, sizeof fi.vendor);
        d.url = fixedText(fi.url, sizeof fi.url);
        d.email = fixedText(fi.email, sizeof fi.email);
        d.factoryFlags = static_cast<uint32_t>(fi.flags);
    }
    auto factory2 =
        InterfacePtr<IPluginFactory>::query<IPluginFactory2>(factory_.get(), INLINE_UID_OF(IPluginFactory2));
    d.chosenClass = -1;
    const int32 count = factory_->countClasses();
    for (int32 i = 0; i < count; ++i) {
        PClassInfo ci{};
        // A class whose info cannot be read is skipped, so description indices can differ from
        // factory indices; classId reads rawClasses_ to stay in step with the description.
        if (factory_->getClassInfo(i, &ci) != kResultOk) continue;
        PluginInfo::ClassInfo out;
        out.id = tuidToHex(ci.cid);
        out.name = fixedText(ci.name, sizeof ci.name);
        out.category = fixedText(ci.category, sizeof ci.category);
        out.cardinality = ci.cardinality;
        PClassInfo2 ci2{};
        // The extended fields are filled only when the factory also answers IPluginFactory2 for
        // this index; otherwise they keep their defaults.
        if (factory2 && factory2->getClassInfo2(i, &ci2) == kResultOk) {
            out.subCategories = fixedText(ci2.subCategories, sizeof ci2.subCategories);
            out.vendor = fixedText(ci2.vendor, sizeof ci2.vendor);
            out.version = fixedText(ci2.version, sizeof ci2.version);
            out.sdkVersion = fixedText(ci2.sdkVersion, sizeof ci2.sdkVersion);
            out.flags = ci2.classFlags;
        }
        // Only the first class whose category is kVstAudioEffectClass is chosen: classes
        // [controller, effect, effect] give chosenClass 1.
        if (d.chosenClass < 0 && out.category == kVstAudioEffectClass)
            d.chosenClass = static_cast<int>(d.classes.size());
        d.classes.push_back(std::move(out));
        rawClasses_.push_back(ci);
    }
}

} // namespace veskhost::vst3
