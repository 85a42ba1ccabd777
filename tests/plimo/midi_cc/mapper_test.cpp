/*
 * Exercises the MIDI CC mapper from the control side: arming and completing learns, binding
 * controllers to parameters, shaping each binding's min and max, clearing, checking input and
 * replacing the whole map. Each test arms or edits through the mapper, drives controllers with
 * valuesForCC or forEachValueForCC as the audio side would, and folds a completed learn with
 * applyCompletedLearn. FakeControl records what the armed control is told, and LogCapture records
 * the mapper's debug and warning lines, which several tests compare word for word.
 */
#include "plimo/midi_cc/Mapper.h"

#include "tests/plimo/midi_cc/support/FakeControl.h"
#include "tests/plimo/midi_cc/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace plimo::midi_cc {
namespace {

using test::FakeControl;
using test::LogCapture;
using Lines = std::vector<std::string>;

// Prefixes of exact log lines; tests append the parameter or binding text, so any change to the
// mapper's messages must be copied here.
constexpr const char* kClear =
    "DEBUG plimo::midi_cc::Mapper::clearMappingForParam | Midi CC Mapper: clear mapping for param ";
constexpr const char* kAdd = "DEBUG plimo::midi_cc::Mapper::addMapping | Midi CC Mapper: add mapping CC ";
constexpr const char* kLearning =
    "DEBUG plimo::midi_cc::Mapper::setLearningForParam | Midi CC Mapper: learning param ";
constexpr const char* kNoParam =
    "WARN plimo::midi_cc::Mapper::findMappingForPId | Midi CC Mapper Warning: no param ";

class MapperTest : public ::testing::Test {
protected:
    // Declared first so its appender is attached before the mapper exists and every record of the
    // test is captured.
    LogCapture log;
    Mapper mapper;
    FakeControl control;

    // Arms a learn on param and completes it with controller cc, as the menu and the audio thread do.
    void learn(int param, int cc) {
        // Listening is set first because a learn binds whatever parameter is listening when it
        // completes; valuesForCC then completes it with value 0.0 and applyCompletedLearn folds
        // it, with no control to tell.
        mapper.setListeningParam(param);
        mapper.setLearningForParam(param, nullptr);
        mapper.valuesForCC(cc, 0.0);
        mapper.applyCompletedLearn();
    }
};

TEST_F(MapperTest, LearnCompletesWithTheNextControllerAndMovesTheParameterAtOnce) {
    // Arming also makes 3 the listening parameter and first clears any mapping of 3, which is why
    // the log starts with a clear line.
    mapper.setLearningForParam(3, &control);
    EXPECT_TRUE(mapper.isLearning());
    EXPECT_EQ(mapper.listeningParam(), 3);

    // The completing message already drives the new binding, so the controller moves the parameter
    // on the same call.
    EXPECT_EQ(mapper.valuesForCC(20, 64.0 / 127.0), (std::vector<MappedValue>{{3, 64.0 / 127.0}}));
    EXPECT_FALSE(mapper.isLearning());
    // visible before and after it is folded in by the control side
    const Mapper::CCMap expected{{20, {{3, 20, 0.0, 1.0}}}};
    EXPECT_EQ(mapper.ccMap(), expected);
    EXPECT_EQ(mapper.valuesForCC(20, 1.0), (std::vector<MappedValue>{{3, 1.0}}));

    // Folding succeeds once and then reports nothing pending; the control is told controller 20
    // exactly once and the target is dropped.
    EXPECT_TRUE(mapper.applyCompletedLearn());
    EXPECT_FALSE(mapper.applyCompletedLearn());
    EXPECT_EQ(control.ccs, std::vector<int>{20});
    EXPECT_EQ(mapper.learnTarget(), nullptr);
    EXPECT_EQ(mapper.ccMap(), expected);
    EXPECT_EQ(mapper.valuesForCC(20, 0.5), (std::vector<MappedValue>{{3, 0.5}}));
    EXPECT_EQ(log.lines(), (Lines{std::string(kClear) + "3", std::string(kLearning) + "3",
                                  std::string(kAdd) + "20 -> param 3"}));
}

TEST_F(MapperTest, RelearningMovesTheBindingAndLosesItsRange) {
    mapper.addMapping(5, 3);
    mapper.setListeningParam(3);
    mapper.setMinForListeningParam(0.25);
    // Arming 3 removes its binding to controller 5 together with the 0.25 minimum, so the
    // relearned binding on 7 starts again at 0..1.
    mapper.setLearningForParam(3, nullptr);
    EXPECT_TRUE(mapper.ccMap().empty()) << "arming removed the old binding";
    EXPECT_EQ(mapper.valuesForCC(7, 0.0), (std::vector<MappedValue>{{3, 0.0}}));
    EXPECT_EQ(mapper.ccMap(), (Mapper::CCMap{{7, {{3, 7, 0.0, 1.0}}}}));
}

TEST_F(MapperTest, OneControllerDrivesParametersInLearningOrder) {
    learn(5, 20);
    learn(3, 20);
    learn(9, 21);
    // Values come back in the order the parameters were learned on a controller, not in parameter
    // order.
    EXPECT_EQ(mapper.valuesForCC(20, 1.0), (std::vector<MappedValue>{{5, 1.0}, {3, 1.0}}));
    EXPECT_EQ(mapper.valuesForCC(21, 0.0), (std::vector<MappedValue>{{9, 0.0}}));
}

TEST_F(MapperTest, InvertAndLimitsShapeTheRange) {
    learn(2, 7);
    mapper.setMinForListeningParam(0.2);
    mapper.setMaxForListeningParam(0.6);
    // The value is min + (max - min) * x: with 0.2 and 0.6, x = 1 gives 0.6 and x = 0 gives 0.2;
    // inverting swaps the ends, and a second invert restores them.
    EXPECT_DOUBLE_EQ(mapper.valuesForCC(7, 1.0).at(0).value, 0.6);
    EXPECT_DOUBLE_EQ(mapper.valuesForCC(7, 0.0).at(0).value, 0.2);
    mapper.invertRangeForListeningParam();
    EXPECT_DOUBLE_EQ(mapper.valuesForCC(7, 1.0).at(0).value, 0.2);
    mapper.invertRangeForListeningParam();
    EXPECT_EQ(mapper.findMappingForPId(2), (Mapping{2, 7, 0.2, 0.6}));

    // a minimum above the maximum inverts the range
    mapper.setMinForListeningParam(0.8);
    mapper.setMaxForListeningParam(0.2);
    EXPECT_DOUBLE_EQ(mapper.valuesForCC(7, 0.0).at(0).value, 0.8);
    EXPECT_DOUBLE_EQ(mapper.valuesForCC(7, 1.0).at(0).value, 0.2);

    // Only the last two lines are compared exactly; the invert line only has to appear somewhere.
    const Lines lines = log.lines();
    const Lines tail(lines.end() - 2, lines.end());
    EXPECT_EQ(
        tail,
        (Lines{
            "DEBUG plimo::midi_cc::Mapper::setMinForListeningParam | Midi CC Mapper:  param 2 set min 0.8",
            "DEBUG plimo::midi_cc::Mapper::setMaxForListeningParam | Midi CC Mapper:  param 2 set max 0.2"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "DEBUG plimo::midi_cc::Mapper::invertRangeForListeningParam | Midi CC Mapper:  param "
                        "2 invert range"),
              lines.end());
}

TEST_F(MapperTest, CommandsOnAParameterWithoutMappingOnlyWarn) {
    mapper.addMapping(4, 1);
    const Mapper::CCMap before = mapper.ccMap();
    log.clear();
    mapper.invertRangeForListeningParam(); // no menu command yet: listening -1
    mapper.setListeningParam(6);
    mapper.setMinForListeningParam(0.5);
    mapper.setMaxForListeningParam(0.5);
    mapper.clearMappingForParam(6);
    EXPECT_EQ(mapper.ccMap(), before);
    // Invert, set min and set max on a parameter with no mapping each log one warning naming it,
    // -1 before any menu command; clearing logs its usual line and no warning, and the map is left
    // as it was.
    EXPECT_EQ(log.lines(), (Lines{std::string(kNoParam) + "-1", std::string(kNoParam) + "6",
                                  std::string(kNoParam) + "6", std::string(kClear) + "6"}));
}

TEST_F(MapperTest, ClearAndFindTakeTheFirstMappingInKeyOrder) {
    mapper.replaceMap({{3, {{7, 3, 0.0, 1.0}, {4, 3, 0.1, 0.9}, {8, 3, 0.0, 1.0}}},
                       {9, {{4, 9, 0.3, 0.7}}},
                       {11, {{5, 11, 0.0, 1.0}}}});
    // Only the first mapping of param 4 in controller order goes, so the one under controller 9
    // stays and is then the one found.
    mapper.clearMappingForParam(4);
    EXPECT_EQ(mapper.ccMap().at(3), (std::vector<Mapping>{{7, 3, 0.0, 1.0}, {8, 3, 0.0, 1.0}}));
    EXPECT_EQ(mapper.findMappingForPId(4), (Mapping{4, 9, 0.3, 0.7}));
    // the last mapping of a list takes its key with it
    mapper.clearMappingForParam(5);
    EXPECT_EQ(mapper.ccMap().count(11), 0u);
    EXPECT_TRUE(mapper.valuesForCC(11, 1.0).empty());
}

TEST_F(MapperTest, AddingAnExistingBindingTellsTheTargetButAddsNothing) {
    mapper.addMapping(5, 2);
    mapper.setListeningParam(2);
    mapper.setMaxForListeningParam(0.5);
    mapper.setLearningForParam(9, &control);
    // The binding 5 -> 2 already exists, so the armed control is told controller 5 and released,
    // while the map keeps the existing 0..0.5 range and adds nothing for 9.
    mapper.addMapping(5, 2);
    EXPECT_EQ(control.ccs, std::vector<int>{5});
    EXPECT_EQ(mapper.learnTarget(), nullptr);
    EXPECT_EQ(mapper.ccMap().at(5), (std::vector<Mapping>{{2, 5, 0.0, 0.5}}));
}

TEST_F(MapperTest, UnboundControllerGivesNothingAndNoRecord) {
    learn(1, 10);
    log.clear();
    // A controller with no binding returns an empty list and logs nothing.
    EXPECT_TRUE(mapper.valuesForCC(11, 1.0).empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MapperTest, LearnBindsTheListeningParameterOfTheMomentItCompletes) {
    mapper.setLearningForParam(3, &control);
    mapper.setListeningParam(6); // another control's menu: invert on 6 before any controller moved
    mapper.invertRangeForListeningParam();
    mapper.clearMappingForParam(3); // clearing does not disarm
    EXPECT_TRUE(mapper.isLearning());
    // The learn was armed for 3 but completes on 6, the listening parameter at that moment, and
    // clearing 3 in between left it armed.
    EXPECT_EQ(mapper.valuesForCC(40, 1.0), (std::vector<MappedValue>{{6, 1.0}}));
    mapper.applyCompletedLearn();
    EXPECT_EQ(control.ccs, std::vector<int>{40}) << "the armed control is told";
    EXPECT_EQ(mapper.ccMap(), (Mapper::CCMap{{40, {{6, 40, 0.0, 1.0}}}}));
}

TEST_F(MapperTest, ACompletedLearnIsFoldedBeforeTheNextCommand) {
    mapper.setListeningParam(2);
    mapper.setLearningForParam(2, &control);
    mapper.valuesForCC(9, 0.0);
    // The learn completed by controller 9 is folded in before the invert runs, so the invert finds
    // the binding; at x = 1 the inverted range gives 0.0.
    mapper.invertRangeForListeningParam(); // acts on the fresh binding, no warning
    EXPECT_EQ(control.ccs, std::vector<int>{9});
    EXPECT_EQ(mapper.valuesForCC(9, 1.0), (std::vector<MappedValue>{{2, 0.0}}));
    const Lines lines = log.lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("WARN"); }),
        0);
}

TEST_F(MapperTest, AForgottenTargetIsNeverTold) {
    {
        FakeControl closing;
        mapper.setLearningForParam(4, &closing);
        mapper.forgetLearnTarget(&closing); // the editor closed
    }
    mapper.forgetLearnTarget(&control); // another control: no effect
    mapper.valuesForCC(3, 0.5);
    // The learn outlives its forgotten target: it completes and folds with no one to tell, and
    // forgetting a control that is not the target changed nothing.
    EXPECT_TRUE(mapper.applyCompletedLearn());
    EXPECT_EQ(mapper.ccMap(), (Mapper::CCMap{{3, {{4, 3, 0.0, 1.0}}}}));
}

TEST_F(MapperTest, ReArmingDropsThePreviousTargetUntold) {
    FakeControl first;
    mapper.setLearningForParam(1, &first);
    // Re-arming replaces the target without telling the first control, and param 1 is never bound.
    mapper.setLearningForParam(2, &control);
    mapper.valuesForCC(8, 1.0);
    mapper.applyCompletedLearn();
    EXPECT_TRUE(first.ccs.empty());
    EXPECT_EQ(control.ccs, std::vector<int>{8});
    EXPECT_EQ(mapper.ccMap(), (Mapper::CCMap{{8, {{2, 8, 0.0, 1.0}}}}));
}

TEST_F(MapperTest, InvalidInputsNeverLeaveAnInvalidMappingOrValue) {
    learn(0, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Negative parameters and those of 15 or more are refused by every call: listening stays 0,
    // nothing arms, and neither clearing nor adding touches the map; controllers outside 0..127
    // are refused too.
    for (int bad : {-1, 15, 16, 1000, std::numeric_limits<int>::min()}) {
        mapper.setListeningParam(bad);
        EXPECT_EQ(mapper.listeningParam(), 0) << bad;
        mapper.setLearningForParam(bad, &control);
        EXPECT_FALSE(mapper.isLearning()) << bad;
        mapper.clearMappingForParam(bad);
        mapper.addMapping(2, bad);
    }
    for (int badCC : {-1, 128, 255, 4096}) mapper.addMapping(badCC, 3);
    EXPECT_EQ(mapper.ccMap(), (Mapper::CCMap{{1, {{0, 1, 0.0, 1.0}}}}));

    // controller numbers beyond 7 bits neither drive nor complete a learn
    mapper.setLearningForParam(5, &control);
    for (int badCC : {-1, 128, 255}) EXPECT_TRUE(mapper.valuesForCC(badCC, 0.5).empty()) << badCC;
    EXPECT_TRUE(mapper.isLearning());

    // controller values beyond the range stay at its ends; bounds stay within 0..1
    struct Case {
        double x, expected;
    };
    mapper.setListeningParam(0);
    mapper.setMinForListeningParam(nan);  // refused
    mapper.setMaxForListeningParam(1.5);  // clamped to 1
    mapper.setMinForListeningParam(-3.0); // clamped to 0
    EXPECT_EQ(mapper.findMappingForPId(0), (Mapping{0, 1, 0.0, 1.0}));
    // A NaN minimum is refused and 1.5 and -3.0 are clamped, leaving the full range; controller
    // values outside it land on its ends, so 255/127 and infinity give 1 while -1 and NaN give 0.
    for (const Case& c : {Case{255.0 / 127.0, 1.0}, Case{-1.0, 0.0}, Case{nan, 0.0},
                          Case{std::numeric_limits<double>::infinity(), 1.0}}) {
        const auto values = mapper.valuesForCC(1, c.x);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].value, c.expected) << c.x;
    }
}

TEST_F(MapperTest, ReplacingTheMapKeepsTheLearnStateAndDropsInvalidMappings) {
    mapper.setLearningForParam(4, &control);
    // Mappings for parameters 15 or -1 or with a bound outside 0..1 are dropped, while a reversed
    // 0.4..0.1 range, an empty list and controller key 300 are kept as given.
    mapper.replaceMap({{2, {{15, 2, 0.0, 1.0}, {3, 2, 0.4, 0.1}, {1, 2, 1.5, 0.0}, {-1, 2, 0.0, 1.0}}},
                       {6, {}},
                       {300, {{7, 300, 0.0, 1.0}}}});
    EXPECT_EQ(mapper.ccMap(), (Mapper::CCMap{{2, {{3, 2, 0.4, 0.1}}}, {6, {}}, {300, {{7, 300, 0.0, 1.0}}}}));
    EXPECT_TRUE(mapper.isLearning());
    EXPECT_EQ(mapper.listeningParam(), 4);
    EXPECT_EQ(mapper.learnTarget(), &control);
    // Learn state, listening parameter and target all survive the replacement.
    EXPECT_EQ(mapper.valuesForCC(6, 1.0), (std::vector<MappedValue>{{4, 1.0}}))
        << "an empty list takes the learned binding";
    const auto values = mapper.valuesForCC(2, 1.0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].param, 3);
    // At x = 1 the kept reversed range gives its max, 0.1.
    EXPECT_DOUBLE_EQ(values[0].value, 0.1);
}

TEST_F(MapperTest, ACompletedLearnBeforeARestoreBelongsToTheReplacedMap) {
    mapper.setLearningForParam(4, &control);
    mapper.valuesForCC(12, 1.0);
    // The learn completed on 12 before the restore is still told to the control, but its binding
    // goes with the replaced map.
    mapper.replaceMap({{30, {{1, 30, 0.0, 1.0}}}});
    EXPECT_EQ(control.ccs, std::vector<int>{12});
    EXPECT_EQ(mapper.ccMap(), (Mapper::CCMap{{30, {{1, 30, 0.0, 1.0}}}}));
    EXPECT_TRUE(mapper.valuesForCC(12, 1.0).empty());
}

TEST_F(MapperTest, VisitorSeesTheSameValuesAsTheList) {
    learn(5, 20);
    learn(3, 20);
    std::vector<MappedValue> seen;
    const auto collect = [&](const MappedValue& v) { seen.push_back(v); };
    // The visitor form gets the same values in the same order as the list form.
    mapper.forEachValueForCC(20, 0.25, collect);
    EXPECT_EQ(seen, mapper.valuesForCC(20, 0.25));
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
} // namespace plimo::midi_cc
