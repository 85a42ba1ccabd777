// Who changed a parameter: passed with every parameter-change notification.
#pragma once

namespace iplug {

// Values are fixed from 0 in this order; they are compared and logged by number.
enum ParamChangeSource : int {
    kReset = 0,    // the parameter reset report
    kHost,         // host automation or a host edit
    kPresetRecall, // a state or preset restore
    kUI,           // an editor control
    kDelegate,     // the plug-in itself (editor delegate side), e.g. a MIDI controller binding
    kRecompile,    // a live rebuild (unused here)
    kUnknown,
};

// "Reset", "Host", "Preset", "UI", "Editor Delegate", "Recompile", "Unknown"; out-of-range values give
// "Unknown".
constexpr const char* ParamChangeSourceStr(ParamChangeSource source) {
    switch (source) {
    case kReset: return "Reset";
    case kHost: return "Host";
    case kPresetRecall: return "Preset";
    case kUI: return "UI";
    case kDelegate: return "Editor Delegate";
    case kRecompile: return "Recompile";
    default: return "Unknown";
    }
}

} // namespace iplug
