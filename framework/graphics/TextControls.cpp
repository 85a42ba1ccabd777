/*
 * Paints three text controls: a plain label, a clickable address and a caption that shows a
 * parameter's value. Each one fills its bounds with the background colour and draws its text on
 * top at the control's blend. The address and caption controls take the mouse; the plain label
 * does not. The caption offers a popup menu of the parameter's display texts when it has any, and
 * a text prompt otherwise. The chosen entry's value goes back as a user edit.
 */
#include "framework/core/IParam.h"
#include "framework/graphics/ICaptionControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IURLControl.h"

#include <cmath>

namespace iplug::igraphics {

// ---------------------------------------------------------------- ITextControl

ITextControl::ITextControl(const IRECT& bounds, const std::string& str, const IText& text,
                           const IColor& bgColor)
    : IControl(bounds), mStr(str), mText(text), mBGColor(bgColor) {
    // A label takes no pointer events, so clicks reach whatever lies beneath it.
    SetIgnoreMouse(true);
}

void ITextControl::SetStr(const std::string& str) {
    // An unchanged string does not mark the control dirty, so no redraw is asked for.
    if (str == mStr) return;
    mStr = str;
    SetDirty();
}

void ITextControl::PaintControl(IDrawBackend& g) {
    g.FillRect(mBGColor, mRECT, GetBlend());
    g.DrawText(mText, mStr.c_str(), mRECT, GetBlend());
}

// ---------------------------------------------------------------- IURLControl

IURLControl::IURLControl(const IRECT& bounds, const std::string& label, const std::string& url,
                         const IText& text, const IColor& bgColor, const IColor& mouseOverColor,
                         const IColor& clickedColor)
    : ITextControl(bounds, label, text, bgColor),
      mURL(url),
      mMouseOverColor(mouseOverColor),
      mClickedColor(clickedColor) {
    SetIgnoreMouse(false);
}

void IURLControl::PaintControl(IDrawBackend& g) {
    // The clicked colour wins over the hover colour, which wins over the text's own colour.
    const IColor& c = mClicked ? mClickedColor : GetMouseIsOver() ? mMouseOverColor : mText.mFGColor;
    g.FillRect(mBGColor, mRECT, GetBlend());
    g.DrawText(mText.WithFGColor(c), mStr.c_str(), mRECT, GetBlend());
}

void IURLControl::OnMouseDown(float, float, const IMouseMod&) {
    // Without a UI the address is not opened, but the control still marks itself clicked and
    // redraws.
    if (GetUI()) GetUI()->OpenURL(mURL);
    mClicked = true;
    SetDirty();
}

// ---------------------------------------------------------------- ICaptionControl

ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text, const IColor& bgColor,
                                 bool showParamLabel)
    : ITextControl(bounds, "", text, bgColor), mShowParamLabel(showParamLabel) {
    SetParamIdx(paramIdx);
    SetIgnoreMouse(false);
}

std::string ICaptionControl::CaptionText() const {
    std::string s = GetValueText();
    // The label is appended after a space only when asked for and non-empty: value "3.5" with
    // label "dB" gives "3.5 dB".
    if (const IParam* p = GetParam(); p && mShowParamLabel && *p->GetLabel())
        s += std::string(" ") + p->GetLabel();
    return s;
}

void ICaptionControl::PaintControl(IDrawBackend& g) {
    g.FillRect(mBGColor, mRECT, GetBlend());
    g.DrawText(mText, CaptionText().c_str(), mRECT, GetBlend());
}

void ICaptionControl::OnMouseDown(float, float, const IMouseMod&) {
    const IParam* p = GetParam();
    if (!p || !GetUI()) return;
    // A parameter with no display texts is edited by typing a value rather than from a menu.
    if (p->GetNDisplayTexts() == 0) {
        PromptUserInput(mRECT, mText);
        return;
    }
    mMenu.Clear();
    // This is the current value in parameter units. It is compared exactly with each entry's value
    // to decide which entry gets the check mark.
    const double current = p->FromNormalized(GetValue());
    for (int i = 0; i < p->GetNDisplayTexts(); ++i) {
        double v = 0.0;
        const char* t = p->GetDisplayTextAtIdx(i, &v);
        // A null display text becomes an empty entry, so menu indices stay aligned with display
        // text indices.
        mMenu.AddItem(t ? t : "", v == current ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
    }
    GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
}

void ICaptionControl::OnPopupMenuSelection(IPopupMenu* chosen, int valIdx) {
    const IParam* p = GetParam(valIdx);
    if (!chosen || !p) return;
    double v = 0.0;
    // The chosen index maps back to a display text's value; an index with no text leaves the
    // parameter unchanged.
    if (p->GetDisplayTextAtIdx(chosen->GetChosenItemIdx(), &v))
        SetValueFromUserInput(p->ToNormalized(v), valIdx);
}

} // namespace iplug::igraphics
