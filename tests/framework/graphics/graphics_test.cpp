// The graphics context's control lookups by parameter and the controls' value slots.
#include "framework/graphics/IGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace iplug::igraphics;

namespace {

// Builds a control with one value slot per listed parameter, and at least one slot: for {4, 2} the
// constructor binds 4 to slot 0 and the loop binds 2 to slot 1, while an empty list gives a single
// slot holding kNoParameter.
IControl* attach(IGraphics& g, std::vector<int> params) {
    auto c = std::make_unique<IControl>(params.empty() ? kNoParameter : params[0],
                                        static_cast<int>(std::max<std::size_t>(params.size(), 1)));
    for (std::size_t i = 1; i < params.size(); ++i) c->SetParamIdx(params[i], static_cast<int>(i));
    return g.AttachControl(std::move(c));
}

// The lookup searches controls in attachment order, so b, which also shows parameter 2, is never
// returned while a is attached before it.
TEST(IGraphics, FirstControlBoundToAParameterInAttachmentOrder) {
    IGraphics g(620, 170);
    IControl* unbound = attach(g, {});
    IControl* a = attach(g, {4, 2});
    IControl* b = attach(g, {2});
    EXPECT_EQ(g.NControls(), 3);
    EXPECT_EQ(g.GetControlWithParamIdx(2), a); // a shows 2 in its second slot and comes first
    EXPECT_EQ(g.GetControlWithParamIdx(4), a);
    EXPECT_EQ(g.GetControlWithParamIdx(7), nullptr);
    EXPECT_EQ(g.GetControlWithParamIdx(kNoParameter), nullptr); // unbound slots are no match
    EXPECT_EQ(g.GetControl(0), unbound);
    // Three controls fill indices 0 to 2, so index 3 is past the end and gives null.
    EXPECT_EQ(g.GetControl(3), nullptr);
    // b was built with one slot, so asking for slot 1 reads kNoParameter rather than failing.
    EXPECT_EQ(b->GetParamIdx(1), kNoParameter);
}

TEST(IGraphics, ForControlWithParamVisitsEverySlotThatShowsIt) {
    IGraphics g(620, 170);
    IControl* a = attach(g, {1, 3, 1});
    attach(g, {3});
    IControl* c = attach(g, {1});
    std::vector<std::pair<IControl*, int>> seen;
    // The callback gets every matching slot, in attachment order and then slot order, so a appears
    // twice (slots 0 and 2) and the control bound only to 3 is skipped.
    g.ForControlWithParam(1, [&](IControl& ctl, int slot) { seen.emplace_back(&ctl, slot); });
    EXPECT_EQ(seen, (std::vector<std::pair<IControl*, int>>{{a, 0}, {a, 2}, {c, 0}}));
    seen.clear();
    attach(g, {});
    // An unbound control is attached first, so the empty result shows kNoParameter is never
    // treated as a binding.
    g.ForControlWithParam(kNoParameter, [&](IControl& ctl, int slot) { seen.emplace_back(&ctl, slot); });
    EXPECT_TRUE(seen.empty());
}

TEST(IControl, ValueFromDelegateIsClampedAndIgnoresBadInput) {
    IControl c(5, 2);
    // Clearing the flag first lets the IsDirty check below prove that setting a value marks the
    // control.
    c.SetDirty(false);
    c.SetValueFromDelegate(0.25, 1);
    EXPECT_EQ(c.GetValue(1), 0.25);
    EXPECT_EQ(c.GetValue(0), 0.0);
    EXPECT_TRUE(c.IsDirty());
    // With no slot given, slot 0 is set, and values are clamped into 0..1: 1.5 becomes 1.0 and
    // -2.0 becomes 0.0.
    c.SetValueFromDelegate(1.5);
    EXPECT_EQ(c.GetValue(0), 1.0);
    c.SetValueFromDelegate(-2.0);
    EXPECT_EQ(c.GetValue(0), 0.0);
    // NaN is dropped, so slot 1 keeps its 0.25.
    c.SetValueFromDelegate(std::nan(""), 1);
    EXPECT_EQ(c.GetValue(1), 0.25);
    c.SetValueFromDelegate(0.5, 2); // no such slot
    c.SetValueFromDelegate(0.5, -1);
    // Slot 2 does not exist on a two-slot control, so the read returns 0.0.
    EXPECT_EQ(c.GetValue(2), 0.0);
    EXPECT_TRUE(c.LinkedToParam(5));
    EXPECT_FALSE(c.LinkedToParam(kNoParameter)); // slot 1 has no parameter, which is no binding
}

} // namespace

// The editor delegate knows the open graphics context while the editor is open, also in OnUIClose.
#include "framework/core/IEditorDelegate.h"

namespace {

class Delegate : public iplug::IEditorDelegate {
public:
    Delegate() : iplug::IEditorDelegate(1) {}
    // Each hook records what GetUI returns at that moment, so the test can check which context is
    // current during open and close.
    void OnUIOpen() override { seenAtOpen = GetUI(); }
    void OnUIClose() override {
        seenAtClose = GetUI();
        ++closes;
    }
    IGraphics* seenAtOpen = nullptr;
    IGraphics* seenAtClose = nullptr;
    int closes = 0;
};

TEST(EditorDelegate, OpenAndCloseUI) {
    Delegate d;
    EXPECT_EQ(d.GetUI(), nullptr);
    d.CloseUI(); // nothing open: no OnUIClose
    EXPECT_EQ(d.closes, 0);
    IGraphics first(620, 170), second(620, 170);
    d.OpenUI(&first);
    EXPECT_EQ(d.GetUI(), &first);
    EXPECT_EQ(d.seenAtOpen, &first);
    d.OpenUI(&second); // the first closes first
    EXPECT_EQ(d.seenAtClose, &first);
    EXPECT_EQ(d.closes, 1);
    d.CloseUI();
    EXPECT_EQ(d.seenAtClose, &second);
    EXPECT_EQ(d.GetUI(), nullptr);
}

} // namespace
