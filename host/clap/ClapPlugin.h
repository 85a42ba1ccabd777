// A CLAP instance driven as a host drives it: the plug-in record and its params, state and port extensions.
#pragma once

#include "host/Plugin.h"
#include "host/clap/ClapEvents.h"
#include "host/clap/ClapHost.h"
#include "host/clap/ClapModule.h"

#include "clap/ext/audio-ports.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin.h"

#include <memory>

namespace veskhost::clap {

// Parameter values travel as the plug-in's plain values; the normalised values of the Plugin interface
// map linearly onto each parameter's range, as a CLAP host's automation lanes do.
class ClapPlugin final : public Plugin {
public:
    // Creates and initialises an instance of the module's plug-in `classIndex`; throws HostError.
    ClapPlugin(std::shared_ptr<ClapModule> module, int classIndex);
    ~ClapPlugin() override;

    const PluginInfo& info() const override { return info_; }
    const std::vector<ParameterInfo>& parameters() const override { return parameters_; }
    double plainToNormalized(uint32_t id, double plain) const override;
    double normalizedToPlain(uint32_t id, double normalized) const override;
    std::string displayText(uint32_t id, double normalized) const override;

    // Through the params flush, as a host sends a change while it is not processing.
    void setParameter(uint32_t id, double normalized) override;
    std::vector<uint8_t> state() override;
    void setState(std::span<const uint8_t> state) override;

    void start(const ProcessConfig& config) override;
    void process(const double* const* in, double* const* out, int32_t frames,
                 std::span<const HostEvent> events) override;
    void stop() override;

    const clap_plugin* plugin() const { return plugin_; }
    ClapHost& host() { return host_; }
    // What the plug-in pushed in the last process or flush call.
    const std::vector<AnyEvent>& outputEvents() const { return output_.events(); }
    // Runs the params flush with no input events, as a host does after request_flush.
    void flush();
    // One tick of the plug-in's registered timer, as a host's run loop gives it.
    void idle();

private:
    void readBuses();
    void readParameters();
    const ParameterInfo* parameter(uint32_t id) const;
    void teardown();

    std::shared_ptr<ClapModule> module_;
    PluginInfo info_;
    std::vector<ParameterInfo> parameters_;
    ClapHost host_;
    const clap_plugin* plugin_ = nullptr;
    const clap_plugin_params* params_ = nullptr;
    const clap_plugin_state* state_ = nullptr;

    ProcessConfig config_;
    bool active_ = false;
    bool processing_ = false;
    int64_t position_ = 0;
    InputEvents input_;
    OutputEvents output_;
    std::vector<std::vector<float>> in32_, out32_;
    std::vector<std::vector<double>> in64_, out64_;
    std::vector<float*> inPtr32_, outPtr32_;
    std::vector<double*> inPtr64_, outPtr64_;
};

} // namespace veskhost::clap
