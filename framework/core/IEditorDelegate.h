// The editor's side of a plug-in instance: the parameter objects, editor messages and the editor callables.
#pragma once

#include "framework/core/IParam.h"
#include "framework/core/ParamChangeSource.h"

#include <functional>
#include <memory>
#include <vector>

namespace iplug {

namespace igraphics {
class IControl;
class IGraphics;
class IPopupMenu;
} // namespace igraphics

// Owns the parameter objects, so an editor that only knows its delegate reaches them.
class IEditorDelegate {
public:
    // Creates nParams uninitialised parameter objects (main thread).
    explicit IEditorDelegate(int nParams);
    virtual ~IEditorDelegate();

    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;

    int NParams() const { return static_cast<int>(mParams.size()); }
    // nullptr for an index outside 0..NParams()-1. Any thread.
    IParam* GetParam(int paramIdx) { return validIdx(paramIdx) ? mParams[paramIdx].get() : nullptr; }
    const IParam* GetParam(int paramIdx) const {
        return validIdx(paramIdx) ? mParams[paramIdx].get() : nullptr;
    }

    // Editor-side parameter hook, called after OnParamChange by the reset report, state restores and
    // the plug-in's own edits; thread of the change (also the audio thread). Default: nothing.
    virtual void OnParamChangeUI(int paramIdx, ParamChangeSource source = kUnknown);

    // An editor message (tag, control tag, data), delivered synchronously; editor thread.
    // Answers whether it was handled. Default: false.
    virtual bool HandleUIMessage(int msgTag, int ctrlTag, int dataSize, const void* pData);

    // Editor -> plug-in. Editor thread. An editor control starts, moves and ends a gesture on a
    // parameter; the plug-in side (IPlugAPIBase) sets the value and tells the host. Default: nothing.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx);
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx);
    // A control sends a message to the plug-in; editor thread. Default: HandleUIMessage, synchronously.
    virtual void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData);

    // Plug-in -> editor: a parameter changed outside the editor. Editor thread (changes made on other
    // threads arrive through IPlugAPIBase::SendParameterValueFromAPI and the idle tick). The graphics
    // delegate moves the controls bound to it. Default: nothing.
    virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

    // The right-click menu of control (bound to paramIdx) shown in the host's own context menu at
    // (x, y) in window pixels; the host reports a choice to the control later. Answers whether the host
    // showed it; false lets the editor show its own popup. Editor thread. Default: false.
    virtual bool ShowHostContextMenu(igraphics::IControl& control, int paramIdx,
                                     const igraphics::IPopupMenu& menu, float x, float y);

    // The scale the make-graphics callable gives the next context (a restored scale waiting for the
    // editor), so a host can be told the size before the editor opens. Editor thread. Default: 1.
    virtual float NextEditorScale() const;

    // The editor opened / closed; editor thread. Default: nothing.
    virtual void OnUIOpen();
    virtual void OnUIClose();

    // The open editor's graphics context, nullptr while no editor is open. Editor thread only: the
    // context and its controls must not be touched from any other thread.
    igraphics::IGraphics* GetUI() const { return mGraphics; }
    // The editor window opened with this context (owned by the window), then OnUIOpen. Editor thread.
    void OpenUI(igraphics::IGraphics* ui);
    // The editor window is closing: OnUIClose while the context still exists, then no context. Editor thread.
    void CloseUI();

    // Stored callables, set by the plug-in's constructor and called on the editor thread when the editor
    // opens: the first makes the graphics context (the framework owns what it returns), the second lays
    // out the controls on it.
    std::function<igraphics::IGraphics*()> mMakeGraphicsFunc;
    std::function<void(igraphics::IGraphics*)> mLayoutFunc;

private:
    bool validIdx(int paramIdx) const { return paramIdx >= 0 && paramIdx < NParams(); }

    std::vector<std::unique_ptr<IParam>> mParams;
    igraphics::IGraphics* mGraphics = nullptr;
};

} // namespace iplug
