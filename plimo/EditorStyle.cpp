/*
 * Builds the editor's shared text records and control styles. Every text goes through editorText,
 * so all of them share one size, font and bottom alignment, and only colour and horizontal
 * alignment vary. makeEditorStyles derives each control style from a fresh makeStyle() result,
 * changing only what that control needs.
 */
#include "plimo/EditorStyle.h"

namespace plimo {

using namespace iplug::igraphics;

namespace {
// Size 16, no angle; the last two colours are fixed and the same for every text built here.
IText editorText(const IColor& color, EAlign align) {
    return IText(16.f, color, kEditorFont, align, EVAlign::Bottom, 0.f, IColor(255, 255, 255, 255),
                 IColor(255, 0, 0, 0));
}
} // namespace

const IText kTextLight16 = editorText(IColor(255, 240, 240, 240), EAlign::Near);
const IText kTextWhite16 = editorText(IColor(255, 255, 255, 255), EAlign::Center);

IVStyle makeStyle() {
    IVStyle s;
    s.hideCursor = true;
    s.showLabel = true;
    s.showValue = true;
    s.drawFrame = true;
    s.drawShadows = false;
    s.emboss = false;
    s.roundness = 0.f;
    s.frameThickness = 1.f;
    s.shadowOffset = 3.f;
    s.widgetFrac = 1.f;
    s.angle = 0.f;
    s.colorSpec = {
        IColor(0, 0, 0, 0),         IColor(0, 0, 0, 0),         IColor::FromHSLA(0.71f, 0.4f, 0.4f, 1.0f),
        IColor(255, 240, 240, 240), IColor(255, 100, 100, 100), IColor(60, 0, 0, 0),
        IColor(255, 240, 240, 240), IColor(255, 0, 255, 0),     IColor(255, 0, 0, 255)};
    s.labelText = editorText(IColor(255, 255, 255, 255), EAlign::Center);
    // The value text is a copy of the label text, so both are white, 16 and centred.
    s.valueText = s.labelText;
    return s;
}

EditorStyles makeEditorStyles() {
    EditorStyles e;
    e.knobStyle = makeStyle();
    // Each With call returns a changed copy, so the base style from makeStyle() stays as it is.
    e.switchStyle = makeStyle().WithColor(kFR, COLOR_TRANSPARENT).WithShowLabel(false);
    e.orderSliderStyle = makeStyle().WithColor(kFR, COLOR_TRANSPARENT).WithHideCursor(false);
    e.smallKnobStyle = makeStyle().WithShowValue(false);
    // This copies knobStyle, so it must come after knobStyle is assigned above.
    e.infoButtonStyle =
        e.knobStyle.WithColor(kFR, COLOR_TRANSPARENT)
            .WithLabelText(kTextLight16.WithAlign(EAlign::Center).WithVAlign(EVAlign::Middle));
    // Keeps the light colour and left (near) alignment of kTextLight16 and centres the text
    // vertically.
    e.aboutRowText = kTextLight16.WithVAlign(EVAlign::Middle);
    return e;
}

} // namespace plimo
