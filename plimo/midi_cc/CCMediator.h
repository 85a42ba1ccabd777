// Joins the controller mapper to its plug-in: controller messages, "MIDI CC" menu commands and the menus' view.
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
// A learn completed on the audio thread reaches its target control at the idle tick (OnEditorIdle);
// the controls of a closing editor are dropped as learn targets first (OnEditorClose).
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
        case kMsgTagMidiCCLearn: mapper.setLearningForParam(p, target); break;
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

    // Any thread: UpdateMidiControllableUI at the next idle tick (the map was replaced off the editor thread).
    void RequestMidiControllableUIUpdate() { uiUpdatePending.store(true, std::memory_order_release); }

    // Editor thread, every idle tick: a learn completed on the audio thread is folded in and its target
    // told; a requested menu refresh is carried out.
    void OnEditorIdle() {
        mapper.applyCompletedLearn();
        if (uiUpdatePending.exchange(false, std::memory_order_acq_rel)) UpdateMidiControllableUI();
    }

    // Editor thread, while the closing editor's controls still exist: none of them stays a learn target.
    void OnEditorClose() {
        iplug::igraphics::IGraphics* ui = owner->GetUI();
        if (!ui) return;
        for (int i = 0; i < ui->NControls(); ++i)
            if (auto* c = dynamic_cast<const IControllable*>(ui->GetControl(i))) mapper.forgetLearnTarget(c);
    }

    Plugin* owner;
    Mapper mapper;

private:
    std::atomic<bool> uiUpdatePending{false};
};

} // namespace plimo::midi_cc
