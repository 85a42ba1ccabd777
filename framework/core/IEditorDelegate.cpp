/*
 * Supplies no-op or pass-through defaults for the editor hooks and keeps the open graphics
 * context. OpenUI and CloseUI pair OnUIOpen with OnUIClose around that context.
 */
#include "framework/core/IEditorDelegate.h"

#include <algorithm>

namespace iplug {

IEditorDelegate::IEditorDelegate(int nParams) {
    // A negative count is treated as zero, so the delegate then owns no parameters and every
    // GetParam answers nullptr.
    const int n = std::max(nParams, 0);
    mParams.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

void IEditorDelegate::OnParamChangeUI(int, ParamChangeSource) {}

bool IEditorDelegate::HandleUIMessage(int, int, int, const void*) { return false; }

void IEditorDelegate::BeginInformHostOfParamChangeFromUI(int) {}

void IEditorDelegate::SendParameterValueFromUI(int, double) {}

void IEditorDelegate::EndInformHostOfParamChangeFromUI(int) {}

void IEditorDelegate::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData) {
    HandleUIMessage(msgTag, ctrlTag, dataSize, pData);
}

void IEditorDelegate::SendParameterValueFromDelegate(int, double, bool) {}

bool IEditorDelegate::ShowHostContextMenu(igraphics::IControl&, int, const igraphics::IPopupMenu&, float,
                                          float) {
    return false;
}

float IEditorDelegate::NextEditorScale() const { return 1.f; }

void IEditorDelegate::OnUIOpen() {}

void IEditorDelegate::OnUIClose() {}

void IEditorDelegate::OpenUI(igraphics::IGraphics* ui) {
    // Closing first gives a context that is still open its OnUIClose before it is replaced;
    // passing nullptr therefore just closes.
    if (mGraphics) CloseUI();
    mGraphics = ui;
    if (mGraphics) OnUIOpen();
}

void IEditorDelegate::CloseUI() {
    // Repeated or unmatched closes do nothing, so OnUIClose never runs without an open context.
    if (!mGraphics) return;
    OnUIClose();
    mGraphics = nullptr;
}

} // namespace iplug
