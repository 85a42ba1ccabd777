/*
 * Gives Plugin its shared behaviour: start() runs configure and the two starting steps, throwing
 * at the first refusal. findParameter looks a title up exactly, then without regard to case.
 */
#include "host/Plugin.h"

#include "host/HostError.h"

#include <algorithm>
#include <cctype>

namespace veskhost {

void Plugin::start(const ProcessConfig& config) {
    configure(config);
    if (!step(Step::Activate)) throw HostError("the plug-in failed to activate");
    if (!step(Step::StartProcessing)) throw HostError("the plug-in refused to start processing");
}

const ParameterInfo* Plugin::findParameter(const std::string& title) const {
    const auto& params = parameters();
    // An exact match wins at once, even when other titles match it without regard to case.
    for (const ParameterInfo& p : params)
        if (p.title == title) return &p;
    auto lower = [](std::string s) {
        // Each char is passed to tolower as unsigned char, so bytes above 127 are valid arguments.
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    const std::string wanted = lower(title);
    const ParameterInfo* found = nullptr;
    for (const ParameterInfo& p : params) {
        if (lower(p.title) == wanted) {
            // For example, "Gain" and "GAIN" both match "gain", so the lookup gives null rather
            // than picking one.
            if (found) return nullptr; // ambiguous
            found = &p;
        }
    }
    return found;
}

} // namespace veskhost
