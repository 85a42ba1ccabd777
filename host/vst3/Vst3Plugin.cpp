/*
 * Creates and drives one plug-in instance of a class in a Vst3Module. The constructor creates and
 * initialises the component, finds its processor and edit controller (built in or a separate class
 * joined by connection points), gives the controller the component's state, then reads buses and
 * parameters. configure sets the bus layout and the processing setup, step moves the instance
 * through activation and processing, and process runs blocks only while processing. teardown
 * undoes all of this in reverse order for both the failing constructor and the destructor, guarded
 * by flags that record how far setup got.
 */
#include "host/vst3/Vst3Plugin.h"

#include "host/HostError.h"
#include "host/vst3/MemoryStream.h"
#include "host/vst3/Vst3Editor.h"
#include "host/vst3/Vst3Strings.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace veskhost::vst3 {

Vst3Plugin::Vst3Plugin(std::shared_ptr<Vst3Module> module, int classIndex, EventLoop* runLoop,
                       RunLoopOffer offer)
    : module_(std::move(module)) {
    // Without an EventLoop no run loop exists and createEditor refuses; with any offer other than
    // ContextAndFrame, the run loop is reached only through the editor frame.
    if (runLoop) {
        runLoop_ = std::make_unique<LinuxRunLoop>(*runLoop);
        if (offer == RunLoopOffer::ContextAndFrame) hostApplication_.setRunLoop(runLoop_.get());
    }
    info_ = module_->description();
    // The module's description is copied and its chosen class replaced by the one created here.
    info_.chosenClass = classIndex;
    try {
        // An invalid classIndex makes classId throw inside the try, so the catch below also
        // handles it; past this line, classIndex is valid for info_.classes.
        const TUID& cid = module_->classId(classIndex);
        void* obj = nullptr;
        // A success code with a null object also counts as failure.
        if (module_->factory()->createInstance(reinterpret_cast<FIDString>(cid),
                                               reinterpret_cast<FIDString>(INLINE_UID_OF(IComponent)),
                                               &obj) != kResultOk ||
            !obj)
            throw HostError("the factory did not create an instance of \"" + info_.classes[classIndex].name +
                            "\"");
        component_ = InterfacePtr<IComponent>(static_cast<IComponent*>(obj));
        // componentInitialized_ is set only after initialize succeeds, so teardown terminates only
        // a component that was initialised.
        if (component_->initialize(&hostApplication_) != kResultOk)
            throw HostError("the plug-in failed to initialise");
        componentInitialized_ = true;
        processor_ = InterfacePtr<IComponent>::query<IAudioProcessor>(component_.get(),
                                                                      INLINE_UID_OF(IAudioProcessor));
        if (!processor_) throw HostError("the plug-in has no audio processor");
        createController();
        controller_->setComponentHandler(&handler_);
        midiMapping_ = InterfacePtr<IEditController>::query<IMidiMapping>(controller_.get(),
                                                                          INLINE_UID_OF(IMidiMapping));
        // The controller starts from the component's state, as after loading a project.
        MemoryStream initial;
        // A component that gives no state leaves the controller at its own defaults; the stream is
        // rewound because getState leaves the position after what it wrote.
        if (component_->getState(&initial) == kResultOk) {
            initial.rewind();
            controller_->setComponentState(&initial);
        }
        readBuses();
        parameters_ = queryParameters();
    } catch (...) {
        // teardown checks each member and flag, so it undoes only the steps that completed before
        // the original exception is rethrown.
        teardown();
        throw;
    }
}

Vst3Plugin::~Vst3Plugin() { teardown(); }

void Vst3Plugin::createController() {
    // A single-object plug-in answers IEditController itself; separateController_ then stays false
    // and teardown does not terminate it a second time.
    controller_ =
        InterfacePtr<IComponent>::query<IEditController>(component_.get(), INLINE_UID_OF(IEditController));
    if (controller_) return;
    TUID controllerId{};
    void* obj = nullptr;
    if (component_->getControllerClassId(controllerId) != kResultOk ||
        module_->factory()->createInstance(reinterpret_cast<FIDString>(controllerId),
                                           reinterpret_cast<FIDString>(INLINE_UID_OF(IEditController)),
                                           &obj) != kResultOk ||
        !obj)
        throw HostError("the plug-in has no edit controller");
    controller_ = InterfacePtr<IEditController>(static_cast<IEditController*>(obj));
    // separateController_ is set before initialize, and controllerInitialized_ only after it
    // succeeds, so a failed initialize is never followed by terminate.
    separateController_ = true;
    if (controller_->initialize(&hostApplication_) != kResultOk)
        throw HostError("the plug-in's edit controller failed to initialise");
    controllerInitialized_ = true;
    componentPoint_ =
        InterfacePtr<IComponent>::query<IConnectionPoint>(component_.get(), INLINE_UID_OF(IConnectionPoint));
    controllerPoint_ = InterfacePtr<IEditController>::query<IConnectionPoint>(
        controller_.get(), INLINE_UID_OF(IConnectionPoint));
    // The two points are connected in both directions only when both exist; otherwise both are
    // dropped, so teardown always sees both or neither.
    if (componentPoint_ && controllerPoint_) {
        componentPoint_->connect(controllerPoint_.get());
        controllerPoint_->connect(componentPoint_.get());
    } else {
        componentPoint_.reset();
        controllerPoint_.reset();
    }
}

void Vst3Plugin::teardown() {
    // Processing is stopped and the component deactivated before anything is disconnected or
    // terminated.
    stop();
    if (componentPoint_ && controllerPoint_) {
        componentPoint_->disconnect(controllerPoint_.get());
        controllerPoint_->disconnect(componentPoint_.get());
    }
    componentPoint_.reset();
    controllerPoint_.reset();
    midiMapping_.reset();
    // controller_ is null when construction failed before createController set it.
    if (controller_) controller_->setComponentHandler(nullptr);
    if (separateController_ && controllerInitialized_) controller_->terminate();
    controllerInitialized_ = false;
    controller_.reset();
    processor_.reset();
    if (componentInitialized_) component_->terminate();
    componentInitialized_ = false;
    component_.reset();
    // The module reference is dropped last, so this instance's hold on the library ends only after
    // all its interfaces are released.
    module_.reset();
}

void Vst3Plugin::readBuses() {
    info_.buses.clear();
    // Appends every readable bus of one kind and direction to info_.buses and returns the count
    // the component reported, which includes buses whose info could not be read.
    auto read = [this](MediaType type, BusDirection dir) {
        const int32 count = component_->getBusCount(type, dir);
        for (int32 i = 0; i < count; ++i) {
            BusInfo bi{};
            if (component_->getBusInfo(type, dir, i, bi) != kResultOk) continue;
            PluginInfo::BusInfo out;
            out.name = toUtf8(bi.name, 128);
            out.kind = type == kAudio ? "audio" : "event";
            out.direction = dir == kInput ? "input" : "output";
            out.channels = bi.channelCount;
            out.main = bi.busType == kMain;
            info_.buses.push_back(std::move(out));
        }
        return count;
    };
    // These counts drive setBusArrangement and process; event outputs are listed but not counted.
    audioInputs_ = read(kAudio, kInput);
    audioOutputs_ = read(kAudio, kOutput);
    eventInputs_ = read(kEvent, kInput);
    read(kEvent, kOutput);
}

std::vector<veskhost::ParameterInfo> Vst3Plugin::queryParameters() const {
    std::vector<veskhost::ParameterInfo> parameters;
    const int32 count = controller_->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo pi{};
        if (controller_->getParameterInfo(i, pi) != kResultOk) continue;
        veskhost::ParameterInfo out;
        out.id = pi.id;
        out.title = toUtf8(pi.title, 128);
        out.units = toUtf8(pi.units, 128);
        out.stepCount = pi.stepCount;
        out.defaultNormalized = pi.defaultNormalizedValue;
        out.defaultPlain = controller_->normalizedParamToPlain(pi.id, pi.defaultNormalizedValue);
        // The plain range comes from converting normalized 0 and 1, so a controller that maps 0..1
        // onto 20..20000 gives 20 and 20000.
        out.minPlain = controller_->normalizedParamToPlain(pi.id, 0.0);
        out.maxPlain = controller_->normalizedParamToPlain(pi.id, 1.0);
        out.defaultText = displayText(pi.id, pi.defaultNormalizedValue);
        out.automatable = (pi.flags & Vst::ParameterInfo::kCanAutomate) != 0;
        out.readOnly = (pi.flags & Vst::ParameterInfo::kIsReadOnly) != 0;
        out.hidden = (pi.flags & Vst::ParameterInfo::kIsHidden) != 0;
        out.bypass = (pi.flags & Vst::ParameterInfo::kIsBypass) != 0;
        parameters.push_back(std::move(out));
    }
    return parameters;
}

double Vst3Plugin::plainToNormalized(uint32_t id, double plain) const {
    return controller_->plainParamToNormalized(id, plain);
}

double Vst3Plugin::normalizedToPlain(uint32_t id, double normalized) const {
    return controller_->normalizedParamToPlain(id, normalized);
}

std::string Vst3Plugin::displayText(uint32_t id, double normalized) const {
    String128 text{};
    if (controller_->getParamStringByValue(id, normalized, text) != kResultOk) return {};
    return toUtf8(text, 128);
}

std::optional<double> Vst3Plugin::parseText(uint32_t id, const std::string& text) const {
    String128 wide{};
    toUtf16(text, wide, 128);
    ParamValue value = 0.0;
    if (controller_->getParamValueByString(id, wide, value) != kResultOk) return std::nullopt;
    return value;
}

bool Vst3Plugin::supportsPrecision(int bits) const {
    // Only widths of 32 and 64 reach the processor; any other width gives false, and only
    // kResultTrue counts as support.
    return (bits == 32 || bits == 64) &&
           processor_->canProcessSampleSize(bits == 64 ? kSample64 : kSample32) == kResultTrue;
}

std::unique_ptr<PluginEditor> Vst3Plugin::createEditor(PluginEditor::ResizeRequest onResize) {
    if (!runLoop_) throw HostError("the plug-in was loaded without a run loop for its editor");
    IPlugView* view = controller_->createView(ViewType::kEditor);
    // A controller with no editor view yields null rather than an error; the editor takes over the
    // view's reference.
    if (!view) return nullptr;
    return std::make_unique<Vst3Editor>(view, *runLoop_, std::move(onResize));
}

double Vst3Plugin::parameterValue(uint32_t id) const { return controller_->getParamNormalized(id); }

void Vst3Plugin::setParameter(uint32_t id, double normalized) {
    controller_->setParamNormalized(id, normalized);
}

std::vector<uint8_t> Vst3Plugin::state() {
    MemoryStream stream;
    if (component_->getState(&stream) != kResultOk) throw HostError("the plug-in did not give its state");
    return stream.bytes();
}

void Vst3Plugin::setState(std::span<const uint8_t> state) {
    MemoryStream stream(state);
    // The component gets the state first; the same stream is then rewound for the controller,
    // whose result is not checked.
    if (component_->setState(&stream) != kResultOk) throw HostError("the plug-in rejected the state");
    stream.rewind();
    controller_->setComponentState(&stream);
}

void Vst3Plugin::setBusArrangement(int channels) {
    // Any channel count other than 1 asks for stereo.
    const SpeakerArrangement wanted = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    auto arrangements = [this, wanted](BusDirection dir, int32 count) {
        // Every entry starts as wanted; entries for buses past 0 are replaced by whatever the
        // processor reports for them, so only the main buses are asked to change.
        std::vector<SpeakerArrangement> out(static_cast<size_t>(count), wanted);
        for (int32 i = 1; i < count; ++i) processor_->getBusArrangement(dir, i, out[static_cast<size_t>(i)]);
        return out;
    };
    auto ins = arrangements(kInput, audioInputs_);
    auto outs = arrangements(kOutput, audioOutputs_);
    // The return value is not checked; what bus 0 reports afterwards decides whether the layout
    // was accepted.
    processor_->setBusArrangements(ins.data(), audioInputs_, outs.data(), audioOutputs_);
    SpeakerArrangement got = 0;
    // A plug-in with no audio inputs passes the input check, but one with no audio outputs always
    // fails the output check.
    const bool inOk =
        audioInputs_ == 0 || (processor_->getBusArrangement(kInput, 0, got) == kResultOk && got == wanted);
    const bool outOk =
        audioOutputs_ > 0 && processor_->getBusArrangement(kOutput, 0, got) == kResultOk && got == wanted;
    if (!inOk || !outOk)
        throw HostError("the plug-in does not accept " + std::to_string(channels) + "-channel audio");
    // Only bus 0 of each kind is activated; the output bus needs no count check because outOk
    // required at least one.
    if (audioInputs_ > 0) component_->activateBus(kAudio, kInput, 0, true);
    component_->activateBus(kAudio, kOutput, 0, true);
    if (eventInputs_ > 0) component_->activateBus(kEvent, kInput, 0, true);
}

void Vst3Plugin::configure(const ProcessConfig& config) {
    if (active_) throw HostError("cannot change the processing setup while active");
    if (config.precision != 32 && config.precision != 64) throw HostError("precision must be 32 or 64");
    if (!supportsPrecision(config.precision))
        throw HostError("the plug-in cannot process " + std::to_string(config.precision) + "-bit samples");
    const int32 sampleSize = config.precision == 64 ? kSample64 : kSample32;
    // config_ is stored only after both the arrangement and setupProcessing succeed, so a refused
    // configuration leaves the previous config_ in place.
    setBusArrangement(config.channels);
    ProcessSetup setup{config.offline ? kOffline : kRealtime, sampleSize, config.maxBlock, config.sampleRate};
    if (processor_->setupProcessing(setup) != kResultOk)
        throw HostError("the plug-in refused the processing setup");
    config_ = config;

    buffers_.prepare(config);

    // The transport is marked as playing and starts at zero, at a fixed 120 BPM in 4/4; process
    // advances it after each block.
    context_ = ProcessContext{};
    context_.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                     ProcessContext::kProjectTimeMusicValid | ProcessContext::kContTimeValid;
    context_.sampleRate = config.sampleRate;
    context_.tempo = 120.0;
    context_.timeSigNumerator = 4;
    context_.timeSigDenominator = 4;
}

bool Vst3Plugin::step(Step step) {
    switch (step) {
    case Step::Activate:
        if (component_->setActive(true) != kResultOk) return false;
        active_ = true;
        return true;
    case Step::StartProcessing: {
        const tresult r = processor_->setProcessing(true); // kNotImplemented is a valid answer
        if (r != kResultOk && r != kNotImplemented) return false;
        // processing_ follows active_, so StartProcessing before Activate returns true but process
        // still refuses blocks.
        processing_ = active_;
        return true;
    }
    case Step::StopProcessing: {
        const tresult r = processor_->setProcessing(false);
        // processing_ is cleared even when the plug-in reports an error, and Deactivate clears
        // both flags before its call, so the instance counts as stopped either way.
        processing_ = false;
        return r == kResultOk || r == kNotImplemented;
    }
    case Step::Deactivate:
        processing_ = false;
        active_ = false;
        return component_->setActive(false) == kResultOk;
    }
    return false;
}

void Vst3Plugin::process(const double* const* in, double* const* out, int32_t frames,
                         std::span<const HostEvent> events) {
    // A block of 0 frames is accepted and runs as a flush.
    if (!processing_ || frames < 0 || frames > config_.maxBlock)
        throw HostError("process called outside start/stop or with a block larger than the maximum");
    // ParameterChanges::clear only resets its count, so the queues from earlier blocks are reused.
    inputChanges_.clear();
    outputChanges_.clear();
    inputEvents_.clear();
    outputEvents_.clear();
    for (const HostEvent& e : events) {
        if (e.kind == HostEvent::Kind::Parameter) {
            inputChanges_.add(e.paramId, e.offset, e.normalized);
        } else if (midiMapping_) {
            // As DAWs do: the controller maps the CC to a parameter, which then moves to value/127.
            ParamID id = 0;
            // Only the assignment on event bus 0 is asked for; unmapped controllers, and all
            // controller events when there is no IMidiMapping, are dropped. A value of 64 becomes
            // 64/127 ≈ 0.504.
            if (midiMapping_->getMidiControllerAssignment(0, static_cast<int16>(e.channel),
                                                          static_cast<CtrlNumber>(e.controller),
                                                          id) == kResultTrue)
                inputChanges_.add(id, e.offset, e.value / 127.0);
        }
    }

    buffers_.load(in, frames);
    // wide selects the 64-bit channel pointers and kSample64, otherwise the 32-bit ones.
    const bool wide = buffers_.wide();
    AudioBusBuffers inBus{};
    AudioBusBuffers outBus{};
    // Both buses use the configured channel count, matching the mono or stereo layout set in
    // configure.
    inBus.numChannels = outBus.numChannels = config_.channels;
    if (wide) {
        inBus.channelBuffers64 = buffers_.in64();
        outBus.channelBuffers64 = buffers_.out64();
    } else {
        inBus.channelBuffers32 = buffers_.in32();
        outBus.channelBuffers32 = buffers_.out32();
    }
    ProcessData data{};
    data.processMode = config_.offline ? kOffline : kRealtime;
    data.symbolicSampleSize = wide ? kSample64 : kSample32;
    data.numSamples = frames;
    // A flush carries no audio buses at all.
    data.numInputs = audioInputs_ > 0 && frames > 0 ? 1 : 0;
    data.numOutputs = frames > 0 ? 1 : 0;
    data.inputs = data.numInputs ? &inBus : nullptr;
    data.outputs = data.numOutputs ? &outBus : nullptr;
    data.inputParameterChanges = &inputChanges_;
    data.outputParameterChanges = &outputChanges_;
    // Events are passed only when the component reported an event input bus.
    data.inputEvents = eventInputs_ > 0 ? &inputEvents_ : nullptr;
    data.outputEvents = &outputEvents_;
    data.processContext = &context_;
    // A failed block throws before the outputs are stored or the transport advances.
    if (processor_->process(data) != kResultOk) throw HostError("the plug-in failed to process a block");

    buffers_.store(out, frames);
    context_.projectTimeSamples += frames;
    context_.continousTimeSamples += frames;
    // Musical time is derived from samples: 48000 samples at 48000 Hz and 120 BPM give 1 s × 120 /
    // 60 = 2.0.
    context_.projectTimeMusic =
        static_cast<double>(context_.projectTimeSamples) / config_.sampleRate * context_.tempo / 60.0;
}

void Vst3Plugin::stop() {
    // Only the steps the flags show are undone, so stop can be called in any state, as teardown
    // does.
    if (processing_) step(Step::StopProcessing);
    if (active_) step(Step::Deactivate);
}

} // namespace veskhost::vst3
