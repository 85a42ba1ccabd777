// An editor control: bounds, value slots bound to parameters, drawing, mouse and key hooks, animation.
#pragma once

#include "framework/graphics/IMouseMod.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/IText.h"

#include <functional>
#include <string>
#include <vector>

namespace iplug {
class IParam;
}

namespace iplug::igraphics {

inline constexpr int kNoParameter = -1;
inline constexpr int kNoTag = -1;
// Blend weight of a disabled control.
inline constexpr float kDisabledBlend = 0.25f;

class IControl;
class IDrawBackend;
class IGraphics;
class IPopupMenu;
struct IKeyPress;

using IActionFunction = std::function<void(IControl*)>;
using IAnimationFunction = std::function<void(IControl*)>;

// Each value slot holds the index of the parameter it shows (kNoParameter for none) and a normalised
// value. Controls live on the editor thread only; values from other threads reach them at the idle tick.
class IControl {
public:
    // A control with nVals value slots (at least one), the first bound to paramIdx, with no bounds.
    explicit IControl(int paramIdx = kNoParameter, int nVals = 1);
    // A control on bounds (a non-finite or inverted rectangle becomes an empty one, with a warning).
    explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
    virtual ~IControl();

    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // --- value slots
    int NVals() const { return static_cast<int>(mVals.size()); }
    // kNoParameter for a slot index outside 0..NVals()-1.
    int GetParamIdx(int valIdx = 0) const;
    void SetParamIdx(int paramIdx, int valIdx = 0);
    // True when one of the slots shows paramIdx.
    bool LinkedToParam(int paramIdx) const;
    // 0.0 for a slot index outside 0..NVals()-1.
    double GetValue(int valIdx = 0) const;
    // Sets slot valIdx (clamped to 0..1; NaN and a bad slot are ignored) and marks the control dirty.
    void SetValue(double normalized, int valIdx = 0);

    // The plug-in side sets slot valIdx to a normalised value and marks the control for redrawing;
    // ignored while the mouse holds the control (the user's gesture wins over the host's echo of it).
    virtual void SetValueFromDelegate(double normalized, int valIdx = 0);
    // The user set slot valIdx: the value (snapped to the parameter's steps) goes to the plug-in as an
    // editor edit, then the action function runs.
    virtual void SetValueFromUserInput(double normalized, int valIdx = 0);

    // The parameter of slot valIdx, nullptr when none or not attached.
    const IParam* GetParam(int valIdx = 0) const;
    // Display text of slot valIdx's value; empty without a parameter.
    std::string GetValueText(int valIdx = 0) const;

    // --- bounds
    const IRECT& GetRECT() const { return mRECT; }
    const IRECT& GetTargetRECT() const { return mTargetRECT; }
    // Sets both rectangles, clears the mouse-over state and runs BoundsChanged.
    void SetTargetAndDrawRECTs(const IRECT& bounds);
    void SetRECT(const IRECT& bounds);
    void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
    // Where its last drawing landed, on whole device pixels (it may reach past the rectangle); empty
    // before its first drawing and while the back end cannot measure. The context keeps it.
    const IRECT& GetDrawnRECT() const { return mDrawnRECT; }
    void SetDrawnRECT(const IRECT& drawn) { mDrawnRECT = drawn; }
    // Whether (x, y) hits the control's target rectangle.
    virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }

    // --- state
    bool IsDirty() const { return mDirty; }
    void SetDirty(bool dirty = true) { mDirty = dirty; }
    bool IsHidden() const { return mHide; }
    // Hidden: not drawn and no mouse. Marks the control dirty when that changes.
    virtual void Hide(bool hide);
    bool IsDisabled() const { return mDisabled; }
    // Disabled: drawn at blend 0.25 and no mouse. Marks the control dirty when that changes.
    virtual void SetDisabled(bool disable);
    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetMouseIsOver() const { return mMouseIsOver; }
    void SetMouseIsOver(bool over) { mMouseIsOver = over; }
    // Blend weight of the drawing: 0.25 while disabled, else the weight set (1.0 unless faded).
    float GetBlend() const { return mDisabled ? kDisabledBlend : mBlend; }
    void SetBlend(float weight) { mBlend = weight; }

    const std::string& GetTooltip() const { return mTooltip; }
    void SetTooltip(const std::string& text) { mTooltip = text; }

    int GetTag() const { return mTag; }
    const std::string& GetGroup() const { return mGroup; }
    IControl* GetParent() const { return mParent; }
    void SetParent(IControl* parent) { mParent = parent; }

    // --- the graphics context (set when attached)
    IGraphics* GetUI() const { return mGraphics; }
    void SetUI(IGraphics* ui, int tag, const std::string& group);

    // --- actions and animation
    void SetActionFunction(IActionFunction f) { mActionFunc = std::move(f); }
    void SetAnimationEndActionFunction(IActionFunction f) { mAnimationEndActionFunc = std::move(f); }
    // Starts an animation of durationMs on the context's draw clock; f runs at every frame until it
    // calls OnEndAnimation.
    void SetAnimation(IAnimationFunction f, double durationMs);
    bool IsAnimating() const { return static_cast<bool>(mAnimationFunc); }
    // Elapsed share of the animation (may exceed 1); 0 without one.
    double GetAnimationProgress() const;
    // Ends the animation and runs the animation-end action.
    virtual void OnEndAnimation();
    // The context's frame: runs the animation function.
    void Animate();

    // --- hooks (editor thread)
    // The rectangle was set or the editor was resized. Default: nothing.
    virtual void BoundsChanged() {}
    // Attached to a context. Default: BoundsChanged.
    virtual void OnAttached() { BoundsChanged(); }
    // Draws the control.
    virtual void PaintControl(IDrawBackend&) {}
    virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
    virtual void OnMouseUp(float, float, const IMouseMod&) {}
    virtual void OnMouseDrag(float, float, float, float, const IMouseMod&) {}
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    virtual void OnMouseOut();
    // The mouse wheel turned d steps (positive: away from the user) over the control. Default: nothing.
    virtual void OnMouseWheel(float, float, const IMouseMod&, float) {}
    // Answers whether the key was used. Default: not used.
    virtual bool OnKeyDown(float, float, const IKeyPress&) { return false; }
    // Fills the context menu of a right click; default: nothing.
    virtual void fillContextMenu(IPopupMenu&) {}
    // An entry of that menu was chosen (its position in the menu that holds it) or the menu closed
    // without a choice (-1). Default: nothing.
    virtual void onContextMenuChoice(int) {}
    // A popup menu this control opened closed; chosen is the menu holding the chosen entry, or nullptr.
    virtual void OnPopupMenuSelection(IPopupMenu* chosen, int valIdx);
    // The text entry this control opened was committed with str: the parameter's text-to-value sets
    // the value; text that means nothing leaves it.
    virtual void OnTextEntryCompletion(const char* str, int valIdx);

    // Opens the text entry for slot valIdx's parameter on rect with text style text.
    void PromptUserInput(const IRECT& rect, const IText& text, int valIdx = 0);

protected:
    IRECT mRECT;
    IRECT mTargetRECT;

private:
    IRECT mDrawnRECT;
    struct Val {
        int paramIdx = kNoParameter;
        double value = 0.0;
    };
    bool validSlot(int valIdx) const { return valIdx >= 0 && valIdx < NVals(); }

    std::vector<Val> mVals;
    IGraphics* mGraphics = nullptr;
    IControl* mParent = nullptr;
    int mTag = kNoTag;
    std::string mGroup;
    std::string mTooltip;
    bool mDirty = true;
    bool mHide = false;
    bool mDisabled = false;
    bool mIgnoreMouse = false;
    bool mMouseIsOver = false;
    float mBlend = 1.f;
    IActionFunction mActionFunc;
    IActionFunction mAnimationEndActionFunc;
    IAnimationFunction mAnimationFunc;
    double mAnimationStartMs = 0.0;
    double mAnimationDurationMs = 0.0;
};

} // namespace iplug::igraphics
