// Gives an editor control a "MIDI CC" context submenu that binds its parameter to a MIDI controller.
#pragma once

#include "framework/core/IEditorDelegate.h"
#include "framework/core/IParam.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IPopupMenu.h"
#include "plimo/midi_cc/CCMediator.h"
#include "plimo/midi_cc/IControllable.h"
#include "plog/Log.h"

#include <cstdint>
#include <string>
#include <utility>

namespace plimo::midi_cc {

// T: a control class whose first value slot is bound to a parameter. The decorator keeps only a display
// copy of the binding (controller number and range texts) that the plug-in side sets through
// IControllable or the control's own menu choices set. Editor thread only: the mediator passes what
// other threads learn on to the control at the idle tick.
template <class T> class ControlDecorator : public T, public IControllable {
public:
    template <class... Args>
    explicit ControlDecorator(Args&&... args) : T(std::forward<Args>(args)...), param(this->GetParamIdx(0)) {}

    // The parameter's name as a title, a separator and the "MIDI CC" submenu.
    void fillContextMenu(iplug::igraphics::IPopupMenu& menu) override {
        using Item = iplug::igraphics::IPopupMenu::Item;
        const bool bound = cc != -1;
        const int whenBound = bound ? Item::kNoFlags : Item::kDisabled;
        auto sub = std::make_unique<iplug::igraphics::IPopupMenu>("MIDI CC");
        sub->AddItem("Learn");
        sub->AddItem(bound ? "Clear (" + std::to_string(cc) + ")" : std::string("Clear"), whenBound);
        sub->AddSeparator();
        sub->AddItem("Invert", whenBound);
        sub->AddItem(bound ? "Set Min (" + minText + ")" : std::string("Set Min"), whenBound);
        sub->AddItem(bound ? "Set Max (" + maxText + ")" : std::string("Set Max"), whenBound);
        const iplug::IParam* p = this->GetParam(0);
        menu.AddItem(p ? p->GetName() : "", Item::kTitle);
        menu.AddSeparator();
        menu.AddItem("MIDI CC", std::move(sub));
    }

    // The position of the chosen entry in the submenu, or -1 when the menu closed without a choice.
    void onContextMenuChoice(int position) override { tryProcessMidiCCMenuSelection(position); }

    // Applies the entry's local effect, then sends select and the action to the plug-in. False, with
    // nothing done, for a position that names no action.
    bool tryProcessMidiCCMenuSelection(int position) {
        int action = 0;
        switch (position) {
        case 0:
            cc = -1;
            minText.clear();
            maxText.clear();
            action = kMsgTagMidiCCLearn;
            break;
        case 1:
            cc = -1;
            minText.clear();
            maxText.clear();
            action = kMsgTagMidiCCClear;
            break;
        case 3:
            std::swap(minText, maxText);
            action = kMsgTagMidiCCInvert;
            break;
        case 4:
            currentValueText(minText);
            action = kMsgTagMidiCCSetMin;
            break;
        case 5:
            currentValueText(maxText);
            action = kMsgTagMidiCCSetMax;
            break;
        default: return false;
        }
        PLOGD << "MIDI CC: param " << param << ": action " << action;
        iplug::igraphics::IGraphics* ui = this->GetUI();
        if (iplug::IEditorDelegate* dlg = ui ? ui->GetDelegate() : nullptr) {
            dlg->SendArbitraryMsgFromUI(kMsgTagMidiCCSelectParam, iplug::igraphics::kNoTag, sizeof param,
                                        &param);
            dlg->SendArbitraryMsgFromUI(action, iplug::igraphics::kNoTag, sizeof param, &param);
        }
        return true;
    }

    // The control is bound to controller n over the parameter's whole range.
    void setMappedCC(int n) override {
        cc = n;
        if (const iplug::IParam* p = this->GetParam(0)) {
            p->GetDisplay(p->GetMin(), minText);
            p->GetDisplay(p->GetMax(), maxText);
        }
    }

    void setMappedRange(double min, double max) override {
        normalizedValueText(minText, min);
        normalizedValueText(maxText, max);
    }

    void currentValueText(std::string& out) const {
        out.clear();
        if (const iplug::IParam* p = this->GetParam(0)) p->GetDisplay(out);
    }

    void normalizedValueText(std::string& out, double normalized) const {
        out.clear();
        if (const iplug::IParam* p = this->GetParam(0)) p->GetDisplay(p->FromNormalized(normalized), out);
    }

    std::string minText;
    std::string maxText;
    std::int32_t param;
    std::int32_t cc = -1;
};

} // namespace plimo::midi_cc
