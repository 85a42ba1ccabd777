// The configuration record a plug-in class hands to the framework base at construction.
#pragma once

#include "framework/core/IPlugConstants.h"

#include <cstdint>
#include <vector>

namespace iplug {

// Fields in the order of the plug-in's configuration table, so that positional aggregate
// initialisation reads like it. Strings must outlive the constructor call only; the framework copies them.
struct Config {
    int nParams = 0;
    int nPresets = 0;
    const char* channelIOStr = ""; // e.g. "1-1 2-2": inputs-outputs pairs separated by blanks
    const char* pluginName = "";
    const char* productName = "";
    const char* mfrName = "";
    int vendorVersion = 0; // 0xMMMMmmpp: major in bits 16..31, minor in 8..15, patch in 0..7
    int uniqueID = 0;      // four-character code, see FourCC
    int mfrID = 0;
    int latency = 0; // samples
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = false;
    int plugType = 0; // 0 effect, 1 instrument, 2 MIDI effect
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;

    // One supported channel configuration.
    struct ChannelIO {
        int inputs = 0;
        int outputs = 0;
        bool operator==(const ChannelIO&) const = default;
    };

    // Packs four characters into 32 bits, the first in the most significant byte.
    static constexpr int FourCC(const char (&code)[5]) {
        return static_cast<int>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
    }

    // Parses "1-1 2-2" into {{1, 1}, {2, 2}}. Counts are 0..kMaxChannelIOCount; anything else
    // (a missing dash, a stray character, an empty string) makes the result empty.
    static std::vector<ChannelIO> ParseChannelIO(const char* str);

    // The largest input (kInput) or output (kOutput) count among the parsed configurations; 0 if none.
    static int MaxNChannels(const std::vector<ChannelIO>& ios, ERoute route);

    static constexpr int kMaxChannelIOCount = 32;
};

} // namespace iplug
