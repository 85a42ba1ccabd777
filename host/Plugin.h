// One plug-in instance as the host sees it, independent of the module format.
#pragma once

#include "host/HostEvent.h"
#include "host/ParameterInfo.h"
#include "host/PluginInfo.h"
#include "host/ProcessConfig.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace veskhost {

// Failures throw HostError. Call order: state and parameter calls, start, process..., stop;
// state() may also be called between stop and destruction.
class Plugin {
public:
    virtual ~Plugin() = default;

    virtual const PluginInfo& info() const = 0;
    virtual const std::vector<ParameterInfo>& parameters() const = 0;
    virtual double plainToNormalized(uint32_t id, double plain) const = 0;
    virtual double normalizedToPlain(uint32_t id, double normalized) const = 0;
    virtual std::string displayText(uint32_t id, double normalized) const = 0;

    // Sets a value outside processing, as a host's generic editor does.
    virtual void setParameter(uint32_t id, double normalized) = 0;
    virtual std::vector<uint8_t> state() = 0;
    virtual void setState(std::span<const uint8_t> state) = 0;

    virtual void start(const ProcessConfig& config) = 0;
    // Planar buffers of config.channels channels; frames <= config.maxBlock; events sorted by offset.
    virtual void process(const double* const* in, double* const* out, int32_t frames,
                         std::span<const HostEvent> events) = 0;
    virtual void stop() = 0;

    // Finds a parameter by title (exact, else case-insensitive); null when there is none.
    const ParameterInfo* findParameter(const std::string& title) const;
};

} // namespace veskhost
