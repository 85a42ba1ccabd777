// A scripted editor session on the offscreen context: layout by mix mode and order, the about box,
// the refresh roads of the editor scale, and the host summary row.
#include "framework/graphics/EditorSession.h"
#include "framework/graphics/IURLControl.h"
#include "framework/graphics/IVSliderControl.h"
#include "framework/graphics/RecordingBackend.h"
#include "plimo/midi_cc/ControlDecorator.h"
#include "plugin/EditorLayout.h"
#include "plugin/VeskIdentity.h"
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

using namespace iplug::igraphics;
using namespace vesk_test;

namespace {

// Each test gets a ready Vesk, an editor session of the editor size, a clock that moves only when
// `now` is changed, and one recording backend that every frame and draw writes into.
struct Editor : ::testing::Test {
    std::unique_ptr<Vesk> v = makeReadyVesk();
    EditorSession session{*v, kEditorWidth, kEditorHeight};
    double now = 0.0;
    RecordingBackend rec;
    // The graphics clock reads `now`, so fades and delays advance only through frame(). Link
    // clicks go to an opener built on /bin/true, a program that does nothing and exits
    // successfully.
    IGraphics* open() {
        IGraphics* ui = session.Open();
        ui->SetClock([this] { return now; });
        ui->SetUrlOpener(UrlOpener("/bin/true"));
        return ui;
    }
    IControl* control(int param) { return session.Get()->GetControlWithParamIdx(param); }
    IAboutBoxControl* about() {
        return dynamic_cast<IAboutBoxControl*>(session.Get()->GetControlWithTag(kCtrlTagAbout));
    }
    // Moves the clock forward before the frame runs, so the frame sees exactly `ms` more
    // milliseconds than the previous one.
    void frame(double ms) {
        now += ms;
        session.Get()->OnFrame(rec);
    }
};

// Opens a fresh editor for each case and checks the layout it starts with. Mix mode 0 shows the
// joint Mix knob and hides Dry and Wet, and mode 1 does the reverse. Debrick is enabled in these
// cases only for orders 1 and 15, not for -1 or 0.
TEST_F(Editor, MixModeAndOrderAtOpening) {
    struct Case {
        int mixMode, order;
        bool jointShown, debrickEnabled;
    } cases[] = {{0, -1, true, false}, {1, 0, false, false}, {0, 1, true, true}, {1, 15, false, true}};
    for (const Case& c : cases) {
        setParam(*v, Vesk::ParamMixMode, c.mixMode);
        setParam(*v, Vesk::ParamOrder, c.order);
        // The parameters are set before opening, so these checks test the state at opening and not
        // a later refresh. Close() at the end of the loop lets the next case open a new editor.
        open();
        EXPECT_EQ(session.Get()->NControls(), 29);
        EXPECT_EQ(control(Vesk::ParamMix)->IsHidden(), !c.jointShown);
        EXPECT_EQ(control(Vesk::ParamDry)->IsHidden(), c.jointShown);
        EXPECT_EQ(control(Vesk::ParamWet)->IsHidden(), c.jointShown);
        EXPECT_FALSE(control(Vesk::ParamMixMode)->IsHidden());
        EXPECT_FALSE(control(Vesk::ParamWetPolarity)->IsHidden());
        EXPECT_EQ(control(Vesk::ParamDebrick)->IsDisabled(), !c.debrickEnabled);
        EXPECT_TRUE(about()->IsHidden());
        // Every parameter index must map to a control that can be MIDI-CC controlled. The index is
        // streamed so that a failure names the parameter.
        for (int p = 0; p < Vesk::ParamCount; ++p)
            EXPECT_NE(dynamic_cast<plimo::midi_cc::IControllable*>(control(p)), nullptr) << p;
        session.Close();
    }
}

// Where a drawn line of text lies across: its left and right ink edges by the record's alignment.
std::pair<float, float> textSpan(RecordingBackend& rec, const RecordingBackend::Call& call) {
    // The backend measures the ink width. Near alignment grows from L, Far from R, and anything
    // else is centred on MW. For example, L=100, R=200 and width 40 centred give 130..170.
    const float w = rec.MeasureText(call.text, call.str.c_str());
    switch (call.text.mAlign) {
    case EAlign::Near: return {call.rect.L, call.rect.L + w};
    case EAlign::Far: return {call.rect.R - w, call.rect.R};
    default: return {call.rect.MW() - w * 0.5f, call.rect.MW() + w * 0.5f};
    }
}

// Returns the first text call with exactly this string, or nullptr if that string was never drawn.
const RecordingBackend::Call* drawnText(const RecordingBackend& rec, const std::string& str) {
    for (const RecordingBackend::Call& call : rec.calls)
        if (call.kind == RecordingBackend::Kind::Text && call.str == str) return &call;
    return nullptr;
}

// The info glyph "i" fills the 30-by-30 square from (0,140) to (30,170) and is centred both ways.
TEST_F(Editor, InfoLabelSitsInTheMiddleOfItsSquare) {
    open();
    session.Get()->DrawAll(rec);
    const RecordingBackend::Call* label = drawnText(rec, "i");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect, IRECT(0, 140, 30, 170));
    EXPECT_EQ(label->text.mAlign, EAlign::Center);
    EXPECT_EQ(label->text.mVAlign, EVAlign::Middle);
}

// For each extreme value, the shown value's left ink edge must lie at least 8 units right of its
// label's right ink edge.
TEST_F(Editor, FilterRowLabelsAndValuesNeverTouch) {
    struct Case {
        int param;
        double plain;
        const char* label;
    } cases[] = {{Vesk::ParamFltHz, 22000.0, "hz"},
                 {Vesk::ParamFltHz, 1.0, "hz"},
                 {Vesk::ParamFltRes, 1.0, "res"},
                 {Vesk::ParamFltMix, 0.0, "mix"}};
    for (const Case& c : cases) {
        setParam(*v, c.param, c.plain);
        open();
        // Clearing the backend drops the previous case's calls, so drawnText finds this opening's
        // text only.
        rec.Clear();
        session.Get()->DrawAll(rec);
        // The expected string comes from the parameter's own formatter, so the test follows
        // whatever text it produces for that plain value.
        const std::string value = v->GetParam(c.param)->GetDisplayText(c.plain);
        const RecordingBackend::Call* label = drawnText(rec, c.label);
        const RecordingBackend::Call* shown = drawnText(rec, value);
        ASSERT_TRUE(label && shown) << value;
        EXPECT_GE(textSpan(rec, *shown).first - textSpan(rec, *label).second, 8.f) << value;
        session.Close();
    }
}

// Timeline: the click lands at 0 ms. The box is still hidden at 99 ms and shown at 101 ms. The
// blend is about 0.5 at 201 ms and exactly 1 at 302 ms, a fade-in of roughly 200 ms after a 100 ms
// delay.
TEST_F(Editor, AboutBoxOpensAfterTheSplashFadesInAndCloses) {
    IGraphics* ui = open();
    ui->DrawAll(rec);
    // (15,155) is the centre of the info square, and both press and release are sent.
    ui->OnMouseDown(15, 155, {true});
    ui->OnMouseUp(15, 155, {true});
    frame(99);
    EXPECT_TRUE(about()->IsHidden());
    frame(2);
    EXPECT_FALSE(about()->IsHidden());
    frame(100);
    EXPECT_NEAR(about()->GetBlend(), 0.5f, 0.01f);
    frame(101);
    EXPECT_EQ(about()->GetBlend(), 1.f);
    // the link opens the address and leaves the box shown
    auto* link = dynamic_cast<IURLControl*>(about()->GetChild(1));
    ASSERT_NE(link, nullptr);
    // the maker's address of the module's identity, its domain in capitals
    EXPECT_EQ(link->GetURL(), VeskIdentity::kUrl);
    EXPECT_EQ(link->GetStr(), "PLIMOAUDIO.EXAMPLE");
    const IRECT l = link->GetRECT();
    // The click goes to the link's centre: the link records it and the box stays open.
    ui->OnMouseDown(l.MW(), l.MH(), {true});
    EXPECT_TRUE(link->GetClicked());
    EXPECT_FALSE(about()->IsHidden());
    // a click on the logo leaves it; other keys pass; Escape hides it
    ui->OnMouseDown(80, 80, {true});
    EXPECT_FALSE(about()->IsHidden());
    // A return of false means the key is not handled by the editor. Escape is handled and hides
    // the box.
    EXPECT_FALSE(ui->OnKeyDown(300, 100, IKeyPress('a', "a")));
    EXPECT_TRUE(ui->OnKeyDown(300, 100, IKeyPress(kVK_ESCAPE)));
    EXPECT_TRUE(about()->IsHidden());
    about()->Show();
    // Waits 300 ms so the re-shown box is fully faded in before the click on its row.
    frame(300);
    ui->OnMouseDown(300, 100, {true}); // a text row: the box gets it
    EXPECT_TRUE(about()->IsHidden());
    // the about rows
    auto text = [&](int i) { return dynamic_cast<ITextControl*>(about()->GetChild(i))->GetStr(); };
    // Children 2, 3 and 5 are text rows. Child 5 also carries the host-summary tag and shows "no
    // info" before any block has run.
    EXPECT_EQ(text(2), "VESK v1.1.8 VST3");
    EXPECT_EQ(text(3), "Linux x64 release");
    EXPECT_EQ(text(5), "no info");
    EXPECT_EQ(about()->GetChild(5)->GetTag(), kCtrlTagHostSummary);
    EXPECT_EQ(about()->GetChild(5)->GetRECT(), IRECT(170, 113.8f, 450, 133));
    EXPECT_EQ(about()->GetChild(0)->GetRECT(), IRECT(23, 23, 177, 147));
}

// A host may run its editor and idle calls on a thread of its own (some VST 2.4 hosts do): the
// refresh follows the editor there.
TEST(EditorThread, RefreshRunsOnTheThreadThatOpenedTheEditor) {
    // The session lives entirely on this thread. The restored scale 2 must take effect on the same
    // thread that opened the editor, and the pending flag must clear there.
    std::unique_ptr<Vesk> v = makeReadyVesk();
    std::thread editor([&v] {
        EditorSession session{*v, kEditorWidth, kEditorHeight};
        IGraphics* ui = session.Open();
        restoreUIScale(*v, 2.0f);
        v->requestUIRefresh();
        v->OnIdleTick();
        EXPECT_EQ(ui->GetDrawScale(), 2.0f);
        EXPECT_FALSE(v->isUIScalePending());
        session.Close();
    });
    editor.join();
}

// With no editor open, three refresh rounds leave the restored scale pending. Opening applies it,
// and a later request for 10 is clamped to 4 both in the editor and in the stored scale, while the
// log records the requested 10 once.
TEST_F(Editor, RestoredScaleWaitsForAnEditorAndIsLimited) {
    restoreUIScale(*v, 2.0f);
    for (int i = 0; i < 3; ++i) {
        v->requestUIRefresh();
        v->OnIdleTick();
    }
    EXPECT_TRUE(v->isUIScalePending());
    IGraphics* ui = open();
    EXPECT_EQ(ui->GetDrawScale(), 2.0f);
    EXPECT_FALSE(v->isUIScalePending());
    ui->DrawAll(rec); // the notifier reports from now on

    LogCapture log;
    restoreUIScale(*v, 10.0f);
    v->requestUIRefresh();
    v->OnIdleTick();
    EXPECT_EQ(ui->GetDrawScale(), 4.0f);
    EXPECT_EQ(v->getUIScale(), 4.0f);
    EXPECT_FALSE(v->isUIScalePending());
    EXPECT_EQ(log.count("setting UI scale 10"), 1);

    // an equal scale: the record and the cleared flag, but no resize (the notifier would store 4)
    restoreUIScale(*v, 4.0f);
    v->requestUIRefresh();
    IControl* debrick = control(Vesk::ParamDebrick);
    // Counts BoundsChanged calls, which a resize of the editor would send to every attached
    // control.
    struct Probe : IControl {
        explicit Probe(int& n) : IControl(IRECT(0, 0, 1, 1)), n(n) {}
        void BoundsChanged() override { ++n; }
        int& n;
    };
    int resizes = 0;
    ui->AttachControl(std::make_unique<Probe>(resizes));
    // Attaching the probe may itself call BoundsChanged, so the count restarts here and measures
    // only the idle tick.
    resizes = 0;
    v->OnIdleTick();
    EXPECT_FALSE(v->isUIScalePending());
    EXPECT_EQ(resizes, 0);
    EXPECT_EQ(log.count("setting UI scale 4"), 1);
    EXPECT_NE(debrick, nullptr);
    session.Close();
    // reopening shows the scale of the last closing, whatever the state says
    restoreUIScale(*v, 1.0f);
    // The state was set to 1, yet reopening shows the 4 from the last close, and nothing is left
    // pending.
    EXPECT_EQ(open()->GetDrawScale(), 4.0f);
    EXPECT_FALSE(v->isUIScalePending());
}

// One stereo 512-frame block raises the host-information flags. An idle tick without an editor
// leaves them raised; with the editor open, the tick writes the row and clears all four flags.
TEST_F(Editor, HostSummaryRow) {
    runBlock(*v, Channels(2, std::vector<double>(512, 0.0)));
    v->OnIdleTick(); // no editor: the flags stay raised
    EXPECT_TRUE(v->hostInformation().isSampleRateChanged());
    open();
    v->requestUIRefresh();
    v->OnIdleTick();
    auto* row = dynamic_cast<ITextControl*>(session.Get()->GetControlWithTag(kCtrlTagHostSummary));
    EXPECT_EQ(row->GetStr(), "sr 48000 buf size 512");
    EXPECT_FALSE(v->hostInformation().isSampleRateChanged() || v->hostInformation().isBufSizeChanged() ||
                 v->hostInformation().isHostTimeChanged() || v->hostInformation().isChansChanged());
    // Setting the row to "kept" shows whether the next tick rewrites it. Raising only the
    // host-time and channel flags leaves the text alone but still clears those flags.
    row->SetStr("kept");
    v->hostInformation().raiseHostTimeChanged();
    v->hostInformation().raiseChansChanged();
    v->requestUIRefresh();
    v->OnIdleTick();
    EXPECT_EQ(row->GetStr(), "kept");
    EXPECT_FALSE(v->hostInformation().isHostTimeChanged() || v->hostInformation().isChansChanged());
}

// While the transport moves, every block asks for an editor refresh. A refresh that changes nothing
// leaves nothing to draw; a change redraws the controls it concerns at the next frame, once.
TEST_F(Editor, RefreshDrawsOnlyWhatChanged) {
    // Joint mode and order 3 are the starting state that the cases below change step by step.
    setParam(*v, Vesk::ParamMixMode, 0);
    setParam(*v, Vesk::ParamOrder, 3);
    IGraphics* ui = open();
    iplug::ITimeInfo time;
    time.mTransportIsRunning = true;
    int blockFrames = 480;
    // a block with the transport moving, then the idle tick, as a host's threads take turns
    auto blockAndTick = [&] {
        v->SetTimeInfo(time);
        runBlock(*v, Channels(2, std::vector<double>(static_cast<std::size_t>(blockFrames), 0.0)));
        // The sample position moves on each block, so every time report differs while the
        // transport runs.
        time.mSamplePos += blockFrames;
        EXPECT_TRUE(v->isUIRefreshPending());
        v->OnIdleTick();
        EXPECT_FALSE(v->isUIRefreshPending());
    };
    auto dirtyControls = [&] {
        std::set<IControl*> dirty;
        for (int i = 0; i < ui->NControls(); ++i)
            if (ui->GetControl(i)->IsDirty()) dirty.insert(ui->GetControl(i));
        return dirty;
    };
    // as a host sets a parameter: the value, the change report, the value handed to the editor
    auto hostSets = [&](int param, double plain) {
        setParam(*v, param, plain);
        v->SendParameterValueFromAPI(param, v->GetParam(param)->GetNormalized());
    };
    // The first block changes the summary row, and frame(16) draws it so the quiet loop starts
    // with nothing dirty.
    blockAndTick(); // the host summary of the first block
    frame(16);
    // Fifty moving-transport rounds leave no dirty area, and OnFrame returns false because nothing
    // is drawn.
    for (int i = 0; i < 50; ++i) {
        blockAndTick();
        EXPECT_TRUE(ui->GetDirtyAreas().empty()) << i;
        EXPECT_FALSE(ui->OnFrame(rec)) << i;
    }

    IControl* row = ui->GetControlWithTag(kCtrlTagHostSummary);
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::set<IControl*> dirty;
    } cases[] = {
        {"mix mode sep",
         [&] { hostSets(Vesk::ParamMixMode, 1); },
         {control(Vesk::ParamMixMode), control(Vesk::ParamMix), control(Vesk::ParamDry),
          control(Vesk::ParamWet)}},
        {"mix mode joint",
         [&] { hostSets(Vesk::ParamMixMode, 0); },
         {control(Vesk::ParamMixMode), control(Vesk::ParamMix), control(Vesk::ParamDry),
          control(Vesk::ParamWet)}},
        {"order 0",
         [&] { hostSets(Vesk::ParamOrder, 0); },
         {control(Vesk::ParamOrder), control(Vesk::ParamDebrick)}},
        {"order 5",
         [&] { hostSets(Vesk::ParamOrder, 5); },
         {control(Vesk::ParamOrder), control(Vesk::ParamDebrick)}},
        {"order 7", [&] { hostSets(Vesk::ParamOrder, 7); }, {control(Vesk::ParamOrder)}},
        {"block size 256", [&] { blockFrames = 256; }, {row}},
    };
    // The cases run in order, each starting from the state the previous one left. For example,
    // order 5 to 7 keeps Debrick enabled, so only the order control is dirty. Each change draws in
    // one frame, and the five rounds after it draw nothing.
    for (const Case& c : cases) {
        c.apply();
        blockAndTick();
        EXPECT_EQ(dirtyControls(), c.dirty) << c.change;
        EXPECT_TRUE(ui->OnFrame(rec)) << c.change;
        for (int i = 0; i < 5; ++i) {
            blockAndTick();
            EXPECT_FALSE(ui->OnFrame(rec)) << c.change << " " << i;
        }
    }
    // The final state is joint mode from the second case, order 7 with Debrick enabled, and a
    // 256-frame block in the row.
    EXPECT_FALSE(control(Vesk::ParamMix)->IsHidden());
    EXPECT_TRUE(control(Vesk::ParamDry)->IsHidden());
    EXPECT_FALSE(control(Vesk::ParamDebrick)->IsDisabled());
    EXPECT_EQ(dynamic_cast<ITextControl*>(row)->GetStr(), "sr 48000 buf size 256");
}

// Order moves from 0 to 3 while Debrick is forced disabled. Activation on another thread must not
// touch the control; only the next idle tick enables it.
TEST_F(Editor, ActivationOffTheEditorThreadLeavesTheWorkToTheIdleTick) {
    setParam(*v, Vesk::ParamOrder, 0);
    open();
    setParam(*v, Vesk::ParamOrder, 3);
    control(Vesk::ParamDebrick)->SetDisabled(true);
    std::thread([this] { v->OnActivationChange(true); }).join();
    EXPECT_TRUE(control(Vesk::ParamDebrick)->IsDisabled());
    v->OnIdleTick();
    EXPECT_FALSE(control(Vesk::ParamDebrick)->IsDisabled());
}

} // namespace

namespace {

// Arms a learn for the cutoff by selecting it and then learning, each message carrying the 4-byte
// index. It then removes every control before a controller message arrives.
TEST_F(Editor, ALearnTargetRemovedWithTheEditorOpenIsNeverTold) {
    IGraphics* ui = open();
    auto* cutoff = dynamic_cast<plimo::midi_cc::IControllable*>(control(Vesk::ParamFltHz));
    ASSERT_NE(cutoff, nullptr);
    const std::int32_t p = Vesk::ParamFltHz;
    v->HandleUIMessage(plimo::midi_cc::kMsgTagMidiCCSelectParam, kNoTag, 4, &p);
    v->HandleUIMessage(plimo::midi_cc::kMsgTagMidiCCLearn, kNoTag, 4, &p);
    ui->RemoveAllControls();
    iplug::IMidiMsg msg;
    // Status 0xB0 is a MIDI control change on channel 1, for controller 74 with value 64.
    msg.mStatus = 0xB0;
    msg.mData1 = 74;
    msg.mData2 = 64;
    v->HandleMidiMessage(msg);
    v->OnIdleTick(); // the learn completes; the control is gone and not called (ASan would see it)
    EXPECT_EQ(ui->NControls(), 0);
    // The learn still sets the parameter, 64/127 normalized, even though its control is gone.
    EXPECT_NEAR(v->GetParam(Vesk::ParamFltHz)->GetNormalized(), 64.0 / 127.0, 1e-9);
}

} // namespace

namespace {

// Reads the final sizeof(double) bytes of the serialized state as a double, where the UI scale is
// stored.
double savedScale(const Vesk& v) {
    iplug::ByteChunk chunk;
    EXPECT_TRUE(v.SerializeState(chunk));
    double scale = 0.0;
    chunk.Get(&scale, chunk.Size() - static_cast<int>(sizeof scale));
    return scale;
}

// A restored 10 is saved unchanged while no editor has shown it. After opening, the saved value is
// the 4 the editor actually uses.
TEST_F(Editor, ARestoredScaleIsSavedAsItStandsUntilTheEditorShowsIt) {
    restoreUIScale(*v, 10.0f);
    v->requestUIRefresh();
    v->OnIdleTick();
    EXPECT_EQ(savedScale(*v), 10.0); // never shown: kept
    open();
    EXPECT_EQ(session.Get()->GetDrawScale(), 4.0f);
    EXPECT_EQ(savedScale(*v), 4.0); // shown: what the editor shows
}

TEST_F(Editor, LearnThroughTheMenuThenAControllerOnTheAudioThread) {
    IGraphics* ui = open();
    // Picks item 0 of item 2's submenu, the learn entry, in place of showing a menu.
    ui->SetPopupMenuHandler([](IPopupMenu& m, const IRECT&) -> IPopupMenu* {
        IPopupMenu* sub = m.GetItem(2)->GetSubmenu();
        return sub->SetChosenItemIdx(0) ? sub : nullptr; // "Learn"
    });
    auto* slider = control(Vesk::ParamFltHz);
    const IRECT r = slider->GetRECT();
    // The second mouse flag is the right button, which opens the control's context menu and so
    // starts the learn.
    ui->OnMouseDown(r.MW(), r.MH(), {false, true});
    // The controller message arrives on a separate thread, and the join orders it before the idle
    // tick that completes the learn. After that, the decorator holds CC 74, its menu offers "Clear
    // (74)", and both the parameter and the slider read 100/127.
    std::thread audio([this] {
        iplug::IMidiMsg msg;
        msg.mStatus = 0xB0;
        msg.mData1 = 74;
        msg.mData2 = 100;
        v->HandleMidiMessage(msg);
    });
    audio.join();
    v->OnIdleTick();
    auto* decorated = dynamic_cast<plimo::midi_cc::ControlDecorator<IVSliderControl>*>(slider);
    ASSERT_NE(decorated, nullptr);
    EXPECT_EQ(decorated->cc, 74);
    IPopupMenu menu;
    slider->fillContextMenu(menu);
    EXPECT_EQ(menu.GetItem(2)->GetSubmenu()->GetItem(1)->GetText(), "Clear (74)");
    EXPECT_NEAR(v->GetParam(Vesk::ParamFltHz)->GetNormalized(), 100.0 / 127.0, 1e-9);
    EXPECT_NEAR(slider->GetValue(), v->GetParam(Vesk::ParamFltHz)->GetNormalized(), 1e-9);
}

} // namespace
