// A VST 2.4 effect driven as a DAW drives it: the entry, the dispatcher, the host callback and the
// process functions of the effect record.
#pragma once

#include "host/BlockBuffers.h"
#include "host/EventLoop.h"
#include "host/Plugin.h"
#include "host/SharedLibrary.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace veskhost::vst2 {

class Vst2Plugin final : public Plugin {
public:
    // A call of the plug-in into the host callback that a test may want to see.
    struct HostCall {
        int opcode = 0;
        int index = 0;
        float value = 0.0f;
        std::thread::id thread;
    };

    // True when the library exports a VST 2.4 entry (VSTPluginMain, or main).
    static bool isVst2(const SharedLibrary& library);

    // Creates and opens the module's effect; throws HostError. The editor's idle calls run on runLoop.
    explicit Vst2Plugin(std::unique_ptr<SharedLibrary> library, EventLoop* runLoop = nullptr);
    ~Vst2Plugin() override;

    const PluginInfo& info() const override { return info_; }
    const std::vector<ParameterInfo>& parameters() const override { return parameters_; }
    // The interface knows normalised values only: plain values go through the effect's text entry,
    // and come back from its display text (an option's index where that text is not a number).
    // It reads and shows texts of the current value only: these calls and parseText set the value
    // on a second instance of the module, so the one that processes keeps its values exactly.
    double plainToNormalized(uint32_t id, double plain) const override;
    double normalizedToPlain(uint32_t id, double normalized) const override;
    std::string displayText(uint32_t id, double normalized) const override;

    // A value that plainToNormalized gave goes in as its plain value's text, as a host's text entry
    // does, so the plug-in gets it exactly; any other value as the interface's float.
    void setParameter(uint32_t id, double normalized) override;
    // The bank chunk.
    std::vector<uint8_t> state() override;
    void setState(std::span<const uint8_t> state) override;

    // Parameter events are set as they come (the interface sets values between blocks), by text
    // for the values plainToNormalized gave before configure; MIDI events
    // go to the effect before the block. The interface has no flush: a flush's MIDI events go with
    // the next block, at its start.
    void process(const double* const* in, double* const* out, int32_t frames,
                 std::span<const HostEvent> events) override;
    void stop() override;

    // Null when the effect does not set effFlagsHasEditor.
    std::unique_ptr<PluginEditor> createEditor(PluginEditor::ResizeRequest onResize) override;
    double parameterValue(uint32_t id) const override;
    // Where audioMasterSizeWindow goes; empty: refused. Main thread.
    void setSizeWindowHandler(PluginEditor::ResizeRequest handler) { sizeWindow_ = std::move(handler); }

    // Names, labels, texts, options and automation read again; the defaults stay those read at open,
    // as the interface has no default query.
    std::vector<ParameterInfo> queryParameters() const override;
    // Through the text entry; the value the plug-in had is put back.
    std::optional<double> parseText(uint32_t id, const std::string& text) const override;
    bool supportsPrecision(int bits) const override;
    // Sample rate, block size, precision and speaker arrangement, while switched off.
    void configure(const ProcessConfig& config) override;
    // Mains on and off, start and stop process; the interface answers none of them.
    bool step(Step step) override;

    AEffect* effect() const { return effect_; }
    VstIntPtr dispatch(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;
    // Begin-edit, automate and end-edit calls received so far, in order.
    std::vector<HostCall> editCalls() const;

private:
    static VstIntPtr hostCallback(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr,
                                  float opt);
    VstIntPtr onHostCall(int opcode, int index, VstIntPtr value, void* ptr, float opt);
    using PlainTexts = std::map<double, std::string>;

    std::string paramString(int opcode, int index) const;
    void readInfo();
    // The options of a parameter shown by name (counted through the text entry), else 0.
    int countOptions(int index) const;
    double toPlain(int options, uint32_t id, double normalized) const;
    // Through the text entry when `texts` holds a plain value's text for `normalized`.
    void set(uint32_t id, double normalized, PlainTexts& texts) const;
    void close();

    std::unique_ptr<SharedLibrary> library_;
    EventLoop* runLoop_;
    PluginEditor::ResizeRequest sizeWindow_;
    AEffect* effect_ = nullptr;
    AEffect* texts_ = nullptr; // a second instance for texts and conversions (effect_ when none)
    PluginInfo info_;
    std::vector<ParameterInfo> parameters_;
    std::vector<double> defaults_;  // per parameter: the value at open
    std::vector<int> optionCounts_; // per parameter: options of a parameter shown by name, else 0
    // per parameter: the plainToNormalized answers, each with the text of its plain value
    mutable std::vector<PlainTexts> plainTexts_;
    // plainTexts_ as they stood at configure, for the parameter events of process()
    std::vector<PlainTexts> processTexts_;

    ProcessConfig config_;
    bool active_ = false;
    bool processing_ = false;
    VstTimeInfo time_{};
    BlockBuffers buffers_;
    std::vector<VstMidiEvent> midi_; // for the next block: a flush's events, then the block's
    std::vector<unsigned char> eventList_;

    mutable std::mutex callsLock_;
    std::vector<HostCall> calls_;
};

} // namespace veskhost::vst2
