// Joins the controller mapper to its plug-in: controller messages, "MIDI CC" menu commands and the menus'
// view.
#pragma once

#include "framework/core/IMidiMsg.h"
#include "framework/core/IParam.h"
#include "framework/core/ParamChangeSource.h"
#include "framework/graphics/IGraphics.h"
#include "plimo/midi_cc/IControllable.h"
#include "plimo/midi_cc/Mapper.h"
#include "plog/Log.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace plimo::midi_cc {

inline constexpr int kMsgTagMidiCCSelectParam = 7777;
inline constexpr int kMsgTagMidiCCLearn = 7778;
inline constexpr int kMsgTagMidiCCClear = 7779;
inline constexpr int kMsgTagMidiCCInvert = 7780;
inline constexpr int kMsgTagMidiCCSetMin = 7781;
inline constexpr int kMsgTagMidiCCSetMax = 7782;

// Threads
// - Audio thread: ApplyControlChange. It reads the map through the mapper's lock-free path, stores
//   parameter values, tells the host and hands the values to the editor through the framework's
//   SendParameterValueFromAPI; it never touches a control, allocates or locks.
// - Editor thread: HandleMenuMessage, UpdateMidiControllableUI, OnEditorIdle, OnEditorClose.
// - Any thread (state restore): RequestMidiControllableUIUpdate, carried out at the next idle tick.
// The mapper tells a learn target on whichever control thread folds the completed learn (the state
// thread too), so it never gets a control: it gets a relay that keeps the controller number, and the
// editor thread passes it on to the control at the idle tick. A control that goes away (ForgetControl,
// or every control of a closing editor in OnEditorClose) is cut from the relay and never called.
template <class Plugin> class CCMediator {
public:
    explicit CCMediator(Plugin* owner) : owner(owner), mapper(Plugin::ParamCount) {}

    // Audio thread. A Control Change message (the channel is not looked at); messages with a data
    // byte above 127 are not MIDI and are dropped whole.
    void ApplyControlChange(const iplug::IMidiMsg& msg) {
        if ((msg.mData1 | msg.mData2) & 0x80) return;
        const int cc = msg.mData1;
        const double x = static_cast<double>(msg.mData2) / 127.0;
        Plugin* const plug = owner;
        mapper.forEachValueForCC(cc, x, [plug](const MappedValue& mv) {
            iplug::IParam* param = plug->GetParam(mv.param);
            if (!param) return;
            plug->BeginInformHostOfParamChange(mv.param);
            param->SetNormalized(mv.value);
            plug->InformHostOfParamChange(mv.param, mv.value);
            plug->OnParamChange(mv.param, iplug::kDelegate, -1);
            plug->SendParameterValueFromAPI(mv.param, mv.value);
            plug->OnParamChangeUI(mv.param, iplug::kDelegate);
            plug->EndInformHostOfParamChange(mv.param);
        });
    }

    // Editor thread. A "MIDI CC" menu command (tags 7777 to 7782) with the int32 parameter index at
    // pData. True when carried out; false for another tag and for an index that names no parameter
    // (refused whole, so no command acts on another parameter or leaves a binding behind).
    bool HandleMenuMessage(int msgTag, const void* pData) {
        if (msgTag < kMsgTagMidiCCSelectParam || msgTag > kMsgTagMidiCCSetMax || !pData) return false;
        std::int32_t p = 0;
        std::memcpy(&p, pData, sizeof p);
        const iplug::IParam* param = owner->GetParam(p);
        if (!param) {
            PLOGW << "refused MIDI CC menu command " << msgTag << " for param " << p;
            return false;
        }
        const double d = param->GetNormalized();
        IControllable* target = nullptr;
        if (iplug::igraphics::IGraphics* ui = owner->GetUI())
            target = dynamic_cast<IControllable*>(ui->GetControlWithParamIdx(p));

        switch (msgTag) {
        case kMsgTagMidiCCSelectParam: mapper.setListeningParam(p); break;
        case kMsgTagMidiCCLearn: {
            auto next = target ? std::make_unique<LearnRelay>(target) : nullptr;
            mapper.setLearningForParam(p, next.get());
            // the mapper has dropped the previous relay: pass on what it was told, then free it
            deliverLearn();
            relay = std::move(next);
            break;
        }
        case kMsgTagMidiCCClear: mapper.clearMappingForParam(p); break;
        case kMsgTagMidiCCInvert: mapper.invertRangeForListeningParam(); break;
        case kMsgTagMidiCCSetMin: mapper.setMinForListeningParam(d); break;
        case kMsgTagMidiCCSetMax: mapper.setMaxForListeningParam(d); break;
        default: break;
        }
        return true;
    }

    // Editor thread. Shows every binding on the first control of its parameter; nothing without an editor.
    void UpdateMidiControllableUI() {
        iplug::igraphics::IGraphics* ui = owner->GetUI();
        if (!ui) return;
        for (const auto& [cc, list] : mapper.ccMap()) {
            for (const Mapping& m : list) {
                if (auto* c = dynamic_cast<IControllable*>(ui->GetControlWithParamIdx(m.param))) {
                    c->setMappedCC(cc);
                    c->setMappedRange(m.min, m.max);
                } else {
                    PLOGW << "could not find control for mapped param " << m.param << " cc " << cc;
                }
            }
        }
    }

    // Any thread: UpdateMidiControllableUI at the next idle tick (the map was replaced off the editor
    // thread).
    void RequestMidiControllableUIUpdate() { uiUpdatePending.store(true, std::memory_order_release); }

    // Editor thread, every idle tick: a learn completed on the audio thread is folded in and its target
    // told; a requested menu refresh is carried out.
    void OnEditorIdle() {
        mapper.applyCompletedLearn();
        if (relay && relay->toldCC.load(std::memory_order_acquire) >= 0) deliverLearn();
        if (uiUpdatePending.exchange(false, std::memory_order_acq_rel)) UpdateMidiControllableUI();
    }

    // Editor thread: a control that goes away is not told the controller of a learn it armed.
    void ForgetControl(const IControllable* control) {
        if (relay && relay->control == control) relay->control = nullptr;
    }

    // Editor thread, while the closing editor's controls still exist: none of them stays a learn target.
    void OnEditorClose() {
        if (relay) relay->control = nullptr;
    }

    Plugin* owner;
    Mapper mapper;

private:
    // The mapper's learn target: keeps the controller number for the editor thread.
    struct LearnRelay : IControllable {
        explicit LearnRelay(IControllable* control) : control(control) {}
        void setMappedCC(int cc) override { toldCC.store(cc, std::memory_order_release); }
        void setMappedRange(double, double) override {}
        IControllable* control; // editor thread only
        std::atomic<int> toldCC{-1};
    };

    // Editor thread: the control of a told relay learns its controller; the relay, which the mapper
    // no longer holds once it told it, is freed.
    void deliverLearn() {
        if (!relay) return;
        const int cc = relay->toldCC.load(std::memory_order_acquire);
        if (cc < 0) return;
        if (relay->control) relay->control->setMappedCC(cc);
        relay.reset();
    }

    std::atomic<bool> uiUpdatePending{false};
    std::unique_ptr<LearnRelay> relay; // editor thread only
};

} // namespace plimo::midi_cc
