/*
 * Finds a module's binary and creates an instance in the matching format. resolveModulePath
 * returns a plain file's absolute path. For a bundle directory, it looks in Contents/<arch>-linux/
 * for <stem>.so and then for any .so. loadPlugin treats a path ending in .clap as CLAP; any other
 * library is probed for VST3 and then VST 2.4, and an unrecognised one throws.
 */
#include "host/PluginLoader.h"

#include "host/HostError.h"
#include "host/SharedLibrary.h"
#include "host/clap/ClapModule.h"
#include "host/clap/ClapPlugin.h"
#include "host/vst2/Vst2Plugin.h"
#include "host/vst3/Vst3Module.h"
#include "host/vst3/Vst3Plugin.h"

#include <sys/utsname.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace veskhost {

namespace {
std::string bundleArchitecture() {
    utsname u{};
    // When uname fails, the architecture is taken as x86_64.
    std::string machine = uname(&u) == 0 ? u.machine : "x86_64";
    // i386, i486, i586 and i686 are all reduced to i386.
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") machine = "i386";
    return machine + "-linux";
}
} // namespace

std::string resolveModulePath(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    // The error_code overloads keep filesystem errors from throwing; a path whose check fails is
    // reported as not found.
    if (!fs::exists(p, ec)) throw HostError("module not found: " + path);
    if (!fs::is_directory(p, ec)) return fs::absolute(p, ec).string();
    const fs::path binaries = p / "Contents" / bundleArchitecture();
    // A path with a trailing slash, such as "Foo.vst3/", has an empty filename, so its parent's
    // name "Foo.vst3" is used.
    fs::path stem = p.filename().empty() ? p.parent_path().filename() : p.filename();
    // "Foo.vst3" becomes "Foo.so".
    const fs::path named = binaries / (stem.replace_extension("").string() + ".so");
    if (fs::is_regular_file(named, ec)) return fs::absolute(named, ec).string();
    if (fs::is_directory(binaries, ec))
        for (const auto& entry : fs::directory_iterator(binaries, ec))
            if (entry.path().extension() == ".so") return fs::absolute(entry.path(), ec).string();
    throw HostError("no module binary for " + bundleArchitecture() + " in bundle " + path);
}

std::unique_ptr<Plugin> loadPlugin(const std::string& path, EventLoop* runLoop) {
    if (fs::path(path).extension() == ".clap") {
        auto module =
            std::make_shared<clap::ClapModule>(std::make_unique<SharedLibrary>(resolveModulePath(path)));
        // A negative chosenClass means the module offers no usable class.
        const int index = module->description().chosenClass;
        if (index < 0) throw HostError("the module offers no audio effect: " + path);
        return std::make_unique<clap::ClapPlugin>(std::move(module), index, runLoop);
    }
    auto library = std::make_unique<SharedLibrary>(resolveModulePath(path));
    // VST3 is probed first, so a library with both entries loads as VST3.
    if (vst3::Vst3Module::isVst3(*library)) {
        auto module = std::make_shared<vst3::Vst3Module>(std::move(library));
        const int index = module->description().chosenClass;
        if (index < 0) throw HostError("the module offers no audio effect class: " + path);
        return std::make_unique<vst3::Vst3Plugin>(std::move(module), index, runLoop);
    }
    if (vst2::Vst2Plugin::isVst2(*library))
        return std::make_unique<vst2::Vst2Plugin>(std::move(library), runLoop);
    throw HostError("not a plug-in module this host knows (no VST3 or VST 2.4 entry): " + path);
}

} // namespace veskhost
