// The "MIDI CC" context menu of a decorated control: entries, texts, messages and local effects.
#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IVSwitchControl.h"
#include "plimo/ArcKnob.h"
#include "plimo/EditorStyle.h"
#include "plimo/midi_cc/ControlDecorator.h"
#include "tests/plimo/midi_cc/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace iplug::igraphics;
using plimo::midi_cc::ControlDecorator;
using Item = IPopupMenu::Item;

namespace {

// Parameter 0 "comp" (precision 3), 1 "type" with labels LP / BP / HP; messages are recorded.
struct Delegate : iplug::IEditorDelegate {
    // Two parameters: index 0 is a double from 0 to 1 with step 0.001, and index 1 is an enum
    // whose first and last labels become the switch's range texts.
    Delegate() : iplug::IEditorDelegate(2) {
        GetParam(0)->InitDouble("compression amnt", 0.3, 0.0, 1.0, 0.001);
        GetParam(1)->InitEnum("flt pass type", 0, {"LP", "BP", "HP"});
    }
    // Each UI message is stored as (tag, payload). The payload is read only when exactly four
    // bytes arrive and is -1 otherwise, so {7777, 0} means a four-byte zero was sent.
    bool HandleUIMessage(int tag, int, int size, const void* data) override {
        std::int32_t p = -1;
        if (size == 4) std::memcpy(&p, data, 4);
        messages.emplace_back(tag, p);
        return true;
    }
    std::vector<std::pair<int, int>> messages;
};

using Knob = ControlDecorator<plimo::ArcKnob>;

struct Decorator : ::testing::Test {
    Delegate delegate;
    IGraphics ui{620, 170, 1.f, &delegate};
    // A decorated ArcKnob on parameter 0, attached to the graphics so it can reach the delegate
    // and receive mouse events.
    Knob* knob = ui.AttachControl(std::make_unique<Knob>(IRECT(0, 0, 90, 126), 0, "comp", plimo::makeStyle(),
                                                         25.f, 6.f, 2.f, -135.f, 135.f, -135.f, 1.f, 4.0));
    IPopupMenu menu;
    // the submenu's entries as "text|flags"
    std::vector<std::string> submenu(IControl& c) {
        // Rebuilds the whole context menu on each call. Item 2 is the "MIDI CC" entry, and each
        // flag value is printed as a number so that disabled and separator entries compare as
        // text.
        menu.Clear();
        c.fillContextMenu(menu);
        std::vector<std::string> out;
        IPopupMenu* sub = menu.GetItem(2)->GetSubmenu();
        for (int i = 0; i < sub->NItems(); ++i)
            out.push_back(sub->GetItem(i)->GetText() + "|" + std::to_string(sub->GetItem(i)->GetFlags()));
        return out;
    }
};

// An unbound control (cc -1) offers only Learn; Clear and the three range entries stay disabled
// until a controller is mapped.
TEST_F(Decorator, NewControlMenu) {
    EXPECT_EQ(knob->param, 0);
    EXPECT_EQ(knob->cc, -1);
    const std::string d = "|" + std::to_string(Item::kDisabled);
    EXPECT_EQ(submenu(*knob),
              (std::vector<std::string>{"Learn|0", "Clear" + d, "|" + std::to_string(Item::kSeparator),
                                        "Invert" + d, "Set Min" + d, "Set Max" + d}));
    ASSERT_EQ(menu.NItems(), 3);
    EXPECT_EQ(menu.GetItem(0)->GetText(), "compression amnt");
    EXPECT_TRUE(menu.GetItem(0)->GetIsTitle());
    EXPECT_TRUE(menu.GetItem(1)->GetIsSeparator());
    EXPECT_EQ(menu.GetItem(2)->GetText(), "MIDI CC");
    EXPECT_EQ(menu.GetItem(2)->GetSubmenu()->GetTitle(), "MIDI CC");
}

TEST_F(Decorator, BoundControlShowsItsControllerAndRange) {
    // Binding puts the controller number on Clear and the current range texts on Set Min and Set
    // Max, and enables them.
    knob->setMappedCC(74);
    EXPECT_EQ(submenu(*knob),
              (std::vector<std::string>{"Learn|0", "Clear (74)|0", "|" + std::to_string(Item::kSeparator),
                                        "Invert|0", "Set Min (0.000)|0", "Set Max (1.000)|0"}));
    // The range texts follow the given min and max as they are, without sorting.
    knob->setMappedRange(0.75, 0.25); // inverted: shown in that order
    EXPECT_EQ(knob->minText, "0.750");
    EXPECT_EQ(knob->maxText, "0.250");
    // For an enum parameter, the range texts are the display labels of the range ends, not
    // numbers.
    auto* sw = ui.AttachControl(std::make_unique<ControlDecorator<IVSwitchControl>>(IRECT(0, 0, 40, 15), 1));
    sw->setMappedCC(20);
    EXPECT_EQ(sw->minText, "LP");
    EXPECT_EQ(sw->maxText, "HP");
    // Whether Clear is enabled depends on cc alone, not on the range texts.
    sw->setMappedCC(-1); // not bound, though the texts are set
    EXPECT_EQ(submenu(*sw)[1], "Clear|" + std::to_string(Item::kDisabled));
}

// Each accepted selection sends tag 7777 and then the action tag, both with payload 0, and logs
// exactly one line.
TEST_F(Decorator, ChoicesSendSelectThenTheActionAfterTheLocalEffect) {
    plimo::midi_cc::test::LogCapture log;
    knob->setMappedCC(74);
    struct Case {
        int position;
        int action;
        int cc;
        const char* min;
        const char* max;
    } cases[] = {
        {3, 7780, 74, "1.000", "0.000"},                        // invert swaps the texts
        {3, 7780, 74, "0.000", "1.000"},                        // twice restores them
        {4, 7781, 74, "0.300", "1.000"},                        // set min: the current value
        {5, 7782, 74, "0.300", "0.300"}, {1, 7779, -1, "", ""}, // clear
        {0, 7778, -1, "", ""},                                  // learn
    };
    // The cases run in order on the same knob, so each starts from the state the previous one
    // left. Set Max at position 5 takes the current value 0.3, the same as min. Clear then empties
    // cc and both texts, and learn leaves them empty.
    for (const Case& c : cases) {
        delegate.messages.clear();
        log.clear();
        EXPECT_TRUE(knob->tryProcessMidiCCMenuSelection(c.position));
        EXPECT_EQ(delegate.messages, (std::vector<std::pair<int, int>>{{7777, 0}, {c.action, 0}}));
        EXPECT_EQ(knob->cc, c.cc);
        EXPECT_EQ(knob->minText, c.min);
        EXPECT_EQ(knob->maxText, c.max);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("| MIDI CC: param 0: action " + std::to_string(c.action)),
                  std::string::npos);
    }
    delegate.messages.clear();
    log.clear();
    // Position 2 (the separator), 6 (past the end) and -1 are rejected without any message or log
    // line.
    for (int position : {2, 6, -1}) EXPECT_FALSE(knob->tryProcessMidiCCMenuSelection(position));
    EXPECT_TRUE(delegate.messages.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Decorator, RightClickMenuReachesTheControl) {
    // Plays the popup's part: it selects submenu item 0 and returns the submenu, which is how the
    // chosen entry reaches the control under the click.
    ui.SetPopupMenuHandler([](IPopupMenu& m, const IRECT&) -> IPopupMenu* {
        IPopupMenu* sub = m.GetItem(2)->GetSubmenu();
        return sub->SetChosenItemIdx(0) ? sub : nullptr; // "Learn"
    });
    // A right-button press at (45, 60), inside the knob's 90 by 126 rectangle.
    ui.OnMouseDown(45, 60, {false, true});
    EXPECT_EQ(delegate.messages, (std::vector<std::pair<int, int>>{{7777, 0}, {7778, 0}}));
    delegate.messages.clear();
    ui.SetPopupMenuHandler([](IPopupMenu&, const IRECT&) -> IPopupMenu* { return nullptr; });
    // The handler returns nullptr, as a popup closed without a choice would, so nothing is sent.
    ui.OnMouseDown(45, 60, {false, true}); // closed without a choice
    EXPECT_TRUE(delegate.messages.empty());
}

} // namespace
