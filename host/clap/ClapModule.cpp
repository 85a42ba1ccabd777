/*
 * Opens a CLAP module through its exported clap_entry record, initialises it with the library's
 * path, fetches the plug-in factory and builds a PluginInfo listing the factory's plug-ins. The
 * constructor checks the entry, the version, init and the factory in that order and throws
 * HostError at the first failure. Once init has succeeded, deinit is called either on the factory
 * failure path or by the destructor. describe() fills description_.classes and descriptors_ side
 * by side, so a class index selects the matching descriptor.
 */
#include "host/clap/ClapModule.h"

#include "host/HostError.h"

#include <cstring>

namespace veskhost::clap {

namespace {
// Descriptor strings may be null; constructing a std::string from a null pointer is undefined, so
// null becomes "".
std::string text(const char* s) { return s ? s : ""; }
} // namespace

// Only the exported symbol is checked here; the constructor checks the record's contents.
bool ClapModule::isClap(const SharedLibrary& library) { return library.symbol("clap_entry") != nullptr; }

ClapModule::ClapModule(std::unique_ptr<SharedLibrary> library) : library_(std::move(library)) {
    entry_ = static_cast<const clap_plugin_entry*>(library_->symbol("clap_entry"));
    // Every function pointer called later must be present before anything in the module is called.
    if (!entry_ || !entry_->init || !entry_->deinit || !entry_->get_factory)
        throw HostError("not a CLAP module (no complete clap_entry): " + library_->path());
    if (!clap_version_is_compatible(entry_->clap_version))
        throw HostError("the module's CLAP version is not compatible: " + library_->path());
    if (!entry_->init(library_->path().c_str())) throw HostError("the module's CLAP init failed");
    // From here on, deinit has to balance init.
    initialised_ = true;
    factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory_ || !factory_->get_plugin_count || !factory_->get_plugin_descriptor ||
        !factory_->create_plugin) {
        // The constructor throws, so the destructor never runs; deinit is called here instead.
        entry_->deinit();
        throw HostError("the module has no CLAP plug-in factory");
    }
    describe();
}

ClapModule::~ClapModule() {
    if (initialised_) entry_->deinit();
}

const clap_plugin_descriptor* ClapModule::descriptor(int index) const {
    // Negative or too-large indexes return nullptr rather than throwing.
    if (index < 0 || index >= static_cast<int>(descriptors_.size())) return nullptr;
    return descriptors_[static_cast<size_t>(index)];
}

void ClapModule::describe() {
    description_.format = "CLAP";
    description_.modulePath = library_->path();
    description_.chosenClass = -1;
    const uint32_t count = factory_->get_plugin_count(factory_);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_plugin_descriptor* d = factory_->get_plugin_descriptor(factory_, i);
        // Skipped descriptors take no class index: with three entries and the middle one null,
        // classes 0 and 1 are factory entries 0 and 2.
        if (!d || !d->id) continue;
        PluginInfo::ClassInfo c;
        c.id = d->id;
        c.name = text(d->name);
        c.vendor = text(d->vendor);
        c.version = text(d->version);
        c.sdkVersion = "CLAP " + std::to_string(d->clap_version.major) + "." +
                       std::to_string(d->clap_version.minor) + "." + std::to_string(d->clap_version.revision);
        bool effect = false;
        for (const char* const* f = d->features; f && *f; ++f) {
            // Features are joined with "|": features A and B give "A|B".
            c.category += (c.category.empty() ? "" : "|") + std::string(*f);
            effect = effect || std::strcmp(*f, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT) == 0;
        }
        c.cardinality = 1;
        // The module's vendor and url come from the first kept class.
        if (description_.classes.empty()) {
            description_.vendor = c.vendor;
            description_.url = text(d->url);
        }
        if (effect && description_.chosenClass < 0)
            description_.chosenClass = static_cast<int>(description_.classes.size());
        description_.classes.push_back(std::move(c));
        descriptors_.push_back(d);
    }
}

} // namespace veskhost::clap
