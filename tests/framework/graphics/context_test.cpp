// The graphics context as the editor relies on it: tags, groups, resize, hide and disable, dirty
// regions, animations, mouse and key dispatch, context menus, text entry and tooltips.
#include "framework/graphics/IAboutBoxControl.h"
#include "framework/graphics/ICaptionControl.h"
#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IPanelControl.h"
#include "framework/graphics/ITextControl.h"
#include "framework/graphics/IVButtonControl.h"
#include "framework/graphics/IVKnobControl.h"
#include "framework/graphics/IVSliderControl.h"
#include "framework/graphics/IVSwitchControl.h"
#include "framework/graphics/RecordingBackend.h"
#include "tests/framework/graphics/support/TestDelegate.h"
#include "tests/plimo/midi_cc/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace iplug::igraphics;
using graphics_test::TestDelegate;

namespace {

// A control that records what reaches it.
class Probe : public IControl {
public:
    explicit Probe(const IRECT& r, int param = kNoParameter) : IControl(r, param) {}
    void BoundsChanged() override { ++boundsChanged; }
    // Fills its own rectangle at its blend, so each drawn Probe leaves one recorded call carrying
    // that blend.
    void PaintControl(IDrawBackend& g) override { g.FillRect(COLOR_WHITE, mRECT, GetBlend()); }
    void OnMouseDown(float x, float y, const IMouseMod&) override { events.push_back({"down", x, y}); }
    void OnMouseUp(float x, float y, const IMouseMod&) override { events.push_back({"up", x, y}); }
    void OnMouseDrag(float x, float y, float, float, const IMouseMod&) override {
        events.push_back({"drag", x, y});
    }
    // Returning true reports the key as handled, which the context passes back to its caller.
    bool OnKeyDown(float, float, const IKeyPress& key) override {
        events.push_back({"key", static_cast<float>(key.VK), 0});
        return true;
    }
    // A title and a submenu holding a disabled entry, so menu tests can pick both enabled and
    // disabled choices.
    void fillContextMenu(IPopupMenu& menu) override {
        menu.AddItem("title", IPopupMenu::Item::kTitle);
        auto sub = std::make_unique<IPopupMenu>("sub");
        sub->AddItem("a");
        sub->AddItem("b", IPopupMenu::Item::kDisabled);
        sub->AddItem("c");
        menu.AddItem("sub", std::move(sub));
    }
    // Receives the chosen index; the right-click test sees -1 when the menu closes with no choice.
    void onContextMenuChoice(int pos) override { choices.push_back(pos); }
    struct Event {
        std::string what;
        float x, y;
    };
    std::vector<Event> events;
    std::vector<int> choices;
    int boundsChanged = 0;
};

struct Context : ::testing::Test {
    TestDelegate delegate;
    IGraphics g{620, 170, 1.f, &delegate};
    double now = 1000.0;
    RecordingBackend rec;
    void SetUp() override {
        // The context's time comes from now, so tests advance animations and the tooltip delay by
        // adding milliseconds instead of waiting.
        g.SetClock([this] { return now; });
    }
    template <class T, class... A> T* attach(A&&... a) {
        return g.AttachControl(std::make_unique<T>(std::forward<A>(a)...));
    }
};

TEST_F(Context, TagsAndGroups) {
    // The third argument names a group that several controls can share; kNoTag keeps a control out
    // of the tag lookup.
    auto* a = g.AttachControl(std::make_unique<Probe>(IRECT(0, 0, 10, 10)), 7, "joint mix");
    auto* b = g.AttachControl(std::make_unique<Probe>(IRECT(0, 0, 10, 10)), 1044, "separate mix");
    auto* c = g.AttachControl(std::make_unique<Probe>(IRECT(0, 0, 10, 10)), kNoTag, "separate mix");
    EXPECT_EQ(g.GetControlWithTag(7), a);
    EXPECT_EQ(g.GetControlWithTag(1044), b);
    EXPECT_EQ(g.GetControlWithTag(5), nullptr);
    EXPECT_EQ(g.GetControlWithTag(kNoTag), nullptr);
    std::vector<IControl*> seen;
    g.ForControlInGroup("separate mix", [&](IControl& ctl) { seen.push_back(&ctl); });
    // Group members come back in attach order.
    EXPECT_EQ(seen, (std::vector<IControl*>{b, c}));
    seen.clear();
    g.ForControlInGroup("separate", [&](IControl& ctl) { seen.push_back(&ctl); });
    EXPECT_TRUE(seen.empty());      // exact names only
    EXPECT_EQ(a->boundsChanged, 1); // attaching runs the hook once
}

TEST_F(Context, ResizeClampsSkipsUnchangedAndTellsEveryControl) {
    plimo::midi_cc::test::LogCapture log;
    auto* p = attach<Probe>(IRECT(0, 0, 10, 10));
    // DrawAll clears the dirty flags first, so IsDirty below reflects only what Resize did.
    g.DrawAll(rec);
    const int before = p->boundsChanged;
    g.Resize(620, 170, 1.f);
    EXPECT_EQ(p->boundsChanged, before); // nothing changed: no hook
    EXPECT_FALSE(p->IsDirty());
    // 9 lies above the largest scale and becomes 4, and 0.1 below the smallest becomes 0.5, each
    // clamp logging a line.
    g.Resize(620, 170, 9.f);
    EXPECT_EQ(g.GetDrawScale(), 4.f);
    EXPECT_EQ(p->boundsChanged, before + 1);
    EXPECT_TRUE(p->IsDirty());
    g.Resize(620, 170, 0.1f);
    EXPECT_EQ(g.GetDrawScale(), 0.5f);
    // A NaN scale and a zero width are refused outright and leave size and scale as they were.
    g.Resize(620, 170, std::nanf(""));
    g.Resize(0, 170, 1.f);
    EXPECT_EQ(g.GetDrawScale(), 0.5f);
    EXPECT_EQ(g.Width(), 620);
    EXPECT_EQ(log.lines().size(), 4u); // two clamps, two refusals
}

TEST_F(Context, HiddenAndDisabledControls) {
    auto* below = attach<Probe>(IRECT(0, 0, 100, 100));
    auto* above = attach<Probe>(IRECT(0, 0, 100, 100));
    // The control attached later lies on top and wins the hit test.
    EXPECT_EQ(g.GetMouseControl(50, 50), above);
    above->SetDisabled(true);
    // A disabled control is still drawn, at quarter blend, but no longer takes the mouse, which
    // falls through to the one below.
    EXPECT_EQ(above->GetBlend(), 0.25f);
    EXPECT_EQ(g.GetMouseControl(50, 50), below);
    g.DrawAll(rec);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1].blend, 0.25f);
    above->SetDisabled(false);
    above->Hide(true);
    // Hiding marks the control dirty so its area is repainted without it; Draw then records only
    // the control below.
    EXPECT_TRUE(above->IsDirty());
    EXPECT_EQ(g.GetMouseControl(50, 50), below);
    rec.Clear();
    g.Draw(rec);
    ASSERT_EQ(rec.calls.size(), 1u); // the area is redrawn, the hidden control is not
    below->SetIgnoreMouse(true);
    EXPECT_EQ(g.GetMouseControl(50, 50), nullptr);
    // only a change of state leaves something to draw
    struct Case {
        const char* what;
        std::function<void()> set;
        bool dirty;
    } cases[] = {{"hide again", [&] { above->Hide(true); }, false},
                 {"show", [&] { above->Hide(false); }, true},
                 {"show again", [&] { above->Hide(false); }, false},
                 {"enable again", [&] { above->SetDisabled(false); }, false},
                 {"disable", [&] { above->SetDisabled(true); }, true},
                 {"disable again", [&] { above->SetDisabled(true); }, false}};
    // Each case first draws to clear the dirty state, then applies one change; the cases run in
    // order, each from the state the previous left, and setting a state the control already has
    // must leave nothing dirty.
    for (const Case& c : cases) {
        g.Draw(rec);
        c.set();
        EXPECT_EQ(above->IsDirty(), c.dirty) << c.what;
        EXPECT_EQ(g.GetDirtyAreas().empty(), !c.dirty) << c.what;
    }
}

TEST_F(Context, DirtyRegionsAndTheSingleUnion) {
    auto* a = attach<Probe>(IRECT(0, 0, 10, 10));
    auto* b = attach<Probe>(IRECT(100, 100, 110, 120));
    g.DrawAll(rec);
    rec.Clear();
    // With nothing dirty Draw returns false and records no drawing calls.
    EXPECT_FALSE(g.Draw(rec)); // nothing dirty: nothing drawn
    EXPECT_EQ(rec.frames, 1);
    EXPECT_TRUE(rec.calls.empty());
    a->SetDirty();
    b->SetDirty();
    EXPECT_EQ(g.GetDirtyAreas().size(), 2u);
    // Single-union mode merges the dirty areas into their bounding box: (0,0,10,10) and
    // (100,100,110,120) give (0,0,110,120), and the frame draws that one area.
    g.SetSingleUnionRedraw(true);
    ASSERT_EQ(g.GetDirtyAreas().size(), 1u);
    EXPECT_EQ(g.GetDirtyAreas()[0], IRECT(0, 0, 110, 120));
    EXPECT_TRUE(g.Draw(rec));
    EXPECT_EQ(rec.lastFrameArea, IRECT(0, 0, 110, 120));
}

TEST_F(Context, ButtonSplashThenEndActionThenAboutBoxFade) {
    std::vector<IControl*> children;
    // The callback adds the box's children and hides the container, so the box and its children
    // start hidden.
    auto box = std::make_unique<IAboutBoxControl>(
        IRECT(0, 0, 620, 170), IColor(255, 60, 60, 60),
        [&](IContainerBase* c, const IRECT&) {
            children.push_back(c->AddChildControl(std::make_unique<Probe>(IRECT(10, 10, 20, 20))));
            children.push_back(
                c->AddChildControl(std::make_unique<ITextControl>(IRECT(30, 30, 60, 40), "row")));
            c->Hide(true);
        },
        nullptr, 200.0);
    auto* about = g.AttachControl(std::move(box), 7);
    EXPECT_TRUE(about->IsHidden());
    EXPECT_TRUE(children[0]->IsHidden() && children[1]->IsHidden());
    auto* button = attach<IVButtonControl>(IRECT(0, 140, 30, 170), SplashClickActionFunc, "i");
    // The splash ends by running this action, which finds the box by tag 7 and shows it.
    button->SetAnimationEndActionFunction([this](IControl*) {
        if (auto* b = dynamic_cast<IAboutBoxControl*>(g.GetControlWithTag(7))) b->Show();
    });
    g.OnMouseDown(10, 150, {true});
    g.OnMouseUp(10, 150, {true});
    // The splash is still running 99 ms after the click and over at 101 ms.
    now += 99.0;
    g.OnFrame(rec);
    EXPECT_TRUE(about->IsHidden()); // still splashing
    now += 2.0;
    g.OnFrame(rec);
    EXPECT_FALSE(about->IsHidden());
    EXPECT_FALSE(children[0]->IsHidden());
    // Shown at blend 0, the box then fades in over 200 ms: 50 ms later its blend is 50 / 200 =
    // 0.25, and its children share it.
    EXPECT_EQ(about->GetBlend(), 0.f);
    now += 50.0;
    g.OnFrame(rec);
    EXPECT_FLOAT_EQ(about->GetBlend(), 0.25f);
    EXPECT_FLOAT_EQ(children[1]->GetBlend(), 0.25f);
    now += 150.0;
    // Animate alone advances the fade to its end, without drawing a frame.
    g.Animate();
    EXPECT_EQ(about->GetBlend(), 1.f);
    EXPECT_FALSE(about->IsAnimating());
    EXPECT_TRUE(button->IsDirty()); // the fade's end marks every control dirty
    // Escape hides it; other keys pass; a click on a text row reaches the box and hides it
    EXPECT_FALSE(g.OnKeyDown(300, 100, IKeyPress{'a', "a"}));
    EXPECT_TRUE(g.OnKeyDown(300, 100, IKeyPress{kVK_ESCAPE}));
    EXPECT_TRUE(about->IsHidden() && children[1]->IsHidden());
    static_cast<IAboutBoxControl*>(about)->Show();
    g.OnMouseDown(40, 35, {true});
    EXPECT_TRUE(about->IsHidden());
}

TEST_F(Context, MouseGoesToTheTopmostControlAndDragsAreGeared) {
    delegate.GetParam(0)->Set(0.0);
    // The expected plain value 2.5 at normalized 0.25 follows from parameter 0's range in the test
    // delegate.
    auto* slider = attach<IVSliderControl>(IRECT(0, 0, 20, 200), 0, "",
                                           IVStyle().WithShowLabel(false).WithShowValue(false), false,
                                           EDirection::Vertical, 2.0, 0.f, 3.f);
    auto* probe = attach<Probe>(IRECT(0, 0, 20, 20));
    // The probe lies over the slider's top, so this click reaches the probe and not the slider.
    g.OnMouseDown(10, 10, {true});
    g.OnMouseUp(10, 10, {true});
    ASSERT_EQ(probe->events.size(), 2u);
    // Pressed below the probe, the drag belongs to the slider until release, even when the mouse
    // passes over the probe at y 0.
    g.OnMouseDown(10, 100, {true});
    g.OnMouseDrag(10, 50, 0, -50, {true}); // a quarter of the 200-pixel track at gearing 2: 1/8
    g.OnMouseDrag(10, 0, 0, -50, {true});
    g.OnMouseUp(10, 0, {true});
    EXPECT_NEAR(slider->GetValue(), 0.25, 1e-9);
    EXPECT_NEAR(delegate.GetParam(0)->Value(), 2.5, 1e-9);
    // The delegate sees the drag as one gesture, begin first and end last.
    EXPECT_EQ(delegate.log.front(), "begin 0");
    EXPECT_EQ(delegate.log.back(), "end 0");
    EXPECT_EQ(probe->events.size(), 2u);
}

// A host hands the editor's own edits back (VST3 in the next block): an older value arriving mid-drag
// does not make the control the mouse holds jump back.
TEST_F(Context, TheControlTheMouseHoldsKeepsTheUsersValue) {
    delegate.GetParam(0)->Set(0.0);
    auto* slider = attach<IVSliderControl>(IRECT(0, 0, 20, 200), 0, "",
                                           IVStyle().WithShowLabel(false).WithShowValue(false), false,
                                           EDirection::Vertical, 2.0, 0.f, 3.f);
    g.OnMouseDown(10, 100, {true});
    g.OnMouseDrag(10, 50, 0, -50, {true});
    // While the mouse holds the slider a value from the delegate is ignored; after release the
    // next one, 0.9, is taken.
    slider->SetValueFromDelegate(0.0);
    EXPECT_NEAR(slider->GetValue(), 0.125, 1e-9);
    g.OnMouseDrag(10, 0, 0, -50, {true});
    EXPECT_NEAR(slider->GetValue(), 0.25, 1e-9);
    g.OnMouseUp(10, 0, {true});
    slider->SetValueFromDelegate(0.9);
    EXPECT_EQ(slider->GetValue(), 0.9);
}

TEST_F(Context, CornerResizerScalesAndRaisesTheDraggingFlag) {
    auto* p = attach<Probe>(IRECT(600, 150, 620, 170)); // under the resizer, which is hit first
    EXPECT_TRUE(
        g.AttachCornerResizer(std::make_unique<ICornerResizerControl>(IRECT(591, 141, 619, 169), 30.f)));
    // Only one corner resizer is accepted; a second attach returns false.
    EXPECT_FALSE(g.AttachCornerResizer(std::make_unique<ICornerResizerControl>(IRECT(0, 0, 1, 1), 30.f)));
    g.OnMouseDown(610, 160, {true});
    EXPECT_TRUE(g.IsResizingInProcess());
    // 930 / 620 and 255 / 170 are both 1.5, the new draw scale, while Width stays in design units.
    g.OnMouseDrag(930, 255, 320, 95, {true});
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.5f);
    EXPECT_EQ(g.Width(), 620);
    // Far past the edge the scale clamps to 4.
    g.OnMouseDrag(9000, 255, 0, 0, {true});
    EXPECT_EQ(g.GetDrawScale(), 4.f);
    g.OnMouseUp(9000, 255, {true});
    EXPECT_FALSE(g.IsResizingInProcess());
    EXPECT_TRUE(p->events.empty());
    // at scale 4 the mouse is in window pixels
    g.OnMouseDown(605 * 4.f, 145 * 4.f, {true});
    EXPECT_TRUE(g.IsResizingInProcess());
}

// The screen scale multiplies the draw scale in window pixels; a corner drag sets the draw scale only.
TEST_F(Context, ScreenScaleMultipliesTheDrawScale) {
    auto* p = attach<Probe>(IRECT(100, 50, 200, 100));
    g.AttachCornerResizer(std::make_unique<ICornerResizerControl>(IRECT(591, 141, 619, 169), 30.f));
    const int bounds = p->boundsChanged;
    // The screen scale leaves the draw scale alone and multiplies into the total; each control
    // gets its bounds hook and the window is marked dirty.
    EXPECT_TRUE(g.SetScreenScale(2.f));
    EXPECT_EQ(g.GetDrawScale(), 1.f);
    EXPECT_EQ(g.GetTotalScale(), 2.f);
    EXPECT_EQ(p->boundsChanged, bounds + 1);
    EXPECT_FALSE(g.GetDirtyAreas().empty());
    // Zero, negative and NaN are refused and the screen scale keeps 2.
    for (float bad : {0.f, -1.f, std::nanf("")}) EXPECT_FALSE(g.SetScreenScale(bad)) << bad;
    EXPECT_EQ(g.GetScreenScale(), 2.f);

    // Mouse positions arrive in window pixels and are divided by the total scale: (300, 150) over
    // 2 lands on the probe at (150, 75).
    g.OnMouseDown(300, 150, {true});
    g.OnMouseUp(300, 150, {true});
    ASSERT_EQ(p->events.size(), 2u);
    EXPECT_EQ(p->events[0].x, 150.f);
    EXPECT_EQ(p->events[0].y, 75.f);

    // the corner where the mouse is, in window pixels: 1.5 times the design at the factor 2
    g.OnMouseDown(610 * 2.f, 160 * 2.f, {true});
    // 1860 / 2 = 930 design units and 930 / 620 = 1.5 for the draw scale; times the screen scale 2
    // the total is 3.
    g.OnMouseDrag(1860, 510, 0, 0, {true});
    g.OnMouseUp(1860, 510, {true});
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.5f);
    EXPECT_FLOAT_EQ(g.GetTotalScale(), 3.f);
    // the product stays within the limits; the draw scale keeps its own value
    EXPECT_TRUE(g.SetScreenScale(4.f));
    // 1.5 times 4 is 6, above the limit, so the total is capped while the draw scale keeps 1.5;
    // with the screen scale back at 1 the total is 1.5 again.
    EXPECT_EQ(g.GetTotalScale(), IGraphics::kMaxScale);
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.5f);
    EXPECT_TRUE(g.SetScreenScale(1.f));
    EXPECT_FLOAT_EQ(g.GetTotalScale(), 1.5f);
}

TEST_F(Context, KeysGoWhereAMouseDownWouldGo) {
    auto* a = attach<Probe>(IRECT(0, 0, 100, 100));
    auto* b = attach<Probe>(IRECT(200, 0, 300, 100));
    // A key goes to the control under the given point; with none there, OnKeyDown returns false.
    EXPECT_TRUE(g.OnKeyDown(250, 50, IKeyPress{65, "A"}));
    EXPECT_FALSE(g.OnKeyDown(150, 50, IKeyPress{65, "A"}));
    EXPECT_TRUE(a->events.empty());
    ASSERT_EQ(b->events.size(), 1u);
}

TEST_F(Context, RightClickOnAParameterControlOpensItsContextMenu) {
    auto* bound = attach<Probe>(IRECT(0, 0, 100, 100), 1);
    auto* free = attach<Probe>(IRECT(200, 0, 300, 100));
    int shown = 0;
    int choose = 2; // "c" in the submenu
    // The handler stands in for showing the menu: it picks an entry in the submenu and returns the
    // menu holding the choice, or nullptr when that entry cannot be chosen.
    g.SetPopupMenuHandler([&](IPopupMenu& menu, const IRECT&) -> IPopupMenu* {
        ++shown;
        EXPECT_EQ(menu.NItems(), 2);
        IPopupMenu* sub = menu.GetItem(1)->GetSubmenu();
        return sub->SetChosenItemIdx(choose) ? sub : nullptr;
    });
    // {false, true} is a right press; only a control bound to a parameter turns it into a menu.
    g.OnMouseDown(50, 50, {false, true});
    choose = 1; // disabled: nothing chosen
    g.OnMouseDown(50, 50, {false, true});
    // The first menu chose index 2, "c"; the second tried the disabled "b" and reported -1.
    EXPECT_EQ(bound->choices, (std::vector<int>{2, -1}));
    EXPECT_TRUE(bound->events.empty()); // the press is not passed on
    g.OnMouseDown(250, 50, {false, true});
    EXPECT_EQ(shown, 2);
    // Without a parameter the control gets an ordinary press and no menu is shown, so shown stays
    // 2.
    EXPECT_EQ(free->events.size(), 1u); // no parameter: the control gets the press
    // a host that shows the menu itself
    g.SetHostContextMenuHandler([](IControl&, int param, IPopupMenu& menu, float, float) {
        return param == 1 && menu.NItems() == 2;
    });
    g.OnMouseDown(50, 50, {false, true});
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(bound->choices.size(), 2u);
}

TEST(PopupMenu, EntriesFlagsAndChoice) {
    IPopupMenu m("MIDI CC");
    m.AddItem("Learn");
    m.AddItem("Clear", IPopupMenu::Item::kDisabled);
    m.AddSeparator();
    m.AddItem("Title", IPopupMenu::Item::kTitle);
    // Clearing the flags re-enables "Clear", which makes index 1 choosable below; flags for a
    // missing index are ignored.
    m.SetItemFlags(1, IPopupMenu::Item::kNoFlags);
    m.SetItemFlags(9, IPopupMenu::Item::kDisabled); // no such entry
    EXPECT_EQ(m.GetTitle(), "MIDI CC");
    EXPECT_EQ(m.NItems(), 4);
    EXPECT_TRUE(m.GetItem(2)->GetIsSeparator());
    // The separator at 2, the title at 3 and out-of-range indices cannot be chosen.
    for (int idx : {2, 3, 4, -1}) EXPECT_FALSE(m.SetChosenItemIdx(idx)) << idx;
    EXPECT_EQ(m.GetChosenItemIdx(), -1);
    EXPECT_TRUE(m.SetChosenItemIdx(1));
    EXPECT_EQ(m.GetChosenItemIdx(), 1);
    // Clear drops both the entries and the choice.
    m.Clear();
    EXPECT_EQ(m.NItems(), 0);
    EXPECT_EQ(m.GetChosenItemIdx(), -1);
}

TEST_F(Context, TextEntryCommitsCancelsAndKeepsTheValueOnBadText) {
    // Parameter 0 spans 0 to 10 here: plain 5.0 is the knob's 0.5, and each case checks the knob
    // at the plain value over 10.
    delegate.GetParam(0)->Set(5.0);
    auto* knob = attach<IVKnobControl>(IRECT(0, 0, 90, 126), 0, "gain", IVStyle(), true);
    knob->SetValueFromDelegate(0.5);
    const IRECT v = knob->GetValueBounds();
    struct Case {
        std::vector<IKeyPress> keys;
        double expected;
        bool open;
    } cases[] = {
        {{{'7', "7"}, {'.', "."}, {'5', "5"}, {kVK_RETURN}}, 7.5, false},
        {{{'2', "2"}, {kVK_ESCAPE}}, 7.5, false},             // cancelled
        {{{'x', "x"}, {kVK_RETURN}}, 7.5, false},             // means nothing
        {{{kVK_BACK}, {'1', "1"}, {kVK_RETURN}}, 1.0, false}, // backspace empties the shown text first
        {{{'3', "3"}}, 1.0, true},                            // still typing
    };
    // The cases share one knob and run in order, so a cancelled or meaningless entry leaves the
    // value the previous case committed.
    for (const Case& c : cases) {
        // A click on the value area opens text entry for the knob.
        g.OnMouseDown(v.MW(), v.MH(), {true});
        g.OnMouseUp(v.MW(), v.MH(), {true});
        ASSERT_TRUE(g.IsTextEntryOpen());
        for (const IKeyPress& k : c.keys) g.OnKeyDown(0, 0, k);
        EXPECT_EQ(g.IsTextEntryOpen(), c.open);
        EXPECT_NEAR(delegate.GetParam(0)->Value(), c.expected, 1e-9);
        EXPECT_NEAR(knob->GetValue(), c.expected / 10.0, 1e-9);
    }
    // The last case left "3" typed; a click outside the field commits it instead of discarding it.
    g.OnMouseDown(300, 100, {true}); // a click elsewhere commits
    EXPECT_FALSE(g.IsTextEntryOpen());
    EXPECT_NEAR(delegate.GetParam(0)->Value(), 3.0, 1e-9);
}

TEST_F(Context, TextEntryFieldHoldsTheWidestValueAndWhatIsTyped) {
    // param 0 reads up to "10.0"; the order param 2 up to "-1" and "15"
    struct Case {
        IRECT knob;
        int param;
        std::string typed;
    } cases[] = {
        {IRECT(0, 0, 20, 60), 0, ""},              // narrower than its widest value, at the canvas's edge
        {IRECT(300, 0, 400, 60), 2, ""},           // wider than any value: its own width
        {IRECT(300, 0, 320, 60), 0, "1234567.25"}, // typed past the widest value
        {IRECT(600, 0, 620, 60), 0, std::string(90, '9')}, // wider than the canvas
    };
    // The field must be at least as wide as the widest of the typed text and the display texts of
    // the parameter's minimum and maximum, capped at the 620-unit canvas, at least as wide as the
    // knob, and inside the canvas.
    for (const Case& c : cases) {
        auto* knob = attach<IVKnobControl>(c.knob, c.param, "k", IVStyle(), true);
        const IRECT v = knob->GetValueBounds();
        g.OnMouseDown(v.MW(), v.MH(), {true});
        g.OnMouseUp(v.MW(), v.MH(), {true});
        ASSERT_TRUE(g.IsTextEntryOpen());
        for (char ch : c.typed) g.OnKeyDown(0, 0, IKeyPress(ch, std::string(1, ch)));
        // Clearing before the frame keeps only this frame's calls for the search below.
        rec.Clear();
        g.OnFrame(rec);
        const IRECT field = g.GetTextEntryRect();
        const IText& text = knob->GetStyle().valueText;
        const iplug::IParam& p = *delegate.GetParam(c.param);
        float needed = rec.MeasureText(text, g.GetTextEntryString().c_str());
        for (double plain : {p.GetMin(), p.GetMax()})
            needed = std::max(needed, rec.MeasureText(text, p.GetDisplayText(plain).c_str()));
        EXPECT_GE(field.W(), std::min(needed, 620.f)) << c.typed;
        EXPECT_GE(field.W(), c.knob.W()) << c.typed;
        EXPECT_TRUE(field.L >= 0 && field.R <= 620 && field.T >= 0 && field.B <= 170) << c.typed;
        // the field is drawn whole, its text inside it
        auto drawn =
            std::find_if(rec.calls.begin(), rec.calls.end(), [&](const RecordingBackend::Call& call) {
                return call.kind == RecordingBackend::Kind::Text && call.str == g.GetTextEntryString();
            });
        ASSERT_NE(drawn, rec.calls.end()) << c.typed;
        EXPECT_TRUE(field.Contains(drawn->rect.L, drawn->rect.T) && drawn->rect.R <= field.R) << c.typed;
        // Each case closes its entry and removes its knob, so the next starts from an empty
        // canvas.
        g.CancelTextEntry();
        g.RemoveAllControls();
    }
}

TEST_F(Context, SwitchStepsAndCaptionOffersTheValues) {
    // Parameter 1 has three states; each click steps one forward and wraps: mid, hi, lo, mid.
    auto* sw = attach<IVSwitchControl>(IRECT(0, 0, 40, 15), 1);
    EXPECT_EQ(sw->NStates(), 3);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        g.OnMouseDown(5, 5, {true});
        g.OnMouseUp(5, 5, {true});
        shown.push_back(sw->GetValueText());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"mid", "hi", "lo", "mid"}));
    auto* cap = attach<ICaptionControl>(IRECT(100, 0, 140, 15), 1);
    // The caption gets the current value first so its menu can mark it.
    cap->SetValueFromDelegate(delegate.GetParam(1)->GetNormalized());
    // After four clicks the value is "mid", index 1, so that entry is checked; choosing 2 sets
    // "hi".
    g.SetPopupMenuHandler([](IPopupMenu& menu, const IRECT&) -> IPopupMenu* {
        EXPECT_TRUE(menu.GetItem(1)->GetChecked());
        return menu.SetChosenItemIdx(2) ? &menu : nullptr;
    });
    g.OnMouseDown(110, 5, {true});
    g.OnMouseUp(110, 5, {true});
    EXPECT_EQ(cap->CaptionText(), "hi");
    EXPECT_EQ(delegate.GetParam(1)->Int(), 2);
}

TEST_F(Context, TooltipShowsAfterTheMouseRests) {
    auto* a = attach<Probe>(IRECT(0, 0, 100, 100));
    a->SetTooltip("line one\nline two");
    attach<Probe>(IRECT(200, 0, 300, 100));
    g.EnableMouseOver(true);
    g.EnableTooltips(true);
    g.DrawAll(rec);
    g.OnMouseOver(50, 50, {});
    // The tooltip appears once the mouse has rested the full kTooltipDelayMs: one millisecond
    // short shows nothing.
    now += IGraphics::kTooltipDelayMs - 1.0;
    g.OnFrame(rec);
    EXPECT_EQ(g.GetTooltipControl(), nullptr);
    now += 1.0;
    rec.Clear();
    g.OnFrame(rec);
    EXPECT_EQ(g.GetTooltipControl(), a);
    ASSERT_FALSE(rec.calls.empty());
    // Its text is the frame's last call, drawn over everything else, with the line break kept.
    EXPECT_EQ(rec.calls.back().str, "line one\nline two");
    const IRECT tip = g.GetTooltipRect();
    EXPECT_TRUE(tip.L >= 0 && tip.R <= 620 && tip.T >= 0 && tip.B <= 170);
    // Moving to another control hides the tooltip, and that control has no text to show however
    // long the mouse rests.
    g.OnMouseOver(250, 50, {}); // moving hides it; the other control has none
    now += 2 * IGraphics::kTooltipDelayMs;
    g.OnFrame(rec);
    EXPECT_EQ(g.GetTooltipControl(), nullptr);
}

TEST_F(Context, TooltipTextNeverSmallerThanAtScaleOne) {
    for (float scale : {0.5f, 1.f, 2.f}) {
        IGraphics ui{620, 170, scale, &delegate};
        ui.SetClock([this] { return now; });
        auto* a = ui.AttachControl(std::make_unique<Probe>(IRECT(0, 0, 100, 100)));
        a->SetTooltip("prevents brick-wall limiting\nwith higher order derivatives");
        ui.EnableMouseOver(true);
        ui.EnableTooltips(true);
        // The mouse position is in window pixels, so it is scaled to land on the probe at every
        // draw scale.
        ui.OnMouseOver(50 * scale, 50 * scale, {});
        now += IGraphics::kTooltipDelayMs;
        rec.Clear();
        ui.OnFrame(rec);
        ASSERT_EQ(ui.GetTooltipControl(), a) << scale;
        const RecordingBackend::Call& text = rec.calls.back();
        ASSERT_EQ(text.kind, RecordingBackend::Kind::Text);
        // The size is in design units; times the scale it is the size on screen, which must reach
        // 14 even at scale 0.5.
        EXPECT_GE(text.text.mSize * scale, 14.f) << scale;
        const IRECT tip = ui.GetTooltipRect();
        // The tip must be wide enough for the longer of the two lines.
        EXPECT_GE(tip.W(), rec.MeasureText(text.text, "with higher order derivatives")) << scale;
        EXPECT_TRUE(tip.L >= 0 && tip.R <= 620 && tip.T >= 0 && tip.B <= 170) << scale;
    }
}

TEST(IGraphicsConstruction, BadSizesAndScalesFallBackWithAWarning) {
    plimo::midi_cc::test::LogCapture log;
    // Width 0 and height -5 fall back to 1 and scale 12 to 4; with the control rectangle below
    // that makes four warnings.
    IGraphics g(0, -5, 12.f);
    EXPECT_EQ(g.Width(), 1);
    EXPECT_EQ(g.Height(), 1);
    EXPECT_EQ(g.GetDrawScale(), 4.f);
    // A rectangle with its right edge left of its left edge and a NaN bottom becomes empty.
    IControl c(IRECT(10, 10, 5, std::nanf("")));
    EXPECT_TRUE(c.GetRECT().Empty());
    EXPECT_EQ(log.lines().size(), 4u);
}

} // namespace
