// The editor of each module opened through the format's own call (VST 2.4 effEditOpen, VST3
// IPlugView::attached, CLAP gui set_parent) in a host window of a visual other than the screen's
// default with a colormap of its own (as a GL toolkit makes one), or of depth 32 (ARGB): the parent
// shows the editor as it draws in an ordinary parent, after opening, after a host change and after a
// corner drag resized it, and a right click on a control opens the menu's window. A parent no window
// can be made in is refused, and the next opening in an ordinary parent works.
#include "support/ModuleEditorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace vesk_test;

namespace {

struct ParentKind {
    const char* name;
    uint8_t depth;
};
const ParentKind kParentKinds[] = {{"OtherTrueColor24", 24}, {"Argb32", 32}};

// What a parent showed of the editor at each step, and the menu windows a right click opened.
struct Seen {
    std::vector<uint32_t> opened, changed, resized;
    std::pair<int, int> resizedSize;
    int menusOpen = -1, menusAfterEscape = -1;
};

struct EditorParentVisual : ModuleEditor, ::testing::WithParamInterface<std::tuple<int, int>> {
    const Module& module() const { return kModules[std::get<0>(GetParam())]; }
    const ParentKind& kind() const { return kParentKinds[std::get<1>(GetParam())]; }

    // Override-redirect windows on the screen: the open menu's levels.
    int menus() {
        int n = 0;
        for (uint32_t w : x->Children(x->Root()))
            if (x->Viewable(w) && x->OverrideRedirect(w)) ++n;
        return n;
    }
    std::vector<uint32_t> editorArea(uint32_t parent, std::pair<int, int> size) {
        return x->Pixels(parent, 0, 0, size.first, size.second);
    }

    // A fresh instance's editor opened in parent and driven as a user and a host would.
    Seen run(uint32_t parent) {
        Seen seen;
        load(module(), false);
        editor->open(parent);
        loop.runFor(std::chrono::milliseconds(200));
        const std::vector<uint32_t> children = x->Children(parent);
        EXPECT_EQ(children.size(), 1u);
        if (children.size() != 1) return seen;
        const uint32_t window = children[0];
        EXPECT_TRUE(x->Viewable(window));
        seen.opened = editorArea(parent, {kEditorWidth, kEditorHeight});

        plugin->setParameter(Vesk::ParamCompressionAmnt, 0.9);
        loop.runFor(std::chrono::milliseconds(200));
        seen.changed = editorArea(parent, {kEditorWidth, kEditorHeight});

        EXPECT_EQ(x->Run("xdotool " + at(layout().compKnob) + " click 3"), 0);
        loop.runFor(std::chrono::milliseconds(150));
        seen.menusOpen = menus();
        EXPECT_EQ(x->Run("xdotool key Escape"), 0);
        loop.runFor(std::chrono::milliseconds(100));
        seen.menusAfterEscape = menus();

        EXPECT_EQ(x->Run("xdotool mousemove 617 167 mousedown 1 mousemove 900 260 mousemove 1237 337 "
                         "mouseup 1 mousemove 1390 790"),
                  0);
        loop.runFor(std::chrono::milliseconds(400));
        seen.resizedSize = x->Size(window);
        seen.resized = editorArea(parent, seen.resizedSize);
        TearDown();
        return seen;
    }
};

TEST_P(EditorParentVisual, ParentShowsTheEditorItsMenuAndItsResize) {
    const Seen drawn = run(x->Parent());
    ASSERT_EQ(drawn.opened.size(), static_cast<std::size_t>(kEditorWidth * kEditorHeight));
    ASSERT_NE(drawn.changed, drawn.opened) << "the host change does not show in an ordinary parent";
    ASSERT_GT(drawn.resizedSize.first, kEditorWidth);

    const uint32_t visual = x->OtherVisual(kind().depth);
    ASSERT_NE(visual, 0u) << "Xvfb offers no such visual";
    const uint32_t parent = x->MakeParent(kind().depth, visual);
    ASSERT_NE(parent, 0u);
    Seen seen;
    ASSERT_NO_THROW(seen = run(parent)) << "the editor refused to open";
    EXPECT_TRUE(seen.opened == drawn.opened) << "the parent does not show the editor as it draws";
    EXPECT_TRUE(seen.changed == drawn.changed) << "the parent does not show the host's change";
    EXPECT_EQ(seen.menusOpen, 1) << "a right click on the knob opened no menu";
    EXPECT_EQ(seen.menusAfterEscape, 0);
    EXPECT_EQ(seen.resizedSize, drawn.resizedSize);
    EXPECT_TRUE(seen.resized == drawn.resized) << "the parent does not show the resized editor";
}

INSTANTIATE_TEST_SUITE_P(FormatsAndParents, EditorParentVisual,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(kModules[std::get<0>(info.param)].name) + "_" +
                                    kParentKinds[std::get<1>(info.param)].name;
                         });

// A parent no window can be made in (input-only) is refused through each format's call, and the same
// editor then opens in an ordinary parent and shows itself.
TEST_F(ModuleEditor, RefusesAnInputOnlyParentThenOpensInAnOrdinaryOne) {
    for (const Module& m : kModules) {
        SCOPED_TRACE(m.name);
        const uint32_t inputOnly = x->MakeInputOnlyParent();
        load(m, false);
        EXPECT_ANY_THROW(editor->open(inputOnly));
        EXPECT_TRUE(x->Children(inputOnly).empty());
        x->Destroy(inputOnly);
        open();
        const uint32_t window = x->FirstChild(x->Parent());
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(x->Viewable(window));
        const std::vector<uint32_t> knob = shown(layout().compKnob);
        ASSERT_FALSE(knob.empty());
        // drawn: more than the one colour a blank window shows
        EXPECT_NE(std::count(knob.begin(), knob.end(), knob.front()), static_cast<long>(knob.size()));
        TearDown();
    }
}

} // namespace
