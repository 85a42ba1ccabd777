// Controller messages, "MIDI CC" menu commands and the controls' view of the bindings.
#include "support/MidiStateFixture.h"
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vesk_test;
using namespace plimo::midi_cc;
using Event = RecordingVesk::Event;

namespace {

constexpr int kMix = Vesk::ParamMix;              // linear 0..1: plain == normalised
constexpr int kComp = Vesk::ParamCompressionAmnt; // linear 0..1

// Sets a plain value through the fixture; for kMix and kComp, plain and normalised values are the
// same.
void setPlain(Vesk& v, int idx, double plain) { setParam(v, idx, plain); }

// The events one controller-driven change records, in order: begin, the normalised value, the
// change with its plain value from the delegate, the editor update, then end.
std::vector<Event> bracket(int idx, double normalized, double plain) {
    return {{"begin", idx, 0.0},
            {"value", idx, normalized},
            {"change", idx, plain, iplug::kDelegate},
            {"ui", idx, 0.0, iplug::kDelegate},
            {"end", idx, 0.0}};
}

TEST(VeskMidi, OnlyValidControlChangesOfAnyChannelDriveBindings) {
    struct Row {
        const char* what;
        std::uint8_t status, data1, data2;
        bool moves;
    };
    // Only status bytes 0xB0..0xBF with both data bytes at most 127 move the binding. Controller
    // byte 135 is refused even though its low seven bits would give controller 7.
    const Row rows[] = {
        {"control change, channel 1", 0xB0, 7, 127, true},
        {"control change, channel 16", 0xBF, 7, 127, true},
        {"note on", 0x90, 7, 127, false},
        {"program change", 0xC5, 7, 127, false},
        {"pitch bend", 0xE0, 7, 127, false},
        {"unbound controller", 0xB0, 8, 127, false},
        {"value byte above 127", 0xB0, 7, 200, false},
        {"controller byte above 127 (7 + 128)", 0xB0, 135, 127, false},
    };
    RecordingVesk v;
    v.learn(kMix, 7);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from 0.5 with a cleared event log, so a refused message shows up as no
        // events and an unchanged value.
        setPlain(v, kMix, 0.5);
        v.events.clear();
        v.HandleMidiMessage(iplug::IMidiMsg(0, r.status, r.data1, r.data2));
        if (r.moves) {
            // Value 127 drives mix to its top of 1.0, and the events are recorded straight from
            // HandleMidiMessage.
            EXPECT_EQ(v.events, bracket(kMix, 1.0, 1.0));
        } else {
            EXPECT_TRUE(v.events.empty());
            EXPECT_EQ(v.GetParam(kMix)->Value(), 0.5);
        }
    }
}

TEST(VeskMidi, AMessageThatIsNotMidiCompletesNoLearn) {
    RecordingVesk v;
    v.menu(kMsgTagMidiCCLearn, kComp);
    // A value byte of 200 is not valid MIDI, so learning stays armed and nothing is bound.
    v.cc(5, 200);
    v.OnIdleTick();
    EXPECT_TRUE(v.ccMediator.mapper.isLearning());
    EXPECT_TRUE(v.ccMediator.mapper.ccMap().empty());
    v.cc(5, 127);
    v.OnIdleTick();
    // The valid message completes the learn, and its value of 127 is applied at once, bringing the
    // parameter to 1.0.
    EXPECT_EQ(v.ccMediator.mapper.ccMap(), (Mapper::CCMap{{5, {{kComp, 5, 0.0, 1.0}}}}));
    EXPECT_EQ(v.GetParam(kComp)->Value(), 1.0);
}

TEST(VeskMidi, MinMaxFromTheParameterAndInvert) {
    RecordingVesk v;
    v.learn(kMix, 7);
    // Set min and set max take the parameter's current normalised value, here 0.2 and then 0.6.
    setPlain(v, kMix, 0.2);
    EXPECT_TRUE(v.menu(kMsgTagMidiCCSetMin, kMix));
    setPlain(v, kMix, 0.6);
    EXPECT_TRUE(v.menu(kMsgTagMidiCCSetMax, kMix));
    v.cc(7, 127);
    EXPECT_DOUBLE_EQ(v.normalized(kMix), 0.6);
    v.cc(7, 0);
    EXPECT_DOUBLE_EQ(v.normalized(kMix), 0.2);
    // Invert swaps the pair, so controller value 127 now gives 0.2.
    EXPECT_TRUE(v.menu(kMsgTagMidiCCInvert, kMix));
    v.cc(7, 127);
    EXPECT_DOUBLE_EQ(v.normalized(kMix), 0.2);

    // set min with the parameter at its minimum
    setPlain(v, kMix, 0.0);
    EXPECT_TRUE(v.menu(kMsgTagMidiCCSetMin, kMix));
    // After the swap the stored pair was 0.6..0.2. Setting min at 0.0 replaces the 0.6, which
    // leaves 0.0..0.2.
    EXPECT_EQ(v.ccMediator.mapper.ccMap(), (Mapper::CCMap{{7, {{kMix, 7, 0.0, 0.2}}}}));
}

TEST(VeskMidi, OneControllerDrivingTwoParametersGivesTwoBracketsInLearningOrder) {
    RecordingVesk v;
    v.learn(Vesk::ParamOrder, 20);
    v.learn(kMix, 20);
    v.events.clear();
    v.cc(20, 127);
    // Order is learned first, so its bracket comes first. Value 127 drives order to its maximum,
    // plain 15.
    std::vector<Event> expected = bracket(Vesk::ParamOrder, 1.0, 15.0);
    const std::vector<Event> second = bracket(kMix, 1.0, 1.0);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(v.events, expected);
}

TEST(VeskMidi, LearnCompletesForTheParameterOfTheLastMenuAndTellsTheArmingControl) {
    RecordingVesk v;
    TestEditor editor(v);
    v.menu(kMsgTagMidiCCLearn, 2);
    v.menu(kMsgTagMidiCCInvert, kComp); // nothing to invert, but the menu selected parameter 0
    v.cc(30, 127);
    EXPECT_TRUE(editor.record(2).ccs.empty()); // controls are told on the editor thread, at the idle tick
    v.OnIdleTick();
    EXPECT_EQ(v.ccMediator.mapper.ccMap(), (Mapper::CCMap{{30, {{kComp, 30, 0.0, 1.0}}}}));
    EXPECT_EQ(v.GetParam(kComp)->Value(), 1.0);
    // The control that armed the learn, for parameter 2, is the one told about the controller, not
    // the control of the parameter that was bound.
    EXPECT_EQ(editor.record(2).ccs, std::vector<int>{30});
    EXPECT_TRUE(editor.record(kComp).ccs.empty());
}

TEST(VeskMidi, ALearnFoldedByAStateRestoreReachesItsControlOnlyAtTheIdleTick) {
    RecordingVesk v;
    iplug::ByteChunk chunk;
    ASSERT_TRUE(RecordingVesk{}.SerializeState(chunk));
    TestEditor editor(v);
    v.menu(kMsgTagMidiCCLearn, 2);
    v.cc(30, 127);
    v.UnserializeState(chunk, 0); // may run on another thread: it must not call the control
    EXPECT_TRUE(editor.record(2).ccs.empty());
    v.OnIdleTick();
    // The notice owed to control 2 survives the restore and is delivered at the tick.
    EXPECT_EQ(editor.record(2).ccs, std::vector<int>{30});
    EXPECT_TRUE(v.ccMediator.mapper.ccMap().empty()); // the restored map replaced the learned binding
}

TEST(VeskMidi, ClearAfterLearnKeepsTheLearnArmed) {
    RecordingVesk v;
    v.learn(kComp, 3);
    v.menu(kMsgTagMidiCCLearn, kComp);
    // Clear removes the binding to controller 3 but leaves the learn armed, so controller 11 binds
    // next and becomes the only entry.
    v.menu(kMsgTagMidiCCClear, kComp);
    EXPECT_TRUE(v.ccMediator.mapper.isLearning());
    v.cc(11, 127);
    v.OnIdleTick();
    EXPECT_EQ(v.ccMediator.mapper.ccMap(), (Mapper::CCMap{{11, {{kComp, 11, 0.0, 1.0}}}}));
    EXPECT_EQ(v.GetParam(kComp)->Value(), 1.0);
}

TEST(VeskMidi, ALearnTargetWhoseEditorClosedIsNeverCalled) {
    RecordingVesk v;
    ControlRecord record;
    {
        iplug::igraphics::IGraphics graphics(kEditorWidth, kEditorHeight);
        // The control writes to record, which outlives the editor and notes the control's
        // destruction.
        graphics.AttachControl(std::make_unique<TestControl>(kComp, &record));
        v.OpenUI(&graphics);
        v.menu(kMsgTagMidiCCLearn, kComp);
        v.CloseUI();
    }
    // Checking that the control was destroyed is what makes the empty ccs below meaningful.
    ASSERT_TRUE(record.destroyed);
    v.cc(40, 127); // the controller path works without an editor
    v.OnIdleTick();
    EXPECT_TRUE(record.ccs.empty());
    EXPECT_EQ(v.GetParam(kComp)->Value(), 1.0);
    EXPECT_EQ(v.ccMediator.mapper.ccMap(), (Mapper::CCMap{{40, {{kComp, 40, 0.0, 1.0}}}}));
}

TEST(VeskMidi, ControlsMoveAtTheIdleTickNotOnTheAudioThread) {
    RecordingVesk v;
    // Mix gets two controls, the first one plain; both must follow the binding.
    TestEditor editor(v, {kMix}, /*plainFirst=*/true);
    v.learn(kMix, 7);
    v.cc(7, 127);
    // Before the idle tick the controls still show 0.0.
    EXPECT_EQ(editor.graphics.GetControl(0)->GetValue(), 0.0);
    v.OnIdleTick();
    EXPECT_EQ(editor.graphics.GetControl(0)->GetValue(), 1.0); // every control of the parameter
    EXPECT_EQ(editor.graphics.GetControl(1)->GetValue(), 1.0);
}

TEST(VeskMidi, OtherTagsAndMessagesWithoutAParameterAreRefusedWhole) {
    RecordingVesk v;
    v.learn(kComp, 3);
    v.menu(kMsgTagMidiCCSelectParam, kComp);
    const Mapper::CCMap before = v.ccMediator.mapper.ccMap();

    std::int32_t good = kComp;
    // Tags outside the menu's range are refused.
    EXPECT_FALSE(v.HandleUIMessage(7783, 0, 4, &good));
    EXPECT_FALSE(v.HandleUIMessage(7776, 0, 4, &good));
    // 15 is one past the last parameter, -1 is below the first, and 99 is far off; each is refused
    // for every menu tag.
    for (std::int32_t bad : {15, -1, 99}) {
        SCOPED_TRACE(bad);
        for (int tag = kMsgTagMidiCCSelectParam; tag <= kMsgTagMidiCCSetMax; ++tag)
            EXPECT_FALSE(v.HandleUIMessage(tag, 0, 4, &bad));
    }
    EXPECT_FALSE(v.HandleUIMessage(kMsgTagMidiCCInvert, 0, 2, &good)); // too short to hold an index
    EXPECT_FALSE(v.HandleUIMessage(kMsgTagMidiCCInvert, 0, 4, nullptr));

    // Nothing took partial effect: the refused invert left parameter 0's binding, the selection
    // and the learn state as they were.
    EXPECT_EQ(v.ccMediator.mapper.ccMap(), before); // parameter 0's binding was not inverted
    EXPECT_EQ(v.ccMediator.mapper.listeningParam(), kComp);
    EXPECT_FALSE(v.ccMediator.mapper.isLearning());
    // With no learn armed, an unbound controller binds nothing.
    v.cc(9, 64);
    v.OnIdleTick();
    EXPECT_EQ(v.ccMediator.mapper.ccMap(), before);
}

TEST(VeskMidi, EveryOpeningAndEveryStateLoadShowsTheBindings) {
    RecordingVesk v;
    v.learn(Vesk::ParamOrder, 20);
    v.learn(Vesk::ParamMixMode, 9);
    v.menu(kMsgTagMidiCCInvert, Vesk::ParamMixMode);
    // The editor is opened twice, so each opening must report the bindings anew.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        TestEditor editor(v);
        EXPECT_EQ(editor.record(Vesk::ParamOrder).ccs, std::vector<int>{20});
        // Ranges are reported as min, max pairs, so the inverted binding shows 1.0, 0.0.
        EXPECT_EQ(editor.record(Vesk::ParamOrder).ranges,
                  (std::vector<std::pair<double, double>>{{0.0, 1.0}}));
        EXPECT_EQ(editor.record(Vesk::ParamMixMode).ccs, std::vector<int>{9});
        EXPECT_EQ(editor.record(Vesk::ParamMixMode).ranges,
                  (std::vector<std::pair<double, double>>{{1.0, 0.0}}));
        EXPECT_TRUE(editor.record(kComp).ccs.empty());
    }

    // a state with another map, loaded while the editor is open
    RecordingVesk other;
    other.learn(kMix, 50);
    iplug::ByteChunk chunk;
    ASSERT_TRUE(other.SerializeState(chunk));
    TestEditor editor(v);
    // A state loaded while the editor is open reaches the controls at the next idle tick.
    v.UnserializeState(chunk, 0);
    v.OnIdleTick();
    EXPECT_EQ(editor.record(kMix).ccs, std::vector<int>{50});
}

TEST(VeskMidi, ABindingWithoutAControllableControlIsReportedAndTheOthersShown) {
    RecordingVesk v;
    v.learn(Vesk::ParamMix, 9);
    v.learn(Vesk::ParamOrder, 20);
    LogCapture log;
    TestEditor editor(v, {Vesk::ParamMix, Vesk::ParamOrder},
                      /*plainFirst=*/true); // mix's first control is plain
    // Mix's first control is plain, so its binding is logged once as having no control and is not
    // shown, while order's binding is still shown.
    EXPECT_EQ(log.count("could not find control for mapped param 5 cc 9"), 1);
    EXPECT_TRUE(editor.record(kMix).ccs.empty());
    EXPECT_EQ(editor.record(Vesk::ParamOrder).ccs, std::vector<int>{20});

    // a learn armed from a plain control binds and tells nobody
    v.menu(kMsgTagMidiCCLearn, kMix);
    // A learn armed from that plain control still binds controller 12, but no control is told.
    v.cc(12, 0);
    v.OnIdleTick();
    EXPECT_TRUE(editor.record(kMix).ccs.empty());
    EXPECT_EQ(v.ccMediator.mapper.findMappingForPId(kMix)->cc, 12);
}

} // namespace
