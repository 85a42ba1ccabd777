// What a loaded module says about itself: factory, classes and the chosen class's buses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veskhost {

struct PluginInfo {
    struct ClassInfo {
        std::string id; // hexadecimal class identifier (or the format's id text)
        std::string name;
        std::string category;
        std::string subCategories;
        std::string vendor;
        std::string version;
        std::string sdkVersion;
        uint32_t flags = 0;
        int32_t cardinality = 0;
    };
    struct BusInfo {
        std::string name;
        std::string kind;      // "audio" or "event"
        std::string direction; // "input" or "output"
        int32_t channels = 0;
        bool main = false;
    };

    std::string format;      // "VST3", later "CLAP", "VST2"
    bool bypassFlag = false; // the format marks a bypass parameter (VST3, CLAP; VST 2.4 has no such flag)
    // The format converts between normalised and plain values (VST3, CLAP); VST 2.4 knows normalised
    // values only, and the host reads plain ones off the display text.
    bool plainValues = true;
    std::string modulePath;
    std::string vendor;
    std::string url;
    std::string email;
    uint32_t factoryFlags = 0;
    std::vector<ClassInfo> classes;
    int chosenClass = 0;
    std::vector<BusInfo> buses;
};

} // namespace veskhost
