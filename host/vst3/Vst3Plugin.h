// A VST3 instance driven as a DAW drives it: component, processor, controller and MIDI mapping.
#pragma once

#include "host/BlockBuffers.h"
#include "host/Plugin.h"
#include "host/vst3/ComponentHandler.h"
#include "host/vst3/EventList.h"
#include "host/vst3/HostApplication.h"
#include "host/vst3/InterfacePtr.h"
#include "host/vst3/LinuxRunLoop.h"
#include "host/vst3/ParameterChanges.h"
#include "host/vst3/Vst3Module.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <memory>

namespace veskhost::vst3 {

// Copying is implicitly unavailable because runLoop_ is a unique_ptr. The class is final, so the
// member order declared below fixes its whole destruction order.
class Vst3Plugin final : public Plugin {
public:
    // Where a run loop is offered: the host context and the editor's plug-in frame, or the frame only
    // (as hosts whose context has none).
    enum class RunLoopOffer { ContextAndFrame, FrameOnly };

    // Creates and initialises an instance of the module's class `classIndex`; throws HostError. With a
    // run loop, it is offered as `offer` says.
    Vst3Plugin(std::shared_ptr<Vst3Module> module, int classIndex, EventLoop* runLoop = nullptr,
               RunLoopOffer offer = RunLoopOffer::ContextAndFrame);
    ~Vst3Plugin() override;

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

    // Returns a newly built list by value, whereas parameters() hands out a reference to the
    // stored parameters_.
    std::vector<ParameterInfo> queryParameters() const override;
    std::optional<double> parseText(uint32_t id, const std::string& text) const override;
    bool supportsPrecision(int bits) const override;
    void configure(const ProcessConfig& config) override;
    bool step(Step step) override;

    // The pointers and reference handed out here stay owned by this object and must not be used
    // after it is destroyed.
    Steinberg::Vst::IComponent* component() const { return component_.get(); }
    Steinberg::Vst::IEditController* controller() const { return controller_.get(); }
    const ComponentHandler& componentHandler() const { return handler_; }

private:
    void createController();
    void readBuses();
    void setBusArrangement(int channels);
    void teardown();

    // Members are destroyed in reverse order of declaration, after the destructor body has run.
    // The interface pointers below go before handler_, hostApplication_ and runLoop_, and module_
    // goes last, so this object's hold on the module outlasts every interface pointer taken from
    // it. Reordering these fields changes that order.
    std::shared_ptr<Vst3Module> module_;
    // info() and parameters() return references to these two fields, valid while the object lives
    // and the fields are not reassigned.
    PluginInfo info_;
    std::vector<ParameterInfo> parameters_;
    // Owned here and destroyed with the object, after handler_ and hostApplication_, which are
    // declared after it.
    std::unique_ptr<LinuxRunLoop> runLoop_;
    HostApplication hostApplication_;
    ComponentHandler handler_;

    InterfacePtr<Steinberg::Vst::IComponent> component_;
    InterfacePtr<Steinberg::Vst::IAudioProcessor> processor_;
    InterfacePtr<Steinberg::Vst::IEditController> controller_;
    InterfacePtr<Steinberg::Vst::IMidiMapping> midiMapping_;
    InterfacePtr<Steinberg::Vst::IConnectionPoint> componentPoint_;
    InterfacePtr<Steinberg::Vst::IConnectionPoint> controllerPoint_;
    bool componentInitialized_ = false;
    bool separateController_ = false;
    bool controllerInitialized_ = false;
    Steinberg::int32 audioInputs_ = 0;
    Steinberg::int32 audioOutputs_ = 0;
    Steinberg::int32 eventInputs_ = 0;

    // processing
    ProcessConfig config_;
    bool active_ = false;
    bool processing_ = false;
    // The input and output directions each have their own parameter-change container and event
    // container.
    ParameterChanges inputChanges_;
    ParameterChanges outputChanges_;
    EventList inputEvents_;
    EventList outputEvents_;
    // The empty braces value-initialise the process context, so every field starts zeroed until
    // code fills it.
    Steinberg::Vst::ProcessContext context_{};
    BlockBuffers buffers_;
};

} // namespace veskhost::vst3
