// One plug-in instance as the host sees it, independent of the module format.
#pragma once

#include "host/HostEvent.h"
#include "host/ParameterInfo.h"
#include "host/PluginEditor.h"
#include "host/PluginInfo.h"
#include "host/ProcessConfig.h"

#include <cstdint>
#include <memory>
#include <optional>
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

    // configure, then the Activate and StartProcessing steps; throws HostError when one is refused.
    virtual void start(const ProcessConfig& config);
    // Planar buffers of config.channels channels; frames <= config.maxBlock; events sorted by offset.
    // frames == 0 is a flush: the plug-in gets only the events (VST3 and CLAP send a block without
    // audio; a format without flush delivers them with the next block); in and out may then be null.
    // With config.inPlace the plug-in must get one set of buffers for input and output (the host
    // copies the input into its output buffers first). process() runs on one thread (the audio
    // thread) while the main thread may call setParameter, state and the text and parameter
    // queries, as in a DAW.
    virtual void process(const double* const* in, double* const* out, int32_t frames,
                         std::span<const HostEvent> events) = 0;
    virtual void stop() = 0;

    // --- What `validate` asks of every format, beside the calls above. ---

    // Reads the parameter list from the plug-in again; parameters() keeps the list read at load.
    virtual std::vector<ParameterInfo> queryParameters() const = 0;
    // The normalised value the plug-in reads from a display text; nullopt when it does not read it.
    virtual std::optional<double> parseText(uint32_t id, const std::string& text) const = 0;
    // Whether the plug-in takes samples of `bits` (32 or 64) without the host converting them
    // (VST3: canProcessSampleSize; CLAP: the 64-bit flag of its audio ports; VST 2.4: 32 always,
    // 64 with effFlagsCanDoubleReplacing).
    virtual bool supportsPrecision(int bits) const = 0;

    // The lifecycle one call at a time. configure() passes rate, largest block, channels and
    // precision while inactive (VST3: bus arrangement and setupProcessing; CLAP: kept for activate;
    // VST 2.4: effSetSampleRate, effSetBlockSize); throws HostError when refused. step() sends the
    // format's call for one step as it stands, even out of order (validate sends the illegal orders
    // a host may send on purpose; never throw for an order), and answers whether the plug-in
    // accepted it (true where the format's call gives no answer); process() runs
    // after an accepted Activate and StartProcessing. start() is configure, Activate,
    // StartProcessing; stop() sends StopProcessing and Deactivate where they are in effect.
    enum class Step { Activate, StartProcessing, StopProcessing, Deactivate };
    virtual void configure(const ProcessConfig& config) = 0;
    virtual bool step(Step step) = 0;

    // --- What `edit` asks: the editor, on the main thread. ---

    // The plug-in's editor, whose resize requests go to onResize; null when the plug-in has none.
    // The editor must be destroyed before the plug-in. Its run loop is the one given at loading.
    virtual std::unique_ptr<PluginEditor> createEditor(PluginEditor::ResizeRequest onResize) = 0;
    // The normalised value the host reads back from the plug-in now (what a host's generic editor or
    // automation lane shows).
    virtual double parameterValue(uint32_t id) const = 0;

    // Finds a parameter by title (exact, else case-insensitive); null when there is none.
    const ParameterInfo* findParameter(const std::string& title) const;
};

} // namespace veskhost
