// The editor side of Vesk: layout hook, make-graphics, refresh, scale, order and mix-mode visibility,
// host information.
#include "framework/graphics/ITextControl.h"
#include "plog/Log.h"
#include "plugin/EditorLayout.h"
#include "plugin/Vesk.h"

#include <algorithm>
#include <string>

using namespace iplug::igraphics;

void Vesk::initializeLayout() {
    mLayoutFunc = [this](IGraphics* ui) { buildEditorLayout(this, ui); };
}

float Vesk::NextEditorScale() const {
    // a restored scale within the editor's limits
    if (!uiScalePending.load()) return 1.0f;
    const float restored = uiScale.load();
    return restored >= IGraphics::kMinScale ? std::min(restored, IGraphics::kMaxScale) : IGraphics::kMinScale;
}

IGraphics* Vesk::createEditorGraphics() {
    editorThread.store(std::this_thread::get_id());
    const float scale = NextEditorScale();
    // the editor shows a restored scale, and that is the scale saved from now on
    if (uiScalePending.exchange(false)) uiScale.store(scale);
    auto* ui = new IGraphics(kEditorWidth, kEditorHeight, scale, this);
    // a decorated control that goes away while the editor stays open is no learn target any more
    ui->SetControlRemovedHandler([this](IControl& c) {
        if (auto* target = dynamic_cast<plimo::midi_cc::IControllable*>(&c)) ccMediator.ForgetControl(target);
    });
    return ui;
}

void Vesk::refreshUI() {
    if (std::this_thread::get_id() != editorThread.load()) {
        editorRefreshDeferred.store(true, std::memory_order_release);
        return;
    }
    setPendingUIScale();
    updateLayoutForOrder(GetParam(ParamOrder)->Int());
    updateLayoutForMixMode(static_cast<MixMode>(GetParam(ParamMixMode)->Int()));
    updateHostInfoUI();
}

void Vesk::setPendingUIScale() {
    if (!uiScalePending.load()) return;
    IGraphics* ui = GetUI();
    if (!ui) return;
    PLOGD << "setting UI scale " << uiScale.load();
    // as a corner drag: the host's window follows, and uiScale holds the scale shown
    ui->Resize(kEditorWidth, kEditorHeight, uiScale.load(), true);
    uiScale.store(ui->GetDrawScale());
    uiScalePending.store(false);
}

bool Vesk::updateLayoutForOrder(int ord) {
    IGraphics* ui = GetUI();
    if (!ui) return false;
    // marked dirty only when its enabling changes
    if (IControl* c = ui->GetControlWithParamIdx(ParamDebrick)) c->SetDisabled(ord < 1);
    return true;
}

bool Vesk::updateLayoutForMixMode(MixMode mode) {
    IGraphics* ui = GetUI();
    if (!ui) return false;
    // a control shown or hidden is marked dirty, so its area is drawn again with what lies beneath
    ui->ForControlInGroup("joint mix", [mode](IControl& c) { c.Hide(mode != MixMode::Joint); });
    ui->ForControlInGroup("separate mix", [mode](IControl& c) { c.Hide(mode != MixMode::Separate); });
    return true;
}

bool Vesk::updateHostInfoUI() {
    IGraphics* ui = GetUI();
    if (!ui) return false;
    const auto changes = hostInfo.takeChanges();
    if (changes.sampleRateChanged || changes.bufSizeChanged) {
        hostInfoDisplay.sampleRate = changes.sampleRate;
        hostInfoDisplay.bufSize = changes.bufSize;
        hostInfoDisplay.taken = true;
        if (auto* row = dynamic_cast<ITextControl*>(ui->GetControlWithTag(kCtrlTagHostSummary)))
            row->SetStr(hostSummaryText());
    }
    return true;
}

std::string Vesk::hostSummaryText() const {
    if (!hostInfoDisplay.taken) return "no info";
    return "sr " + std::to_string(hostInfoDisplay.sampleRate) + " buf size " +
           std::to_string(hostInfoDisplay.bufSize);
}
