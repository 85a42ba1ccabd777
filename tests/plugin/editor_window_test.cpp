// The editor in an X11 window under Xvfb: size and scale, a knob drag through the X server, the pixels
// on screen, popup menus, the wheel, tooltips, text entry, nothing left behind after closing, and
// refusals.
#include "framework/graphics/CairoBackend.h"
#include "framework/graphics/EditorSession.h"
#include "framework/graphics/IKnobControlBase.h"
#include "framework/graphics/IVectorBase.h"
#include "framework/graphics/RecordingBackend.h"
#include "framework/graphics/XcbPopupMenu.h"
#include "framework/graphics/XcbWindow.h"
#include "support/VeskFixture.h"
#include "tests/support/PollRunLoop.h"
#include "tests/support/XvfbServer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <set>
#include <string>

using namespace iplug::igraphics;
using namespace vesk_test;

namespace {

// Each test gets its own X server, skipped when Xvfb is not on the PATH; open() makes the editor
// and then an X window for it under the server's parent window, and close() drops that window
// before closing the session.
struct EditorWindow : ::testing::Test {
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->Up());
    }
    IGraphics* open() {
        IGraphics* ui = session.Open();
        window = XcbWindow::Open(*ui, loop, x->Parent(), x->Display());
        return ui;
    }
    // The window goes first, while the IGraphics it shows is still open; the session is closed
    // after it.
    void close() {
        window.reset();
        session.Close();
    }
    IControl* control(int param) { return session.Get()->GetControlWithParamIdx(param); }
    // xdotool commands at window pixels (x, y) of the editor
    int at(float wx, float wy, const std::string& then) {
        const float s = session.Get()->GetDrawScale();
        return x->Run("xdotool mousemove " + std::to_string(static_cast<int>(wx * s)) + " " +
                      std::to_string(static_cast<int>(wy * s)) + " " + then);
    }
    // xdotool commands at the middle of entry idx of an open popup level
    int atEntry(const XcbPopupMenu& popup, int idx, const std::string& then) {
        // A popup's scale can differ from the editor's, so its item rectangle is scaled by the
        // popup's own scale and offset by the popup's screen position.
        const float s = popup.Scale();
        const IRECT r = popup.ItemRect(idx);
        return x->Run("xdotool mousemove " + std::to_string(popup.Left() + static_cast<int>(r.MW() * s)) +
                      " " + std::to_string(popup.Top() + static_cast<int>(r.MH() * s)) + " " + then);
    }
    // The window's pixels on screen (an error surface when the screenshot fails); the caller destroys it.
    cairo_surface_t* screenShot() {
        const std::string shot = ::testing::TempDir() + "editor_window_shot.png";
        // When import fails, loading from an empty path gives a cairo surface in an error state,
        // which pixel() then reads as a colour no real pixel has.
        if (x->Run("import -window " + std::to_string(window->WindowId()) + " png24:" + shot) != 0)
            return cairo_image_surface_create_from_png("");
        return cairo_image_surface_create_from_png(shot.c_str());
    }
    // The context drawn whole offscreen at its scale; the caller destroys it.
    cairo_surface_t* drawnOffscreen() {
        cairo_surface_t* s =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, window->PixelWidth(), window->PixelHeight());
        CairoBackend backend(s);
        session.Get()->DrawAll(backend);
        return s;
    }
    // Rows are stride bytes apart and each pixel is 32 bits; the mask drops the top byte, so RGB24
    // surfaces compare by colour alone. An error surface or a point past the right or bottom edge
    // gives 0xff000000, which no masked value can equal, so such a comparison always fails.
    static uint32_t pixel(cairo_surface_t* s, int px, int py) {
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || px >= cairo_image_surface_get_width(s) ||
            py >= cairo_image_surface_get_height(s))
            return 0xff000000u;
        cairo_surface_flush(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + py * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(row)[px] & 0xffffffu;
    }
    // the colour at window pixel (px, py) on screen
    uint32_t screenPixel(int px, int py) {
        cairo_surface_t* screen = screenShot();
        const uint32_t colour = pixel(screen, px, py);
        cairo_surface_destroy(screen);
        return colour;
    }
    // a right click on the cutoff slider: its context menu opens
    const XcbPopupMenu* openCutoffMenu() {
        // Button 3 is the right button; the loop runs 100 ms for the menu to open, and level 0 is
        // null if none did.
        const IRECT r = control(Vesk::ParamFltHz)->GetRECT();
        EXPECT_EQ(at(r.MW(), r.MH(), "click 3"), 0);
        loop.RunFor(100);
        return window->PopupLevel(0);
    }
    // Status 0xB0 is a MIDI control change on the first channel, data1 the controller number and
    // data2 the value; an idle tick and 50 ms of the loop follow before anything is read.
    void sendCC74(int value) {
        iplug::IMidiMsg msg;
        msg.mStatus = 0xB0;
        msg.mData1 = 74;
        msg.mData2 = static_cast<uint8_t>(value);
        v->HandleMidiMessage(msg);
        v->OnIdleTick();
        loop.RunFor(50);
    }

    // Members are destroyed in reverse order, so the window, the loop, the session and the plug-in
    // all go before the X server.
    std::unique_ptr<XServer> x;
    std::unique_ptr<Vesk> v = makeReadyVesk();
    EditorSession session{*v, kEditorWidth, kEditorHeight};
    PollRunLoop loop;
    std::unique_ptr<XcbWindow> window;
};

TEST_F(EditorWindow, OpensAtDesignSizeTimesScaleAndAsksHostToFollow) {
    IGraphics* ui = open();
    ASSERT_NE(window, nullptr);
    loop.RunFor(50);
    // The editor's window is the parent's only child and has the design size at scale 1.
    EXPECT_EQ(x->NChildren(x->Parent()), 1);
    EXPECT_EQ(x->Size(window->WindowId()), std::make_pair(620, 170));
    std::pair<int, int> asked{0, 0};
    // After a resize to scale 2 the window is 1240 by 340 and the host was asked for the same
    // pixel size.
    window->SetHostResizeHandler([&](int w, int h) {
        asked = {w, h};
        return true;
    });
    ui->Resize(kEditorWidth, kEditorHeight, 2.f);
    loop.RunFor(50);
    EXPECT_EQ(x->Size(window->WindowId()), std::make_pair(1240, 340));
    EXPECT_EQ(asked, std::make_pair(1240, 340));
    close();
}

TEST_F(EditorWindow, VerticalDragOnCompKnobChangesParameter) {
    for (float scale : {1.f, 2.f}) {
        IGraphics* ui = open();
        ASSERT_NE(window, nullptr);
        ui->Resize(kEditorWidth, kEditorHeight, scale);
        loop.RunFor(50);
        const double before = v->GetParam(Vesk::ParamCompressionAmnt)->Value();
        const IRECT r = control(Vesk::ParamCompressionAmnt)->GetRECT();
        // The control rectangle is in editor units, so its middle is scaled to window pixels;
        // dragging 40 pixels up must raise the value.
        const int cx = static_cast<int>(r.MW() * scale), cy = static_cast<int>(r.MH() * scale);
        ASSERT_EQ(x->Run("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) +
                         " mousedown 1 mousemove " + std::to_string(cx) + " " + std::to_string(cy - 40) +
                         " mouseup 1"),
                  0);
        loop.RunFor(100);
        EXPECT_GT(v->GetParam(Vesk::ParamCompressionAmnt)->Value(), before) << scale;
        // the frames redrew the knob's region only; on screen it shows what the context draws now
        cairo_surface_t* screen = screenShot();
        cairo_surface_t* drawn = drawnOffscreen();
        int differing = 0;
        // Samples the knob's rectangle on a grid at the middles of its tenths, 0.05, 0.15 and so
        // on in each direction, scaled to window pixels.
        for (float fx = 0.05f; fx < 1.f; fx += 0.1f)
            for (float fy = 0.05f; fy < 1.f; fy += 0.1f) {
                const int px = static_cast<int>((r.L + fx * r.W()) * scale);
                const int py = static_cast<int>((r.T + fy * r.H()) * scale);
                // Each differing point adds one, since the comparison is a bool.
                differing += pixel(screen, px, py) != pixel(drawn, px, py);
            }
        EXPECT_EQ(differing, 0) << scale;
        cairo_surface_destroy(drawn);
        cairo_surface_destroy(screen);
        close();
    }
}

TEST_F(EditorWindow, ScreenShowsWhatTheContextDraws) {
    open();
    ASSERT_NE(window, nullptr);
    loop.RunFor(100);
    cairo_surface_t* screen = screenShot();
    ASSERT_EQ(cairo_surface_status(screen), CAIRO_STATUS_SUCCESS);
    // No resize here, so the screenshot is the design size at scale 1.
    ASSERT_EQ(cairo_image_surface_get_width(screen), 620);
    ASSERT_EQ(cairo_image_surface_get_height(screen), 170);
    cairo_surface_t* offscreen = drawnOffscreen();
    const IRECT knob = control(Vesk::ParamCompressionAmnt)->GetRECT();
    // Five points: two corners, the middle, the knob's centre and a point 3 pixels inside its left
    // edge.
    const std::pair<int, int> points[] = {{5, 5},
                                          {310, 85},
                                          {static_cast<int>(knob.MW()), static_cast<int>(knob.MH())},
                                          {static_cast<int>(knob.L) + 3, static_cast<int>(knob.MH())},
                                          {615, 165}};
    std::set<uint32_t> colours;
    for (auto [px, py] : points) {
        EXPECT_EQ(pixel(screen, px, py), pixel(offscreen, px, py)) << px << "," << py;
        colours.insert(pixel(screen, px, py));
    }
    // At least two colours among the points, so a screen of one uniform colour fails even where it
    // matches.
    EXPECT_GE(colours.size(), 2u) << "a blank window";
    cairo_surface_destroy(offscreen);
    cairo_surface_destroy(screen);
    close();
}

TEST_F(EditorWindow, RightClickMenuLearnsAController) {
    // at scale 2: the menu is drawn and hit at the editor's scale
    IGraphics* ui = open();
    // At scale 2, so the menu's drawing and hit testing use the editor's scale.
    ASSERT_NE(window, nullptr);
    ui->Resize(kEditorWidth, kEditorHeight, 2.f);
    loop.RunFor(50);
    {
        const XcbPopupMenu* menu = openCutoffMenu();
        ASSERT_NE(menu, nullptr);
        // The menu's X window has exactly the pixel size the popup reports.
        EXPECT_EQ(x->Size(menu->WindowId()), std::make_pair(menu->PixelWidth(), menu->PixelHeight()));
        ASSERT_EQ(menu->Menu().GetItem(2)->GetText(), "MIDI CC");
        // the title and the separator choose nothing and keep the menu open
        ASSERT_EQ(atEntry(*menu, 0, "click 1"), 0);
        loop.RunFor(50);
        ASSERT_EQ(window->NPopupLevels(), 1);
        ASSERT_EQ(atEntry(*menu, 2, ""), 0);
        loop.RunFor(50);
        ASSERT_EQ(window->NPopupLevels(), 2) << "resting on \"MIDI CC\" opens its submenu";
        const XcbPopupMenu* sub = window->PopupLevel(1);
        // The window ids are copied now so they can be checked after the menus close; a size of
        // (-1, -1) means the server has no such window.
        const uint32_t windows[] = {menu->WindowId(), sub->WindowId()};
        ASSERT_EQ(sub->Menu().GetItem(0)->GetText(), "Learn");
        // "Clear" is disabled while nothing is bound
        ASSERT_EQ(atEntry(*sub, 1, "click 1"), 0);
        loop.RunFor(50);
        ASSERT_EQ(window->NPopupLevels(), 2);
        // Choosing "Learn" closes both levels; the next CC 74 binds to the cutoff, and value 100
        // then sets both the parameter and the slider to 100/127 normalized.
        ASSERT_EQ(atEntry(*sub, 0, "click 1"), 0);
        loop.RunFor(100);
        EXPECT_EQ(window->NPopupLevels(), 0);
        for (uint32_t id : windows) EXPECT_EQ(x->Size(id), std::make_pair(-1, -1)) << "popup window left";

        sendCC74(100);
        EXPECT_NEAR(v->GetParam(Vesk::ParamFltHz)->GetNormalized(), 100.0 / 127.0, 1e-9);
        EXPECT_NEAR(control(Vesk::ParamFltHz)->GetValue(), 100.0 / 127.0, 1e-9);
    }
    close();
}

TEST_F(EditorWindow, EscapeOrAClickOutsideClosesTheMenuWithoutAChoice) {
    open();
    ASSERT_NE(window, nullptr);
    loop.RunFor(50);
    const double cutoff = v->GetParam(Vesk::ParamFltHz)->GetNormalized();
    const double comp = v->GetParam(Vesk::ParamCompressionAmnt)->Value();
    const IRECT knob = control(Vesk::ParamCompressionAmnt)->GetRECT();
    // Three ways to close: the Escape key, a click at screen pixel (5, 160), and "KNOB", a marker
    // the branch below handles instead of passing it to xdotool.
    const std::string closers[] = {"key Escape", "mousemove 5 160 click 1", "KNOB"};
    for (const std::string& closer : closers) {
        const XcbPopupMenu* menu = openCutoffMenu();
        ASSERT_NE(menu, nullptr) << closer;
        ASSERT_EQ(atEntry(*menu, 2, ""), 0);
        loop.RunFor(50);
        ASSERT_EQ(window->NPopupLevels(), 2) << closer;
        // the pointer rests on "Learn" when the menu closes
        ASSERT_EQ(atEntry(*window->PopupLevel(1), 0, ""), 0);
        loop.RunFor(50);
        if (closer == "KNOB") // a press on a knob outside the menu closes it and does not reach the knob
            ASSERT_EQ(at(knob.MW(), knob.MH(), "mousedown 1 mousemove_relative 0 -40 mouseup 1"), 0);
        else
            ASSERT_EQ(x->Run(std::string("xdotool ").append(closer)), 0);
        loop.RunFor(100);
        EXPECT_EQ(window->NPopupLevels(), 0) << closer;
        sendCC74(100);
        // A CC 74 after each close must leave the cutoff where it was, so no learn began, and the
        // compression amount unchanged, so the knob drag below did not reach the knob.
        EXPECT_EQ(v->GetParam(Vesk::ParamFltHz)->GetNormalized(), cutoff) << closer << ": a learn started";
        EXPECT_EQ(v->GetParam(Vesk::ParamCompressionAmnt)->Value(), comp) << closer;
    }
    // closing the editor closes an open menu with it
    const XcbPopupMenu* menu = openCutoffMenu();
    ASSERT_NE(menu, nullptr);
    const uint32_t popup = menu->WindowId();
    // Closing the editor with a menu open must also remove the popup's window and leave no timer
    // in the loop.
    close();
    loop.RunFor(30);
    EXPECT_EQ(x->Size(popup), std::make_pair(-1, -1));
    EXPECT_EQ(loop.NTimers(), 0);
}

TEST_F(EditorWindow, WheelStepTurnsAKnob) {
    open();
    ASSERT_NE(window, nullptr);
    loop.RunFor(50);
    IControl* knob = control(Vesk::ParamCompressionAmnt);
    const double before = knob->GetValue();
    const IRECT r = knob->GetRECT();
    // Buttons 4 and 5 are the X wheel's up and down steps: two up steps, then one down, leave the
    // knob one step above where it began, and the parameter follows the knob.
    ASSERT_EQ(at(r.MW(), r.MH(), "click 4 click 4"), 0);
    loop.RunFor(50);
    EXPECT_NEAR(knob->GetValue(), before + 2 * IKnobControlBase::kWheelStep, 1e-9);
    EXPECT_NEAR(v->GetParam(Vesk::ParamCompressionAmnt)->GetNormalized(), knob->GetValue(), 1e-9);
    ASSERT_EQ(x->Run("xdotool click 5"), 0);
    loop.RunFor(50);
    EXPECT_NEAR(knob->GetValue(), before + IKnobControlBase::kWheelStep, 1e-9);
    close();
}

TEST_F(EditorWindow, TooltipShowsAfterRestingAndGoesOnMovement) {
    IGraphics* ui = open();
    ASSERT_NE(window, nullptr);
    loop.RunFor(50);
    IControl* knob = control(Vesk::ParamCompressionAmnt);
    ASSERT_FALSE(knob->GetTooltip().empty());
    const IRECT r = knob->GetRECT();
    ASSERT_EQ(at(r.MW(), r.MH(), ""), 0);
    // Half the delay after the pointer arrives nothing shows; after a further full delay, one and
    // a half in all, the knob's tooltip is up.
    loop.RunFor(static_cast<int>(IGraphics::kTooltipDelayMs / 2));
    EXPECT_EQ(ui->GetTooltipControl(), nullptr) << "shown before the mouse rested";
    loop.RunFor(static_cast<int>(IGraphics::kTooltipDelayMs));
    ASSERT_EQ(ui->GetTooltipControl(), knob);
    // the tooltip's pale yellow is on screen, and goes with it
    const IRECT tip = ui->GetTooltipRect();
    // Three pixels in from the tooltip's bottom right corner; no resize here, so editor units are
    // window pixels.
    const int px = static_cast<int>(tip.R) - 3, py = static_cast<int>(tip.B) - 3;
    const uint32_t shown = screenPixel(px, py);
    // Red and green at least 0xf0 with blue below it is the pale yellow; the pixel is masked to 24
    // bits, so the shift leaves red alone.
    EXPECT_GE(shown >> 16, 0xf0u);
    EXPECT_GE((shown >> 8) & 0xff, 0xf0u);
    EXPECT_LT(shown & 0xff, 0xf0u);

    // A 3 pixel move hides the tooltip, and the same screen pixel must then show something else.
    ASSERT_EQ(x->Run("xdotool mousemove_relative 3 0"), 0);
    loop.RunFor(50);
    EXPECT_EQ(ui->GetTooltipControl(), nullptr);
    EXPECT_NE(screenPixel(px, py), shown);
    // resting again shows it again; leaving the window hides it and forgets the control under the mouse
    loop.RunFor(static_cast<int>(IGraphics::kTooltipDelayMs * 1.5));
    ASSERT_EQ(ui->GetTooltipControl(), knob);
    EXPECT_EQ(ui->GetMouseOverControl(), knob);
    ASSERT_EQ(x->Run("xdotool mousemove 1000 600"), 0);
    loop.RunFor(50);
    EXPECT_EQ(ui->GetTooltipControl(), nullptr);
    EXPECT_EQ(ui->GetMouseOverControl(), nullptr);
    close();
}

TEST_F(EditorWindow, TypedValueCommitsWithEnterAndEscapeCancels) {
    IGraphics* ui = open();
    ASSERT_NE(window, nullptr);
    loop.RunFor(50);
    // The cast yields null unless the cutoff control is an IVectorBase, which is what gives its
    // value bounds.
    auto* slider = dynamic_cast<IVectorBase*>(control(Vesk::ParamFltHz));
    ASSERT_NE(slider, nullptr);
    const IRECT value = slider->GetValueBounds();
    const iplug::IParam& cutoff = *v->GetParam(Vesk::ParamFltHz);
    const double before = cutoff.Value();
    // A click on the value opens text entry and "1234" replaces the shown text; keys then ends the
    // entry, and the entry must be closed after it.
    auto typeIn = [&](const std::string& keys) {
        ASSERT_EQ(at(value.MW(), value.MH(), "click 1"), 0);
        loop.RunFor(50);
        ASSERT_TRUE(ui->IsTextEntryOpen());
        ASSERT_EQ(x->Run("xdotool type 1234"), 0);
        loop.RunFor(50);
        EXPECT_EQ(ui->GetTextEntryString(), "1234") << "typing replaces the shown value";
        ASSERT_EQ(x->Run(std::string("xdotool ").append(keys)), 0);
        loop.RunFor(50);
        EXPECT_FALSE(ui->IsTextEntryOpen()) << keys;
    };
    typeIn("key Escape");
    EXPECT_EQ(cutoff.Value(), before);
    // BackSpace turns "1234" into "123" and the 5 makes "1235", which Return commits.
    typeIn("key BackSpace 5 Return");
    EXPECT_NEAR(cutoff.Value(), 1235.0, 0.01);
    close();
}

TEST_F(EditorWindow, SubmenuOpensBesideItsParentAndMenusNeverShrinkBelowScaleOne) {
    // the editor at the screen's left, or with the cutoff slider near its right edge (1600 wide)
    struct Case {
        int parentX;
        float scale;
        bool subOnTheRight;
    } cases[] = {{980, 1.f, false}, {0, 2.f, true}, {0, 0.5f, true}, {1300, 0.5f, false}};
    std::pair<int, int> scaleOneSize{0, 0};
    for (const Case& c : cases) {
        ASSERT_EQ(x->Run("xdotool windowmove " + std::to_string(x->Parent()) + " " +
                         std::to_string(c.parentX) + " 0"),
                  0);
        IGraphics* ui = open();
        ASSERT_NE(window, nullptr);
        ui->Resize(kEditorWidth, kEditorHeight, c.scale);
        loop.RunFor(50);
        const IRECT r = control(Vesk::ParamFltHz)->GetRECT();
        // The parent has moved, so unlike at() the screen position adds parentX.
        ASSERT_EQ(x->Run("xdotool mousemove " +
                         std::to_string(c.parentX + static_cast<int>(r.MW() * c.scale)) + " " +
                         std::to_string(static_cast<int>(r.MH() * c.scale)) + " click 3"),
                  0);
        loop.RunFor(100);
        const XcbPopupMenu* menu = window->PopupLevel(0);
        ASSERT_NE(menu, nullptr) << c.parentX;
        ASSERT_EQ(atEntry(*menu, 2, ""), 0);
        loop.RunFor(50);
        ASSERT_EQ(window->NPopupLevels(), 2) << c.parentX;
        const XcbPopupMenu* sub = window->PopupLevel(1);
        if (c.subOnTheRight)
            EXPECT_GE(sub->Left(), menu->Left() + menu->PixelWidth() - 1) << c.parentX;
        else
            EXPECT_LE(sub->Left() + sub->PixelWidth(), menu->Left() + 1) << c.parentX;
        EXPECT_LE(sub->Left() + sub->PixelWidth(), 1600);
        // the text is drawn at the editor's scale, but never below scale 1
        EXPECT_EQ(sub->Scale(), std::max(1.f, c.scale));
        // The scale 1 case comes first, so scaleOneSize is set before the 0.5 cases compare
        // against it: below scale 1 the submenu keeps its scale 1 size.
        if (c.scale == 1.f) scaleOneSize = {sub->PixelWidth(), sub->PixelHeight()};
        if (c.scale < 1.f) {
            EXPECT_EQ(std::make_pair(sub->PixelWidth(), sub->PixelHeight()), scaleOneSize);
        }
        // The menu is closed with Escape before the editor, so each case starts with no popup.
        ASSERT_EQ(x->Run("xdotool key Escape"), 0);
        loop.RunFor(50);
        close();
    }
}

TEST_F(EditorWindow, NoTooltipWhileAMenuIsOpen) {
    IGraphics* ui = open();
    ASSERT_NE(window, nullptr);
    // The editor reads time from this local value, so the tooltip delay passes only when the test
    // adds to now; RunFor then lets the editor see the new time.
    double now = 0.0;
    ui->SetClock([&now] { return now; });
    loop.RunFor(50);
    IControl* knob = control(Vesk::ParamCompressionAmnt);
    ASSERT_FALSE(knob->GetTooltip().empty());
    const IRECT r = knob->GetRECT();
    // the button held as a hand holds it: the menu opens before it is let go
    ASSERT_EQ(at(r.MW(), r.MH(), "mousedown 3"), 0);
    loop.RunFor(50);
    ASSERT_EQ(x->Run("xdotool mouseup 3"), 0);
    loop.RunFor(50);
    ASSERT_EQ(window->NPopupLevels(), 1);
    now += 2 * IGraphics::kTooltipDelayMs;
    // Twice the delay has passed with the pointer still on the knob, yet no tooltip may show while
    // the menu is open.
    loop.RunFor(50);
    EXPECT_EQ(ui->GetTooltipControl(), nullptr) << "a tooltip over the open menu";
    // once the menu is gone, resting shows it again
    ASSERT_EQ(x->Run("xdotool key Escape"), 0);
    loop.RunFor(50);
    ASSERT_EQ(window->NPopupLevels(), 0);
    now += 2 * IGraphics::kTooltipDelayMs;
    loop.RunFor(50);
    EXPECT_EQ(ui->GetTooltipControl(), knob);
    close();
}

// What a window's frame timer draws while a knob is dragged: one rectangle, the union of what the drag
// made dirty, never the canvas.
TEST(EditorFrames, KnobDragRedrawsOnlyTheDirtyUnion) {
    // Runs without an X window: the recording backend keeps the calls; the whole canvas is drawn
    // and a first frame taken before the press, so the dirty areas checked below come from the
    // drag.
    auto v = makeReadyVesk();
    EditorSession session(*v, kEditorWidth, kEditorHeight);
    IGraphics* ui = session.Open();
    RecordingBackend rec;
    ui->DrawAll(rec);
    ui->OnFrame(rec);
    IControl* knob = ui->GetControlWithParamIdx(Vesk::ParamCompressionAmnt);
    const IRECT r = knob->GetRECT();
    ui->OnMouseDown(r.MW(), r.MH(), {true});
    for (int i = 1; i <= 4; ++i) {
        // Each step drags 5 units further up; the union of the dirty controls' rectangles must be
        // the single dirty area reported.
        ui->OnMouseDrag(r.MW(), r.MH() - 5.f * i, 0.f, -5.f, {true});
        IRECT dirty;
        for (int c = 0; c < ui->NControls(); ++c) {
            const IControl* control = ui->GetControl(c);
            if (control->IsDirty()) dirty = dirty.Union(control->GetRECT());
        }
        ASSERT_EQ(ui->GetDirtyAreas(), std::vector<IRECT>{dirty}) << i;
        // The union holds the knob's rectangle, its far corner taken half a unit inside, and
        // covers less than a quarter of the canvas.
        EXPECT_TRUE(dirty.Contains(r.L, r.T) && dirty.Contains(r.R - 0.5f, r.B - 0.5f));
        EXPECT_LT(dirty.W() * dirty.H(), 0.25f * kEditorWidth * kEditorHeight);
        const int framesBefore = rec.frames;
        rec.Clear();
        // The frame draws, the frame counter rises by exactly one, the drawn area is the union,
        // and every fill and text call meets it.
        ASSERT_TRUE(ui->OnFrame(rec)) << i;
        EXPECT_EQ(rec.frames, framesBefore + 1) << i;
        EXPECT_EQ(rec.lastFrameArea, dirty) << i;
        for (const RecordingBackend::Call& call : rec.calls) {
            if (call.kind == RecordingBackend::Kind::FillRect || call.kind == RecordingBackend::Kind::Text) {
                EXPECT_TRUE(call.rect.Intersects(dirty)) << "drawn outside the dirty union: " << call.str;
            }
        }
    }
    ui->OnMouseUp(r.MW(), r.MH() - 20.f, {true});
    EXPECT_GT(v->GetParam(Vesk::ParamCompressionAmnt)->Value(), 0.3);
    session.Close();
}

TEST_F(EditorWindow, TenOpeningsLeaveNothingBehind) {
    open();
    loop.RunFor(30);
    close();
    // Descriptors are counted after one full opening and closing, so ten more openings must leave
    // the count unchanged.
    const int fds = openDescriptors();
    for (int i = 0; i < 10; ++i) {
        open();
        ASSERT_NE(window, nullptr);
        loop.RunFor(30);
        // During each opening the editor's window is the parent's only child; afterwards the
        // parent has none, and the loop holds no timers or watches.
        EXPECT_EQ(x->NChildren(x->Parent()), 1);
        close();
    }
    loop.RunFor(30);
    EXPECT_EQ(x->NChildren(x->Parent()), 0);
    EXPECT_EQ(loop.NTimers(), 0);
    EXPECT_EQ(loop.NWatches(), 0);
    EXPECT_EQ(openDescriptors(), fds);
}

TEST_F(EditorWindow, RefusesAMissingParentOrDisplay) {
    IGraphics* ui = session.Open();
    // A parent and a display the test server does not provide: Open refuses both, registers
    // nothing in the loop and leaves the editor with no platform window.
    EXPECT_EQ(XcbWindow::Open(*ui, loop, 0x7fffff0, x->Display()), nullptr);
    EXPECT_EQ(XcbWindow::Open(*ui, loop, x->Parent(), ":4093"), nullptr);
    EXPECT_EQ(loop.NTimers(), 0);
    EXPECT_EQ(loop.NWatches(), 0);
    EXPECT_EQ(ui->GetPlatformWindow(), nullptr);
    session.Close();
}

TEST_F(EditorWindow, BrokenConnectionClosesTheWindow) {
    open();
    ASSERT_NE(window, nullptr);
    bool lost = false;
    // The handler drops the window itself; after the server is killed, the loop must hold no
    // timers or watches and one descriptor fewer is open than while connected.
    window->SetLostHandler([&] {
        lost = true;
        window.reset();
    });
    loop.RunFor(30);
    const int fdsOpen = openDescriptors();
    x->Kill();
    loop.RunFor(100);
    EXPECT_TRUE(lost);
    EXPECT_EQ(loop.NTimers(), 0);
    EXPECT_EQ(loop.NWatches(), 0);
    EXPECT_EQ(openDescriptors(), fdsOpen - 1);
    session.Close();
}

} // namespace
