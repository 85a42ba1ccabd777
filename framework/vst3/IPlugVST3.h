// VST3 wrapper: one object is the component, the audio processor and the edit controller.
#pragma once

#include "framework/core/IPlugWrapperCore.h"
#include "framework/core/InstanceInfo.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <memory>

namespace iplug {

namespace igraphics {
class EmbeddedEditor;
}

class IPlugVST3 : public IPlugWrapperCore,
                  public Steinberg::Vst::IComponent,
                  public Steinberg::Vst::IAudioProcessor,
                  public Steinberg::Vst::IProcessContextRequirements,
                  public Steinberg::Vst::IEditController,
                  public Steinberg::Vst::IMidiMapping {
public:
    static constexpr Steinberg::Vst::ParamID kBypassParamId = 65536;
    // Hidden parameters that carry MIDI controllers 0..127 of channel 1 on the first event bus.
    static constexpr Steinberg::Vst::ParamID kMidiCCParamStart = 65537;
    static constexpr int kNumMidiCCParams = 128;

    IPlugVST3(const InstanceInfo& info, const Config& config);
    ~IPlugVST3() override;

    // Threads: the calls below say which thread calls them. Where thread checks are compiled in, a
    // main-thread call made from inside the instance's own process call, and a process call made while
    // another thread processes the instance, fail the check; VST3 promises hosts nothing firmer (offline
    // hosts process on their main thread, some save states off it).

    // FUnknown (any thread)
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase (main thread). initialize works on a new or terminated instance and leaves it as after
    // its first initialisation; terminate of an uninitialised instance does nothing; terminate of an
    // active one is refused.
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent (main thread). Calls that the VST3 life cycle allows only at other stages (bus and
    // processing set-up while active, activation before initialize, ...) are refused with kResultFalse
    // and change nothing.
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                            Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type,
                                              Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                              Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    // Shared by IComponent and IEditController: the plug-in's state chunk, then an int32 bypass flag.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // IAudioProcessor (main thread, except setProcessing: main or audio thread; process: audio thread)
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    // Audio thread.
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements: the plug-in reads only the project sample position, which every
    // process context carries. Main thread.
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    // IEditController (main thread)
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API
    normalizedParamToPlain(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API
    plainParamToNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // IMidiMapping (main thread)
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex,
                                                              Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    // The control's context menu goes into the host's context menu for its parameter when the component
    // handler offers one (IComponentHandler3); else false and the editor shows its own popup. Main thread.
    bool ShowHostContextMenu(igraphics::IControl& control, int paramIdx, const igraphics::IPopupMenu& menu,
                             float x, float y) override;

    // The editor of this instance, made at first use; main thread.
    igraphics::EmbeddedEditor& GetEditor();
    // The view showing the editor (not owned), nullptr when it is closed; the host's context menus
    // belong to it. Main thread.
    void SetOpenView(Steinberg::IPlugView* view) { openView_ = view; }
    // The idle tick runs on the host context's run loop. A host that offers none there (its run loop is
    // on the plug-in frame only) gets it on the frame of an attached view, from the first view's attach
    // to its removal. Main thread.
    void AttachViewRunLoop(Steinberg::IPlugView* view, Steinberg::IPlugFrame* frame);
    void DetachViewRunLoop(Steinberg::IPlugView* view);

protected:
    // Edits reach the component handler (main thread); an edit inside a block also goes to the block's
    // output parameter changes (audio thread).
    void SendHostEdit(HostEditKind kind, int paramIdx, double normalizedValue) override;
    void AddHostEditToBlock(int paramIdx, double normalizedValue) override;

private:
    enum class Stage : int { Uninitialized, Initialized, Active };

    void applyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
    void applyMidiControllers(Steinberg::Vst::IParameterChanges* changes);
    void makeFresh();
    void releaseHostObjects();
    BlockAdapter::HostBlock hostBlock(const Steinberg::Vst::ProcessData& data) const;
    int busChannels(Steinberg::Vst::BusDirection dir) const;

    std::atomic<Steinberg::uint32> refCount_{1};
    std::atomic<Stage> stage_{Stage::Uninitialized};
    bool everInitialized_ = false;
    Steinberg::FUnknown* hostContext_ = nullptr;
    Steinberg::Vst::IComponentHandler* componentHandler_ = nullptr;

    // bus arrangement and activation
    Steinberg::Vst::SpeakerArrangement arrangement_;
    bool inputBusActive_ = true;
    bool outputBusActive_ = true;

    std::unique_ptr<igraphics::EmbeddedEditor> editor_;
    Steinberg::IPlugView* openView_ = nullptr;
    // the view whose frame runs the idle tick, if any
    Steinberg::IPlugView* idleView_ = nullptr;

    // the current block's output parameter changes (audio thread)
    Steinberg::Vst::IParameterChanges* outputChanges_ = nullptr;
};

} // namespace iplug
