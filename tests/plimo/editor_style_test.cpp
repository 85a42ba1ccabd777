// The editor's styles and text records, field by field.
#include "plimo/EditorStyle.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace iplug::igraphics;

namespace {

// One expectation per text record: a label for failure traces, the record itself, and the
// foreground colour and two alignments it should carry. Every other field is checked as common to
// all records.
struct TextRow {
    const char* name;
    IText text;
    IColor color;
    EAlign align;
    EVAlign valign;
};

// Font, size, text-entry colours and angle are fixed here, so all text records must share them.
// Only the foreground colour and the two alignments vary from call to call.
void expectText(const IText& t, const IColor& color, EAlign align, EVAlign valign) {
    EXPECT_STREQ(t.mFont, "RobotoMono-Regular.ttf");
    EXPECT_EQ(t.mSize, 16.f);
    EXPECT_EQ(t.mFGColor, color);
    EXPECT_EQ(t.mTextEntryBGColor, IColor(255, 255, 255, 255));
    EXPECT_EQ(t.mTextEntryFGColor, IColor(255, 0, 0, 0));
    EXPECT_EQ(t.mAngle, 0.f);
    EXPECT_EQ(t.mAlign, align);
    EXPECT_EQ(t.mVAlign, valign);
}

TEST(EditorStyle, BaseStyle) {
    const IVStyle s = plimo::makeStyle();
    EXPECT_TRUE(s.hideCursor && s.showLabel && s.showValue && s.drawFrame);
    EXPECT_FALSE(s.drawShadows || s.emboss);
    EXPECT_EQ(s.roundness, 0.f);
    EXPECT_EQ(s.frameThickness, 1.f);
    EXPECT_EQ(s.shadowOffset, 3.f);
    EXPECT_EQ(s.widgetFrac, 1.f);
    EXPECT_EQ(s.angle, 0.f);
    // Expected colorSpec in slot order. The loop below compares kNumVColors slots, so this array
    // must hold at least that many entries.
    const IColor colors[] = {{0, 0, 0, 0},         {0, 0, 0, 0},         {255, 82, 61, 142},
                             {255, 240, 240, 240}, {255, 100, 100, 100}, {60, 0, 0, 0},
                             {255, 240, 240, 240}, {255, 0, 255, 0},     {255, 0, 0, 255}};
    for (int i = 0; i < kNumVColors; ++i) EXPECT_EQ(s.colorSpec[i], colors[i]) << "slot " << i;
    expectText(s.labelText, {255, 255, 255, 255}, EAlign::Center, EVAlign::Bottom);
    // The value text must equal the label text field for field, so the one expectText call above
    // covers both.
    EXPECT_EQ(s.valueText, s.labelText);
}

// Each derived style is compared with the base after only its intended overrides are applied
// through the With... builders, so any other difference in the checked fields fails.
TEST(EditorStyle, DerivedStylesDifferFromTheBaseOnlyWhereTheyShould) {
    const plimo::EditorStyles e = plimo::makeEditorStyles();
    const IVStyle base = plimo::makeStyle();
    struct Row {
        const char* name;
        IVStyle style;
        IVStyle expected;
    } rows[] = {
        {"knob", e.knobStyle, base},
        {"switch", e.switchStyle, base.WithColor(kFR, {0, 0, 0, 0}).WithShowLabel(false)},
        {"order slider", e.orderSliderStyle, base.WithColor(kFR, {0, 0, 0, 0}).WithHideCursor(false)},
        {"small knob", e.smallKnobStyle, base.WithShowValue(false)},
        {"info button", e.infoButtonStyle,
         base.WithColor(kFR, {0, 0, 0, 0})
             .WithLabelText(plimo::kTextLight16.WithAlign(EAlign::Center).WithVAlign(EVAlign::Middle))},
    };
    // Only the flags, colours and texts are compared here. Geometry such as roundness or
    // frameThickness is not checked for the derived styles.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.style.hideCursor, r.expected.hideCursor);
        EXPECT_EQ(r.style.showLabel, r.expected.showLabel);
        EXPECT_EQ(r.style.showValue, r.expected.showValue);
        EXPECT_EQ(r.style.drawFrame, r.expected.drawFrame);
        EXPECT_EQ(r.style.colorSpec, r.expected.colorSpec);
        EXPECT_EQ(r.style.labelText, r.expected.labelText);
        EXPECT_EQ(r.style.valueText, r.expected.valueText);
    }
    // The info button label keeps the light colour of kTextLight16 while its alignment changes to
    // centred and middle.
    expectText(e.infoButtonStyle.labelText, {255, 240, 240, 240}, EAlign::Center, EVAlign::Middle);
}

TEST(EditorStyle, TextRecordsAndBackground) {
    // The about-row text comes from the EditorStyles bundle rather than a constant, but it goes
    // through the same checks as the fixed records.
    const TextRow rows[] = {
        {"kTextLight16", plimo::kTextLight16, {255, 240, 240, 240}, EAlign::Near, EVAlign::Bottom},
        {"kTextWhite16", plimo::kTextWhite16, {255, 255, 255, 255}, EAlign::Center, EVAlign::Bottom},
        {"aboutRowText",
         plimo::makeEditorStyles().aboutRowText,
         {255, 240, 240, 240},
         EAlign::Near,
         EVAlign::Middle},
    };
    for (const TextRow& r : rows) {
        SCOPED_TRACE(r.name);
        expectText(r.text, r.color, r.align, r.valign);
    }
    EXPECT_EQ(plimo::kBackgroundColor, IColor(255, 60, 60, 60));
}

} // namespace
