// The product's names, identifiers and version: read by the configuration, the module entries, the
// state chunk's version and the build (CMakeLists.txt reads kVersionString).
#pragma once

#include <cstdint>

struct VeskIdentity {
    static constexpr const char* kName = "Vesk";
    static constexpr const char* kVendor = "PlimoAudio";
    static constexpr const char* kUrl = "https://plimoaudio.example";
    static constexpr const char* kEmail = "support@plimoaudio.example";
    static constexpr const char* kDescription = "A simple audio effect";

    static constexpr int kVersionMajor = 1;
    static constexpr int kVersionMinor = 1;
    static constexpr int kVersionPatch = 8;
    // 0xMMMMmmpp, the configuration's and the state chunk's version.
    static constexpr std::int32_t kVersion = (kVersionMajor << 16) | (kVersionMinor << 8) | kVersionPatch;
    static constexpr const char* kVersionString = "1.1.8";

    // Four-character codes of the maker and the plug-in.
    static constexpr const char kMfrCode[5] = "PlmA";
    static constexpr const char kPluginCode[5] = "Vesk";

    // VST3 class identifier: 0D E7 AE F2 DE 00 4E 4F, then the maker code and the plug-in code.
    static constexpr std::uint32_t kVst3ClassId[4] = {0x0DE7AEF2, 0xDE004E4F, 0x506C6D41, 0x5665736B};
    static constexpr const char* kVst3Category = "Fx";
    static constexpr const char* kClapId = "io.PlimoAudio.Vesk";
};

namespace vesk_identity_check {
constexpr bool versionStringMatches() {
    const char* s = VeskIdentity::kVersionString;
    const int parts[3] = {VeskIdentity::kVersionMajor, VeskIdentity::kVersionMinor,
                          VeskIdentity::kVersionPatch};
    for (int i = 0; i < 3; ++i) {
        int n = 0;
        if (*s < '0' || *s > '9') return false;
        while (*s >= '0' && *s <= '9') n = n * 10 + (*s++ - '0');
        if (n != parts[i] || *s != (i < 2 ? '.' : '\0')) return false;
        ++s;
    }
    return true;
}
static_assert(versionStringMatches(), "kVersionString must spell the version numbers");
} // namespace vesk_identity_check
