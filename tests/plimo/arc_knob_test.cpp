// The arc knob's drawing calls, read from the recording back end.
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/RecordingBackend.h"
#include "plimo/ArcKnob.h"
#include "plimo/EditorStyle.h"

#include <gtest/gtest.h>

using namespace iplug::igraphics;
using Kind = RecordingBackend::Kind;

namespace {

// A style without label and value, so the widget rectangle is the knob's rectangle.
IVStyle bareStyle() { return plimo::makeStyle().WithShowLabel(false).WithShowValue(false); }

// Paints only the widget part of the knob into a fresh recording back end, whose frame is 1000 by
// 1000 at scale 1, and returns the calls in the order they were made.
std::vector<RecordingBackend::Call> widgetCalls(plimo::ArcKnob& knob) {
    RecordingBackend rec;
    rec.BeginFrame(IRECT(0, 0, 1000, 1000), 1.f);
    knob.PaintWidget(rec);
    return rec.calls;
}

// anchorT, endT and pointerT are passed to the knob as its three thickness arguments; t and a are
// the ring thickness and angle the case expects to see drawn.
struct Case {
    const char* name;
    IRECT rect;
    float anchorT, endT, pointerT;
    double value;
    float t;                 // ring thickness
    float a;                 // current angle
    std::vector<Kind> kinds; // calls in order
};

TEST(ArcKnob, RingThicknessArcsTicksAndPointer) {
    const std::vector<Kind> full = {Kind::Arc, Kind::RadialLine, Kind::RadialLine,
                                    Kind::Arc, Kind::RadialLine, Kind::RadialLine};
    const std::vector<Kind> atAnchor = {Kind::Arc, Kind::RadialLine, Kind::RadialLine, Kind::RadialLine,
                                        Kind::RadialLine};
    // Each expected thickness follows from the value: at 0.5 it is 25 + (6 - 25) * 0.5 = 15.5 and
    // the angle is -135 + 0.5 * 270 = 0. The 40 by 60 widget has a 20-pixel radius and expects
    // 19.5, not 25. The case with pointer thickness 0 drops the last two radial lines.
    const Case cases[] = {
        {"value 0", IRECT(0, 0, 200, 200), 25, 6, 2, 0.0, 25.f, -135.f, atAnchor},
        {"value 1", IRECT(0, 0, 200, 200), 25, 6, 2, 1.0, 6.f, 135.f, full},
        {"value 0.5", IRECT(0, 0, 200, 200), 25, 6, 2, 0.5, 15.5f, 0.f, full},
        {"40-pixel widget", IRECT(0, 0, 40, 60), 25, 25, 2, 0.0, 19.5f, -135.f, atAnchor},
        {"pointer 0",
         IRECT(0, 0, 200, 200),
         25,
         2,
         0,
         0.5,
         13.5f,
         0.f,
         {Kind::Arc, Kind::RadialLine, Kind::RadialLine, Kind::Arc}},
    };
    const IVStyle style = bareStyle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -135, 135 and -135 are the start, end and anchor angles, and 0 is the centreArc setting,
        // so the arc rectangle stays unshifted.
        plimo::ArcKnob knob(c.rect, kNoParameter, "", style, c.anchorT, c.endT, c.pointerT, -135, 135, -135,
                            0, 4);
        knob.SetValueFromDelegate(c.value);
        const auto calls = widgetCalls(knob);
        std::vector<Kind> kinds;
        for (const auto& call : calls) kinds.push_back(call.kind);
        ASSERT_EQ(kinds, c.kinds);
        // The outer radius is half the shorter side: 100 for the 200 by 200 cases and 20 for the
        // 40 by 60 widget.
        const float u = std::min(c.rect.W(), c.rect.H()) * 0.5f;
        const float cx = c.rect.MW(), cy = c.rect.MH();
        // the track
        EXPECT_EQ(calls[0].args, (std::vector<float>{cx, cy, u - c.t * 0.5f, -135, 135, c.t}));
        EXPECT_EQ(calls[0].color, style.GetColor(kSH));
        // end ticks from the inner to the outer edge
        EXPECT_EQ(calls[1].args, (std::vector<float>{cx, cy, -135, u - c.t, u, 2.5f}));
        EXPECT_EQ(calls[2].args, (std::vector<float>{cx, cy, 135, u - c.t, u, 2.5f}));
        // The value arc is optional, so the index of the following calls depends on whether it was
        // drawn.
        std::size_t i = 3;
        // At the anchor angle there is no value arc, which is why the atAnchor list has only one
        // Arc.
        if (c.a != -135.f) {
            EXPECT_EQ(calls[i].args, (std::vector<float>{cx, cy, u - c.t * 0.5f, -135, c.a, c.t}));
            EXPECT_EQ(calls[i].color, style.GetColor(kX1));
            ++i;
        }
        // A pointer thickness of 0 draws neither the anchor tick nor the pointer line.
        if (c.pointerT > 0) {
            EXPECT_EQ(calls[i].args, (std::vector<float>{cx, cy, -135, u - c.t, u, 2.5f}));    // anchor tick
            EXPECT_EQ(calls[i + 1].args, (std::vector<float>{cx, cy, c.a, u - c.t, u, 2.5f})); // pointer
            EXPECT_EQ(calls[i + 1].color, style.GetColor(kFR));
        }
        // An enabled control draws every call at full blend.
        for (const auto& call : calls) EXPECT_EQ(call.blend, 1.f);
    }
}

// With centreArc set to 1, the arc rectangle moves down by the given shift while its left and
// right edges stay put. With 0 it does not move at all.
TEST(ArcKnob, CentringShiftsTheArcRectangle) {
    struct Shift {
        float centreArc, start, end, anchor;
        float shift;
    } shifts[] = {
        {1, -135, 135, -135, 5.857864f}, // 0.0732233 x 80
        {0, -135, 135, -135, 0.f},
        {1, 30, 90, 30, 0.4330127f * 40.f}, // same sign: f = 1 - cos 30
    };
    for (const Shift& s : shifts) {
        plimo::ArcKnob knob(IRECT(0, 0, 80, 100), kNoParameter, "", bareStyle(), 25, 6, 2, s.start, s.end,
                            s.anchor, s.centreArc, 4);
        // The arc rectangle is computed lazily: construction marks it dirty, and the first paint
        // computes it and clears the flag.
        EXPECT_TRUE(knob.arcRectDirty);
        widgetCalls(knob);
        EXPECT_FALSE(knob.arcRectDirty);
        EXPECT_NEAR(knob.arcRect.T, s.shift, 1e-4);
        EXPECT_NEAR(knob.arcRect.B, 100 + s.shift, 1e-4);
        EXPECT_EQ(knob.arcRect.L, 0.f);
        EXPECT_EQ(knob.arcRect.R, 80.f);
        // Setting the rectangles again marks the arc rectangle dirty, so the next paint computes
        // it again.
        knob.SetTargetAndDrawRECTs(IRECT(0, 0, 80, 100)); // BoundsChanged marks it for recomputing
        EXPECT_TRUE(knob.arcRectDirty);
    }
}

// Drawing the whole UI shows the order: first the background fill over the full control rectangle,
// then the label in its bounds, and only after that the widget and value.
TEST(ArcKnob, PaintsBackgroundLabelWidgetAndValueAtTheControlsBlend) {
    IGraphics ui(620, 170);
    const IVStyle style = plimo::makeStyle();
    auto* knob = ui.AttachControl(std::make_unique<plimo::ArcKnob>(
        IRECT(197, 22, 286.75, 148), kNoParameter, "comp", style, 25, 6, 2, -135, 135, -135, 1, 4));
    // Disabling the control is what makes every recorded call below use a blend of 0.25.
    knob->SetDisabled(true);
    RecordingBackend rec;
    ui.DrawAll(rec);
    ASSERT_GE(rec.calls.size(), 7u);
    EXPECT_EQ(rec.calls[0].kind, Kind::FillRect);
    EXPECT_EQ(rec.calls[0].color, style.GetColor(kBG));
    EXPECT_EQ(rec.calls[0].rect, knob->GetRECT());
    EXPECT_EQ(rec.calls[1].kind, Kind::Text);
    EXPECT_EQ(rec.calls[1].str, "comp");
    EXPECT_EQ(rec.calls[1].rect, knob->GetLabelBounds());
    for (const auto& call : rec.calls) EXPECT_EQ(call.blend, 0.25f);
}

} // namespace
