// A decorated control's context menu in the VST3 wrapper: in the host's menu when the component handler
// offers one, else the editor's own popup.
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IVSwitchControl.h"
#include "framework/vst3/IPlugVST3.h"
#include "framework/vst3/Utf16.h"
#include "plimo/midi_cc/ControlDecorator.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;
using Switch = plimo::midi_cc::ControlDecorator<iplug::igraphics::IVSwitchControl>;

namespace {

// Answers a query for iid with obj itself, reference counts ignored (the test owns it).
#define FAKE_UNKNOWN(Iface)                                                                                  \
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {                                 \
        if (FUnknownPrivate::iidEqual(iid, Iface::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {   \
            *obj = static_cast<Iface*>(this);                                                                \
            return kResultOk;                                                                                \
        }                                                                                                    \
        *obj = nullptr;                                                                                      \
        return kNoInterface;                                                                                 \
    }                                                                                                        \
    uint32 PLUGIN_API addRef() override { return 1; }                                                        \
    uint32 PLUGIN_API release() override { return 1; }

// The host's context menu: records the entries and keeps the targets.
struct FakeMenu : IContextMenu {
    // One recorded item: the UTF-16 title converted with a limit of 128 units, plus tag and flags;
    // the defaulted == lets tests compare whole lists.
    struct Entry {
        std::string title;
        int32 tag;
        int32 flags;
        bool operator==(const Entry&) const = default;
    };
    // Answers queries for IContextMenu and FUnknown with this object; reference counts stay at 1.
    FAKE_UNKNOWN(IContextMenu)
    int32 PLUGIN_API getItemCount() override { return static_cast<int32>(entries.size()); }
    // The tests use only addItem and popup, so the other queries answer kNotImplemented.
    tresult PLUGIN_API getItem(int32, Item&, IContextMenuTarget**) override { return kNotImplemented; }
    // Each target is addRef'd and stored at the same index as its entry, so choose(tag) finds the
    // right target only while tags count 0, 1, 2… in the order items were added.
    tresult PLUGIN_API addItem(const Item& item, IContextMenuTarget* t) override {
        entries.push_back({iplug::vst3::utf16ToUtf8(item.name, 128), item.tag, item.flags});
        t->addRef();
        targets.push_back(t);
        return kResultOk;
    }
    tresult PLUGIN_API removeItem(const Item&, IContextMenuTarget*) override { return kNotImplemented; }
    // Records where the menu was asked to appear and reports success.
    tresult PLUGIN_API popup(UCoord x, UCoord y) override {
        popups.emplace_back(x, y);
        return kResultOk;
    }
    // The host reports a chosen entry to its target.
    tresult choose(int32 tag) { return targets.at(static_cast<std::size_t>(tag))->executeMenuItem(tag); }
    // Releases every stored target, balancing the addRef in addItem, and empties the lists so the
    // next right-click starts again at index 0.
    void clear() {
        for (IContextMenuTarget* t : targets) t->release();
        targets.clear();
        entries.clear();
        popups.clear();
    }
    ~FakeMenu() { clear(); }

    std::vector<Entry> entries;
    std::vector<IContextMenuTarget*> targets;
    std::vector<std::pair<UCoord, UCoord>> popups;
};

// Offers only IComponentHandler, so a query for IComponentHandler3 fails and the editor has to
// fall back to its own popup.
struct PlainHandler : IComponentHandler {
    FAKE_UNKNOWN(IComponentHandler)
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

// A handler that offers IComponentHandler3 and hands out menu (or none when giveMenu is false).
struct MenuHandler : IComponentHandler, IComponentHandler3 {
    // IComponentHandler3 is checked first; FUnknown is handed out through the IComponentHandler
    // base, because converting this object straight to FUnknown would be ambiguous with two such
    // bases.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler3::iid)) {
            *obj = static_cast<IComponentHandler3*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    // Logs the parameter id (-1 for a null pointer) and the view, then returns its own menu or
    // null depending on giveMenu.
    IContextMenu* PLUGIN_API createContextMenu(IPlugView* view, const ParamID* id) override {
        menuParams.push_back(id ? static_cast<int>(*id) : -1);
        menuViews.push_back(view);
        return giveMenu ? &menu : nullptr;
    }

    // False makes createContextMenu return null, which the fallback test uses to force the
    // editor's popup.
    bool giveMenu = true;
    FakeMenu menu;
    std::vector<int> menuParams;
    std::vector<IPlugView*> menuViews;
};

iplug::Config config() {
    iplug::Config c;
    c.nParams = 2;
    c.channelIOStr = "2-2";
    c.pluginName = "Tiny";
    return c;
}

// Parameter 1 "cutoff"; the editor messages are recorded as (tag, parameter index).
struct Plug : iplug::IPlugVST3 {
    // Parameter 1's name "cutoff" becomes the title item of the menu for the control bound to
    // index 1.
    Plug() : iplug::IPlugVST3(iplug::InstanceInfo{}, config()) {
        GetParam(0)->InitDouble("gain", 0.5, 0.0, 1.0, 0.01);
        GetParam(1)->InitDouble("cutoff", 0.25, 0.0, 1.0, 0.001);
    }
    // A four-byte payload is read as the parameter index; any other size is logged as -1. Always
    // returns true.
    bool HandleUIMessage(int tag, int, int size, const void* data) override {
        std::int32_t p = -1;
        if (size == 4) std::memcpy(&p, data, 4);
        messages.emplace_back(tag, p);
        return true;
    }
    std::vector<std::pair<int, int>> messages;
};

using Messages = std::vector<std::pair<int, int>>;
// Short names for the item flags, used in the expected entry lists.
constexpr int32 kGroupStart = IContextMenuItem::kIsGroupStart, kGroupEnd = IContextMenuItem::kIsGroupEnd,
                kSep = IContextMenuItem::kIsSeparator, kOff = IContextMenuItem::kIsDisabled;

struct ContextMenu : ::testing::Test {
    void SetUp() override { plug.OpenUI(&ui); }
    void TearDown() override { plug.CloseUI(); }
    // Presses at (20, 10), inside the control's 40 x 15 rectangle, with the second mouse flag set.
    void rightClick() { ui.OnMouseDown(20, 10, {false, true}); }

    // the host's objects outlive the plug-in
    MenuHandler host;
    MenuHandler noMenu;
    PlainHandler plain;
    // Declared after the three handlers, so it is destroyed before them; members are destroyed in
    // reverse order.
    Plug plug;
    // The editor is bound to plug at scale 2 and declared after it, so it is destroyed before the
    // plug-in.
    IGraphics ui{200, 100, 2.f, &plug};
    // The control is owned by ui; the returned raw pointer lets tests set and read its CC binding.
    Switch* control = ui.AttachControl(std::make_unique<Switch>(IRECT(0, 0, 40, 15), 1));
};

// Tags run 0 to 9 in the order the items were added; with no mapped CC, "Clear" and the three
// range items are disabled.
TEST_F(ContextMenu, HostMenuGetsTheEntriesWithRunningNumbers) {
    plug.setComponentHandler(&host);
    rightClick();
    EXPECT_EQ(host.menuParams, std::vector<int>{1});
    using E = FakeMenu::Entry;
    EXPECT_EQ(host.menu.entries, (std::vector<E>{{"cutoff", 0, 0},
                                                 {"", 1, kSep},
                                                 {"MIDI CC", 2, kGroupStart},
                                                 {"Learn", 3, 0},
                                                 {"Clear", 4, kOff},
                                                 {"", 5, kSep},
                                                 {"Invert", 6, kOff},
                                                 {"Set Min", 7, kOff},
                                                 {"Set Max", 8, kOff},
                                                 {"", 9, kGroupEnd}}));
    // at the click, in window pixels (scale 2)
    EXPECT_EQ(host.menu.popups, (std::vector<std::pair<UCoord, UCoord>>{{20, 10}}));

    // Binding CC 74 enables those four items and adds the number and the current range to their
    // titles.
    control->setMappedCC(74);
    // Clearing first releases the old targets, so the second click's tags start at 0 again.
    host.menu.clear();
    rightClick();
    ASSERT_EQ(host.menu.entries.size(), 10u);
    EXPECT_EQ(host.menu.entries[4], (E{"Clear (74)", 4, 0}));
    EXPECT_EQ(host.menu.entries[7], (E{"Set Min (0.000)", 7, 0}));
    EXPECT_EQ(host.menu.entries[8], (E{"Set Max (1.000)", 8, 0}));
}

TEST_F(ContextMenu, HostMenuBelongsToTheOpenView) {
    plug.setComponentHandler(&host);
    // createView hands back a reference that the test releases at the end.
    IPlugView* view = plug.createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    plug.SetOpenView(view);
    rightClick();
    plug.SetOpenView(nullptr);
    rightClick();
    // The menu is tied to the view set with SetOpenView, and to null once it is cleared.
    EXPECT_EQ(host.menuViews, (std::vector<IPlugView*>{view, nullptr}));
    view->release();
}

TEST_F(ContextMenu, HostChoiceSendsSelectThenTheAction) {
    plug.setComponentHandler(&host);
    control->setMappedCC(74);
    struct Case {
        int32 tag;
        Messages sent;
        int cc;
    } cases[] = {
        {0, {}, 74},                     // the title
        {1, {}, 74},                     // separator
        {2, {}, 74},                     // the submenu's opening
        {6, {{7777, 1}, {7780, 1}}, 74}, // "Invert"
        {7, {{7777, 1}, {7781, 1}}, 74}, // "Set Min"
        {8, {{7777, 1}, {7782, 1}}, 74}, // "Set Max"
        {9, {}, 74},                     // the submenu's closing
        {4, {{7777, 1}, {7779, 1}}, -1}, // "Clear": no binding at once
        {3, {{7777, 1}, {7778, 1}}, -1}, // "Learn"
    };
    // Each case right-clicks again on a fresh menu so that choose(tag) reaches a target created
    // for this click.
    for (const Case& c : cases) {
        host.menu.clear();
        rightClick();
        plug.messages.clear();
        EXPECT_EQ(host.menu.choose(c.tag), kResultOk) << c.tag;
        EXPECT_EQ(plug.messages, c.sent) << c.tag;
        EXPECT_EQ(control->cc, c.cc) << c.tag;
    }
    // Neither "Set Min" nor "Set Max" changed the control's minText.
    EXPECT_EQ(control->minText, "");
}

TEST_F(ContextMenu, TargetOfAClosedEditorDoesNothing) {
    plug.setComponentHandler(&host);
    rightClick();
    plug.CloseUI();
    // The host still holds the target after CloseUI; choosing through it returns kResultFalse and
    // sends nothing.
    EXPECT_EQ(host.menu.choose(3), kResultFalse);
    EXPECT_TRUE(plug.messages.empty());
    // Tag 10 is past the last item (9), so the target refuses it as an invalid argument.
    EXPECT_EQ(host.menu.targets[0]->executeMenuItem(10), kInvalidArgument);
}

TEST_F(ContextMenu, WithoutAHostMenuTheEditorShowsItsOwnPopup) {
    noMenu.giveMenu = false;
    // A handler without IComponentHandler3, one that returns no menu, and no handler at all must
    // each lead to the editor's popup.
    for (IComponentHandler* handler :
         {static_cast<IComponentHandler*>(&plain), static_cast<IComponentHandler*>(&noMenu),
          static_cast<IComponentHandler*>(nullptr)}) {
        plug.setComponentHandler(handler);
        // Bound again on every pass, because the choice below unbinds the CC.
        control->setMappedCC(74);
        std::vector<std::string> shown;
        int choose = 1; // "Clear (74)"
        // Collects the top-level texts, then those of item 2's submenu; returning the submenu with
        // index 1 chosen picks "Clear (74)", and returning null means closed without a choice.
        ui.SetPopupMenuHandler([&](IPopupMenu& m, const IRECT&) -> IPopupMenu* {
            shown.clear();
            for (int i = 0; i < m.NItems(); ++i) shown.push_back(m.GetItem(i)->GetText());
            IPopupMenu* sub = m.GetItem(2)->GetSubmenu();
            for (int i = 0; i < sub->NItems(); ++i) shown.push_back(sub->GetItem(i)->GetText());
            return choose >= 0 && sub->SetChosenItemIdx(choose) ? sub : nullptr;
        });
        plug.messages.clear();
        rightClick();
        EXPECT_EQ(shown, (std::vector<std::string>{"cutoff", "", "MIDI CC", "Learn", "Clear (74)", "",
                                                   "Invert", "Set Min (0.000)", "Set Max (1.000)"}));
        // The popup choice sends the same pair of messages as the host-menu "Clear".
        EXPECT_EQ(plug.messages, (Messages{{7777, 1}, {7779, 1}}));
        EXPECT_EQ(control->cc, -1);

        control->setMappedCC(74);
        choose = -1; // closed without a choice
        plug.messages.clear();
        rightClick();
        EXPECT_FALSE(shown.empty());
        EXPECT_TRUE(plug.messages.empty());
        EXPECT_EQ(control->cc, 74);
    }
    // noMenu never returned its menu, so nothing was added to it.
    EXPECT_TRUE(noMenu.menu.entries.empty());
}

} // namespace
