// The VST 2.4 interface from the installed FST headers, plus what those headers leave unnamed.
#pragma once

#include <pluginterfaces/fst/aeffectx.h>

namespace iplug::vst2 {

// Dispatcher opcodes the headers do not number.
inline constexpr int kEffGetTailSize = 52;
inline constexpr int kEffBeginSetProgram = 67;
inline constexpr int kEffEndSetProgram = 68;

// Buffer sizes, terminator included, of the strings the plug-in writes for the host: the headers'
// kVstMaxParamStrLen for parameter names, labels and display texts; their opcode notes for program
// names (24) and vendor and product (64); the effect name gets the 32 bytes of the original interface.
inline constexpr int kParamStrLen = kVstMaxParamStrLen;
inline constexpr int kProgNameLen = 24;
inline constexpr int kVendorStrLen = 64;
inline constexpr int kProductStrLen = 64;
inline constexpr int kEffectNameLen = 32;

// Copies text into a buffer of size bytes, cut to fit with its terminator and never inside a UTF-8
// sequence; nothing for a null buffer or a size below 1.
void copyString(char* dst, const char* text, int size);

} // namespace iplug::vst2
