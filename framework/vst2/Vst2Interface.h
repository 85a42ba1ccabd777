// The VST 2.4 interface from the installed FST headers, plus what those headers leave unnamed.
#pragma once

#include <pluginterfaces/fst/aeffectx.h>

#include <cstdint>

namespace iplug::vst2 {

// Dispatcher opcodes the headers do not number.
inline constexpr int kEffGetTailSize = 52;
inline constexpr int kEffGetParameterProperties = 56;
inline constexpr int kEffBeginSetProgram = 67;
inline constexpr int kEffEndSetProgram = 68;

// What effGetParameterProperties fills in, in the interface's binary layout (the headers leave it
// out): float steps over the normalised range 0..1, integer ranges, a display label and flags.
struct ParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    std::int32_t flags;
    std::int32_t minInteger;
    std::int32_t maxInteger;
    std::int32_t stepInteger;
    std::int32_t largeStepInteger;
    char shortLabel[8];
    std::int16_t displayIndex;
    std::int16_t category;
    std::int16_t numParametersInCategory;
    std::int16_t reserved;
    char categoryLabel[24];
    char future[16];
};
static_assert(sizeof(ParameterProperties) == 152);

// ParameterProperties::flags
inline constexpr std::int32_t kParameterIsSwitch = 1 << 0;
inline constexpr std::int32_t kParameterUsesFloatStep = 1 << 2;

// Buffer sizes, terminator included, of the strings the plug-in writes for the host. Parameter names,
// labels and display texts: the 64 bytes Ardour and Qtractor pass (JUCE-based hosts pass 256); the
// headers' kVstMaxParamStrLen (8) is the size hosts once passed, and texts cut to it still read back.
// Program names 24 and vendor and product 64 (the headers' opcode notes); the effect name gets the
// 32 bytes of the original interface.
inline constexpr int kParamStrLen = 64;
inline constexpr int kShortParamStrLen = kVstMaxParamStrLen;
inline constexpr int kProgNameLen = 24;
inline constexpr int kVendorStrLen = 64;
inline constexpr int kProductStrLen = 64;
inline constexpr int kEffectNameLen = 32;

} // namespace iplug::vst2
