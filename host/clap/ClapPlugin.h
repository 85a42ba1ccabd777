// A CLAP instance driven as a host drives it: the plug-in record and its params, state and port extensions.
#pragma once

#include "host/BlockBuffers.h"
#include "host/Plugin.h"
#include "host/clap/ClapEvents.h"
#include "host/clap/ClapHost.h"
#include "host/clap/ClapModule.h"

#include "clap/ext/audio-ports.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin.h"

#include <atomic>
#include <memory>

namespace veskhost::clap {

// Parameter values travel as the plug-in's plain values; the normalised values of the Plugin interface
// map linearly onto each parameter's range, as a CLAP host's automation lanes do. A parameter set while
// the instance is active waits, lock-free, for the next process call (a flush on the main thread is not
// allowed then); one set while inactive goes through the params flush at once.
class ClapPlugin final : public Plugin {
public:
    // Creates and initialises an instance of the module's plug-in `classIndex`; throws HostError. With
    // a run loop, the plug-in's timers and descriptors run on it.
    ClapPlugin(std::shared_ptr<ClapModule> module, int classIndex, EventLoop* runLoop = nullptr);
    ~ClapPlugin() override;

    const PluginInfo& info() const override { return info_; }
    const std::vector<ParameterInfo>& parameters() const override { return parameters_; }
    double plainToNormalized(uint32_t id, double plain) const override;
    double normalizedToPlain(uint32_t id, double normalized) const override;
    std::string displayText(uint32_t id, double normalized) const override;

    void setParameter(uint32_t id, double normalized) override;
    std::vector<uint8_t> state() override;
    void setState(std::span<const uint8_t> state) override;

    void process(const double* const* in, double* const* out, int32_t frames,
                 std::span<const HostEvent> events) override;
    void stop() override;

    std::unique_ptr<PluginEditor> createEditor(PluginEditor::ResizeRequest onResize) override;
    double parameterValue(uint32_t id) const override;

    std::vector<ParameterInfo> queryParameters() const override;
    std::optional<double> parseText(uint32_t id, const std::string& text) const override;
    // 32 always; 64 when the main ports are 64-bit capable.
    bool supportsPrecision(int bits) const override;
    void configure(const ProcessConfig& config) override;
    bool step(Step step) override;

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
    const ParameterInfo* parameter(uint32_t id) const;
    // Moves the changes set on the main thread while active into the input events.
    void takePendingChanges();
    void teardown();

    std::shared_ptr<ClapModule> module_;
    PluginInfo info_;
    std::vector<ParameterInfo> parameters_;
    ClapHost host_;
    const clap_plugin* plugin_ = nullptr;
    const clap_plugin_params* params_ = nullptr;
    const clap_plugin_state* state_ = nullptr;
    bool ports64_ = false;
    uint32_t portChannels_ = 0;

    ProcessConfig config_;
    bool active_ = false;
    bool processing_ = false;
    int64_t position_ = 0;
    InputEvents input_;
    OutputEvents output_;
    BlockBuffers buffers_;
    // One slot per entry of parameters_: the latest plain value set while active, and whether it waits.
    std::unique_ptr<std::atomic<double>[]> pendingValue_;
    std::unique_ptr<std::atomic<bool>[]> pending_;
};

} // namespace veskhost::clap
