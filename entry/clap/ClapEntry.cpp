// Exports of Vesk.clap: the CLAP entry record and the plug-in factory with its one descriptor.
#include "entry/InstanceCreationLock.h"
#include "plugin/Vesk.h"
#include "plugin/VeskIdentity.h"

#include "clap/entry.h"
#include "clap/plugin-factory.h"

#include <atomic>
#include <cstring>
#include <mutex>

// Default visibility keeps these symbols exported when the module is built with hidden visibility.
#define VESK_EXPORT __attribute__((visibility("default")))

namespace {

// The CLAP version the module reports; the 1.x binary interface of the installed headers is the same.
constexpr clap_version kClapVersion = {1, 2, 7};

// CLAP reads the feature list up to the null entry.
const char* pluginFeatures[] = {"audio-effect", nullptr};

// Built by entryInit, freed by entryDeinit or at unload; instances point at it for their life.
std::atomic<clap_plugin_descriptor*> pluginDescriptor{nullptr};

struct DescriptorAtUnload {
    // Frees the descriptor if the host unloads the module without calling deinit; exchange leaves
    // null behind, so deinit and this destructor never free it twice.
    ~DescriptorAtUnload() { delete pluginDescriptor.exchange(nullptr); }
} descriptorAtUnload;

bool entryInit(const char*) {
    // A repeated init keeps the existing descriptor. The strings point at the identity constants
    // and are not copied.
    if (pluginDescriptor.load()) return true;
    auto* descriptor = new clap_plugin_descriptor{};
    descriptor->clap_version = kClapVersion;
    descriptor->id = VeskIdentity::kClapId;
    descriptor->name = VeskIdentity::kName;
    descriptor->vendor = VeskIdentity::kVendor;
    descriptor->url = VeskIdentity::kUrl;
    descriptor->manual_url = "https://...";
    descriptor->support_url = "https://...";
    descriptor->version = VeskIdentity::kVersionString;
    descriptor->description = VeskIdentity::kDescription;
    descriptor->features = pluginFeatures;
    pluginDescriptor.store(descriptor);
    return true;
}

void entryDeinit() { delete pluginDescriptor.exchange(nullptr); }

std::uint32_t factoryGetPluginCount(const clap_plugin_factory*) { return 1; }

const clap_plugin_descriptor* factoryGetPluginDescriptor(const clap_plugin_factory*, std::uint32_t index) {
    // The factory has only one plug-in, so any index other than 0 gets null.
    return index == 0 ? pluginDescriptor.load() : nullptr;
}

const clap_plugin* factoryCreatePlugin(const clap_plugin_factory*, const clap_host* host,
                                       const char* pluginId) {
    const clap_plugin_descriptor* descriptor = pluginDescriptor.load();
    // Returns null if init has not run or the requested id is not this plug-in's.
    if (!descriptor || !pluginId || std::strcmp(descriptor->id, pluginId) != 0) return nullptr;
    const iplug::InstanceInfo info{descriptor, host};
    Vesk* instance = nullptr;
    {
        // Construction holds the lock shared by the module's entries, so only one instance is
        // built at a time.
        std::lock_guard lock(entry::instanceCreationLock());
        try {
            instance = new Vesk(info);
        } catch (...) {
            return nullptr;
        }
    }
    return instance->GetClapPlugin();
}

} // namespace

// A const object at namespace scope has internal linkage, so it is declared extern here to be
// exported.
VESK_EXPORT extern const clap_plugin_factory clap_factory;
const clap_plugin_factory clap_factory = {factoryGetPluginCount, factoryGetPluginDescriptor,
                                          factoryCreatePlugin};

namespace {
const void* entryGetFactory(const char* factoryId) {
    // Only the plug-in factory id is answered.
    if (factoryId && std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) return &clap_factory;
    return nullptr;
}
} // namespace

extern "C" VESK_EXPORT const clap_plugin_entry clap_entry = {
    {1, 2, 7}, entryInit, entryDeinit, entryGetFactory};
